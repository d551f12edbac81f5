// The undo history: recording, undoing and redoing changes of steps, clock ticks and slider values.
// [message thread]

#include "engine/processor/PluginProcessor.h"

#include <algorithm>
#include <utility>

namespace
{
    constexpr int maxUndoEntries = 900;

    constexpr int rowCount = EngineLimits::numTracks + 1; // eight tracks and the accent row

    /** The step bytes of a row: a track, or the accent row for row 8. */
    TrackSteps& rowSteps (Sequencer& sequencer, int row)
    {
        return row == EngineLimits::accentRow ? sequencer.accentSteps : sequencer.tracks[row].steps;
    }

    int currentPatternOf (const Sequencer& sequencer)
    {
        return juce::jlimit (0, EngineLimits::numPatterns - 1, sequencer.currentPattern.load());
    }

    UndoKind kindFor (int track, int step, bool clockMatrix, const SliderReference* slider)
    {
        if (slider != nullptr)
            return UndoKind::sliderValue;

        if (clockMatrix)
            return UndoKind::clockMatrix;

        if (step != -1)
            return UndoKind::stepColumn;

        return track == -1 ? UndoKind::allRows : UndoKind::rowSteps;
    }

    /** Whether the arguments name data that exist; a row kind needs a row 0..8, a column also a step 0..15. */
    bool namesExistingData (UndoKind kind, int track, int step)
    {
        switch (kind)
        {
            case UndoKind::rowSteps: return juce::isPositiveAndBelow (track, rowCount);
            case UndoKind::stepColumn:
                return juce::isPositiveAndBelow (track, rowCount) &&
                       juce::isPositiveAndBelow (step, EngineLimits::numSteps);
            case UndoKind::allRows:
            case UndoKind::clockMatrix:
            case UndoKind::sliderValue: return true;
        }

        return false;
    }

    /** Copies between the entry's copy and the data it was taken from, in the pattern current now. */
    void transfer (Sequencer& sequencer, UndoEntry& entry, int copyIndex, bool intoEntry)
    {
        auto& copy = entry.copies[(size_t) copyIndex];
        const int pattern = currentPatternOf (sequencer);

        // The audio thread may be reading the bytes: they are written through the steps' atomic stores.
        const auto moveRow = [intoEntry, pattern] (TrackSteps& steps, uint8_t* saved)
        {
            if (intoEntry)
                std::copy_n (std::as_const (steps).pattern (pattern), EngineLimits::bytesPerPattern, saved);
            else
                steps.storePattern (pattern, saved);
        };

        switch (entry.kind)
        {
            case UndoKind::rowSteps:
            {
                moveRow (rowSteps (sequencer, entry.track), copy.data());
                break;
            }

            case UndoKind::stepColumn:
            {
                auto& steps = rowSteps (sequencer, entry.track);
                int i = 0;

                for (int variation = 0; variation < EngineLimits::numVariations; ++variation)
                {
                    for (int half = 0; half < EngineLimits::numHalves; ++half)
                    {
                        auto stepByte = steps.at (pattern, variation, half, entry.step); // atomic access
                        auto& saved = copy[(size_t) i++];

                        if (intoEntry)
                            saved = stepByte;
                        else
                            stepByte = saved;
                    }
                }

                break;
            }

            case UndoKind::allRows:
            {
                for (int row = 0; row < rowCount; ++row)
                    moveRow (rowSteps (sequencer, row), copy.data() + row * EngineLimits::bytesPerPattern);

                break;
            }

            case UndoKind::clockMatrix:
            {
                for (int tick = 0; tick < EngineLimits::ticksPerBar; ++tick)
                {
                    if (intoEntry)
                        copy[(size_t) tick] = sequencer.clockMatrix[tick] ? 1 : 0;
                    else
                        sequencer.clockMatrix[tick] = copy[(size_t) tick] != 0;
                }

                break;
            }

            case UndoKind::sliderValue: break;
        }
    }
} // namespace

void PeloxKvt1AudioProcessor::recordUndo (bool redoCopy, int track, int step, bool clockMatrix,
                                          const SliderReference* slider)
{
    const auto kind = kindFor (track, step, clockMatrix, slider);

    if (! namesExistingData (kind, track, step))
    {
        jassertfalse;
        return;
    }

    UndoEntry* entry = nullptr;

    if (redoCopy)
    {
        if (! juce::isPositiveAndBelow (undoPosition, (int) undoHistory.size()))
            return;

        entry = undoHistory[(size_t) undoPosition].get();
    }
    else
    {
        // A change after an undo drops the entries that were undone (all of them when the position is -1).
        if (! undoHistory.empty() && undoPosition < (int) undoHistory.size() - 1)
            undoHistory.erase (undoHistory.begin() + juce::jmax (0, undoPosition + 1), undoHistory.end());

        undoHistory.push_back (std::make_unique<UndoEntry>());
        entry = undoHistory.back().get();
        entry->hasRedo = false;
    }

    entry->kind = kind;
    entry->track = track;

    if (kind == UndoKind::stepColumn)
        entry->step = (uint8_t) step;

    const int copyIndex = redoCopy ? 1 : 0;

    if (kind == UndoKind::sliderValue)
    {
        entry->slider = *slider;

        if (interfaceHooks.readSliderValue)
            if (auto value = interfaceHooks.readSliderValue (entry->slider))
                entry->sliderValues[copyIndex] = *value;
    }
    else
    {
        transfer (sequencer, *entry, copyIndex, true);
    }

    if (! redoCopy)
    {
        if ((int) undoHistory.size() > maxUndoEntries)
            undoHistory.erase (undoHistory.begin());

        undoPosition = (int) undoHistory.size() - 1;
    }
}

void PeloxKvt1AudioProcessor::copyBackUndoEntry (UndoEntry& entry, int copyIndex)
{
    if (entry.kind != UndoKind::sliderValue)
    {
        transfer (sequencer, entry, copyIndex, false);
        return;
    }

    // The interface resolves the slider; an entry whose slider has gone changes nothing. The handler it runs
    // may record an entry of its own (a Euclidean regeneration), which moves the position.
    if (interfaceHooks.restoreSliderValue)
        interfaceHooks.restoreSliderValue (entry.slider, entry.sliderValues[copyIndex]);
}

void PeloxKvt1AudioProcessor::applyUndo (bool redo)
{
    const int count = (int) undoHistory.size();

    if (redo)
    {
        if (undoPosition + 1 >= count)
            return;

        ++undoPosition;
        auto* entry = undoHistory[(size_t) undoPosition].get();

        // An entry without a redo copy was recorded while undoing and is already in effect.
        if (entry->hasRedo)
            copyBackUndoEntry (*entry, 1);
    }
    else
    {
        if (count == 0 || ! juce::isPositiveAndBelow (undoPosition, count))
            return;

        auto* entry = undoHistory[(size_t) undoPosition].get();

        if (! entry->hasRedo)
        {
            const SliderReference* slider = entry->kind == UndoKind::sliderValue ? &entry->slider : nullptr;
            const bool clockMatrix = entry->kind == UndoKind::clockMatrix;
            const int track =
                (entry->kind == UndoKind::rowSteps || entry->kind == UndoKind::stepColumn) ? entry->track : -1;
            const int step = entry->kind == UndoKind::stepColumn ? (int) entry->step : -1;
            recordUndo (true, track, step, clockMatrix, slider);
            entry->hasRedo = true;
        }

        copyBackUndoEntry (*entry, 0);
        undoPosition = juce::jmax (-1, undoPosition - 1);
    }

    requestEditorRefresh();
}
