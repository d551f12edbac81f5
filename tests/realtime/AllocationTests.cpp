// The audio thread never allocates: every heap call of the test's thread is counted (the C allocator, which
// JUCE's own containers use directly, and the global operator new and delete, which are replaced here), and
// processBlock must leave the counts unchanged once its first block has run. The largest request is kept too
// (AllocationCounter.h), for tests that bound what a loader asks for.

#include "AllocationCounter.h"
#include "ProcessorHarness.h"
#include "SessionSoundFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <utility>
#include <vector>

extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
    // Per thread, so a framework thread's own work never shows up in the test's counts.
    thread_local long allocations = 0;
    thread_local long deallocations = 0;
    thread_local std::size_t largestRequest = 0;

    void noteRequest (std::size_t size) noexcept
    {
        ++allocations;
        largestRequest = std::max (largestRequest, size);
    }
} // namespace

std::size_t AllocationCounter::takeLargestRequest() noexcept
{
    return std::exchange (largestRequest, 0);
}

extern "C"
{
    void* malloc (std::size_t size)
    {
        noteRequest (size);
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteRequest (count * size);
        return __libc_calloc (count, size);
    }

    void* realloc (void* memory, std::size_t size)
    {
        noteRequest (size);
        return __libc_realloc (memory, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteRequest (size);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        noteRequest (size);
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }

    void free (void* memory)
    {
        if (memory != nullptr)
            ++deallocations;

        __libc_free (memory);
    }
}

namespace
{
    void* allocateOrThrow (std::size_t size)
    {
        if (void* memory = __libc_malloc (size == 0 ? 1 : size))
        {
            noteRequest (size);
            return memory;
        }

        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        if (void* memory = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        {
            noteRequest (size);
            return memory;
        }

        throw std::bad_alloc();
    }
} // namespace

void* operator new (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteRequest (size);
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow (size, alignment);
}
void operator delete (void* memory) noexcept
{
    free (memory);
}
void operator delete[] (void* memory) noexcept
{
    free (memory);
}
void operator delete (void* memory, std::size_t) noexcept
{
    free (memory);
}
void operator delete[] (void* memory, std::size_t) noexcept
{
    free (memory);
}
void operator delete (void* memory, std::align_val_t) noexcept
{
    free (memory);
}
void operator delete[] (void* memory, std::align_val_t) noexcept
{
    free (memory);
}
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept
{
    free (memory);
}
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept
{
    free (memory);
}

namespace
{
    /** Every half of every track on, chance steps among them, three sounds per track (one looped, one stereo,
        one reversed track), MIDI output on for every track, the random styles drawing. */
    void setUpDensePattern (ProcessorHarness& harness)
    {
        auto& sequencer = harness->sequencer;
        std::fill (std::begin (sequencer.clockMatrix), std::end (sequencer.clockMatrix), true);

        for (int trackIndex = 0; trackIndex < EngineLimits::numTracks; ++trackIndex)
        {
            auto& track = sequencer.tracks[trackIndex];
            track.midiOutChannel = trackIndex;
            track.playStyle = trackIndex % PlayStyle::count;
            track.reverse = trackIndex == 3;
            track.speed = trackIndex == 4 ? 0.5f : 1.0f;
            track.rndVelMax = trackIndex == 5 ? 0.8f : 0.0f;
            track.probability = trackIndex == 6 ? 0.7f : 0.0f;
            track.decay = trackIndex == 7 ? 0.6f : 1.0f;

            for (int sound = 0; sound < 3; ++sound)
            {
                auto& added = harness.addSound (trackIndex,
                                                ProcessorHarness::makeSound (1 + sound % 2, 2000 + 500 * sound,
                                                                             [] (int, int frame)
                                                                             { return (float) (frame % 50) / 50.0f; }));
                added.looped = sound == 2;
                added.loopDecay = 0.2f;
            }

            for (auto& byte : track.steps.bytes)
                byte = 100;

            track.steps.at (0, 0, 0, 5) = TrackSteps::chanceFlag | 64;
        }
    }

    struct AllocationCount
    {
        long allocated, freed;
    };

    AllocationCount countNow()
    {
        return { allocations, deallocations };
    }
} // namespace

TEST (RealTime, ProcessBlockAllocatesNothingAfterTheFirstBlock)
{
    struct Case
    {
        const char* name;
        int blockSize;
    };

    for (const Case c : { Case { "blocks of 512", 512 }, Case { "blocks of 64", 64 }, Case { "blocks of 4096", 4096 } })
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness harness (48000.0, c.blockSize);
        setUpDensePattern (harness);

        // The host's buffers live as long as the host runs; only what processBlock does is counted.
        juce::AudioBuffer<float> buffer (2, c.blockSize);
        juce::MidiBuffer midi;
        harness->transportRequest.store ((int) TransportRequest::start);
        harness->processBlock (buffer, midi);

        ASSERT_GT (countNow().allocated, 0); // the counting works: setting up allocated

        long allocated = 0, freed = 0;

        auto countedBlock = [&]
        {
            const auto before = countNow();
            harness->processBlock (buffer, midi);
            const auto after = countNow();
            allocated += after.allocated - before.allocated;
            freed += after.freed - before.freed;
        };

        int voicesSeen = 0;

        for (int block = 0; block < 48000 * 4 / c.blockSize; ++block)
        {
            midi.clear();

            // A controller message comes in now and then; it must pass without a copy on the heap.
            if (block % 7 == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 0);

            // Now and then the sound panel's loop decay hand-off sends every track's playing voices their fade.
            if (block % 5 == 0)
                harness->loopDecayRequests.store ((1u << EngineLimits::numTracks) - 1);

            countedBlock();

            for (auto& track : harness->sequencer.tracks)
                voicesSeen = juce::jmax (voicesSeen, track.voices.size());
        }

        // A stop in the middle of playing sends its note-offs too.
        harness->transportRequest.store ((int) TransportRequest::restart);
        countedBlock();

        EXPECT_EQ (allocated, 0);
        EXPECT_EQ (freed, 0);
        EXPECT_GT (voicesSeen, 10);
    }
}

TEST (RealTime, MidiInputAllocatesNothing)
{
    constexpr int blockSize = 256;
    constexpr int firstController = 20; // the thirteen rows of every track listen to 20..32
    constexpr int startStopController = 40;
    ProcessorHarness harness (48000.0, blockSize);
    setUpDensePattern (harness);
    harness->midiCcEnabled = true;
    harness->startStopCc = startStopController;
    harness->sequencer.clockTriggerMode = ClockTriggerMode::notes32VelBelow20Resets;
    harness->sequencer.remotePatternMode = RemotePatternMode::ccNextPrevious;

    for (auto& track : harness->sequencer.tracks)
    {
        int* rows[] = { &track.volumeCc,         &track.panCc,
                        &track.reverseCc,        &track.attackCc,
                        &track.decayCc,          &track.muteCc,
                        &track.soloCc,           &track.speedCc,
                        &track.euclideanBeatsCc, &track.euclideanOffsetCc,
                        &track.soundsLoopedCc,   &track.loopDecayCc,
                        &track.probabilityCc };

        for (size_t row = 0; row < std::size (rows); ++row)
            *rows[row] = firstController + (int) row;
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    harness->transportRequest.store ((int) TransportRequest::start);
    harness->processBlock (buffer, midi);

    long allocated = 0, freed = 0;

    for (int block = 0; block < 400; ++block)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) (block % 9 == 0 ? 10 : 100)), block % blockSize);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, firstController + block % 13, (block * 5) % 128), 3);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20 + block % 2, 0), 5); // previous / next pattern

        if (block % 50 == 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, startStopController, 127), 7);

        const auto before = countNow();
        harness->processBlock (buffer, midi);
        const auto after = countNow();
        allocated += after.allocated - before.allocated;
        freed += after.freed - before.freed;
    }

    EXPECT_EQ (allocated, 0);
    EXPECT_EQ (freed, 0);
}

