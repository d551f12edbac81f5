/*
 * Sends each sound-load failure either straight to a message box or into a collection that later
 * becomes one combined report. While collecting, add keeps only the first failure for each path,
 * tracking paths in collectedPaths. endCollecting moves the collection into pending, while
 * endCollectingAndTake hands it to the caller and leaves pending alone. addToPending merges more
 * failures by path, and showPendingReport builds a single title and text from pending with
 * reportTitle and reportText.
 */
#include "engine/sounds/SoundLoadReport.h"

#include "engine/platform/Notifier.h"

#include <algorithm>

namespace
{
    // The words after a file's name in the combined report: the reason, or the title when the
    // failure has no reason.
    juce::String reasonOf (const SoundLoadFailure& failure)
    {
        return failure.reason.isNotEmpty() ? failure.reason : failure.title;
    }
} // namespace

void SoundLoadReport::add (SoundLoadFailure failure)
{
    if (! collecting)
    {
        Notifier::showMessageBox (failure.icon, failure.title, singleText (failure));
        return;
    }

    // set::insert tells whether the path was new, so a later failure of the same file is dropped
    // and the first reason stays.
    if (collectedPaths.insert (failure.path).second)
        collected.push_back (std::move (failure));
}

void SoundLoadReport::beginCollecting()
{
    collecting = true;
    collected.clear();
    collectedPaths.clear();
}

void SoundLoadReport::endCollecting()
{
    collecting = false;
    // Replaces rather than appends, so an empty collection also discards whatever was pending.
    pending = std::move (collected);
    // A moved-from vector is valid but unspecified; clearing it makes the next collection start
    // empty.
    collected.clear();
    collectedPaths.clear();
}

std::vector<SoundLoadFailure> SoundLoadReport::endCollectingAndTake()
{
    collecting = false;
    auto taken = std::move (collected);
    collected.clear();
    collectedPaths.clear();
    return taken;
}

void SoundLoadReport::addToPending (std::vector<SoundLoadFailure> failures)
{
    for (auto& failure : failures)
    {
        // A linear scan per failure; it also skips a second failure of the same path within this
        // call, since the first was pushed already.
        const bool named = std::any_of (pending.begin(), pending.end(),
                                        [&] (const SoundLoadFailure& p) { return p.path == failure.path; });

        if (! named)
            pending.push_back (std::move (failure));
    }
}

bool SoundLoadReport::hasFailedWhileCollecting (const juce::String& path) const
{
    return collecting && collectedPaths.count (path) > 0;
}

void SoundLoadReport::showPendingReport()
{
    if (pending.empty())
        return;

    // Taken first: the message box runs a modal loop, in which a timer may ask again.
    const auto failures = std::move (pending);
    pending.clear();
    Notifier::showMessageBox (Notifier::Icon::warning, reportTitle (failures), reportText (failures));
}

juce::String SoundLoadReport::reportTitle (const std::vector<SoundLoadFailure>& failures)
{
    if (failures.empty())
        return {};

    const auto& first = failures.front().title;
    const bool shared = std::all_of (failures.begin(), failures.end(),
                                     [&first] (const SoundLoadFailure& failure) { return failure.title == first; });
    // Titles "A", "A" give "A"; titles "A", "B" give mixedTitle.
    return shared ? first : juce::String (mixedTitle);
}

juce::String SoundLoadReport::reportText (const std::vector<SoundLoadFailure>& failures)
{
    const auto numFailures = (int) failures.size();
    // With 7 failures, 5 are named, then the text ends "and 2 more."; with 3 failures, all 3 are
    // named and no count follows.
    const auto numNamed = std::min (numFailures, maxNamedFiles);

    juce::String text = numFailures == 1 ? juce::String ("A sound file of the session did not load:")
                                         : juce::String (numFailures) + " sound files of the session did not load:";

    for (int i = 0; i < numNamed; ++i)
        text << "\n" << failures[(size_t) i].path << ": " << reasonOf (failures[(size_t) i]);

    if (numFailures > numNamed)
        text << "\nand " << (numFailures - numNamed) << " more.";

    return text;
}

juce::String SoundLoadReport::singleText (const SoundLoadFailure& failure)
{
    // Without a reason the message shows only the path.
    return failure.reason.isNotEmpty() ? failure.reason + "\n" + failure.path : failure.path;
}
