// Times single 16384-sample blocks (371 ms of audio at 44.1 kHz) that bring a great deal of MIDI output, and
// prints the time of each block and the events the host received. Run from a Release build:
// build/bench/MidiOutputBench
//
// - 999 BPM: the fastest internal tempo with every tick of the clock matrix set and every step on, all 8 tracks
//   sending MIDI (and the same block without MIDI output, for comparison);
// - MIDI clock note on every sample: a 1/32 clock note-on at each sample of the block;
// - start/stop controller on every sample: the transport starts and stops at every other sample;
// - 999 BPM in blocks of 512 samples, handed to a host that reuses one MIDI buffer, to one that brings a new
//   buffer every block, and to one that brings a new buffer with room made beforehand.

#include "BenchProcessor.h"
#include "engine/platform/RegistryStandIn.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 16384;
    constexpr int timedBlocks = 3; // the floods are timed once each (before the fix they take tens of seconds)
    constexpr int startStopController = 40;

    using SetUp = std::function<void (PeloxKvt1AudioProcessor&, juce::MidiBuffer&)>;

    /** Every tick of the clock matrix, every step of every track on; MIDI output on every track when asked. */
    void setUpFullPattern (PeloxKvt1AudioProcessor& processor, bool midiOutput)
    {
        auto& sequencer = processor.sequencer;
        std::fill (std::begin (sequencer.clockMatrix), std::end (sequencer.clockMatrix), true);

        for (int t = 0; t < EngineLimits::numTracks; ++t)
        {
            auto& track = sequencer.tracks[t];
            track.midiOutChannel = midiOutput ? t : -1;
            track.midiOutNote = 36 + t;

            for (auto& byte : track.steps.bytes)
                byte = 100;
        }
    }

    void fastestTempo (PeloxKvt1AudioProcessor& processor, bool midiOutput)
    {
        setUpFullPattern (processor, midiOutput);
        processor.sequencer.useInternalBpm = true;
        processor.sequencer.internalBpm = InternalTempo::maximumBpm;
        processor.transportRequest.store ((int) TransportRequest::start);
    }

    /** Fills the host's buffer with one message per sample (set-up, not timed). */
    void messageOnEverySample (juce::MidiBuffer& midi, const juce::MidiMessage& message)
    {
        for (int sample = 0; sample < blockSize; ++sample)
            midi.addEvent (message, sample);
    }

    void report (const char* name, const SetUp& setUp)
    {
        double best = 1.0e9;
        int eventsOut = 0;

        for (int run = 0; run < timedBlocks; ++run)
        {
            auto processor = makeBenchProcessor (sampleRate, blockSize);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            setUp (*processor, midi);

            const auto start = std::chrono::steady_clock::now();
            processor->processBlock (buffer, midi);
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

            best = std::min (best, elapsed.count());
            eventsOut = midi.getNumEvents();

            if (elapsed.count() > 5.0)
                break; // one run of a slow block is enough
        }

        std::printf ("%-40s %10.2f ms for %.0f ms of audio, %7d events out\n", name, best * 1000.0,
                     blockSize * 1000.0 / sampleRate, eventsOut);
        std::fflush (stdout); // a slow case shows its figure before the next one starts
    }

    enum class HostBuffer
    {
        reused,
        newEachBlock,
        newWithRoomEachBlock
    };

    /** The same span of audio in blocks of smallBlockSize, each block's MIDI buffer as this host hands it over
        (the host's own buffers are made before the clock starts; only processBlock is timed). */
    void reportSmallBlocks (const char* name, HostBuffer host)
    {
        constexpr int smallBlockSize = 512;
        constexpr int numBlocks = blockSize / smallBlockSize;
        constexpr int hostReservedBytes = 8192; // what such a host might make room for

        double best = 1.0e9;
        int eventsOut = 0;

        for (int run = 0; run < timedBlocks; ++run)
        {
            auto processor = makeBenchProcessor (sampleRate, smallBlockSize);
            fastestTempo (*processor, true);
            juce::AudioBuffer<float> buffer (2, smallBlockSize);
            std::vector<juce::MidiBuffer> hostBuffers (host == HostBuffer::reused ? 1 : numBlocks);

            // The room is written once before the clock starts, as memory a host recycles would have been: the
            // first touch of fresh pages would otherwise be timed as the block's.
            if (host == HostBuffer::newWithRoomEachBlock)
            {
                for (auto& midi : hostBuffers)
                {
                    midi.ensureSize ((size_t) hostReservedBytes);
                    midi.data.insertMultiple (0, 0, hostReservedBytes);
                    midi.clear();
                }
            }

            double elapsed = 0.0;
            eventsOut = 0;

            for (int block = 0; block < numBlocks; ++block)
            {
                auto& midi = hostBuffers[host == HostBuffer::reused ? 0 : (size_t) block];
                midi.clear();

                const auto start = std::chrono::steady_clock::now();
                processor->processBlock (buffer, midi);
                elapsed += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
                eventsOut += midi.getNumEvents();
            }

            best = std::min (best, elapsed);
        }

        std::printf ("%-40s %10.2f ms for %.0f ms of audio, %7d events out\n", name, best * 1000.0,
                     blockSize * 1000.0 / sampleRate, eventsOut);
        std::fflush (stdout);
    }
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto registryFile = juce::File::createTempFile ("pelox-bench-registry.xml");
    Registry::setStandInFile (registryFile);

    std::printf ("44.1 kHz, one block of %d samples per case, the best of up to %d runs.\n", blockSize, timedBlocks);

    report ("999 BPM, MIDI output on all tracks",
            [] (PeloxKvt1AudioProcessor& p, juce::MidiBuffer&) { fastestTempo (p, true); });
    report ("999 BPM, no MIDI output", [] (PeloxKvt1AudioProcessor& p, juce::MidiBuffer&) { fastestTempo (p, false); });

    report ("MIDI clock note on every sample",
            [] (PeloxKvt1AudioProcessor& p, juce::MidiBuffer& midi)
            {
                setUpFullPattern (p, true);
                p.sequencer.clockTriggerMode = ClockTriggerMode::notes32VelBelow20Resets;
                messageOnEverySample (midi, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100));
            });

    report ("start/stop controller on every sample",
            [] (PeloxKvt1AudioProcessor& p, juce::MidiBuffer& midi)
            {
                setUpFullPattern (p, true);
                p.midiCcEnabled = true;
                p.startStopCc = startStopController;
                messageOnEverySample (midi, juce::MidiMessage::controllerEvent (1, startStopController, 127));
            });

    std::printf ("The same 999 BPM span in blocks of 512 samples, all tracks sending MIDI:\n");
    reportSmallBlocks ("a host that reuses its MIDI buffer", HostBuffer::reused);
    reportSmallBlocks ("a new MIDI buffer every block", HostBuffer::newEachBlock);
    reportSmallBlocks ("a new MIDI buffer with room every block", HostBuffer::newWithRoomEachBlock);

    Registry::setStandInFile ({});
    registryFile.deleteFile();
    return 0;
}