namespace
{
    constexpr int floodBlockSize = 16384;
    constexpr double floodSampleRate = 44100.0;
    constexpr int startStopController = 40;
    constexpr int allNotesOffController = 123;

    /** Every tick of the clock matrix and every half of every step on, MIDI output on all 8 tracks. */
    void setUpFullMidiPattern (ProcessorHarness& harness)
    {
        auto& sequencer = harness->sequencer;
        std::fill (std::begin (sequencer.clockMatrix), std::end (sequencer.clockMatrix), true);

        for (int trackIndex = 0; trackIndex < EngineLimits::numTracks; ++trackIndex)
        {
            auto& track = sequencer.tracks[trackIndex];
            track.midiOutChannel = trackIndex;
            track.midiOutNote = 36 + trackIndex;

            for (auto& byte : track.steps.bytes)
                byte = 100;
        }
    }

    void onEverySample (juce::MidiBuffer& midi, const juce::MidiMessage& message)
    {
        for (int sample = 0; sample < floodBlockSize; ++sample)
            midi.addEvent (message, sample);
    }

    struct Flood
    {
        const char* name;
        std::function<void (ProcessorHarness&, juce::MidiBuffer&)> setUp;
        bool endsStopped; // the block's last sample stops the transport
    };

    const Flood floods[] = {
        { "999 BPM",
          [] (ProcessorHarness& harness, juce::MidiBuffer&)
          {
              harness->sequencer.useInternalBpm = true;
              harness->sequencer.internalBpm = InternalTempo::maximumBpm;
              harness->transportRequest.store ((int) TransportRequest::start);
          },
          false },
        { "a MIDI clock note on every sample",
          [] (ProcessorHarness& harness, juce::MidiBuffer& midi)
          {
              harness->sequencer.clockTriggerMode = ClockTriggerMode::notes32VelBelow20Resets;
              onEverySample (midi, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100));
          },
          false },
        { "the start/stop controller on every sample",
          [] (ProcessorHarness& harness, juce::MidiBuffer& midi)
          {
              harness->midiCcEnabled = true;
              harness->startStopCc = startStopController;
              onEverySample (midi, juce::MidiMessage::controllerEvent (1, startStopController, 127));
          },
          true },
    };

    /** Events in sample order; every note-on right after its note-off (a hit is sent whole); every stop's 16
        all-notes-off controllers together (a stop is sent whole); when the block ends stopped, a stop after the
        last note-on. */
    void expectWholeHitsAndStopsInOrder (const juce::MidiBuffer& midi, bool endsStopped)
    {
        int lastSample = 0;
        bool noteOnSinceStop = false;
        juce::MidiMessage previous;
        int allNotesOffInARow = 0;

        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            ASSERT_GE (metadata.samplePosition, lastSample);
            lastSample = metadata.samplePosition;

            if (message.isNoteOn())
            {
                ASSERT_TRUE (previous.isNoteOff() && previous.getChannel() == message.getChannel());
                noteOnSinceStop = true;
            }

            if (message.isControllerOfType (allNotesOffController))
            {
                ASSERT_EQ (message.getChannel(), allNotesOffInARow + 1);
                allNotesOffInARow = (allNotesOffInARow + 1) % 16;
                noteOnSinceStop = false;
            }
            else
            {
                ASSERT_EQ (allNotesOffInARow, 0);
            }

            previous = message;
        }

        EXPECT_EQ (allNotesOffInARow, 0);

        if (endsStopped)
            EXPECT_FALSE (noteOnSinceStop) << "a note-on whose stop was dropped";
    }

    juce::MidiBuffer copyOf (const juce::MidiBuffer& midi)
    {
        juce::MidiBuffer copy;
        copy.data = midi.data;
        return copy;
    }
} // namespace

