// Times processBlock alone on one of RenderBenchmark's patterns at one block size: no floors and no untimed pass
// of one-sample blocks, so two builds of the engine can be run turn about on one core within a minute or two and
// compared round by round. Prints the mean time a block and the voices alive at the end. Release build:
//   taskset -c 4 build/bench/EngineBlockBench typical|dense|speeds <block> <seconds of audio> [runs]

#include "BenchProcessor.h"
#include "RenderPatterns.h"
#include "engine/platform/RegistryStandIn.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstring>

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: EngineBlockBench typical|dense|speeds <block> <seconds> [runs]\n");
        return 2;
    }

    constexpr double sampleRate = 48000.0;
    const char* patternName = argv[1];
    const int blockSize = juce::jlimit (1, 4096, std::atoi (argv[2]));
    const double seconds = juce::jlimit (0.01, 3600.0, std::atof (argv[3]));
    const int runs = argc > 4 ? juce::jmax (1, std::atoi (argv[4])) : 1;

    void (*setUp) (PeloxKvt1AudioProcessor&) = nullptr;

    if (std::strcmp (patternName, "typical") == 0)
        setUp = RenderPatterns::setUpTypicalPattern;
    else if (std::strcmp (patternName, "dense") == 0)
        setUp = RenderPatterns::setUpDensePattern;
    else if (std::strcmp (patternName, "speeds") == 0)
        setUp = RenderPatterns::setUpSpeedsPattern;

    if (setUp == nullptr)
    {
        std::fprintf (stderr, "EngineBlockBench: no pattern named %s\n", patternName);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto registryFile = juce::File::createTempFile ("pelox-bench-registry.xml");
    Registry::setStandInFile (registryFile);
    const int numBlocks = juce::jmax (1, (int) (sampleRate * seconds) / blockSize);

    for (int run = 0; run < runs; ++run)
    {
        auto processor = makeBenchProcessor (sampleRate, blockSize);
        setUp (*processor);
        processor->transportRequest.store ((int) TransportRequest::start);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto start = std::chrono::steady_clock::now();

        for (int b = 0; b < numBlocks; ++b)
        {
            midi.clear();
            processor->processBlock (buffer, midi);
        }

        const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        int voices = 0;

        for (auto& track : processor->sequencer.tracks)
            voices += track.voices.size();

        std::printf ("%s %d: %.1f ns a block, %d voices at the end\n", patternName, blockSize,
                     elapsed * 1.0e9 / numBlocks, voices);
    }

    Registry::setStandInFile ({});
    registryFile.deleteFile();
    return 0;
}
