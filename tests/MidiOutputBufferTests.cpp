// The block's MIDI output: events land where MidiBuffer::addEvent would put them, nothing grows past the
// capacity, and every block's events reach the buffer the host passed for that block, whether it reuses one
// buffer or brings a new one every block.

#include "engine/processor/MidiOutputBuffer.h"

#include "MidiTestRig.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
    struct TimedMessage
    {
        juce::MidiMessage message;
        int sample;
    };

    juce::MidiBuffer withAddEvent (const std::vector<TimedMessage>& messages)
    {
        juce::MidiBuffer buffer;

        for (const auto& timed : messages)
            buffer.addEvent (timed.message, timed.sample);

        return buffer;
    }

    /** A buffer holding this many bytes of incoming events (three-byte notes), so its storage holds at least
        that much. */
    juce::MidiBuffer incomingEvents (int numEvents)
    {
        juce::MidiBuffer buffer;

        for (int i = 0; i < numEvents; ++i)
            buffer.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), i);

        return buffer;
    }

    constexpr double testRate = 44100.0;
    constexpr int testBlockSize = 512;

    void addNotes (MidiOutputBuffer& output, int numEvents)
    {
        for (int i = 0; i < numEvents; ++i)
            output.add (juce::MidiMessage::noteOff (2, i % 128), i);
    }
} // namespace

TEST (MidiOutput, EventsLandWhereAddEventWouldPutThem)
{
    // In sample order (how the engine produces them), with equal samples, and with a later event for an
    // earlier sample, which goes after the events of its own sample.
    const std::vector<TimedMessage> messages = {
        { juce::MidiMessage::noteOff (10, 60), 0 },
        { juce::MidiMessage::noteOn (10, 36, 1.0f), 0 },
        { juce::MidiMessage::noteOn (1, 38, 0.5f), 17 },
        { juce::MidiMessage::noteOff (16, 42), 17 },
        { juce::MidiMessage::controllerEvent (3, 123, 0), 400 },
        { juce::MidiMessage::controllerEvent (4, 123, 0), 0 },
        { juce::MidiMessage::controllerEvent (5, 123, 0), 17 },
        { juce::MidiMessage::noteOn (2, 50, 0.25f), 401 },
    };

    MidiOutputBuffer output;
    output.reserve (testRate, testBlockSize);

    for (const auto& timed : messages)
        output.add (timed.message, timed.sample);

    EXPECT_TRUE (output.getEvents().data == withAddEvent (messages).data);

    output.clear();
    EXPECT_TRUE (output.isEmpty());
    output.add (messages[2].message, 5);
    EXPECT_TRUE (output.getEvents().data == withAddEvent ({ { messages[2].message, 5 } }).data);
}

TEST (MidiOutput, NothingIsAddedPastTheCapacity)
{
    MidiOutputBuffer output;
    output.reserve (testRate, testBlockSize);
    const int capacityEvents = output.getCapacityBytes() / MidiOutputBuffer::bytesPerEvent;

    EXPECT_TRUE (output.hasRoomFor (capacityEvents));
    EXPECT_FALSE (output.hasRoomFor (capacityEvents + 1));

    // A hit needs room for itself and a whole stop after it.
    addNotes (output, capacityEvents - MidiOutputBuffer::maxEventsPerStop - 2);
    EXPECT_TRUE (output.hasRoomForHit());
    addNotes (output, 1);
    EXPECT_FALSE (output.hasRoomForHit());
    EXPECT_TRUE (output.hasRoomFor (MidiOutputBuffer::maxEventsPerStop + 1));

    addNotes (output, capacityEvents);
    EXPECT_EQ (output.getEvents().data.size(), capacityEvents * MidiOutputBuffer::bytesPerEvent);
    EXPECT_EQ (output.getEvents().getNumEvents(), capacityEvents);
}

TEST (MidiOutput, CapacityFollowsTheLargestBlockAndTheRate)
{
    // At 999 BPM with every tick set, a 1/32 event comes every 20.7 samples at 44.1 kHz: 792 of them in
    // 16384 samples, 16 events each, plus the two spare events and a stop.
    EXPECT_EQ (MidiOutputBuffer::capacityFor (44100.0, 16384), ((792 + 2) * 16 + 32) * 9);

    EXPECT_LT (MidiOutputBuffer::capacityFor (44100.0, 512), MidiOutputBuffer::capacityFor (44100.0, 4096));
    EXPECT_LT (MidiOutputBuffer::capacityFor (96000.0, 4096), MidiOutputBuffer::capacityFor (44100.0, 4096));

    // Rates and sizes that are not usable are budgeted within the limits.
    const int lowest = MidiOutputBuffer::capacityFor (MidiOutputBuffer::lowestBudgetedSampleRate, 4096);
    EXPECT_EQ (MidiOutputBuffer::capacityFor (0.0, 4096), lowest);
    EXPECT_EQ (MidiOutputBuffer::capacityFor (std::numeric_limits<double>::quiet_NaN(), 4096), lowest);
    EXPECT_EQ (MidiOutputBuffer::capacityFor (44100.0, 1 << 30),
               MidiOutputBuffer::capacityFor (44100.0, MidiOutputBuffer::largestBudgetedBlock));
    EXPECT_GT (MidiOutputBuffer::capacityFor (44100.0, -5), 0);

    MidiOutputBuffer output;
    output.reserve (48000.0, 2048);
    EXPECT_EQ (output.getCapacityBytes(), MidiOutputBuffer::capacityFor (48000.0, 2048));
}

