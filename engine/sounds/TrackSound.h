#pragma once

#include "engine/processor/RelaxedAtomic.h"
#include "engine/sounds/SoundResampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

/** What a file was when a sound's data was read from it: a file that still has the same size and modification
    time reads the same, so the sound can be made again from it. */
struct FileStamp
{
    juce::int64 size = -1;
    juce::Time modified;

    static FileStamp of (const juce::File& file)
    {
        if (! file.existsAsFile())
            return {};

        return { file.getSize(), file.getLastModificationTime() };
    }

    bool isValid() const noexcept { return size >= 0; }
    bool operator== (const FileStamp& other) const noexcept { return size == other.size && modified == other.modified; }
};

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
    float sampleRate = defaultSampleRate;       // rate of the sample data it holds (the processor's, once loaded)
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

    // Where the data came from, so that a change of the device's rate makes it again from its source rather than
    // from data already converted. [message thread]
    std::shared_ptr<const SoundData> original; // the data as given (sound map, state), when what plays was converted
    FileStamp sourceFile;                      // the file at path as it was read, when the data came from it
    bool awaitingLoad = false;                 // named by a state whose file loads once the device's rate is known

    // Changes whenever new data is handed to the audio thread (requestSwap), so work begun on a sound's data can
    // tell whether the sound still holds it. [message thread]
    std::uint64_t dataVersion = nextDataVersion();

    /** The rate sample data without a rate of its own (container frames records, older states) is taken at. */
    static constexpr float defaultSampleRate = 44100.0f;

    const juce::AudioBuffer<float>& activeSamples() const noexcept { return buffers[activeBuffer]; }
    juce::AudioBuffer<float>& loadingSamples() noexcept { return buffers[1 - activeBuffer]; }

    bool admits (float velocity) const noexcept { return velocityLow <= velocity && velocity <= velocityHigh; }

    /** Asks the audio thread to play the loading buffer from now on. [message thread] */
    void requestSwap() noexcept
    {
        dataVersion = nextDataVersion();
        swapRequest.store (true, std::memory_order_release);
        swapRequestsRaised.fetch_add (1, std::memory_order_release);
    }

    /** Whether a swap was asked for and the audio thread has not served it yet. */
    bool isSwapRequested() const noexcept { return swapRequest.load (std::memory_order_acquire); }

    /** Counts the swaps asked for in this process, so the audio thread looks at every sound's request only when
        the count has moved since it last looked. */
    static inline std::atomic<std::uint32_t> swapRequestsRaised { 0 };

    /** The data that will play: the loading buffer while a swap waits, else the active one. Only while no swap can
        be served meanwhile (no swap waits, or processing is suspended). [message thread] */
    const juce::AudioBuffer<float>& newestSamples() const noexcept
    {
        return buffers[isSwapRequested() ? 1 - activeBuffer : activeBuffer];
    }

private:
    friend class PeloxKvt1AudioProcessor; // serves the request

    static std::uint64_t nextDataVersion() noexcept
    {
        static std::atomic<std::uint64_t> counter { 0 };
        return counter.fetch_add (1, std::memory_order_relaxed) + 1;
    }

    std::atomic<bool> swapRequest { false };
};
