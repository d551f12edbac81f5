// The block's MIDI output in storage of fixed capacity, and its hand-over to the host's MIDI buffer.

#include "engine/processor/MidiOutputBuffer.h"

#include <cmath>

namespace
{
    constexpr double secondsPerMinute = 60.0;
    constexpr double beatsPerBar = 4.0;

    const juce::uint8* storageOf (const juce::MidiBuffer& buffer) noexcept
    {
        return buffer.data.getRawDataPointer();
    }
} // namespace

int MidiOutputBuffer::capacityFor (double sampleRate, int maximumBlockSize) noexcept
{
    // A lower rate gives more events per sample; a rate that is not a usable number is budgeted as the lowest.
    const double rate =
        (sampleRate >= lowestBudgetedSampleRate && std::isfinite (sampleRate)) ? sampleRate : lowestBudgetedSampleRate;
    const int blockSize = juce::jlimit (1, largestBudgetedBlock, maximumBlockSize);

    // The clock makes a 1/32 event at every set tick of the matrix: 512 ticks per bar.
    const double samplesPerTick =
        secondsPerMinute / fastestBudgetedBpm * beatsPerBar * rate / EngineLimits::ticksPerBar;
    const int clockEvents = (int) std::ceil (blockSize / samplesPerTick) + extraClockEvents;

    return (clockEvents * eventsPerClockEvent + maxEventsPerStop) * bytesPerEvent;
}

void MidiOutputBuffer::reserve (double sampleRate, int maximumBlockSize)
{
    capacityBytes = capacityFor (sampleRate, maximumBlockSize);

    // clear() releases the old storage, so the new one has the new size even when it is smaller.
    events.data.clear();
    events.ensureSize ((size_t) capacityBytes);
    lastSamplePosition = 0;

    handOver.data.clear();
    handOver.ensureSize ((size_t) capacityBytes);
    handOverCapacityBytes = capacityBytes;
    handOverReserved = true;
}

void MidiOutputBuffer::clear() noexcept
{
    events.clear();
    lastSamplePosition = 0;
}

bool MidiOutputBuffer::hasRoomFor (int numEvents) const noexcept
{
    return events.data.size() + numEvents * bytesPerEvent <= capacityBytes;
}

bool MidiOutputBuffer::hasRoomForHit() const noexcept
{
    return hasRoomFor (2 + maxEventsPerStop);
}

void MidiOutputBuffer::add (const juce::MidiMessage& message, int samplePosition) noexcept
{
    const int messageBytes = message.getRawDataSize();
    const int recordBytes = eventHeaderBytes + messageBytes;

    if (messageBytes <= 0 || messageBytes > shortMessageBytes || events.data.size() + recordBytes > capacityBytes)
        return;

    juce::uint8 record[bytesPerEvent];
    juce::writeUnaligned<juce::int32> (record, samplePosition);
    juce::writeUnaligned<juce::uint16> (record + sizeof (juce::int32), (juce::uint16) messageBytes);
    std::memcpy (record + eventHeaderBytes, message.getRawData(), (size_t) messageBytes);

    // Both calls stay within the storage reserved on the message thread, so neither allocates.
    if (events.isEmpty() || samplePosition >= lastSamplePosition)
    {
        events.data.addArray (static_cast<const juce::uint8*> (record), recordBytes);
        lastSamplePosition = samplePosition;
        return;
    }

    // An event for an earlier sample goes after the events of its own sample, as addEvent places it.
    int offset = 0;

    for (const auto metadata : events)
    {
        if (metadata.samplePosition > samplePosition)
            break;

        offset += eventHeaderBytes + metadata.numBytes;
    }

    events.data.insertArray (offset, static_cast<const juce::uint8*> (record), recordBytes);
}

void MidiOutputBuffer::handTo (juce::MidiBuffer& hostBuffer) noexcept
{
    const int outputBytes = events.data.size();
    const bool hostHasKnownRoom =
        hostStorage != nullptr && storageOf (hostBuffer) == hostStorage && outputBytes <= hostStorageCapacityBytes;

    if (! hostHasKnownRoom && handOverReserved)
    {
        hostBuffer.swapWith (handOver);
        handOverReserved = false;
        hostStorage = storageOf (hostBuffer);
        hostStorageCapacityBytes = handOverCapacityBytes;
    }

    // Every event goes to this block's buffer. Storage with room takes them as it is; only a buffer whose storage
    // is too small grows, which a host that keeps its buffer or makes room in a new one never meets.
    hostBuffer.clear();
    hostBuffer.data.addArray (events.data.getRawDataPointer(), outputBytes);
}
