// The clock driven by MIDI notes: each note acts at its own sample, before that sample's clock, and the
// clock trigger modes tick, reset, play once and wait for the cycle end as the transport's events show.

#include "MidiTestRig.h"

#include <gtest/gtest.h>

using namespace MidiTestRig;

namespace
{
    class MidiClockTest : public ::testing::Test, protected MidiClockRig
    {
    };

    TEST_F (MidiClockTest, StartNotePlaysStepZeroAtItsOwnSample)
    {
        struct Case
        {
            int blockSize, noteSample;
        };

        // Notes on the first and last sample of a block, and inside blocks of odd sizes.
        for (const auto& testCase :
             std::vector<Case> { { 64, 0 }, { 64, 63 }, { 64, 64 }, { 1, 5 }, { 37, 100 }, { 512, 511 } })
        {
            SCOPED_TRACE (juce::String (testCase.blockSize) + " / " + juce::String (testCase.noteSample));
            ProcessorHarness fresh;
            fresh->sequencer.clockTriggerMode = ClockTriggerMode::noteOnOff;
            fresh->sequencer.tracks[1].midiOutChannel = downbeatChannel - 1;
            fresh->sequencer.tracks[1].steps.at (0, 0, 0, 0) = 127;

            std::vector<int> downbeats;
            const int length = testCase.noteSample + 2 * testCase.blockSize;

            for (int blockStart = 0; blockStart < length; blockStart += testCase.blockSize)
            {
                juce::MidiBuffer midi;

                if (juce::isPositiveAndBelow (testCase.noteSample - blockStart, testCase.blockSize))
                    midi.addEvent (noteOn (60, 100), testCase.noteSample - blockStart);

                fresh.processBlock (testCase.blockSize, midi);

                for (const auto metadata : midi)
                    if (metadata.getMessage().isNoteOn() && metadata.getMessage().getChannel() == downbeatChannel)
                        downbeats.push_back (blockStart + metadata.samplePosition);
            }

            EXPECT_EQ (downbeats, std::vector<int> { testCase.noteSample });
        }
    }

    TEST_F (MidiClockTest, NoteClockTicksAndResetsByVelocity)
    {
        struct Case
        {
            int mode, tickVelocity, resetVelocity;
        };

        for (const auto& testCase :
             std::vector<Case> { { 3, 21, 20 }, { 3, 127, 1 }, { 4, 119, 120 }, { 4, 1, 127 }, { 5, 119, 120 } })
        {
            SCOPED_TRACE ("mode " + juce::String (testCase.mode) + ", tick " + juce::String (testCase.tickVelocity) +
                          ", reset " + juce::String (testCase.resetVelocity));
            MidiClockRig fixture;
            fixture.sequencer.clockTriggerMode = testCase.mode;

            // The first note starts the transport on step 0; each tick plays the next half; the reset plays
            // step 0 again. No tick of the bar clock may come in between (one would at sample 2757).
            const auto output = fixture.run ({ { noteOn (36, testCase.tickVelocity), 10 },
                                               { noteOn (36, testCase.tickVelocity), 300 },
                                               { noteOn (36, testCase.tickVelocity), 600 },
                                               { noteOn (36, testCase.resetVelocity), 900 } },
                                             6000, 128);

            EXPECT_EQ (output.eventSamples, (std::vector<int> { 10, 300, 600, 900 }));
            EXPECT_EQ (output.downbeatSamples, (std::vector<int> { 10, 900 }));
            EXPECT_EQ (output.stopSamples, std::vector<int> { 900 });
            EXPECT_TRUE (fixture.sequencer.playing);
            EXPECT_EQ (fixture.sequencer.currentStep, 0);
            EXPECT_FALSE (fixture.sequencer.halfStep);
        }
    }

    TEST_F (MidiClockTest, SixteenthNotesTickOnBothEnds)
    {
        sequencer.clockTriggerMode = ClockTriggerMode::notes16OnOffVelAbove120Resets;

        const auto output = run ({ { noteOn (36, 100), 10 },
                                   { noteOff (36), 200 },
                                   { noteOn (36, 100), 400 },
                                   { noteOff (36), 600 },
                                   { noteOn (36, 100), 800 } },
                                 1000, 100);

        EXPECT_EQ (output.eventSamples, (std::vector<int> { 10, 200, 400, 600, 800 }));
        EXPECT_EQ (output.downbeatSamples, std::vector<int> { 10 });
        EXPECT_EQ (sequencer.currentStep, 2);
    }

    TEST_F (MidiClockTest, PlayOnceRunsOneCycleThenStops)
    {
        sequencer.clockTriggerMode = ClockTriggerMode::noteOnPlayOnce;
        sequencer.maxSteps[0] = 2;
        sequencer.maxVariations[0] = 1;

        const auto output = run ({ { noteOn (36, 100), 50 } }, 30000, 256);

        // Steps 0 and 1, two halves each, then the cycle's end stops the transport and evaluates step 0 once
        // more with the transport already stopped.
        ASSERT_EQ (output.eventSamples.size(), 5u);
        EXPECT_EQ (output.eventSamples.front(), 50);
        EXPECT_EQ (output.downbeatSamples, (std::vector<int> { 50, output.eventSamples.back() }));
        EXPECT_EQ (output.stopSamples, std::vector<int> { output.eventSamples.back() });
        EXPECT_FALSE (sequencer.playing);
        EXPECT_FALSE (sequencer.playOnce);
        EXPECT_EQ (harness->refreshRequests.load(), 2) << "one for the note, one for the end of the run";
    }

    TEST_F (MidiClockTest, PatternSelectedWhilePlayingWaitsForTheCycleEnd)
    {
        sequencer.remotePatternMode = RemotePatternMode::noteNumber;
        sequencer.maxSteps[0] = 1;
        sequencer.maxVariations[0] = 1;
        startTransport();

        run ({ { noteOn (49, 100), 100 } }, 1000);
        EXPECT_EQ (sequencer.currentPattern, 0);
        EXPECT_EQ (sequencer.queuedPattern, 1);

        run ({}, 6000);
        EXPECT_EQ (sequencer.currentPattern, 1);
        EXPECT_EQ (sequencer.queuedPattern, -1);
        EXPECT_EQ (sequencer.previousPattern, 0);
    }
} // namespace
