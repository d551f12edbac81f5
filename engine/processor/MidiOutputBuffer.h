#pragma once

#include "engine/processor/EngineTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The block's MIDI output: short messages appended in sample order into storage of fixed capacity, and handed
    to the host's MIDI buffer at the end of the block. This storage never grows on the audio thread: what does
    not fit is dropped. The host's buffer grows only when the host passes one without room (see handTo).

    Events are written at the end of the storage, in JUCE's MidiBuffer layout (sample position as int32, size as
    uint16, the message bytes), instead of through MidiBuffer::addEvent, which walks from the first event to find
    its place and so costs time quadratic in the events of a block. The engine produces its events in sample
    order, so appending gives the same buffer as addEvent would. JUCE documents MidiBuffer::data as public but
    its layout as subject to change: the tests compare these bytes with addEvent's, so a new layout shows there.

    What does not fit is dropped by whole groups (see hasRoomForHit): a hit's note-off and note-on together,
    a stop's note-offs and all-notes-off controllers together, and every hit leaves room for a stop after it.

    reserve runs on the message thread while processBlock does not run (the processor's constructor and
    prepareToPlay); everything else runs on the audio thread.
*/
class MidiOutputBuffer
{
public:
    MidiOutputBuffer() = default;

    // Each event in a MidiBuffer: its sample position (int32), its size (uint16), then its bytes.
    static constexpr int eventHeaderBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
    static constexpr int shortMessageBytes = 3; // every message the engine sends: note-on, note-off, controller
    static constexpr int bytesPerEvent = eventHeaderBytes + shortMessageBytes;

    // A stop sends two note-offs per track and an all-notes-off controller on each of the 16 channels.
    static constexpr int numMidiChannels = 16;
    static constexpr int maxEventsPerStop = 2 * EngineLimits::numTracks + numMidiChannels;

    // The figures the capacity is budgeted from (see capacityFor).
    static constexpr double fastestBudgetedBpm = InternalTempo::maximumBpm;
    static constexpr double lowestBudgetedSampleRate = 8000.0;
    static constexpr int largestBudgetedBlock = 65536;
    static constexpr int eventsPerClockEvent = 2 * EngineLimits::numTracks; // each track's note-off and note-on
    static constexpr int extraClockEvents = 2; // the event a start plays at once, and the rounding
    static constexpr double defaultSampleRate = 44100.0;
    static constexpr int defaultMaximumBlockSize = 4096; // before the host announces its blocks

    /** Bytes of output a block of at most maximumBlockSize samples can bring in real use: every 1/32 event of
        the fastest internal tempo with every tick of the clock matrix set, each sending a note-off and a
        note-on on all 8 tracks, plus one stop's note-offs. A lower tempo, a sparser matrix or fewer tracks
        with a channel bring less; a MIDI note clock or start/stop controller faster than that tempo, or a host
        tempo above it, can bring more, and the excess is dropped. [any thread] */
    static int capacityFor (double sampleRate, int maximumBlockSize) noexcept;

    /** Allocates the storage for blocks of up to maximumBlockSize samples at this rate, and a second storage
        of the same size to hand to the host's MIDI buffer (see handTo). Frees a host storage that an earlier
        hand-over left here. Never while processBlock runs. [message thread] */
    void reserve (double sampleRate, int maximumBlockSize);

    /** The most bytes of events a block may hold. */
    int getCapacityBytes() const noexcept { return capacityBytes; }

    /** The events of the block so far, in sample order. */
    const juce::MidiBuffer& getEvents() const noexcept { return events; }

    void clear() noexcept;
    bool isEmpty() const noexcept { return events.isEmpty(); }

    /** True when a hit's note-off and note-on fit with room left after them for a whole stop, so a stop that
        follows a note-on in this block can always send its note-offs. [audio thread] */
    bool hasRoomForHit() const noexcept;

    /** True when this many events fit in what is left of the capacity. [audio thread] */
    bool hasRoomFor (int numEvents) const noexcept;

    /** Adds a message of at most shortMessageBytes at this sample. Appended at the end when the sample is not
        before the last event's; an earlier sample is inserted after the events of its own sample, as
        MidiBuffer::addEvent would. A message that does not fit is dropped. [audio thread] */
    void add (const juce::MidiMessage& message, int samplePosition) noexcept;

    /** Gives every event of the block to the MIDI buffer the host passed for this block, replacing its incoming
        events:
        - When the host's buffer holds the storage this object handed it before, and the events fit in it,
          they are copied into it. The framework's player keeps one MIDI buffer for as long as it plays and
          only clears and refills it, so after the first hand-over every block takes this way.
        - Otherwise, while a reserved storage is waiting, the host's buffer swaps storage with it and then
          takes the copy. The host's old storage stays here until the message thread frees it (reserve or
          destruction), so the audio thread frees nothing.
        - Otherwise (a host that brings a new buffer every block, once the waiting storage was given away),
          the events are copied into the host's buffer as it is. A buffer that has room for them (one the host
          sized with MidiBuffer::ensureSize) takes them without an allocation; one without room grows: losing
          the block's output would be worse than the allocation.
        A storage is recognised by its address only to spare the swap; a new buffer whose storage happens to
        reuse that address still takes every event.
        [audio thread] */
    void handTo (juce::MidiBuffer& hostBuffer) noexcept;

private:
    juce::MidiBuffer events;
    int capacityBytes = 0;
    int lastSamplePosition = 0;

    juce::MidiBuffer handOver;
    bool handOverReserved = false; // handOver holds reserved storage, not a host's old one
    int handOverCapacityBytes = 0;

    const juce::uint8* hostStorage = nullptr; // compared only: the storage last handed to the host
    int hostStorageCapacityBytes = 0;

    JUCE_DECLARE_NON_COPYABLE (MidiOutputBuffer)
};