TEST (RealTime, MidiOutputFloodsAllocateNothingAndStayWithinTheCapacity)
{
    for (const auto& flood : floods)
    {
        SCOPED_TRACE (flood.name);
        ProcessorHarness harness (floodSampleRate, floodBlockSize);
        setUpFullMidiPattern (harness);

        juce::AudioBuffer<float> buffer (2, floodBlockSize);
        juce::MidiBuffer input;
        flood.setUp (harness, input);

        // The host's buffer is new (no storage yet) at the first block, and the same one, refilled, after it.
        juce::MidiBuffer midi;
        const int capacity = harness->midiOutBuffer.getCapacityBytes();

        for (int block = 0; block < 3; ++block)
        {
            SCOPED_TRACE (block);
            midi.clear();
            midi.data.addArray (input.data); // into the storage it has, like the framework's player

            const auto before = countNow();
            harness->processBlock (buffer, midi);
            const auto after = countNow();

            EXPECT_EQ (after.allocated - before.allocated, 0);
            EXPECT_EQ (after.freed - before.freed, 0);
            EXPECT_FALSE (midi.isEmpty());
            EXPECT_LE (midi.data.size(), capacity);
            expectWholeHitsAndStopsInOrder (midi, flood.endsStopped);
        }
    }
}

TEST (RealTime, TheFastestTempoFitsTheMidiCapacityWhole)
{
    // The same 999 BPM block from a processor that was promised blocks four times as long, so has room to
    // spare: nothing of the output may differ.
    juce::MidiBuffer outputs[2];
    const int announcedBlockSizes[] = { floodBlockSize, 4 * floodBlockSize };

    for (int run = 0; run < 2; ++run)
    {
        ProcessorHarness harness (floodSampleRate, announcedBlockSizes[run]);
        setUpFullMidiPattern (harness);
        juce::MidiBuffer none;
        floods[0].setUp (harness, none);

        juce::AudioBuffer<float> buffer (2, floodBlockSize);
        juce::MidiBuffer midi;
        harness->processBlock (buffer, midi);
        outputs[run] = copyOf (midi);
    }

    EXPECT_GT (outputs[0].getNumEvents(), 10000);
    EXPECT_TRUE (outputs[0].data == outputs[1].data);
}

