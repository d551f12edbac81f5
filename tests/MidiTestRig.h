#pragma once

// Feeding MIDI to a processor through processBlock's MIDI buffer, and reading back where its hits and stops
// came out.

#include "ProcessorHarness.h"

#include <vector>

namespace MidiTestRig
{
    constexpr int allNotesOffController = 123;

    // In the clock tests track 0 plays every half of every step and sends its hits on the first channel, so
    // each of its hits marks a 1/32 event; track 1 plays only the first half of step 0, on the second channel.
    constexpr int eventChannel = 10;
    constexpr int downbeatChannel = 11;

    struct TimedMessage
    {
        juce::MidiMessage message;
        int sample = 0;
    };

    inline juce::MidiMessage noteOn (int note, int velocity, int channel = 1)
    {
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
    }

    inline juce::MidiMessage noteOff (int note, int channel = 1)
    {
        return juce::MidiMessage::noteOff (channel, note);
    }

    inline juce::MidiMessage controller (int number, int value, int channel = 1)
    {
        return juce::MidiMessage::controllerEvent (channel, number, value);
    }

    /** The ways a host hands its MIDI buffer to processBlock, for tests that run over all of them. */
    struct HostKind
    {
        const char* name;
        ProcessorHarness::HostMidiBuffer buffer;
    };

    inline const HostKind hostKinds[] = {
        { "a host that reuses its buffer", ProcessorHarness::HostMidiBuffer::reused },
        { "a host with a new buffer every block", ProcessorHarness::HostMidiBuffer::newEachBlock },
        { "a host with a new buffer with room every block", ProcessorHarness::HostMidiBuffer::newWithRoomEachBlock },
    };

    /** What came out of a run: the absolute samples of the two tracks' hits and of the stops, and the number of
        events of every kind. */
    struct RunOutput
    {
        std::vector<int> eventSamples;
        std::vector<int> downbeatSamples;
        std::vector<int> stopSamples;
        int numEvents = 0;
    };

    /** A processor with an editor present, fed MIDI at given samples. */
    struct MidiRig
    {
        MidiRig() { harness->setEditorActive (true); }

        /** Runs the timeline [0, numSamples) in blocks of blockSize, each message at its absolute sample. */
        RunOutput run (const std::vector<TimedMessage>& messages, int numSamples, int blockSize = 64)
        {
            RunOutput output;

            for (int blockStart = 0; blockStart < numSamples; blockStart += blockSize)
            {
                const int length = juce::jmin (blockSize, numSamples - blockStart);
                juce::MidiBuffer midi;

                for (auto& timed : messages)
                    if (timed.sample >= blockStart && timed.sample < blockStart + length)
                        midi.addEvent (timed.message, timed.sample - blockStart);

                harness.processBlock (length, midi);
                output.numEvents += midi.getNumEvents();

                for (const auto metadata : midi)
                {
                    const auto message = metadata.getMessage();
                    const int sample = blockStart + metadata.samplePosition;

                    if (message.isNoteOn() && message.getChannel() == eventChannel)
                        output.eventSamples.push_back (sample);

                    if (message.isNoteOn() && message.getChannel() == downbeatChannel)
                        output.downbeatSamples.push_back (sample);

                    // One stop sends all-notes-off on every channel; count it once.
                    if (message.isControllerOfType (allNotesOffController) && message.getChannel() == 1)
                        output.stopSamples.push_back (sample);
                }
            }

            return output;
        }

        RunOutput send (const std::vector<juce::MidiMessage>& messages, int numSamples = 16)
        {
            std::vector<TimedMessage> timed;

            for (auto& message : messages)
                timed.push_back ({ message, 0 });

            return run (timed, numSamples);
        }

        void startTransport()
        {
            harness->transportRequest.store ((int) TransportRequest::start);
            harness.processBlock (1);
            harness->refreshRequests.store (0);
        }

        ProcessorHarness harness;
        Sequencer& sequencer = harness->sequencer;
    };

    /** A rig whose track 0 hits at every 1/32 event and track 1 at every first half of step 0. */
    struct MidiClockRig : MidiRig
    {
        MidiClockRig()
        {
            auto& events = sequencer.tracks[0];
            auto& downbeats = sequencer.tracks[1];
            events.midiOutChannel = eventChannel - 1;
            downbeats.midiOutChannel = downbeatChannel - 1;

            for (int pattern = 0; pattern < EngineLimits::numPatterns; ++pattern)
            {
                for (int variation = 0; variation < EngineLimits::numVariations; ++variation)
                {
                    for (int half = 0; half < EngineLimits::numHalves; ++half)
                        for (int step = 0; step < EngineLimits::numSteps; ++step)
                            events.steps.at (pattern, variation, half, step) = 127;

                    downbeats.steps.at (pattern, variation, 0, 0) = 127;
                }
            }
        }
    };
} // namespace MidiTestRig
