#pragma once

#include "engine/processor/RelaxedAtomic.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

/**
    One sound of a track's list, with double-buffered sample data.

    The audio thread plays buffers[activeBuffer]; a loader on the message thread fills the other buffer and then
    calls requestSwap, which the audio thread serves by flipping activeBuffer and stopping the track's voices.
    Sounds are created and deleted on the message thread while processing is suspended, or deleted by the audio
    thread when a remove or clear-all request asks for it. The settings the panel edits while the audio thread
    plays, and the loop settings MIDI controllers change on the audio thread, are RelaxedAtomic.
*/
struct TrackSound
{
    juce::String path;                          // file the sound came from; empty = not loaded
    juce::AudioBuffer<float> buffers[2];        // active and loading
    float sampleRate = 44100.0f;                // rate of the sample data as loaded; playback does not use it
    RelaxedAtomic<float> volume { 1.0f };       // 0..4 in the sound panel
    RelaxedAtomic<float> pan { 0.0f };          // -1..1
    RelaxedAtomic<float> velocityLow { 0.0f };  // lowest hit velocity that plays this sound (inclusive)
    RelaxedAtomic<float> velocityHigh { 1.0f }; // highest hit velocity that plays this sound (inclusive)
    int containerIndex = 0;                     // record inside a multi-sound container file
    bool played = false;                        // mark of the random play style
    int activeBuffer = 0;                       // buffer the audio thread plays
    bool embedded = false;                     // the sample data came from the plug-in state
    RelaxedAtomic<bool> looped { false };      // voices wrap at the end instead of ending
    RelaxedAtomic<float> loopDecay { 0.001f }; // a looped voice's gain falls by loopDecay^4 x 0.00025 per sample

    const juce::AudioBuffer<float>& activeSamples() const noexcept { return buffers[activeBuffer]; }
    juce::AudioBuffer<float>& loadingSamples() noexcept { return buffers[1 - activeBuffer]; }

    bool admits (float velocity) const noexcept { return velocityLow <= velocity && velocity <= velocityHigh; }

    /** Asks the audio thread to play the loading buffer from now on. [message thread] */
    void requestSwap() noexcept
    {
        swapRequest.store (true, std::memory_order_release);
        swapRequestsRaised.fetch_add (1, std::memory_order_release);
    }

    /** Whether a swap was asked for and the audio thread has not served it yet. */
    bool isSwapRequested() const noexcept { return swapRequest.load (std::memory_order_acquire); }

    /** Counts the swaps asked for in this process, so the audio thread looks at every sound's request only when
        the count has moved since it last looked. */
    static inline std::atomic<std::uint32_t> swapRequestsRaised { 0 };

private:
    friend class PeloxKvt1AudioProcessor; // serves the request

    std::atomic<bool> swapRequest { false };
};
