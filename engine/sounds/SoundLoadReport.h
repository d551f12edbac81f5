#pragma once

#include "engine/platform/Notifier.h"

#include <juce_core/juce_core.h>

#include <set>
#include <vector>

/** One sound file that did not load, and why. */
struct SoundLoadFailure
{
    juce::String path;   // the file the sound names
    juce::String title;  // the title of the message the failure gets on its own
    juce::String reason; // one sentence that says why; empty when the title says it
    Notifier::Icon icon = Notifier::Icon::warning;
};

/**
    Where the sound loaders send their failures. Outside a state load each failure gets a message of its own at
    once, naming the file: the sound panel, the sound browser and sound maps load one sound per action. While a
    state loads, the failures are collected instead, and the whole load gets one message naming the files; it
    waits in the processor until an editor exists to show it (the standalone program reads its state before its
    window is built). [message thread]
*/
class SoundLoadReport
{
public:
    /** Collects the failure while a collection is open (once per file), else shows it at once. */
    void add (SoundLoadFailure failure);

    /** Starts collecting: failures wait for endCollecting instead of being shown. */
    void beginCollecting();

    /** Stops collecting. What was collected replaces the pending report (a state that loaded without failures
        leaves none: the sounds an earlier report named are gone). */
    void endCollecting();

    /** Stops collecting and gives what was collected; the pending report stays as it was. */
    std::vector<SoundLoadFailure> endCollectingAndTake();

    /** Adds failures to the pending report, once per file: they are shown with it, as one message. */
    void addToPending (std::vector<SoundLoadFailure> failures);

    bool isCollecting() const noexcept { return collecting; }

    /** True when this file already failed in the collection that is open: a state that names it again needs
        no second attempt. */
    bool hasFailedWhileCollecting (const juce::String& path) const;

    bool hasPendingReport() const noexcept { return ! pending.empty(); }

    /** Shows the pending report as one message and forgets it; nothing when there is none. */
    void showPendingReport();

    /** The one message for these failures: the shared title when they all have one (else a title of its own),
        and a text naming the first maxNamedFiles files with their reasons and counting the rest. */
    static juce::String reportTitle (const std::vector<SoundLoadFailure>& failures);
    static juce::String reportText (const std::vector<SoundLoadFailure>& failures);

    /** The text of the message a failure gets on its own: the reason, then the file. */
    static juce::String singleText (const SoundLoadFailure& failure);

    static constexpr int maxNamedFiles = 5;
    static constexpr const char* mixedTitle = "Sounds Not Loaded";

private:
    std::vector<SoundLoadFailure> collected, pending;
    std::set<juce::String> collectedPaths; // a state may name the same file in thousands of sounds
    bool collecting = false;
};
