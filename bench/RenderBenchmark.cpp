// Renders the typical and the dense pattern on the bundled kit offline at 48 kHz through processBlock, and, in
// the same process and between the same runs, the floor: a minimal mixer (FloorMixer.h) over the same voice
// counts. Every figure is then also a ratio to what this machine did for the floor at that moment, which holds
// still far better than the raw times on a shared machine. Run from a Release build, pinned to cores of its own
// where it can be: taskset -c 6,7 build/bench/RenderBenchmark [runs]

#include "BenchProcessor.h"
#include "FloorMixer.h"
#include "RenderPatterns.h"
#include "engine/platform/RegistryStandIn.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int defaultRuns = 5; // the first argument may change it

    using SetUp = std::function<void (PeloxKvt1AudioProcessor&)>;

    struct Pattern
    {
        const char* name;
        SetUp setUp;
        double seconds; // audio rendered per run: enough for a tenth of a second of work or more
    };

    double secondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    std::unique_ptr<PeloxKvt1AudioProcessor> startedProcessor (const Pattern& pattern, int block)
    {
        auto processor = makeBenchProcessor (sampleRate, block);
        pattern.setUp (*processor);
        processor->transportRequest.store ((int) TransportRequest::start);
        return processor;
    }

    int voicesOf (const PeloxKvt1AudioProcessor& processor)
    {
        int voices = 0;

        for (auto& track : processor.sequencer.tracks)
            voices += track.voices.size();

        return voices;
    }

    /** What the untimed passes find out: the exact voice-samples (from one-sample blocks) and the voices alive
        at the end of each block of the timed renders, which the floor then mixes for the whole block. */
    struct VoiceCounts
    {
        double voiceSamples = 0.0;
        std::vector<int> perBlock;
        int numBlocks = 0;
    };

    VoiceCounts countVoices (const Pattern& pattern)
    {
        VoiceCounts counts;
        counts.numBlocks = (int) (sampleRate * pattern.seconds) / blockSize;
        juce::MidiBuffer midi;

        {
            auto processor = startedProcessor (pattern, 1);
            juce::AudioBuffer<float> buffer (2, 1);

            for (int s = 0; s < counts.numBlocks * blockSize; ++s)
            {
                processor->processBlock (buffer, midi);
                counts.voiceSamples += voicesOf (*processor);
            }
        }

        auto processor = startedProcessor (pattern, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int b = 0; b < counts.numBlocks; ++b)
        {
            processor->processBlock (buffer, midi);
            counts.perBlock.push_back (voicesOf (*processor));
        }

        return counts;
    }

    double timeEngine (const Pattern& pattern, int numBlocks)
    {
        auto processor = startedProcessor (pattern, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto start = std::chrono::steady_clock::now();

        for (int b = 0; b < numBlocks; ++b)
        {
            midi.clear();
            processor->processBlock (buffer, midi);
        }

        return secondsSince (start);
    }

    /** Times the floor over the voice counts; returns the seconds and adds its voice-samples to floorSamples. */
    double timeFloor (FloorMixer& floor, const VoiceCounts& counts, double& floorSamples)
    {
        volatile float sink = 0.0f;
        floorSamples = 0.0;
        const auto start = std::chrono::steady_clock::now();

        for (const int voices : counts.perBlock)
        {
            sink = sink + floor.mixBlock (voices, blockSize, 1.0);
            floorSamples += (double) voices * blockSize;
        }

        return secondsSince (start);
    }

    struct Range
    {
        double minimum, median;
    };

    Range rangeOf (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return { values.front(), values[values.size() / 2] };
    }

    void report (const Pattern& pattern, int runs)
    {
        const auto counts = countVoices (pattern);

        // The floor plays the pattern's own sounds.
        auto soundSource = startedProcessor (pattern, blockSize);
        std::vector<const juce::AudioBuffer<float>*> sounds;

        for (auto& track : soundSource->sequencer.tracks)
            for (auto& sound : track.sounds)
                sounds.push_back (&sound->activeSamples());

        const int mostVoices = std::max (1, *std::max_element (counts.perBlock.begin(), counts.perBlock.end()));
        FloorMixer floor (sounds, mostVoices, blockSize);

        std::vector<double> engineNs, floorNs, ratios, realTime;

        for (int run = 0; run < runs; ++run)
        {
            const double engineSeconds = timeEngine (pattern, counts.numBlocks);
            double floorSamples = 0.0;
            const double floorSeconds = timeFloor (floor, counts, floorSamples);

            engineNs.push_back (engineSeconds * 1.0e9 / counts.voiceSamples);
            floorNs.push_back (floorSeconds * 1.0e9 / floorSamples);
            ratios.push_back (engineNs.back() / floorNs.back());
            realTime.push_back (pattern.seconds / engineSeconds);
        }

        const auto engine = rangeOf (engineNs), floorRange = rangeOf (floorNs), ratio = rangeOf (ratios);
        const auto speed = rangeOf (realTime);
        std::printf ("%-8s %5.0f s of audio, %6.1f voices on average: engine %5.2f / %5.2f ns per voice-sample "
                     "(%7.1fx / %7.1fx real time), floor %5.2f / %5.2f ns, engine / floor %5.2f / %5.2f\n",
                     pattern.name, pattern.seconds, counts.voiceSamples / (counts.numBlocks * (double) blockSize),
                     engine.minimum, engine.median, speed.median, rangeOf (realTime).minimum, floorRange.minimum,
                     floorRange.median, ratio.minimum, ratio.median);
    }
} // namespace

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : defaultRuns;

    juce::ScopedJuceInitialiser_GUI juce;
    const auto registryFile = juce::File::createTempFile ("pelox-bench-registry.xml");
    Registry::setStandInFile (registryFile);

    std::printf ("48 kHz, blocks of %d samples, one core, %d runs; each figure is min / median of the runs (for the "
                 "real-time factor: median / min). ns per voice-sample is the whole block's time divided by the "
                 "voice-samples rendered; the ratio is taken run by run.\n",
                 blockSize, runs);

    const Pattern patterns[] = {
        { "typical", RenderPatterns::setUpTypicalPattern, 600.0 },
        { "dense", RenderPatterns::setUpDensePattern, 20.0 },
    };

    for (const auto& pattern : patterns)
        report (pattern, runs);

    Registry::setStandInFile ({});
    registryFile.deleteFile();
    return 0;
}
