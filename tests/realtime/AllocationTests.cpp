// The audio thread never allocates: every heap call of the test's thread is counted (the C allocator, which
// JUCE's own containers use directly, and the global operator new and delete, which are replaced here), and
// processBlock must leave the counts unchanged once its first block has run.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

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
} // namespace

extern "C"
{
    void* malloc (std::size_t size)
    {
        ++allocations;
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        ++allocations;
        return __libc_calloc (count, size);
    }

    void* realloc (void* memory, std::size_t size)
    {
        ++allocations;
        return __libc_realloc (memory, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        ++allocations;
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        ++allocations;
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
            ++allocations;
            return memory;
        }

        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        if (void* memory = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        {
            ++allocations;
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
    ++allocations;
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
