// The two threads at once, as a host runs them: an audio thread renders blocks full of MIDI (every mapped
// controller, remote pattern selection, start/stop, clock notes) under the processor's callback lock, while the
// message thread saves and loads states, loads sounds, edits steps and parameters and sends remove, audition,
// clear-all and transport requests. Built with ThreadSanitizer by tools/run-tsan.sh, which fails on any race;
// in the ordinary build the invariants at the end still hold.

#include "HostAudioThread.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    constexpr double testSampleRate = 44100.0;
    constexpr int blockSize = 128;
    constexpr int hostMidiReserveBytes = 65536;
    constexpr int soundFrames = 2205; // 50 ms
    constexpr int soundsPerTrack = 2;

    // Controller numbers of the map: track t's parameter k listens to firstMappedController + k * 8 + t.
    constexpr int firstMappedController = 16;
    constexpr int mappedParameters = 13;
    constexpr int startStopController = 14;
    constexpr int controllerMaximum = 127;

    // Remote pattern selection: notes 48..51 select patterns 0..3; controllers 20 and 21 step back and on;
    // controller 2 selects by value.
    constexpr int firstPatternNote = 48;
    constexpr int previousPatternController = 20;
    constexpr int nextPatternController = 21;
    constexpr int patternValueController = 2;

    /** Maps every parameter of every track to a controller of its own. */
    void mapEveryController (PeloxKvt1AudioProcessor& p)
    {
        p.startStopCc = startStopController;

        for (int t = 0; t < EngineLimits::numTracks; ++t)
        {
            auto& track = p.sequencer.tracks[t];
            int* const numbers[mappedParameters] = { &track.volumeCc,         &track.panCc,
                                                     &track.reverseCc,        &track.attackCc,
                                                     &track.decayCc,          &track.muteCc,
                                                     &track.soloCc,           &track.speedCc,
                                                     &track.euclideanBeatsCc, &track.euclideanOffsetCc,
                                                     &track.soundsLoopedCc,   &track.loopDecayCc,
                                                     &track.probabilityCc };

            for (int k = 0; k < mappedParameters; ++k)
                *numbers[k] = firstMappedController + k * EngineLimits::numTracks + t;

            track.midiOutChannel = t;
            track.playStyle = t % PlayStyle::count;
            track.rndVelMax = t % 2 == 0 ? 0.8f : 0.0f;
        }
    }

    /** The MIDI of one block: a sweep over the mapped controllers, remote pattern changes, notes (which start,
        stop and clock the transport in the note modes) and now and then the start/stop controller. */
    void fillBlockMidi (juce::MidiBuffer& midi, int blockIndex)
    {
        constexpr int controllersPerBlock = 6;
        constexpr int numMapped = mappedParameters * EngineLimits::numTracks;

        for (int i = 0; i < controllersPerBlock; ++i)
        {
            const int mapped = (blockIndex * controllersPerBlock + i) % numMapped;
            const int value = (blockIndex * 37 + i * 11) % (controllerMaximum + 1);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, firstMappedController + mapped, value), i * 16);
        }

        const int note = firstPatternNote + blockIndex % EngineLimits::numPatterns;
        const juce::uint8 velocities[] = { 10, 64, 127 }; // reset and tick velocities of the clock note modes
        midi.addEvent (juce::MidiMessage::noteOn (1, note, velocities[blockIndex % 3]), 100);
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 110);

        const int patternController = blockIndex % 3 == 0   ? previousPatternController
                                      : blockIndex % 3 == 1 ? nextPatternController
                                                            : patternValueController;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, patternController, blockIndex % 8), 120);

        if (blockIndex % 16 == 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, startStopController, 127), 60);
    }

    juce::MemoryBlock saveState (PeloxKvt1AudioProcessor& p)
    {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        return state;
    }

    /** Loads a state and saves it again with processing held off, so nothing moves in between. */
    juce::MemoryBlock roundTrip (PeloxKvt1AudioProcessor& p, const juce::MemoryBlock& state)
    {
        p.suspendProcessing (true);
        p.setStateInformation (state.getData(), (int) state.getSize());
        auto saved = saveState (p);
        p.suspendProcessing (false);
        return saved;
    }

    class ConcurrencyTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            soundFolder = juce::File::createTempFile ("pelox-concurrency");
            soundFolder.createDirectory();
            soundFile = soundFolder.getChildFile ("tone.wav");
            writeTone (soundFile);

            auto& p = *harness;
            p.setEditorActive (true);
            p.requestWaitIntervalMs = 1; // the audio thread serves requests within a few blocks
            p.requestWaitRounds = 20000;
            p.midiCcEnabled = true;
            mapEveryController (p);

            for (int t = 0; t < EngineLimits::numTracks; ++t)
            {
                addSounds (t);

                for (int step = 0; step < EngineLimits::numSteps; step += 1 + t % 3)
                    for (int pattern = 0; pattern < EngineLimits::numPatterns; ++pattern)
                        p.sequencer.tracks[t].steps.at (pattern, 0, 0, step) = (uint8_t) (40 + 10 * t);
            }

            // Two states to switch between: the internal clock with sample data in the state and patterns
            // stepped by controllers, and the note clock with sounds read from their files and patterns chosen
            // by note number.
            p.embeddedAudio = true;
            p.sequencer.clockTriggerMode = ClockTriggerMode::startStopButtonOnly;
            p.sequencer.remotePatternMode = RemotePatternMode::ccNextPrevious;
            internalClockState = saveState (p);

            p.embeddedAudio = false;
            p.sequencer.clockTriggerMode = ClockTriggerMode::notes32VelBelow20Resets;
            p.sequencer.remotePatternMode = RemotePatternMode::noteNumber;
            noteClockState = saveState (p);
        }

        void TearDown() override { soundFolder.deleteRecursively(); }

        void writeTone (const juce::File& file)
        {
            juce::WavAudioFormat wav;
            auto stream = file.createOutputStream();
            ASSERT_NE (stream, nullptr);
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (stream.get(), testSampleRate, 1, 16, {}, 0));
            ASSERT_NE (writer, nullptr);
            stream.release();
            juce::AudioBuffer<float> tone (1, soundFrames);

            for (int i = 0; i < soundFrames; ++i)
                tone.setSample (0, i, 0.5f * std::sin ((float) i * 0.05f));

            writer->writeFromAudioSampleBuffer (tone, 0, soundFrames);
        }

        /** Adds sounds as the panels do: with processing suspended. [message thread] */
        void addSounds (int track)
        {
            while (harness->sequencer.tracks[track].getNumSounds() < soundsPerTrack)
            {
                auto& sound = harness.addSound (
                    track, ProcessorHarness::makeSound (2, soundFrames,
                                                        [] (int c, int i)
                                                        { return 0.25f * std::sin ((float) (i * (c + 1)) * 0.01f); }));
                sound.path = soundFile.getFullPathName();
                sound.looped = track % 2 == 1;
            }
        }

        /** What the editor's timer does with the engine's hand-offs. [message thread] */
        void serveEditorHandOffs()
        {
            auto& p = *harness;
            const auto euclidean = p.euclideanRequests.exchange (0);

            for (int t = 0; t < EngineLimits::numTracks; ++t)
            {
                if ((euclidean & (1u << (unsigned) t)) != 0)
                {
                    p.applyEuclidean (t);
                    ++euclideanRegenerations;
                }
            }

            flashedTracks |= p.flashRequests.exchange (0);
            p.transportDisplayRequest.exchange (false);
            p.playColumnRequest.exchange (false);
            p.refreshRequests.store (0);
            p.patternLabelRequests.store (0);

            // The interface shows the play position and the track controls.
            shownValues += (double) p.sequencer.currentPattern + p.sequencer.currentStep +
                           p.sequencer.currentVariation + (p.sequencer.playing ? 1 : 0);

            for (auto& track : p.sequencer.tracks)
                shownValues += track.volume + track.pan + track.speed + (track.mute ? 1 : 0) + (track.solo ? 1 : 0);
        }

        /** A sound loaded from its file into the inactive buffer and swapped in, and the track's sound settings
            edited, as the sound panel does. */
        void reloadSound (int track, int iteration)
        {
            auto& p = *harness;
            ASSERT_TRUE (p.waitForSoundRequests()); // no remove or clear-all may change the list meanwhile

            for (auto& sound : p.sequencer.tracks[track].sounds)
            {
                sound->volume = (float) (iteration % 4);
                sound->pan = (float) (iteration % 3 - 1);
                sound->velocityLow = (float) (iteration % 2) * 0.25f;
            }

            if (auto* sound = p.sequencer.tracks[track].getSound (0))
            {
                bool samplesLoaded = false;
                EXPECT_TRUE (p.loadSoundFile (soundFile, sound, 0, &samplesLoaded));
                EXPECT_TRUE (samplesLoaded);

                if (samplesLoaded)
                    sound->requestSwap();
            }
        }

        /** Step, parameter and pattern option edits of the interface, with an undo and a redo. */
        void editLikeTheInterface (int iteration)
        {
            auto& p = *harness;
            auto& sequencer = p.sequencer;
            const int t = iteration % EngineLimits::numTracks;
            const int step = iteration % EngineLimits::numSteps;
            const int pattern = juce::jlimit (0, EngineLimits::numPatterns - 1, (int) sequencer.currentPattern);

            p.recordUndo (false, t, step, false, nullptr);
            sequencer.tracks[t].steps.at (pattern, 0, 0, step) = (uint8_t) (iteration % 128);
            sequencer.accentSteps.at (pattern, 1, 1, step) = (uint8_t) (127 - iteration % 128);
            p.applyUndo (false);
            p.applyUndo (true);

            p.recordUndo (false, -1, -1, true, nullptr);
            sequencer.clockMatrix[(iteration * 8) % EngineLimits::ticksPerBar] = iteration % 2 == 0;

            sequencer.tracks[t].volume = (float) (iteration % 20) / 10.0f;
            sequencer.tracks[t].playStyle = iteration % PlayStyle::count;
            sequencer.tracks[t].useAccent = iteration % 3 != 0;
            sequencer.maxSteps[pattern] = 8 + iteration % 9;
            sequencer.maxVariations[pattern] = 1 + iteration % 4;
            sequencer.useInternalBpm = iteration % 2 == 0;
            sequencer.internalBpm = 100 + iteration % 100;
            p.accentsEnabled = iteration % 5 != 0;
        }

        ProcessorHarness harness { testSampleRate, blockSize };
        juce::File soundFolder, soundFile;
        juce::MemoryBlock internalClockState, noteClockState;
        double shownValues = 0.0;
        juce::uint32 flashedTracks = 0;
        int euclideanRegenerations = 0;
    };
} // namespace

