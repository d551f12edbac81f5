#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/** Sample data with the rate it was recorded or stored at. Held by a sound as the data it was given, when what it
    plays was converted from that data, so a later change of the device's rate converts from it again. Never
    changed once made: shared between a sound and the conversion work that reads it. */
struct SoundData
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 44100.0;
};

/**
    The one conversion of sample data to another rate: every channel through one Lagrange interpolator that is not
    reset between channels, into the ceiling of length x target rate / source rate frames. Audio files, container
    records, sound maps and states with embedded audio are all converted by it. [any thread]
*/
namespace SoundResampler
{
    /** Frames a sound of numFrames at fromRate has at toRate: the ceiling, in double, of the exact length. */
    double convertedLength (juce::int64 numFrames, double fromRate, double toRate) noexcept;

    /** Converts numInputFrames of each channel of input into numOutputFrames of the same channel of output (both
        sized by the caller). */
    void convert (const juce::AudioBuffer<float>& input, int numInputFrames, double fromRate, double toRate,
                  juce::AudioBuffer<float>& output, int numOutputFrames);

    /** The data at toRate: converted, or an exact copy when the rates are equal. Empty (0 channels) when the
        result would be larger than a sound may be at toRate (SoundLimits). */
    juce::AudioBuffer<float> atRate (const juce::AudioBuffer<float>& input, double fromRate, double toRate);
} // namespace SoundResampler
