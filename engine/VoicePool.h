#pragma once

#include "engine/EngineTypes.h"
#include "engine/TrackVoice.h"

#include <array>

/**
    A track's playing voices in storage of fixed capacity, so the audio thread never allocates or frees them.
    When the storage is full, a new voice replaces the oldest one. Audio thread only.
*/
class VoicePool
{
public:
    static constexpr int capacity = EngineLimits::voicesPerTrack;

    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }

    TrackVoice& operator[] (int index) noexcept { return voices[(size_t) index]; }
    const TrackVoice& operator[] (int index) const noexcept { return voices[(size_t) index]; }

    TrackVoice* begin() noexcept { return voices.data(); }
    TrackVoice* end() noexcept { return voices.data() + count; }
    const TrackVoice* begin() const noexcept { return voices.data(); }
    const TrackVoice* end() const noexcept { return voices.data() + count; }

    /** Appends a voice; when full, the oldest voice gives way and the others keep their order. */
    void add (const TrackVoice& voice) noexcept
    {
        if (count == capacity)
        {
            for (int i = 1; i < count; ++i)
                voices[(size_t) (i - 1)] = voices[(size_t) i];

            --count;
        }

        voices[(size_t) count++] = voice;
    }

    /** Drops every finished voice, keeping the order of the others. */
    void removeFinished() noexcept
    {
        int kept = 0;

        for (int i = 0; i < count; ++i)
            if (! voices[(size_t) i].isFinished())
                voices[(size_t) kept++] = voices[(size_t) i];

        count = kept;
    }

    void clear() noexcept { count = 0; }

private:
    std::array<TrackVoice, capacity> voices {};
    int count = 0;
};