TEST (RealTime, AHostWithANewMidiBufferEveryBlockReceivesEveryBlockAndOnlyABufferWithoutRoomGrows)
{
    // Every block's events must reach that block's buffer, as they reach a host that reuses one buffer. A new
    // buffer with room takes them without an allocation; one without storage may be grown, but never freed
    // from: the audio thread frees nothing.
    constexpr int blockSize = 512;
    constexpr int numBlocks = 20;

    struct Case
    {
        const char* name;
        int reservedBytes; // made by the host before the block; 0: none
        bool mayAllocate;
    };

    const Case cases[] = {
        { "new buffers with room", ProcessorHarness::hostReservedMidiBytes, false },
        { "new buffers without storage", 0, true },
    };

    // What a host that reuses its buffer receives, block by block.
    std::vector<juce::MidiBuffer> expected;
    {
        ProcessorHarness harness (48000.0, blockSize);
        setUpFullMidiPattern (harness);
        harness->transportRequest.store ((int) TransportRequest::start);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block < numBlocks; ++block)
        {
            midi.clear();
            harness->processBlock (buffer, midi);
            expected.push_back (copyOf (midi));
        }
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness harness (48000.0, blockSize);
        setUpFullMidiPattern (harness);
        harness->transportRequest.store ((int) TransportRequest::start);

        // The host makes its buffers before the blocks; only what processBlock does is counted.
        juce::AudioBuffer<float> buffer (2, blockSize);
        std::vector<juce::MidiBuffer> hostBuffers (numBlocks);

        for (auto& midi : hostBuffers)
            if (c.reservedBytes > 0)
                midi.ensureSize ((size_t) c.reservedBytes);

        long allocated = 0, freed = 0;

        for (auto& midi : hostBuffers)
        {
            const auto before = countNow();
            harness->processBlock (buffer, midi);
            const auto after = countNow();
            allocated += after.allocated - before.allocated;
            freed += after.freed - before.freed;
        }

        for (int block = 0; block < numBlocks; ++block)
        {
            SCOPED_TRACE (block);
            EXPECT_FALSE (hostBuffers[(size_t) block].isEmpty());
            EXPECT_TRUE (hostBuffers[(size_t) block].data == expected[(size_t) block].data);
        }

        if (! c.mayAllocate)
            EXPECT_EQ (allocated, 0);

        EXPECT_EQ (freed, 0);
    }
}

namespace
{
    /** A WAV file in the folder holding a tone of this length at this rate. */
    juce::File writeToneFile (const ScratchFolder& scratch, const juce::String& name, int numChannels, double rate,
                              double seconds)
    {
        return SessionSoundFixtures::writeWav (scratch.folder.getChildFile (name),
                                               makeTone (numChannels, (int) (rate * seconds)), rate);
    }

