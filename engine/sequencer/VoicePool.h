#pragma once

#include "engine/processor/EngineTypes.h"
#include "engine/sequencer/TrackVoice.h"

#include <array>
#include <iterator>

/**
    A track's playing voices in storage of fixed capacity, so the audio thread never allocates or frees them.
    When the storage is full, a new voice replaces the oldest one.

    The voices sit in a ring: index 0 is the oldest voice, and iteration goes from the oldest to the newest, so
    the voices are rendered (and their samples summed) in the order they started. Replacing the oldest voice only
    moves the ring's start, whatever the number of voices. Audio thread only (or the message thread while
    processing is suspended).
*/
class VoicePool
{
public:
    static constexpr int capacity = EngineLimits::voicesPerTrack;
    static_assert ((capacity & (capacity - 1)) == 0, "the ring wraps by masking: its capacity is a power of two");

    template <typename Pool, typename Voice> class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TrackVoice;
        using difference_type = int;
        using pointer = Voice*;
        using reference = Voice&;

        Iterator (Pool& poolToWalk, int startIndex) noexcept : pool (&poolToWalk), index (startIndex) {}

        Voice& operator*() const noexcept { return (*pool)[index]; }
        Voice* operator->() const noexcept { return &(*pool)[index]; }

        Iterator& operator++() noexcept
        {
            ++index;
            return *this;
        }

        Iterator operator++ (int) noexcept
        {
            auto before = *this;
            ++index;
            return before;
        }

        bool operator== (const Iterator& other) const noexcept { return index == other.index; }
        bool operator!= (const Iterator& other) const noexcept { return index != other.index; }

    private:
        Pool* pool;
        int index;
    };

    using iterator = Iterator<VoicePool, TrackVoice>;
    using const_iterator = Iterator<const VoicePool, const TrackVoice>;

    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }

    /** The voice at this index, 0 being the oldest. */
    TrackVoice& operator[] (int index) noexcept { return voices[slotOf (index)]; }
    const TrackVoice& operator[] (int index) const noexcept { return voices[slotOf (index)]; }

    iterator begin() noexcept { return { *this, 0 }; }
    iterator end() noexcept { return { *this, count }; }
    const_iterator begin() const noexcept { return { *this, 0 }; }
    const_iterator end() const noexcept { return { *this, count }; }

    /** Appends a voice; when full, the oldest voice gives way and the others keep their order. */
    void add (const TrackVoice& voice) noexcept
    {
        if (count == capacity)
        {
            // The oldest voice's slot becomes the newest: the ring's start moves on by one.
            voices[slotOf (0)] = voice;
            first = (first + 1) & slotMask;
            return;
        }

        voices[slotOf (count++)] = voice;
    }

    /** Drops every finished voice, keeping the order of the others. */
    void removeFinished() noexcept
    {
        int kept = 0;

        for (int i = 0; i < count; ++i)
        {
            auto& voice = voices[slotOf (i)];

            if (voice.isFinished())
                continue;

            if (kept != i)
                voices[slotOf (kept)] = voice;

            ++kept;
        }

        count = kept;
    }

    void clear() noexcept
    {
        count = 0;
        first = 0;
    }

private:
    static constexpr int slotMask = capacity - 1;

    size_t slotOf (int index) const noexcept { return (size_t) ((first + index) & slotMask); }

    std::array<TrackVoice, capacity> voices {};
    int first = 0; // slot of the oldest voice
    int count = 0;
};
