#pragma once

#include "engine/processor/EngineTypes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/** What an undo entry saves. The values are fixed: they name the kinds in the history. */
enum class UndoKind : int
{
    rowSteps = 0,    // the 128 step bytes of one row (track 0..7, or 8 for the accent row) in the current pattern
    stepColumn = 1,  // the 8 bytes of one step of one row in the current pattern (variation 0..3, half 0..1)
    allRows = 2,     // the current pattern of tracks 0..7, then of the accent row
    clockMatrix = 3, // the 512 clock tick flags
    sliderValue = 4  // one slider's value
};

/**
    Names a slider of the interface without pointing at it: the track it belongs to and its component ID. The
    interface resolves it when an entry is applied, so an entry whose slider has gone is skipped safely.
*/
struct SliderReference
{
    int track = -1;
    juce::String componentId;
};

/**
    One recorded change of steps, of the clock tick matrix or of a slider's value, with its undo copy (index 0,
    the data before the change) and its redo copy (index 1, taken at the first undo). [message thread]
*/
struct UndoEntry
{
    /** Bytes one copy can hold: all nine rows of one pattern, the largest kind. */
    static constexpr int maxCopyBytes = (EngineLimits::numTracks + 1) * EngineLimits::bytesPerPattern;

    /** Bytes of one copy of this entry's kind; 0 for a slider value. */
    int copyBytes() const noexcept
    {
        switch (kind)
        {
            case UndoKind::rowSteps: return EngineLimits::bytesPerPattern;
            case UndoKind::stepColumn: return EngineLimits::numVariations * EngineLimits::numHalves;
            case UndoKind::allRows: return maxCopyBytes;
            case UndoKind::clockMatrix: return EngineLimits::ticksPerBar;
            case UndoKind::sliderValue: break;
        }

        return 0;
    }

    UndoKind kind = UndoKind::rowSteps;
    int track = -1; // row 0..8 of a row-steps or step-column entry; -1 for all rows and the clock matrix
    bool hasRedo = false;
    uint8_t step = 0; // the step of a step-column entry
    SliderReference slider;
    std::array<std::array<uint8_t, maxCopyBytes>, 2> copies {};
    float sliderValues[2] { 1.0f, 1.0f };
};
