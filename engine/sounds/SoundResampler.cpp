#include "engine/sounds/SoundResampler.h"

#include "engine/sounds/SoundLimits.h"

#include <cmath>

namespace SoundResampler
{
    double convertedLength (juce::int64 numFrames, double fromRate, double toRate) noexcept
    {
        return std::ceil ((double) numFrames * toRate / fromRate);
    }

    void convert (const juce::AudioBuffer<float>& input, int numInputFrames, double fromRate, double toRate,
                  juce::AudioBuffer<float>& output, int numOutputFrames)
    {
        // One interpolator for every channel, not reset between them: each channel starts from the state the
        // previous one left. It reads no sample past a channel's end.
        juce::LagrangeInterpolator interpolator;
        const double speedRatio = fromRate / toRate;
        const int numChannels = juce::jmin (input.getNumChannels(), output.getNumChannels());

        for (int channel = 0; channel < numChannels; ++channel)
            interpolator.process (speedRatio, input.getReadPointer (channel), output.getWritePointer (channel),
                                  numOutputFrames, numInputFrames, 0);
    }

    juce::AudioBuffer<float> atRate (const juce::AudioBuffer<float>& input, double fromRate, double toRate)
    {
        const int numChannels = input.getNumChannels();
        const int numFrames = input.getNumSamples();
        juce::AudioBuffer<float> output;

        if (numChannels == 0)
            return output;

        if (fromRate == toRate || numFrames == 0)
        {
            output.makeCopyOf (input);
            return output;
        }

        const auto newLength = convertedLength (numFrames, fromRate, toRate);

        if (! std::isfinite (newLength) || ! (fromRate > 0.0) ||
            ! SoundLimits::allows (numChannels, (juce::int64) juce::jmin (newLength, 1.0e18), toRate))
            return output;

        output.setSize (numChannels, (int) newLength, false, true, false);
        output.clear();
        convert (input, numFrames, fromRate, toRate, output, (int) newLength);
        return output;
    }
} // namespace SoundResampler
