/*
 * Builds a processor the way a host would and drives it block by block for tests. The constructor
 * enables the buses, sets the rate and block size, attaches the fake play head, prepares the
 * processor and, when loaded, opens the settings gate. Every block runs through
 * processBlockAsHost, which copies the caller's MIDI into the buffer chosen by hostMidiBuffer and
 * copies the result back. render chains such blocks into one output buffer, and addSound changes a
 * track only while processing is suspended.
 */
#include "ProcessorHarness.h"

ProcessorHarness::ProcessorHarness (double rate, int block, bool loaded)
    : processor (std::make_unique<PeloxKvt1AudioProcessor>()), sampleRate (rate), blockSize (block)
{
    processor->enableAllBuses();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->setPlayHead (&playHead);
    // The play head starts out reporting no position, so getPosition returns nothing until a test
    // turns reportsPosition back on.
    playHead.reportsPosition = false;
    processor->prepareToPlay (sampleRate, blockSize);

    if (loaded)
    {
        // What the data-folder loader does before it opens the gate.
        processor->formatManager.registerBasicFormats();
        openLoadedGate (*processor);
    }
}

juce::AudioBuffer<float> ProcessorHarness::processBlock (int numSamples, juce::MidiBuffer& midi)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    processBlockAsHost (buffer, midi);
    return buffer;
}

void ProcessorHarness::processBlockAsHost (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // A new buffer lives for this block only; midi keeps a copy of what the block left in it.
    juce::MidiBuffer newMidi;

    if (hostMidiBuffer == HostMidiBuffer::newWithRoomEachBlock)
        newMidi.ensureSize ((size_t) hostReservedMidiBytes);

    // In reused mode, hostMidi is a member and keeps its storage from block to block. In
    // newEachBlock mode, newMidi starts with none.
    auto& passed = hostMidiBuffer == HostMidiBuffer::reused ? hostMidi : newMidi;
    passed.clear();
    // A length of -1 copies every event from sample 0 onward, with no shift in time.
    passed.addEvents (midi, 0, -1, 0);
    processor->processBlock (buffer, passed);
    // midi is overwritten with whatever the processor left in the buffer, so any MIDI it produced
    // reaches the caller.
    midi = passed;
}

juce::AudioBuffer<float> ProcessorHarness::processBlock (int numSamples)
{
    juce::MidiBuffer midi;
    return processBlock (numSamples, midi);
}

juce::AudioBuffer<float> ProcessorHarness::render (int numSamples, int block)
{
    juce::AudioBuffer<float> output (2, numSamples);
    juce::AudioBuffer<float> buffer (2, block);

    for (int start = 0; start < numSamples; start += block)
    {
        // For example, 1000 samples in blocks of 512 gives one block of 512 and then one of 488.
        const int length = juce::jmin (block, numSamples - start);
        // The last argument avoids reallocating when the buffer shrinks, and the following clear
        // empties the block before the processor sees it.
        buffer.setSize (2, length, false, false, true);
        buffer.clear();
        juce::MidiBuffer midi;
        processBlockAsHost (buffer, midi);

        // The blocks cover every sample from 0 to numSamples, so every sample of output is written
        // here.
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, buffer, channel, 0, length);
    }

    return output;
}

std::unique_ptr<TrackSound> ProcessorHarness::makeSound (int numChannels, int numFrames,
                                                         const std::function<float (int, int)>& fill)
{
    auto sound = std::make_unique<TrackSound>();
    // The samples go into whichever of the sound's buffers is currently active.
    auto& samples = sound->buffers[sound->activeBuffer];
    samples.setSize (numChannels, numFrames);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int frame = 0; frame < numFrames; ++frame)
            samples.setSample (channel, frame, fill (channel, frame));

    return sound;
}

TrackSound& ProcessorHarness::addSound (int track, std::unique_ptr<TrackSound> sound)
{
    processor->suspendProcessing (true);
    auto* added = processor->sequencer.tracks[track].addSound (std::move (sound));
    processor->suspendProcessing (false);
    jassert (added != nullptr); // a test never fills a list up to its limit this way
    return *added;
}
