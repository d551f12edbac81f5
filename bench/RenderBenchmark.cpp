// Renders the benchmark patterns on the bundled kit offline at 48 kHz through processBlock in blocks of 512, 64 and
// 16 samples, and, in the same process and between the same runs, two floors over the same blocks: the work floor
// (WorkFloor.h: the pattern's own voices, sounds, channels and speeds, mixed the plainest way) and the interpolating
// floor (FloorMixer.h: as many voices, each interpolating a mono sound). Every figure is then also a ratio to what
// this machine did for a floor at that moment, which holds still far better than the raw times on a shared machine.
// Run from a Release build, pinned to cores of its own where it can be:
//   taskset -c 6,7 build/bench/RenderBenchmark [runs] [pattern names...]

#include "BenchProcessor.h"
#include "FloorMixer.h"
#include "RenderPatterns.h"
#include "WorkFloor.h"
#include "engine/platform/RegistryStandIn.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSizes[] = { 512, 64, 16 }; // the first is the one the others are compared with
    constexpr int numBlockSizes = (int) std::size (blockSizes);
    constexpr int largestBlock = blockSizes[0];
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

    /** The pattern's sounds as the work floor plays them, in track order, and the first one's number of each
        track. */
    struct FloorSounds
    {
        std::vector<WorkFloor::Sound> sounds;
        int firstOfTrack[EngineLimits::numTracks] {};
    };

    FloorSounds floorSoundsOf (const PeloxKvt1AudioProcessor& processor)
    {
        FloorSounds floorSounds;

        for (int t = 0; t < EngineLimits::numTracks; ++t)
        {
            const auto& track = processor.sequencer.tracks[t];
            floorSounds.firstOfTrack[t] = (int) floorSounds.sounds.size();

            for (const auto& trackSound : track.sounds)
            {
                const auto& samples = trackSound->activeSamples();
                WorkFloor::Sound sound;
                sound.left = samples.getReadPointer (0);
                sound.right = samples.getNumChannels() > 1 ? samples.getReadPointer (1) : nullptr;
                sound.numFrames = samples.getNumSamples();
                sound.speed = track.speed.load();
                sound.reverse = track.reverse.load();
                floorSounds.sounds.push_back (sound);
            }
        }

        return floorSounds;
    }

    /** The voices alive at the end of each block of one block size's render, which the floors then mix for the
        whole block: their number, and for the work floor their sounds. */
    struct BlockVoices
    {
        int blockSize = 0;
        std::vector<int> totals;
        std::vector<WorkFloor::VoicesOfSound> ofSounds;
        std::vector<int> firstOfBlock; // into ofSounds; one more entry than blocks
        std::vector<int> mostOfSound;  // per sound, over all blocks
    };

    BlockVoices blockVoicesOf (const Pattern& pattern, const FloorSounds& floorSounds, int blockSize, int numSamples)
    {
        BlockVoices blocks;
        blocks.blockSize = blockSize;
        blocks.mostOfSound.assign (floorSounds.sounds.size(), 0);
        std::vector<int> counts (floorSounds.sounds.size());
        auto processor = startedProcessor (pattern, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < numSamples / blockSize; ++b)
        {
            processor->processBlock (buffer, midi);
            blocks.totals.push_back (voicesOf (*processor));
            blocks.firstOfBlock.push_back ((int) blocks.ofSounds.size());
            std::fill (counts.begin(), counts.end(), 0);

            for (int t = 0; t < EngineLimits::numTracks; ++t)
                for (const auto& voice : processor->sequencer.tracks[t].voices)
                    ++counts[(size_t) (floorSounds.firstOfTrack[t] + voice.soundIndex)];

            for (size_t k = 0; k < counts.size(); ++k)
            {
                if (counts[k] > 0)
                    blocks.ofSounds.push_back ({ (std::uint16_t) k, (std::uint16_t) counts[k] });

                blocks.mostOfSound[k] = std::max (blocks.mostOfSound[k], counts[k]);
            }
        }

        blocks.firstOfBlock.push_back ((int) blocks.ofSounds.size());
        return blocks;
    }

    /** The exact voice-samples of the pattern's render, from blocks of one sample. */
    double voiceSamplesOf (const Pattern& pattern, int numSamples)
    {
        auto processor = startedProcessor (pattern, 1);
        juce::AudioBuffer<float> buffer (2, 1);
        juce::MidiBuffer midi;
        double voiceSamples = 0.0;

        for (int s = 0; s < numSamples; ++s)
        {
            processor->processBlock (buffer, midi);
            voiceSamples += voicesOf (*processor);
        }

        return voiceSamples;
    }

    double timeEngine (const Pattern& pattern, int blockSize, int numSamples)
    {
        auto processor = startedProcessor (pattern, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto start = std::chrono::steady_clock::now();

        for (int b = 0; b < numSamples / blockSize; ++b)
        {
            midi.clear();
            processor->processBlock (buffer, midi);
        }

        return secondsSince (start);
    }

    /** Times the interpolating floor over the blocks; returns the seconds and sets floorSamples to its
        voice-samples. */
    double timeInterpolatingFloor (FloorMixer& floor, const BlockVoices& blocks, double& floorSamples)
    {
        volatile float sink = 0.0f;
        floorSamples = 0.0;
        const auto start = std::chrono::steady_clock::now();

        for (const int voices : blocks.totals)
        {
            sink = sink + floor.mixBlock (voices, blocks.blockSize, 1.0);
            floorSamples += (double) voices * blocks.blockSize;
        }

        return secondsSince (start);
    }

    double timeWorkFloor (WorkFloor& floor, const BlockVoices& blocks, double& floorSamples)
    {
        volatile float sink = 0.0f;
        floorSamples = 0.0;
        const auto start = std::chrono::steady_clock::now();

        for (size_t b = 0; b < blocks.totals.size(); ++b)
        {
            const int first = blocks.firstOfBlock[b];
            sink = sink + floor.mixBlock (blocks.ofSounds.data() + first, blocks.firstOfBlock[b + 1] - first,
                                          blocks.blockSize);
            floorSamples += (double) blocks.totals[b] * blocks.blockSize;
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

    /** What the runs measured at one block size, run by run. */
    struct Figures
    {
        std::vector<double> engineNs, workNs, interpolatingNs, engineToWork, engineToInterpolating, engineTo512,
            realTime;
    };

    void report (const Pattern& pattern, int runs)
    {
        const int numSamples = (int) (sampleRate * pattern.seconds) / largestBlock * largestBlock;
        const double voiceSamples = voiceSamplesOf (pattern, numSamples);

        // The floors play the pattern's own sounds.
        const auto soundSource = startedProcessor (pattern, largestBlock);
        const auto floorSounds = floorSoundsOf (*soundSource);
        std::vector<const juce::AudioBuffer<float>*> monoSounds;

        for (auto& track : soundSource->sequencer.tracks)
            for (auto& sound : track.sounds)
                monoSounds.push_back (&sound->activeSamples());

        std::vector<BlockVoices> blocks;
        std::vector<int> mostOfSound (floorSounds.sounds.size(), 1);
        int mostVoices = 1;

        for (const int blockSize : blockSizes)
        {
            blocks.push_back (blockVoicesOf (pattern, floorSounds, blockSize, numSamples));

            for (size_t k = 0; k < mostOfSound.size(); ++k)
                mostOfSound[k] = std::max (mostOfSound[k], blocks.back().mostOfSound[k]);

            mostVoices =
                std::max (mostVoices, *std::max_element (blocks.back().totals.begin(), blocks.back().totals.end()));
        }

        FloorMixer interpolatingFloor (monoSounds, mostVoices, largestBlock);
        WorkFloor workFloor (floorSounds.sounds, mostOfSound, largestBlock);
        Figures figures[numBlockSizes];

        for (int run = 0; run < runs; ++run)
        {
            for (int b = 0; b < numBlockSizes; ++b)
            {
                auto& f = figures[b];
                const double engineSeconds = timeEngine (pattern, blockSizes[b], numSamples);
                double workSamples = 0.0, interpolatingSamples = 0.0;
                const double workSeconds = timeWorkFloor (workFloor, blocks[(size_t) b], workSamples);
                const double interpolatingSeconds =
                    timeInterpolatingFloor (interpolatingFloor, blocks[(size_t) b], interpolatingSamples);

                f.engineNs.push_back (engineSeconds * 1.0e9 / voiceSamples);
                f.workNs.push_back (workSeconds * 1.0e9 / workSamples);
                f.interpolatingNs.push_back (interpolatingSeconds * 1.0e9 / interpolatingSamples);
                f.engineToWork.push_back (f.engineNs.back() / f.workNs.back());
                f.engineToInterpolating.push_back (f.engineNs.back() / f.interpolatingNs.back());
                f.engineTo512.push_back (f.engineNs.back() / figures[0].engineNs.back());
                f.realTime.push_back (pattern.seconds / engineSeconds);
            }
        }

        for (int b = 0; b < numBlockSizes; ++b)
        {
            const auto& f = figures[b];
            const auto engine = rangeOf (f.engineNs), work = rangeOf (f.workNs);
            const auto interpolating = rangeOf (f.interpolatingNs), toWork = rangeOf (f.engineToWork);
            const auto toInterpolating = rangeOf (f.engineToInterpolating), to512 = rangeOf (f.engineTo512);
            std::printf ("%-8s %4d %7.1f | %5.2f / %5.2f %8.1fx | %5.2f / %5.2f | %5.2f / %5.2f | %5.2f / %5.2f | "
                         "%5.2f / %5.2f | %5.2f / %5.2f\n",
                         pattern.name, blockSizes[b], voiceSamples / numSamples, engine.minimum, engine.median,
                         rangeOf (f.realTime).median, work.minimum, work.median, interpolating.minimum,
                         interpolating.median, toWork.minimum, toWork.median, toInterpolating.minimum,
                         toInterpolating.median, to512.minimum, to512.median);
        }

        std::fflush (stdout);
    }
} // namespace

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : defaultRuns;

    juce::ScopedJuceInitialiser_GUI juce;
    const auto registryFile = juce::File::createTempFile ("pelox-bench-registry.xml");
    Registry::setStandInFile (registryFile);

    const Pattern patterns[] = {
        { "typical", RenderPatterns::setUpTypicalPattern, 600.0 },
        { "dense", RenderPatterns::setUpDensePattern, 20.0 },
        { "speeds", RenderPatterns::setUpSpeedsPattern, 20.0 },
    };

    std::printf ("48 kHz, one core, %d runs; each figure is min / median of the runs. ns per voice-sample is the "
                 "whole block's time divided by the voice-samples rendered; every ratio is taken run by run.\n"
                 "work floor: the pattern's voices at their speeds and channels, at speed 1 a plain gain and add; "
                 "interpolating floor: as many voices, each interpolating a mono sound.\n\n"
                 "pattern  block voices | engine ns  real time | work floor ns | interp. floor | engine / work | "
                 "engine / interp | engine / 512\n",
                 runs);

    for (const auto& pattern : patterns)
    {
        bool chosen = argc <= 2;

        for (int a = 2; a < argc; ++a)
            chosen = chosen || std::strcmp (argv[a], pattern.name) == 0;

        if (chosen)
            report (pattern, runs);
    }

    Registry::setStandInFile ({});
    registryFile.deleteFile();
    return 0;
}
