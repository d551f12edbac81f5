// The block's MIDI output: events land where MidiBuffer::addEvent would put them, nothing grows past the
// capacity, and the hand-over to the host's buffer never grows that buffer.

#include "engine/processor/MidiOutputBuffer.h"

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

TEST (MidiOutput, TheHostBufferTakesTheKeptStorageOnceAndIsNeverGrown)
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

    // Another buffer, with the kept storage given away: only as many of the first events as fit in the
    // bytes it holds.
    juce::MidiBuffer other = incomingEvents (2);
    output.clear();
    addNotes (output, 5);
    output.handTo (other);
    EXPECT_EQ (other.getNumEvents(), 2);
    EXPECT_EQ (other.getFirstEventTime(), 0);
    EXPECT_EQ (other.getLastEventTime(), 1);
    EXPECT_TRUE (juce::MidiMessage (other.data.begin() + MidiOutputBuffer::eventHeaderBytes, 3).isNoteOff());

    juce::MidiBuffer empty;
    output.handTo (empty);
    EXPECT_TRUE (empty.isEmpty());

    // The message thread keeps a new storage for the next buffer.
    output.reserve (testRate, testBlockSize);
    output.clear();
    addNotes (output, 5);
    output.handTo (empty);
    EXPECT_TRUE (empty.data == output.getEvents().data);
}
