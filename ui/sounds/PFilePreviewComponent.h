#pragma once

#include "engine/processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The sound browser's preview: every file the browser highlights is loaded into the processor's selectedSound
    and auditioned once on the track being browsed for (previewTrack), so the user hears each candidate and the
    sound holds the last one that loaded. Draws nothing. Message thread only.
*/
class PFilePreviewComponent : public juce::FilePreviewComponent
{
public:
    explicit PFilePreviewComponent (PeloxKvt1AudioProcessor& processorToUse) : processor (&processorToUse) {}
    ~PFilePreviewComponent() override = default;

    /** Loads an existing file into selectedSound and, when it placed samples, hands them over and asks the audio
        thread for one play at velocity 1; folders and files that do not load change nothing. */
    void selectedFileChanged (const juce::File& newSelectedFile) override;

    PeloxKvt1AudioProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PFilePreviewComponent)
};
