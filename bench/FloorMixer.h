#pragma once

// The floor the render benchmark measures the engine against: the plainest mixer that does a voice's necessary
// work, on this machine and at this moment. Voices are the outer loop; each reads a mono sound with linear
// interpolation from a double position and adds it, with a left and a right gain, into a stereo block: one add
// per output sample and channel, nothing decided per sample but the position. Single-threaded; never allocates
// once built.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

class FloorMixer
{
public:
    /** Voices take their sample data from these buffers (channel 0), in turn; the buffers must outlive the mixer
        and hold at least two frames each. */
    FloorMixer (const std::vector<const juce::AudioBuffer<float>*>& sounds, int maximumVoices, int maximumBlock)
        : left ((size_t) maximumBlock), right ((size_t) maximumBlock)
    {
        voices.reserve ((size_t) maximumVoices);

        for (int v = 0; v < maximumVoices; ++v)
        {
            const auto& sound = *sounds[(size_t) v % sounds.size()];
            Voice voice;
            voice.samples = sound.getReadPointer (0);
            voice.numFrames = sound.getNumSamples();
            voice.position = (double) ((v * primeStride) % (voice.numFrames - 1)); // voices spread over the sound
            voice.gainLeft = 0.5f + 0.001f * (float) (v % 100);
            voice.gainRight = 1.0f - voice.gainLeft;
            voices.push_back (voice);
        }
    }

    /** Mixes the first numVoices voices into a cleared block of numSamples and returns a value taken from the
        block, so the work cannot be optimised away. */
    float mixBlock (int numVoices, int numSamples, double speed) noexcept
    {
        std::fill (left.begin(), left.begin() + numSamples, 0.0f);
        std::fill (right.begin(), right.begin() + numSamples, 0.0f);
        float* const outLeft = left.data();
        float* const outRight = right.data();

        for (int v = 0; v < numVoices; ++v)
        {
            auto& voice = voices[(size_t) v];

            // The voice starts over when the block would run past its end: one test per block, not per sample.
            if (voice.position + speed * numSamples >= (double) (voice.numFrames - 1))
                voice.position = 0.0;

            const float* const samples = voice.samples;
            const float gainLeft = voice.gainLeft, gainRight = voice.gainRight;
            double position = voice.position;

            for (int s = 0; s < numSamples; ++s)
            {
                const int index = (int) position;
                const float fraction = (float) (position - index);
                const float value = samples[index] + (samples[index + 1] - samples[index]) * fraction;
                outLeft[s] += value * gainLeft;
                outRight[s] += value * gainRight;
                position += speed;
            }

            voice.position = position;
        }

        return left[(size_t) numSamples / 2] + right[(size_t) numSamples - 1];
    }

private:
    static constexpr int primeStride = 7919; // spreads the voices' start positions

    struct Voice
    {
        const float* samples = nullptr;
        int numFrames = 0;
        double position = 0.0;
        float gainLeft = 1.0f, gainRight = 1.0f;
    };

    std::vector<Voice> voices;
    std::vector<float> left, right;
};