    /** One sound of a sound map on each track from firstTrack on, its data at 32 or 22.05 kHz. */
    void addMapSounds (ProcessorHarness& harness, int firstTrack)
    {
        SoundMapBuilder::Map map;

        for (int track = firstTrack; track < EngineLimits::numTracks; ++track)
        {
            auto record =
                SoundMapBuilder::SoundRecord::withSamples (channelsOf (makeTone (1 + track % 2, 2000 + 300 * track)));
            record.path = "/map/sound" + juce::String (track) + ".wav";
            record.sampleRate = track % 2 == 0 ? 32000.0f : 22050.0f;
            map.tracks.push_back ({ track, 0, SoundMapBuilder::countOfSounds, { record } });
        }

        SessionSoundFixtures::addMapSounds (harness, map);
    }
} // namespace

TEST (RealTime, BlocksAllocateNothingWhileARateChangeHasConversionsInFlight)
{
    // A host switches the device from 44.1 to 48 and then to 96 kHz while the pattern plays. Every sound is made
    // again on the converter's thread and put in by the message thread between blocks; the blocks that flip the
    // buffers to the new data are counted like every other.
    constexpr int blockSize = 256;
    constexpr int firstMapTrack = 4;
    ScratchFolder scratch;
    ProcessorHarness harness (44100.0, blockSize);
    auto& p = *harness;

    // Read from their files: tracks 1 to 4, named by the session's state. Held as data only: three sounds on
    // every track. From a sound map, keeping the map's data: tracks 5 to 8.
    const auto state = SessionSoundFixtures::stateNaming (
        { writeToneFile (scratch, "low.wav", 1, 44100.0, 0.3), writeToneFile (scratch, "wide.wav", 2, 48000.0, 0.25),
          writeToneFile (scratch, "high.wav", 1, 96000.0, 0.2), writeToneFile (scratch, "mid.wav", 2, 22050.0, 0.4) });
    p.setStateInformation (state.getData(), (int) state.getSize());
    p.rateConverter.finishAll(); // the files load off the message thread
    setUpDensePattern (harness);
    addMapSounds (harness, firstMapTrack);

    std::vector<TrackSound*> sounds;

    for (auto& track : p.sequencer.tracks)
        for (auto& sound : track.sounds)
            sounds.push_back (sound.get());

    for (int track = 0; track < firstMapTrack; ++track)
        ASSERT_TRUE (p.sequencer.tracks[track].getSound (0)->sourceFile.isValid()) << track;

    // The host's buffers live as long as the host runs, with room for every block's MIDI.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (65536);
    p.transportRequest.store ((int) TransportRequest::start);
    p.processBlock (buffer, midi); // takes the loaded sounds' data

    std::vector<char> swapWaited (sounds.size());
    std::vector<int> swapsServed (sounds.size());
    long allocated = 0, freed = 0;

    for (const double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE ("device at " + std::to_string ((int) rate) + " Hz");
        p.setRateAndBufferSizeDetails (rate, blockSize);
        p.prepareToPlay (rate, blockSize);
        std::fill (swapsServed.begin(), swapsServed.end(), 0);

        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        bool settled = false;
        int blocksWhileConverting = 0;

        while (! settled && juce::Time::getMillisecondCounter() < deadline)
        {
            p.rateConverter.update(); // what is done goes in, between two blocks
            const bool converting = p.rateConverter.isBusy();

            for (size_t i = 0; i < sounds.size(); ++i)
                swapWaited[i] = sounds[i]->isSwapRequested();

            midi.clear();
            const auto before = countNow();
            p.processBlock (buffer, midi);
            const auto after = countNow();
            allocated += after.allocated - before.allocated;
            freed += after.freed - before.freed;

            settled = ! converting;

            for (size_t i = 0; i < sounds.size(); ++i)
            {
                if (swapWaited[i] && ! sounds[i]->isSwapRequested())
                    ++swapsServed[i];

                settled = settled && ! sounds[i]->isSwapRequested() && sounds[i]->sampleRate == (float) rate;
            }

            blocksWhileConverting += converting ? 1 : 0;
        }

        ASSERT_TRUE (settled) << "the sounds did not reach the new rate";
        EXPECT_GT (blocksWhileConverting, 1);

        for (size_t i = 0; i < sounds.size(); ++i)
            EXPECT_EQ (swapsServed[i], 1) << "sound " << i << " was made again and swapped in by a counted block";
    }

    EXPECT_EQ (allocated, 0);
    EXPECT_EQ (freed, 0);
}
