#pragma once

// The kit the sound map benchmarks write: 8 tracks x 50 stereo sounds of 1 s at 44.1 kHz, decaying tones under a
// little noise on the 24-bit grid, as if loaded from 24-bit files (about 141 MB of sample data).

#include "engine/sequencer/SequencerTrack.h"

#include <cmath>
#include <memory>
#include <vector>

namespace SoundMapKit
{
    constexpr double rate = 44100.0;
    constexpr int numFiles = 50;
    constexpr int numChannels = 2;

    /** Sound k: a decaying tone of its own pitch under a little noise, on the 24-bit grid. silentAfter: the share
        of the sound that keeps its samples, the rest digital silence. */
    inline juce::AudioBuffer<float> synthesise (int k, double silentAfter)
    {
        const int numFrames = (int) rate;
        const int audibleFrames = (int) (silentAfter * numFrames);
        juce::AudioBuffer<float> samples (numChannels, numFrames);
        samples.clear();
        juce::Random random (1000 + k);
        const double hz = 55.0 * std::pow (2.0, k / 12.0);
        const double decayPerSecond = 1.0 + k % 7;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* out = samples.getWritePointer (channel);
            const double step = juce::MathConstants<double>::twoPi * hz * (channel == 0 ? 1.0 : 1.5) / rate;

            for (int frame = 0; frame < audibleFrames; ++frame)
            {
                const double envelope = std::exp (-decayPerSecond * frame / rate);
                const double value = 0.6 * envelope * std::sin (step * frame) + 0.05 * (random.nextFloat() - 0.5);
                out[frame] = (float) (std::round (value * 8388608.0) / 8388608.0);
            }
        }

        return samples;
    }

    /** The eight tracks, each holding the 50 sounds. */
    inline std::vector<SequencerTrack> makeTracks (double silentAfter)
    {
        std::vector<SequencerTrack> tracks (EngineLimits::numTracks);

        for (int k = 0; k < numFiles; ++k)
        {
            const auto samples = synthesise (k, silentAfter);

            for (auto& track : tracks)
            {
                auto sound = std::make_unique<TrackSound>();
                sound->path = "/sounds/kit/sound" + juce::String (k) + ".wav";
                sound->sampleRate = (float) rate;
                sound->buffers[0] = samples;
                track.sounds.push_back (std::move (sound));
            }
        }

        return tracks;
    }
} // namespace SoundMapKit
