#pragma once

#include "engine/processor/PluginProcessor.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

/**
    Renders blocks of a processor as a host's audio callback does, on a thread of its own, until stopped: under
    the processor's callback lock, none while processing is suspended, and yielding between blocks so that the
    message thread gets the lock in between. Counts the blocks and any sample that is not finite.
*/
class HostAudioThread
{
public:
    /** Puts the host's own events of a block into its MIDI buffer (called on the audio thread). */
    using MidiFiller = std::function<void (juce::MidiBuffer& midi, int blockIndex)>;

    HostAudioThread (PeloxKvt1AudioProcessor& processorToRun, int blockSizeToUse, MidiFiller midiFiller = {},
                     int midiReserveBytes = 0)
        : processor (processorToRun), blockSize (blockSizeToUse), fillMidi (std::move (midiFiller)),
          midiReserve (midiReserveBytes)
    {
        thread = std::thread ([this] { run(); });
    }

    ~HostAudioThread() { stop(); }

    void stop()
    {
        keepRunning.store (false);

        if (thread.joinable())
            thread.join();
    }

    /** Returns once at least this many blocks have been rendered. */
    void waitForBlocks (int count) const
    {
        while (blocksProcessed.load() < count)
            std::this_thread::yield();
    }

    std::atomic<int> blocksProcessed { 0 };
    std::atomic<int> samplesNotFinite { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize ((size_t) midiReserve); // the host's own events never grow it here

        for (int blockIndex = 0; keepRunning.load(); ++blockIndex)
        {
            buffer.clear();
            midi.clear();

            if (fillMidi)
                fillMidi (midi, blockIndex);

            {
                const juce::ScopedLock callbackLock (processor.getCallbackLock());

                if (processor.isSuspended())
                    continue;

                processor.processBlock (buffer, midi);
            }

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        samplesNotFinite.fetch_add (1);

            blocksProcessed.fetch_add (1);
            std::this_thread::yield();
        }
    }

    PeloxKvt1AudioProcessor& processor;
    const int blockSize;
    const MidiFiller fillMidi;
    const int midiReserve;
    std::atomic<bool> keepRunning { true };
    std::thread thread; // started last, when every other member is ready
};
