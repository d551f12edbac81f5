#pragma once

#include "engine/processor/PluginProcessor.h"

#include <optional>

/** A play head that reports a tempo of the test's choosing, or no position at all. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! reportsPosition)
            return {};

        PositionInfo info;

        if (bpm.has_value())
            info.setBpm (*bpm);

        return info;
    }

    bool reportsPosition = true;
    std::optional<double> bpm;
};

/**
    A processor as a host would run it: buses enabled, sample rate and block size set, prepared, and (unless
    asked otherwise) with its loaded gate open, as if the data folder had loaded.
*/
class ProcessorHarness
{
public:
    explicit ProcessorHarness (double sampleRate = 44100.0, int blockSize = 512, bool loaded = true);

    PeloxKvt1AudioProcessor& operator*() { return *processor; }
    PeloxKvt1AudioProcessor* operator->() { return processor.get(); }

    /** How the host hands its MIDI buffer to processBlock. */
    enum class HostMidiBuffer
    {
        reused,              // hostMidi, cleared and refilled every block, as the framework's player does
        newEachBlock,        // a new, empty buffer every block, with no storage of its own
        newWithRoomEachBlock // a new buffer every block, with hostReservedMidiBytes of storage made beforehand
    };

    static constexpr int hostReservedMidiBytes = 4096; // ample for the blocks the tests run

    /** Runs one block over a stereo buffer of this many samples, with this MIDI in (and out). The processor sees
        the host's buffer (see hostMidiBuffer) filled with midi's events; midi then receives what the block left
        in it. */
    juce::AudioBuffer<float> processBlock (int numSamples, juce::MidiBuffer& midi);
    juce::AudioBuffer<float> processBlock (int numSamples);

    /** Renders numSamples in blocks of blockSize (the last one shorter), returning the whole output. */
    juce::AudioBuffer<float> render (int numSamples, int blockSize);

    /** A sound of this many channels and frames, every sample produced by fill (channel, frame). */
    static std::unique_ptr<TrackSound> makeSound (int numChannels, int numFrames,
                                                  const std::function<float (int, int)>& fill);

    /** Adds a sound to a track the way the panels do: with processing suspended. */
    TrackSound& addSound (int track, std::unique_ptr<TrackSound> sound);

    /** One block over the caller's audio buffer, the MIDI handed over as processBlock (numSamples, midi) does. */
    void processBlockAsHost (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    static void openLoadedGate (PeloxKvt1AudioProcessor& p) { p.settingsLoaded.store (true); }

    std::unique_ptr<PeloxKvt1AudioProcessor> processor;
    HostMidiBuffer hostMidiBuffer = HostMidiBuffer::reused;
    juce::MidiBuffer hostMidi;
    FakePlayHead playHead;
    double sampleRate;
    int blockSize;
};