TEST_F (ConcurrencyTest, MessageThreadWorkWhileMidiDrivesTheAudioThread)
{
    constexpr int iterations = 240;
    auto& p = *harness;
    p.sequencer.useInternalBpm = true;
    p.sequencer.internalBpm = 999; // as many 1/32 events per block as the clock can give

    HostAudioThread audio (p, blockSize, fillBlockMidi, hostMidiReserveBytes);
    int roundTrips = 0;

    for (int i = 0; i < iterations; ++i)
    {
        serveEditorHandOffs();

        // A save while the audio thread moves parameters, patterns and the transport must read back whole.
        const auto saved = saveState (p);
        ASSERT_GT (saved.getSize(), 0u);

        if (i % 10 == 0)
        {
            EXPECT_EQ (roundTrip (p, saved), saved) << "iteration " << i;
            ++roundTrips;
        }

        editLikeTheInterface (i);

        if (p.auditionTrack.load() == -1)
        {
            p.auditionSoundIndex = i % soundsPerTrack; // written before the trigger
            p.auditionTrack.store (i % EngineLimits::numTracks);
        }

        const TransportRequest transport[] = { TransportRequest::start, TransportRequest::restart,
                                               TransportRequest::stop, TransportRequest::none };
        p.transportRequest.store ((int) transport[i % 4]);

        if (i % 3 == 0)
            reloadSound ((i / 3) % EngineLimits::numTracks, i);

        if (i % 5 == 0 && p.removeSoundIndex.load() == -1)
        {
            p.removeSoundTrack = (i / 5) % EngineLimits::numTracks; // written before the trigger
            p.removeSoundIndex.store (soundsPerTrack - 1);
        }

        if (i % 17 == 0)
            p.clearAllSoundsRequest.store (true);

        if (i % 4 == 0)
        {
            const auto& state = (i / 4) % 2 == 0 ? internalClockState : noteClockState;
            p.setStateInformation (state.getData(), (int) state.getSize());
        }

        if (i % 5 == 1 || i % 17 == 1)
        {
            ASSERT_TRUE (p.waitForSoundRequests());

            for (int t = 0; t < EngineLimits::numTracks; ++t)
                addSounds (t);
        }
    }

    // Everything asked of the audio thread was served by it, not by the waiting handler.
    EXPECT_TRUE (p.waitForSoundRequests());
    audio.stop();

    EXPECT_FALSE (p.hasPendingSoundRequests());
    // Every third iteration waited for the audition it had just asked for, which takes a block.
    EXPECT_GE (audio.blocksProcessed.load(), iterations / 3);
    EXPECT_EQ (audio.samplesNotFinite.load(), 0);
    EXPECT_EQ (roundTrips, iterations / 10);
    EXPECT_TRUE (std::isfinite (shownValues));

    // The run went through the paths it is meant to race: hits played, controllers regenerated rhythms.
    EXPECT_NE (flashedTracks, 0u);
    EXPECT_GT (euclideanRegenerations, 0);

    // Both kinds of state still load and save back unchanged.
    for (auto* state : { &internalClockState, &noteClockState })
        EXPECT_EQ (roundTrip (p, *state), *state);
}
