#pragma once

#include "engine/processor/EngineTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>

/**
    The 512 step bytes of one track (or of the accent row): 4 patterns x 4 variations x 2 halves x 16 steps.

    In a track row bits 0..6 hold the value (0 = off, else the velocity in 1/127) and bit 7 of a step's
    first-half byte marks a chance step. In the accent row every byte is an accent level 0..127.

    Read by the audio thread, written by the message thread while the audio thread may be reading. The bytes
    stay a plain array (the state stream, the undo copies and the pattern files read and write them as blocks),
    and every access that can meet the other thread is a relaxed atomic access of one byte: the audio thread
    reads through the const at(), the message thread writes through the non-const at() and storePattern().
    Each byte is read whole, old or new; a pattern written while a step plays may mix the two, as single-byte
    writes always could. The message thread may read the bytes plainly (the audio thread never writes them).
    pattern() gives the raw bytes for writing only while processing is suspended or not yet running.
*/
struct TrackSteps
{
    static constexpr uint8_t chanceFlag = 0x80;
    static constexpr uint8_t valueMask = 0x7f;

    std::array<uint8_t, EngineLimits::bytesPerRow> bytes {};

    /** One byte read and written as a relaxed atomic; what the non-const at() returns. */
    class ByteReference
    {
    public:
        explicit ByteReference (uint8_t& byteToUse) noexcept : byte (byteToUse) {}

        operator uint8_t() const noexcept { return load (byte); }

        uint8_t operator= (uint8_t value) noexcept
        {
            store (byte, value);
            return value;
        }

        uint8_t operator= (const ByteReference& other) noexcept { return *this = (uint8_t) other; }

    private:
        uint8_t& byte;
    };

    /** Offset of the byte (pattern, variation, half, step); every index must already be in range. */
    static constexpr int indexOf (int pattern, int variation, int half, int step) noexcept
    {
        return ((pattern * EngineLimits::numVariations + variation) * EngineLimits::numHalves + half) *
                   EngineLimits::numSteps +
               step;
    }

    ByteReference at (int pattern, int variation, int half, int step) noexcept
    {
        return ByteReference (bytes[(size_t) indexOf (pattern, variation, half, step)]);
    }

    uint8_t at (int pattern, int variation, int half, int step) const noexcept
    {
        return load (bytes[(size_t) indexOf (pattern, variation, half, step)]);
    }

    /** The 128 bytes of one pattern, in storage order, for reading. */
    const uint8_t* pattern (int patternIndex) const noexcept
    {
        return bytes.data() + patternIndex * EngineLimits::bytesPerPattern;
    }

    /** The 128 bytes of one pattern for writing, only while processing is suspended or not yet running. */
    uint8_t* pattern (int patternIndex) noexcept { return bytes.data() + patternIndex * EngineLimits::bytesPerPattern; }

    /** Writes the 128 bytes of one pattern, byte by byte, while the audio thread may be reading them. */
    void storePattern (int patternIndex, const uint8_t* source) noexcept
    {
        uint8_t* destination = pattern (patternIndex);

        for (int i = 0; i < EngineLimits::bytesPerPattern; ++i)
            store (destination[i], source[i]);
    }

private:
    // C++17 has no std::atomic_ref; these builtins (GCC and Clang) are what it is built on.
    static uint8_t load (const uint8_t& byte) noexcept { return __atomic_load_n (&byte, __ATOMIC_RELAXED); }
    static void store (uint8_t& byte, uint8_t value) noexcept { __atomic_store_n (&byte, value, __ATOMIC_RELAXED); }
};
