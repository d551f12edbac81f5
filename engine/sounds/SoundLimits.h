#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

/**
    The largest sound the loaders accept. Every count a file (or a framework reader describing a file) reports
    is checked against these before anything is sized from it, so a hostile header can never make the program
    allocate more than a long, real recording would need.
*/
namespace SoundLimits
{
    /** A buffer's length is an int. */
    constexpr juce::int64 maxFrames = std::numeric_limits<int>::max();

    /** Longest sound, in seconds at the rate it is stored at. */
    constexpr double maxSeconds = 600.0;

    /** Channels an audio file may have (7.1 surround); only the first two are ever played. */
    constexpr int maxAudioFileChannels = 8;

    /** Highest sample rate a sound may be stored at: sixteen times 48 kHz, above every rate in real use. */
    constexpr double maxSampleRate = 768000.0;

    /** Lowest rate of sample data stored with a rate of its own (sound maps, states), below every rate in real
        use: converting it to the device's rate makes at most maxSampleRate / minStoredRate times as many
        samples. */
    constexpr double minStoredRate = 1000.0;

    /** Bit depths each audio file format may report, as its framework reader gives them. The WAV and AIFF
        readers convert only whole bytes of 8 to 32 bits (32 also as float); FLAC streams hold 4 to 32 bits;
        the Ogg Vorbis reader always decodes to 16 bits and the MP3 reader to 32-bit float. */
    constexpr int wavBitDepths[] = { 8, 16, 24, 32 };
    constexpr int minFlacBits = 4;
    constexpr int maxFlacBits = 32;
    constexpr int oggVorbisBits = 16;
    constexpr int mp3Bits = 32;

    /** The channel positions a WAVE_FORMAT_EXTENSIBLE channel mask may name (front left to top back right);
        the bits above them are reserved. */
    constexpr juce::uint32 wavSpeakerPositionsMask = 0x3ffff;

    /** Channels x frames of one buffer: ten minutes of stereo at 96 kHz (about 460 MB of float samples). */
    constexpr juce::int64 maxSamples = 2 * 600 * 96000;

    /** The most samples that converting the sounds of one load (a sound map, a state) to the device's rate may
        make in all: a few bytes that claim a low rate must not make the program convert without end. */
    constexpr juce::int64 maxConvertedSamples = 2 * maxSamples;

    /** True when a sound of this shape, stored at this rate, may be loaded. */
    inline bool allows (juce::int64 numChannels, juce::int64 numFrames, double rate) noexcept
    {
        return numChannels > 0 && numFrames >= 0 && numFrames <= maxFrames && std::isfinite (rate) && rate > 0.0 &&
               rate <= maxSampleRate && (double) numFrames <= maxSeconds * rate &&
               numFrames <= maxSamples / numChannels;
    }

    /** The same without a rate (container frames records carry none). */
    inline bool allows (juce::int64 numChannels, juce::int64 numFrames) noexcept
    {
        return numChannels > 0 && numFrames >= 0 && numFrames <= maxFrames && numFrames <= maxSamples / numChannels;
    }
} // namespace SoundLimits
