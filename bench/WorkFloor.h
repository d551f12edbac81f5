#pragma once

// The floor of the engine's own work: in every block, the voices the pattern has alive at that moment, of the
// same sounds, channels, speeds and directions, each mixed the plainest way that does what the engine must do for
// it. A voice at speed 1 reads its sound contiguously (a mono sound once for both sides, a stereo one each channel)
// and adds it with a left and a right gain into a stereo block, in loops the compiler vectorises; a voice at another
// speed reads its channels by linear interpolation from a double position, as FloorMixer does. A gain stays the same
// for a whole block: envelopes and loop fades are not part of the floor. Voices start over at the beginning (or, in
// reverse, the end) of their sound when a block would take them past it. Single-threaded; never allocates once built.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

class WorkFloor
{
public:
    /** A sound the voices play; the sample data must outlive the floor and hold at least two frames. */
    struct Sound
    {
        const float* left = nullptr;
        const float* right = nullptr; // nullptr: a mono sound
        int numFrames = 0;
        double speed = 1.0;
        bool reverse = false;
    };

    /** How many voices of one sound are alive in a block. */
    struct VoicesOfSound
    {
        std::uint16_t sound, count;
    };

    /** Voices of sounds[k] take their start positions and gains in turn; at most mostVoices[k] of them play in a
        block. */
    WorkFloor (const std::vector<Sound>& soundsToPlay, const std::vector<int>& mostVoices, int maximumBlock)
        : sounds (soundsToPlay), voices (soundsToPlay.size()), left ((size_t) maximumBlock),
          right ((size_t) maximumBlock)
    {
        int voiceNumber = 0;

        for (size_t k = 0; k < sounds.size(); ++k)
        {
            const int lastStart = sounds[k].numFrames - 2; // an interpolating voice reads one frame ahead

            for (int v = 0; v < mostVoices[k]; ++v, ++voiceNumber)
            {
                Voice voice;
                voice.position = (double) ((voiceNumber * primeStride) % lastStart); // voices spread over the sound
                voice.gainLeft = 0.5f + 0.001f * (float) (voiceNumber % 100);
                voice.gainRight = 1.0f - voice.gainLeft;
                voices[k].push_back (voice);
            }
        }
    }

    /** Mixes the given voices into a cleared block of numSamples and returns a value taken from the block, so the
        work cannot be optimised away. */
    float mixBlock (const VoicesOfSound* alive, int numSoundsAlive, int numSamples) noexcept
    {
        std::fill (left.begin(), left.begin() + numSamples, 0.0f);
        std::fill (right.begin(), right.begin() + numSamples, 0.0f);

        for (int a = 0; a < numSoundsAlive; ++a)
        {
            const auto& sound = sounds[alive[a].sound];
            auto* const voice = voices[alive[a].sound].data();

            for (int v = 0; v < (int) alive[a].count; ++v)
            {
                if (sound.speed == 1.0)
                    mixSpeedOne (sound, voice[v], numSamples);
                else
                    mixInterpolating (sound, voice[v], numSamples);
            }
        }

        return left[(size_t) numSamples / 2] + right[(size_t) numSamples - 1];
    }

private:
    static constexpr int primeStride = 7919; // spreads the voices' start positions

    struct Voice
    {
        double position = 0.0;
        float gainLeft = 1.0f, gainRight = 1.0f;
    };

    /** Where the voice starts this block: over again when the block would take it past the sound. */
    static double startOfBlock (const Sound& sound, Voice& voice, int numSamples) noexcept
    {
        const double travel = sound.speed * numSamples;

        if (sound.reverse && voice.position - travel < 0.0)
            voice.position = (double) (sound.numFrames - 2);
        else if (! sound.reverse && voice.position + travel >= (double) (sound.numFrames - 1))
            voice.position = 0.0;

        return voice.position;
    }

    void mixSpeedOne (const Sound& sound, Voice& voice, int numSamples) noexcept
    {
        const int first = (int) startOfBlock (sound, voice, numSamples);
        const float gainLeft = voice.gainLeft, gainRight = voice.gainRight;
        float* __restrict const outLeft = left.data();
        float* __restrict const outRight = right.data();
        const float* __restrict const inLeft = sound.left + first;
        const float* __restrict const inRight = (sound.right != nullptr ? sound.right : sound.left) + first;

        if (sound.reverse)
        {
            if (sound.right == nullptr)
            {
                for (int s = 0; s < numSamples; ++s)
                {
                    const float value = inLeft[-s];
                    outLeft[s] += value * gainLeft;
                    outRight[s] += value * gainRight;
                }
            }
            else
            {
                for (int s = 0; s < numSamples; ++s)
                {
                    outLeft[s] += inLeft[-s] * gainLeft;
                    outRight[s] += inRight[-s] * gainRight;
                }
            }

            voice.position = (double) (first - numSamples);
            return;
        }

        if (sound.right == nullptr)
        {
            for (int s = 0; s < numSamples; ++s)
            {
                const float value = inLeft[s];
                outLeft[s] += value * gainLeft;
                outRight[s] += value * gainRight;
            }
        }
        else
        {
            for (int s = 0; s < numSamples; ++s)
            {
                outLeft[s] += inLeft[s] * gainLeft;
                outRight[s] += inRight[s] * gainRight;
            }
        }

        voice.position = (double) (first + numSamples);
    }

    void mixInterpolating (const Sound& sound, Voice& voice, int numSamples) noexcept
    {
        double position = startOfBlock (sound, voice, numSamples);
        const double step = sound.reverse ? -sound.speed : sound.speed;
        const float gainLeft = voice.gainLeft, gainRight = voice.gainRight;
        float* __restrict const outLeft = left.data();
        float* __restrict const outRight = right.data();
        const float* __restrict const inLeft = sound.left;
        const float* __restrict const inRight = sound.right;

        if (inRight == nullptr)
        {
            for (int s = 0; s < numSamples; ++s)
            {
                const int index = (int) position;
                const float fraction = (float) (position - index);
                const float value = inLeft[index] + (inLeft[index + 1] - inLeft[index]) * fraction;
                outLeft[s] += value * gainLeft;
                outRight[s] += value * gainRight;
                position += step;
            }
        }
        else
        {
            for (int s = 0; s < numSamples; ++s)
            {
                const int index = (int) position;
                const float fraction = (float) (position - index);
                outLeft[s] += (inLeft[index] + (inLeft[index + 1] - inLeft[index]) * fraction) * gainLeft;
                outRight[s] += (inRight[index] + (inRight[index + 1] - inRight[index]) * fraction) * gainRight;
                position += step;
            }
        }

        voice.position = position;
    }

    std::vector<Sound> sounds;
    std::vector<std::vector<Voice>> voices; // per sound
    std::vector<float> left, right;
};
