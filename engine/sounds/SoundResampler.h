#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/** Sample data with the rate it was recorded or stored at. Held by a sound as the data it was given, when what it
    plays was converted from that data, so a later change of the device's rate converts from it again and a save
    writes it as it was given. Never changed once made: shared between sounds and the conversion work that reads
    it. */
struct SoundData
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 44100.0;
};

/**
    The one conversion of sample data to another rate, done by soxr at its high quality (linear phase, aliases and
    images more than 120 dB down, flat to 91 % of the lower rate's Nyquist frequency). Each channel is converted on
    its own from a clean start, in floating point, into the ceiling of length x target rate / source rate frames,
    with the filter's delay taken out: a sound's first sample stays where it was. Audio files, container records,
    sound maps and states with embedded audio are all converted by it. [any thread]
*/
namespace SoundResampler
{
    /** Frames a sound of numFrames at fromRate has at toRate: the ceiling, in double, of the exact length. */
    double convertedLength (juce::int64 numFrames, double fromRate, double toRate) noexcept;

    /** Converts channel after channel between two rates; made once and used for many sounds, as building the
        filter costs about as much as converting a short sound. One thread at a time. */
    class Converter
    {
    public:
        Converter (double fromRate, double toRate);
        ~Converter();

        double getFromRate() const noexcept { return fromRate; }
        double getToRate() const noexcept { return toRate; }

        /** Converts numInputFrames of input into exactly numOutputFrames of output; frames past the end of the
            converted sound are silence. False when the converter could not be made. */
        bool convertChannel (const float* input, int numInputFrames, float* output, int numOutputFrames);

    private:
        struct Resampler;
        double fromRate, toRate;
        std::unique_ptr<Resampler> resampler;

        JUCE_DECLARE_NON_COPYABLE (Converter)
    };

    /** Converts numInputFrames of each channel of input into numOutputFrames of the same channel of output (both
        sized by the caller). */
    void convert (const juce::AudioBuffer<float>& input, int numInputFrames, double fromRate, double toRate,
                  juce::AudioBuffer<float>& output, int numOutputFrames);

    /** Puts input, stored at fromRate, into output at toRate: converted, or an exact copy when the rates are
        equal. Output keeps its memory when it is large enough. False, with output emptied (0 channels), when the
        result would be larger than a sound may be at toRate (SoundLimits). A converter given is used when it is
        for these rates. */
    bool convertInto (const juce::AudioBuffer<float>& input, double fromRate, double toRate,
                      juce::AudioBuffer<float>& output, Converter* converter = nullptr);

    /** The data at toRate, as convertInto makes it; empty (0 channels) when it is refused. */
    juce::AudioBuffer<float> atRate (const juce::AudioBuffer<float>& input, double fromRate, double toRate);
} // namespace SoundResampler
