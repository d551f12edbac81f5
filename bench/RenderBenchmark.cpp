// Renders a minute of audio at 48 kHz offline through processBlock and prints how fast it went: the real-time
// factor, the voices rendered per second and the nanoseconds per voice-sample, for a typical pattern and for a
// dense one. Run from a Release build: build/bench/RenderBenchmark

#include "BenchProcessor.h"
#include "engine/platform/RegistryStandIn.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    int seconds = 60;            // audio rendered per case; the first argument may change it (for profiling)
    constexpr int timedRuns = 3; // the best of these is reported

    /** A decaying tone of this many frames, like a drum hit; stereo sounds get a detuned right side. */
    std::unique_ptr<TrackSound> makeHit (int numChannels, int numFrames, double frequency)
    {
        auto sound = std::make_unique<TrackSound>();
        auto& samples = sound->buffers[sound->activeBuffer];
        samples.setSize (numChannels, numFrames);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const double channelFrequency = frequency * (1.0 + 0.01 * channel);

            for (int frame = 0; frame < numFrames; ++frame)
            {
                const double envelope = std::exp (-5.0 * frame / numFrames);
                samples.setSample (
                    channel, frame,
                    (float) (0.5 * envelope *
                             std::sin (juce::MathConstants<double>::twoPi * channelFrequency * frame / sampleRate)));
            }
        }

        return sound;
    }

    /** 8 tracks, 16 steps, one sound each: a kick, snare, hats and a few percussion lines. */
    void setUpTypicalPattern (PeloxKvt1AudioProcessor& processor)
    {
        auto& sequencer = processor.sequencer;
        const int stepEvery[] = { 4, 8, 2, 4, 16, 3, 5, 7 };
        const int stepOffset[] = { 0, 4, 0, 2, 14, 1, 3, 6 };

        for (int t = 0; t < EngineLimits::numTracks; ++t)
        {
            auto& track = sequencer.tracks[t];
            track.sounds.push_back (makeHit (t % 2 + 1, 12000 + 3000 * t, 60.0 + 90.0 * t));
            track.pan = (float) (t - 4) / 8.0f;

            for (int variation = 0; variation < 2; ++variation)
                for (int step = stepOffset[t]; step < EngineLimits::numSteps; step += stepEvery[t])
                    track.steps.at (0, variation, 0, step) = (uint8_t) (127 - 5 * t);
        }
    }

    /** Every half of every track on and four layered sounds per track, one of them looped. */
    void setUpDensePattern (PeloxKvt1AudioProcessor& processor)
    {
        auto& sequencer = processor.sequencer;

        for (int t = 0; t < EngineLimits::numTracks; ++t)
        {
            auto& track = sequencer.tracks[t];
            track.pan = (float) (t - 4) / 8.0f;
            track.speed = t == 5 ? 0.75f : 1.0f; // one track interpolates
            track.reverse = t == 6;
            track.decay = t == 7 ? 0.9f : 1.0f;

            for (int s = 0; s < 4; ++s)
            {
                auto sound = makeHit (s % 2 + 1, 20000 + 4000 * s, 80.0 + 40.0 * t + 300.0 * s);
                sound->looped = s == 3;
                sound->loopDecay = 0.2f;
                track.sounds.push_back (std::move (sound));
            }

            for (auto& byte : track.steps.bytes)
                byte = 100;
        }
    }

    struct Figures
    {
        double wallSeconds = 0.0;
        double voiceSamples = 0.0;
    };

    /** Renders the minute in blocks; counts the voices alive at the end of each block times the block length
        when countVoices is set (a separate, untimed pass with one-sample blocks counts exactly). */
    double renderMinute (const std::function<void (PeloxKvt1AudioProcessor&)>& setUp, int block, bool countVoices)
    {
        auto processor = makeBenchProcessor (sampleRate, blockSize);
        setUp (*processor);
        processor->transportRequest.store ((int) TransportRequest::start);

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const int numBlocks = (int) (sampleRate * seconds) / block;
        double voiceSamples = 0.0;
        const auto start = std::chrono::steady_clock::now();

        for (int b = 0; b < numBlocks; ++b)
        {
            midi.clear();
            processor->processBlock (buffer, midi);

            if (countVoices)
                for (auto& track : processor->sequencer.tracks)
                    voiceSamples += track.voices.size() * block;
        }

        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        return countVoices ? voiceSamples : elapsed.count();
    }

    void report (const char* name, const std::function<void (PeloxKvt1AudioProcessor&)>& setUp)
    {
        Figures figures;
        figures.voiceSamples = renderMinute (setUp, 1, true);
        figures.wallSeconds = 1.0e9;

        for (int run = 0; run < timedRuns; ++run)
            figures.wallSeconds = std::min (figures.wallSeconds, renderMinute (setUp, blockSize, false));

        const double realTimeFactor = seconds / figures.wallSeconds;
        const double averageVoices = figures.voiceSamples / (sampleRate * seconds);

        std::printf ("%-8s %6.0f s of audio in %7.3f s: %8.1fx real time, %6.1f voices on average, "
                     "%12.0f voice-samples/s, %6.2f ns per voice-sample\n",
                     name, (double) seconds, figures.wallSeconds, realTimeFactor, averageVoices,
                     figures.voiceSamples / figures.wallSeconds, figures.wallSeconds * 1.0e9 / figures.voiceSamples);
    }
} // namespace

int main (int argc, char** argv)
{
    if (argc > 1)
        seconds = juce::jmax (1, juce::String (argv[1]).getIntValue());

    juce::ScopedJuceInitialiser_GUI juce;
    const auto registryFile = juce::File::createTempFile ("pelox-bench-registry.xml");
    Registry::setStandInFile (registryFile);

    std::printf ("48 kHz, blocks of %d samples, one core; ns per voice-sample is the whole block's time divided by "
                 "the voice-samples rendered.\n",
                 blockSize);
    report ("typical", setUpTypicalPattern);
    report ("dense", setUpDensePattern);

    Registry::setStandInFile ({});
    registryFile.deleteFile();
    return 0;
}
