#pragma once

#include "engine/EngineTypes.h"

#include <array>
#include <cstdint>

/**
    The 512 step bytes of one track (or of the accent row): 4 patterns x 4 variations x 2 halves x 16 steps.

    In a track row bits 0..6 hold the value (0 = off, else the velocity in 1/127) and bit 7 of a step's
    first-half byte marks a chance step. In the accent row every byte is an accent level 0..127.
    Read by the audio thread, written by the message thread (single bytes).
*/
struct TrackSteps
{
    static constexpr uint8_t chanceFlag = 0x80;
    static constexpr uint8_t valueMask = 0x7f;

    std::array<uint8_t, EngineLimits::bytesPerRow> bytes {};

    /** Offset of the byte (pattern, variation, half, step); every index must already be in range. */
    static constexpr int indexOf (int pattern, int variation, int half, int step) noexcept
    {
        return ((pattern * EngineLimits::numVariations + variation) * EngineLimits::numHalves + half) *
                   EngineLimits::numSteps +
               step;
    }

    uint8_t& at (int pattern, int variation, int half, int step) noexcept
    {
        return bytes[(size_t) indexOf (pattern, variation, half, step)];
    }

    uint8_t at (int pattern, int variation, int half, int step) const noexcept
    {
        return bytes[(size_t) indexOf (pattern, variation, half, step)];
    }

    /** The 128 bytes of one pattern, in storage order. */
    uint8_t* pattern (int patternIndex) noexcept { return bytes.data() + patternIndex * EngineLimits::bytesPerPattern; }
    const uint8_t* pattern (int patternIndex) const noexcept
    {
        return bytes.data() + patternIndex * EngineLimits::bytesPerPattern;
    }
};