TEST (MidiOutput, EveryHostBufferTakesEveryEventAndOnlyOneWithoutRoomGrows)
{
    MidiOutputBuffer output;
    output.reserve (testRate, testBlockSize);
    const int capacityEvents = output.getCapacityBytes() / MidiOutputBuffer::bytesPerEvent;

    // A host buffer with no storage and incoming events takes the storage kept for it, then the copy.
    juce::MidiBuffer host = incomingEvents (2);
    addNotes (output, capacityEvents);
    output.handTo (host);
    EXPECT_TRUE (host.data == output.getEvents().data);
    const auto* handedStorage = host.data.getRawDataPointer();

    // Refilled by the host and handed the next block: the same storage takes it.
    host.clear();
    host.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    output.clear();
    addNotes (output, 3);
    output.handTo (host);
    EXPECT_TRUE (host.data == output.getEvents().data);
    EXPECT_EQ (host.data.getRawDataPointer(), handedStorage);

    // New buffers once the kept storage was given away: one with room keeps its own storage; one holding
    // fewer bytes than the events, and one holding none, grow to take them all.
    juce::MidiBuffer withRoom;
    withRoom.ensureSize ((size_t) output.getCapacityBytes());
    const auto* roomStorage = withRoom.data.getRawDataPointer();
    juce::MidiBuffer small = incomingEvents (2);
    juce::MidiBuffer empty;

    for (auto* newBuffer : { &withRoom, &small, &empty })
    {
        output.clear();
        addNotes (output, 5);
        output.handTo (*newBuffer);
        EXPECT_TRUE (newBuffer->data == output.getEvents().data);
    }

    EXPECT_EQ (withRoom.data.getRawDataPointer(), roomStorage);

    // The message thread keeps a new storage for the next buffer.
    output.reserve (testRate, testBlockSize);
    output.clear();
    addNotes (output, capacityEvents);
    juce::MidiBuffer next;
    output.handTo (next);
    EXPECT_TRUE (next.data == output.getEvents().data);
}

TEST (MidiOutput, EveryBlockReachesTheBufferTheHostPassedForIt)
{
    // 120 BPM at 44.1 kHz: a 1/32 event every 2756.25 samples, each a hit of track 0 (a note-off and a note-on);
    // track 1 hits on the first one only. Half a second, in blocks that put the hits at different places, must
    // bring what one block of half a second brings to a host that reuses its buffer.
    constexpr int length = 22050;
    constexpr double samplesPerEvent = 2756.25;

    const auto runFor = [] (ProcessorHarness::HostMidiBuffer host, int blockSize)
    {
        MidiTestRig::MidiClockRig rig;
        rig.harness.hostMidiBuffer = host;
        rig.harness->transportRequest.store ((int) TransportRequest::start);
        return rig.run ({}, length, blockSize);
    };

    const auto whole = runFor (ProcessorHarness::HostMidiBuffer::reused, length);
    ASSERT_GE (whole.eventSamples.size(), (size_t) (length / samplesPerEvent));
    EXPECT_EQ (whole.eventSamples.front(), 0);

    for (size_t i = 1; i < whole.eventSamples.size(); ++i)
        EXPECT_NEAR (whole.eventSamples[i], i * samplesPerEvent, 1.0) << i;

    EXPECT_EQ (whole.downbeatSamples, std::vector<int> { 0 });
    EXPECT_EQ (whole.numEvents, 2 * (int) (whole.eventSamples.size() + whole.downbeatSamples.size()));

    for (const auto& host : MidiTestRig::hostKinds)
    {
        for (const int blockSize : { 512, 64, 1000 })
        {
            SCOPED_TRACE (juce::String (host.name) + ", blocks of " + juce::String (blockSize));
            const auto output = runFor (host.buffer, blockSize);

            EXPECT_EQ (output.eventSamples, whole.eventSamples);
            EXPECT_EQ (output.downbeatSamples, whole.downbeatSamples);
            EXPECT_EQ (output.numEvents, whole.numEvents);
        }
    }
}
