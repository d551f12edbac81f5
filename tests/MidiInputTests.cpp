// MIDI input fed through processBlock's MIDI buffer: remote pattern selection, the clock trigger modes' effect
// on the transport, the channel filter and the controller map.

#include "MidiTestRig.h"

#include <gtest/gtest.h>

using namespace MidiTestRig;

namespace
{
    // Joins the gtest fixture with MidiRig, whose harness, sequencer and send the tests use. gtest
    // builds a new fixture for each test, so every test starts from the rig's defaults.
    class MidiInputTest : public ::testing::Test, protected MidiRig
    {
    };

    //==============================================================================
    struct PatternCase
    {
        const char* name;
        // One of the RemotePatternMode values aliased below.
        int mode;
        // Whether the transport is started before the messages. The loop also expects it unchanged
        // afterwards, since none of these selections start or stop it.
        bool playing;
        int startPattern;
        // All are added at sample 0 of one eight-sample block.
        std::vector<juce::MidiMessage> messages;
        // Expected state after the block. queued is -1 when no pattern waits, and refreshes counts
        // refreshRequests.
        int current, queued, previous, refreshes;
    };

    TEST_F (MidiInputTest, RemotePatternSelectionByModeAndTransport)
    {
        // Short aliases keep each table row on one line.
        constexpr int off = RemotePatternMode::off, note = RemotePatternMode::noteNumber,
                      ccNumber = RemotePatternMode::ccNumber, ccValue = RemotePatternMode::ccValue,
                      nextPrevious = RemotePatternMode::ccNextPrevious;

        // Traced rows: note mode maps notes 48 to 111 as the note minus 48, capped at 3, so note
        // 50 gives 2. Cc-number mode maps controllers 2 to 63 as the number minus 2, so cc 4 gives
        // 2. Cc-value mode reads controller 2 only, where values 1, 5 and 6 give 0, 2 and 3.
        // Next/previous uses controllers 21 and 20 at any value. While stopped, the pattern
        // changes at once and the old one becomes previous; while playing, the new one is queued
        // instead.
        const std::vector<PatternCase> cases {
            // name, mode, playing, start, messages, current, queued, previous, refreshes
            { "off ignores notes and controllers",
              off,
              false,
              1,
              { noteOn (50, 100), controller (3, 1) },
              1,
              -1,
              0,
              0 },
            { "note 50 stopped", note, false, 1, { noteOn (50, 100) }, 2, -1, 1, 1 },
            { "note 48 stopped", note, false, 1, { noteOn (48, 100) }, 0, -1, 1, 1 },
            { "note 100 limited", note, false, 0, { noteOn (100, 100) }, 3, -1, 0, 1 },
            { "note 111 limited", note, false, 0, { noteOn (111, 1) }, 3, -1, 0, 1 },
            { "note 112 outside", note, false, 1, { noteOn (112, 100) }, 1, -1, 0, 0 },
            { "note 47 outside", note, false, 1, { noteOn (47, 100) }, 1, -1, 0, 0 },
            { "note 49 playing queues", note, true, 2, { noteOn (49, 100) }, 2, 1, 2, 1 },
            { "note mode ignores controllers", note, false, 1, { controller (3, 1) }, 1, -1, 0, 0 },
            { "cc 2 stopped", ccNumber, false, 1, { controller (2, 0) }, 0, -1, 1, 1 },
            { "cc 4 stopped", ccNumber, false, 1, { controller (4, 90) }, 2, -1, 1, 1 },
            { "cc 63 limited", ccNumber, false, 1, { controller (63, 90) }, 3, -1, 1, 1 },
            { "cc 64 outside", ccNumber, false, 1, { controller (64, 90) }, 1, -1, 0, 0 },
            { "cc 1 outside", ccNumber, false, 1, { controller (1, 90) }, 1, -1, 0, 0 },
            { "cc 3 playing queues", ccNumber, true, 0, { controller (3, 9) }, 0, 1, 0, 1 },
            { "cc number mode ignores notes", ccNumber, false, 1, { noteOn (50, 100) }, 1, -1, 0, 0 },
            { "cc 2 value 5", ccValue, false, 0, { controller (2, 5) }, 2, -1, 0, 1 },
            { "cc 2 value 127 limited", ccValue, false, 0, { controller (2, 127) }, 3, -1, 0, 1 },
            { "cc 2 value 1", ccValue, false, 2, { controller (2, 1) }, 0, -1, 2, 1 },
            { "cc 3 not the value controller", ccValue, false, 2, { controller (3, 40) }, 2, -1, 0, 0 },
            { "cc 2 value 6 playing queues", ccValue, true, 0, { controller (2, 6) }, 0, 3, 0, 1 },
            { "next while playing", nextPrevious, true, 1, { controller (21, 0) }, 1, 2, 1, 1 },
            { "next twice while playing",
              nextPrevious,
              true,
              1,
              { controller (21, 0), controller (21, 0) },
              1,
              3,
              1,
              2 },
            { "next at the top",
              nextPrevious,
              true,
              1,
              { controller (21, 0), controller (21, 0), controller (21, 0) },
              1,
              3,
              1,
              3 },
            { "previous with nothing queued", nextPrevious, true, 1, { controller (20, 127) }, 1, 0, 1, 1 },
            { "previous from a queued pattern",
              nextPrevious,
              true,
              3,
              { controller (20, 0), controller (20, 0) },
              3,
              1,
              3,
              2 },
            { "previous at the bottom while playing", nextPrevious, true, 0, { controller (20, 0) }, 0, -1, 0, 1 },
            { "next while stopped", nextPrevious, false, 1, { controller (21, 0) }, 2, -1, 1, 1 },
            { "previous while stopped", nextPrevious, false, 1, { controller (20, 0) }, 0, -1, 1, 1 },
            { "previous at the bottom while stopped", nextPrevious, false, 0, { controller (20, 0) }, 0, -1, 0, 1 },
            { "next at the top while stopped", nextPrevious, false, 3, { controller (21, 0) }, 3, -1, 3, 1 },
            { "other controllers", nextPrevious, false, 1, { controller (22, 0), controller (19, 0) }, 1, -1, 0, 0 },
        };

        for (const auto& testCase : cases)
        {
            SCOPED_TRACE (testCase.name);
            // A new harness for every row keeps patterns, transport and refresh counts from
            // leaking between rows.
            ProcessorHarness fresh;
            // Refresh requests are counted only while an editor is active, as the next test
            // checks.
            fresh->setEditorActive (true);
            auto& seq = fresh->sequencer;
            seq.remotePatternMode = testCase.mode;
            seq.currentPattern = testCase.startPattern;

            if (testCase.playing)
            {
                // The start request is taken up by a one-sample block, so the block carrying the
                // messages already sees a running transport.
                fresh->transportRequest.store ((int) TransportRequest::start);
                fresh.processBlock (1);
            }

            juce::MidiBuffer midi;

            for (auto& message : testCase.messages)
                midi.addEvent (message, 0);

            fresh.processBlock (8, midi);

            EXPECT_EQ (seq.playing, testCase.playing);
            EXPECT_EQ (seq.currentPattern, testCase.current);
            // While playing, next and previous step from the queued pattern when there is one,
            // else from the current one. So two previous from 3 queue 1, and a third next stays at
            // 3.
            EXPECT_EQ (seq.queuedPattern, testCase.queued);
            EXPECT_EQ (seq.previousPattern, testCase.previous);
            // Every accepted message counts one refresh even when nothing changes, as with next at
            // pattern 3 or previous at pattern 0. Rejected messages count none.
            EXPECT_EQ (fresh->refreshRequests.load(), testCase.refreshes);
        }
    }

    TEST_F (MidiInputTest, RefreshRequestsOnlyWhileAnEditorExists)
    {
        // With no editor, selections still act but ask for no refresh.
        harness->setEditorActive (false);
        sequencer.remotePatternMode = RemotePatternMode::noteNumber;
        // noteOnOff makes the same note start the transport as well as choose pattern 50 - 48 = 2.
        sequencer.clockTriggerMode = ClockTriggerMode::noteOnOff;

        send ({ noteOn (50, 100) });

        // The pattern is current, not queued, even though the same note started the transport.
        EXPECT_EQ (sequencer.currentPattern, 2);
        EXPECT_TRUE (sequencer.playing);
        EXPECT_EQ (harness->refreshRequests.load(), 0);
    }

    //==============================================================================
    struct ClockNoteCase
    {
        const char* name;
        // Clock trigger mode as a plain number from 0 to 5, as the table uses.
        int mode;
        bool playing;
        juce::MidiMessage message;
        // stopSent means an all-notes-off controller appeared in the block's output.
        bool playingAfter, stopSent, playOnce;
        int refreshes;
    };

    // The transport effects of notes in each clock trigger mode; the events they produce are tested with the
    // running clock in MidiClockTests.cpp.
    TEST_F (MidiInputTest, ClockTriggerNotesStartStopAndResetAtTheirThresholds)
    {
        // Traced rows: mode 1 starts on note-on and stops on note-off or velocity 0. Mode 2 starts
        // with playOnce set and ignores note-offs. In modes 3, 4 and 5 some note-ons are resets,
        // which send a stop yet leave the transport playing, even from stopped: velocities 20 and
        // 1 in mode 3, 120 in mode 4, 127 in mode 5. Other note-ons start a stopped transport or
        // just tick a running one, and a tick asks for no refresh.
        const std::vector<ClockNoteCase> cases {
            // name, mode, playing, message, playing after, stop sent, play once, refreshes
            { "button only ignores notes", 0, false, noteOn (60, 100), false, false, false, 0 },
            { "button only ignores note-offs", 0, true, noteOff (60), true, false, false, 0 },
            { "note on starts", 1, false, noteOn (60, 100), true, false, false, 1 },
            { "note on restarts while playing", 1, true, noteOn (60, 100), true, false, false, 1 },
            { "note off stops", 1, true, noteOff (60), false, true, false, 1 },
            { "velocity 0 is a note off", 1, true, noteOn (60, 0), false, true, false, 1 },
            { "play once", 2, false, noteOn (60, 100), true, false, true, 1 },
            { "play once ignores note-offs", 2, true, noteOff (60), true, false, false, 0 },
            { "mode 3 velocity 21 starts", 3, false, noteOn (60, 21), true, false, false, 1 },
            { "mode 3 velocity 21 ticks", 3, true, noteOn (60, 21), true, false, false, 0 },
            { "mode 3 velocity 20 resets", 3, true, noteOn (60, 20), true, true, false, 1 },
            { "mode 3 velocity 1 resets when stopped", 3, false, noteOn (60, 1), true, true, false, 1 },
            { "mode 3 ignores note-offs", 3, true, noteOff (60), true, false, false, 0 },
            { "mode 4 velocity 119 ticks", 4, true, noteOn (60, 119), true, false, false, 0 },
            { "mode 4 velocity 119 starts", 4, false, noteOn (60, 119), true, false, false, 1 },
            { "mode 4 velocity 120 resets", 4, true, noteOn (60, 120), true, true, false, 1 },
            { "mode 5 velocity 127 resets", 5, true, noteOn (60, 127), true, true, false, 1 },
            { "mode 5 velocity 1 ticks", 5, true, noteOn (60, 1), true, false, false, 0 },
            { "mode 5 note-off ticks", 5, true, noteOff (60), true, false, false, 0 },
        };

        for (const auto& testCase : cases)
        {
            SCOPED_TRACE (testCase.name);
            ProcessorHarness fresh;
            fresh->setEditorActive (true);
            auto& seq = fresh->sequencer;
            seq.clockTriggerMode = testCase.mode;

            if (testCase.playing)
            {
                fresh->transportRequest.store ((int) TransportRequest::start);
                fresh.processBlock (1);
            }

            juce::MidiBuffer midi;
            // Sample 3 of the eight-sample block.
            midi.addEvent (testCase.message, 3);
            fresh.processBlock (8, midi);

            // After processBlock, the same buffer holds the block's output, which is scanned for
            // the stop.
            bool stopSent = false;

            for (const auto metadata : midi)
                stopSent = stopSent || metadata.getMessage().isControllerOfType (allNotesOffController);

            EXPECT_EQ (seq.playing, testCase.playingAfter);
            EXPECT_EQ (stopSent, testCase.stopSent);
            EXPECT_EQ (seq.playOnce, testCase.playOnce);
            EXPECT_EQ (fresh->refreshRequests.load(), testCase.refreshes);
        }
    }

    //==============================================================================
    TEST_F (MidiInputTest, ChannelFilterSkipsOtherChannels)
    {
        // inputChannel 0 accepts every channel, as messages on 1 and 16 show. Any other value
        // accepts only its own channel.
        struct Case
        {
            int inputChannel, messageChannel;
            bool acts;
        };

        for (const auto& testCase : std::vector<Case> { { 0, 1, true },
                                                        { 0, 16, true },
                                                        { 10, 10, true },
                                                        { 10, 1, false },
                                                        { 1, 2, false },
                                                        { 16, 15, false } })
        {
            SCOPED_TRACE (juce::String (testCase.inputChannel) + " <- " + juce::String (testCase.messageChannel));
            ProcessorHarness fresh;
            auto& seq = fresh->sequencer;
            fresh->midiChannel = testCase.inputChannel;
            fresh->midiCcEnabled = true;
            // Maps controller 70 to track 0's volume, so the second message sets it to 0.
            seq.tracks[0].volumeCc = 70;
            seq.clockTriggerMode = ClockTriggerMode::noteOnOff;
            seq.remotePatternMode = RemotePatternMode::ccNumber;

            juce::MidiBuffer midi;
            // One message per path: controller 3 selects pattern 1, controller 70 drives the map,
            // and the note-on starts the transport. A skipped channel leaves all three at their
            // defaults.
            midi.addEvent (controller (3, 0, testCase.messageChannel), 0);
            midi.addEvent (controller (70, 0, testCase.messageChannel), 0);
            midi.addEvent (noteOn (60, 100, testCase.messageChannel), 0);
            fresh.processBlock (4, midi);

            EXPECT_EQ (seq.playing, testCase.acts);
            EXPECT_EQ (seq.currentPattern, testCase.acts ? 1 : 0);
            // Volume stays at 1.0 when the map never sees the message.
            EXPECT_EQ (seq.tracks[0].volume, testCase.acts ? 0.0f : 1.0f);
        }
    }

    TEST_F (MidiInputTest, TruncatedMessagesAreIgnored)
    {
        sequencer.clockTriggerMode = ClockTriggerMode::noteOnOff;
        sequencer.remotePatternMode = RemotePatternMode::ccNumber;
        // Status bytes for note-on and control change, each missing its last data byte.
        const juce::uint8 shortNoteOn[] = { 0x90, 60 };
        const juce::uint8 shortController[] = { 0xb0, 3 };

        juce::MidiBuffer midi;
        midi.addEvent (shortNoteOn, (int) sizeof (shortNoteOn), 0);
        midi.addEvent (shortController, (int) sizeof (shortController), 0);
        harness.processBlock (4, midi);

        // Neither the clock trigger nor the pattern selection acts on them.
        EXPECT_FALSE (sequencer.playing);
        EXPECT_EQ (sequencer.currentPattern, 0);
    }

    //==============================================================================
    TEST_F (MidiInputTest, ControllerValuesScaleIntoParameterRanges)
    {
        struct Case
        {
            const char* name;
            // Member pointers let one loop set each row's controller number and read its
            // parameter.
            int SequencerTrack::*controllerField;
            RelaxedAtomic<float> SequencerTrack::*parameter;
            float atZero, atMiddle, atTop; // values 0, 64 and 127
        };

        // Value 64 out of 127. Each parameter is the value over 127 stretched onto its range, so
        // volume at 64 is 2 × 64/127.
        const float middle = 64.0f / 127.0f;
        // Attack, decay and probability run from 0 to 1, volume from 0 to 2, speed from 0 to 4 and
        // pan from -1 to 1, so pan at value 0 is -1.
        const std::vector<Case> cases {
            { "attack", &SequencerTrack::attackCc, &SequencerTrack::attack, 0.0f, middle, 1.0f },
            { "decay", &SequencerTrack::decayCc, &SequencerTrack::decay, 0.0f, middle, 1.0f },
            { "volume", &SequencerTrack::volumeCc, &SequencerTrack::volume, 0.0f, 2.0f * middle, 2.0f },
            { "pan", &SequencerTrack::panCc, &SequencerTrack::pan, -1.0f, 2.0f * middle - 1.0f, 1.0f },
            { "speed", &SequencerTrack::speedCc, &SequencerTrack::speed, 0.0f, 4.0f * middle, 4.0f },
            { "probability", &SequencerTrack::probabilityCc, &SequencerTrack::probability, 0.0f, middle, 1.0f },
        };

        // The controller map acts only with this set, as the map-off test below shows.
        harness->midiCcEnabled = true;

        for (const auto& testCase : cases)
        {
            SCOPED_TRACE (testCase.name);
            auto& track = sequencer.tracks[4];
            track.*testCase.controllerField = 30;
            // Cleared for each row, so the count below covers only this row's three messages.
            harness->refreshRequests.store (0);

            const std::pair<int, float> expectations[] = { { 0, testCase.atZero },
                                                           { 64, testCase.atMiddle },
                                                           { 127, testCase.atTop } };

            for (auto [value, expected] : expectations)
            {
                send ({ controller (30, value) });
                EXPECT_FLOAT_EQ (track.*testCase.parameter, expected) << "value " << value;
            }

            // One refresh per mapped message: three.
            EXPECT_EQ (harness->refreshRequests.load(), 3);
            // Sets the field back to -1 before the next row maps controller 30 to its own
            // parameter.
            track.*testCase.controllerField = -1;
        }
    }

    TEST_F (MidiInputTest, SwitchRowsToggleOrFollowTheValue)
    {
        using Access = RelaxedAtomic<bool>& (*) (SequencerTrack&);
        struct Row
        {
            const char* name;
            int SequencerTrack::*controllerField;
            // Selects toggle behaviour when true and switch behaviour when false.
            bool SequencerTrack::*toggleField;
            // Reaches the state through a function because the looped flag sits on the track's
            // last sound rather than on the track. Captureless lambdas convert to this pointer
            // type.
            Access state;
            // The looped row asks for no refresh; the others ask for one per message.
            int refreshesPerMessage;
        };

        const std::vector<Row> rows {
            { "reverse", &SequencerTrack::reverseCc, &SequencerTrack::reverseToggle,
              [] (SequencerTrack& t) -> RelaxedAtomic<bool>& { return t.reverse; }, 1 },
            { "mute", &SequencerTrack::muteCc, &SequencerTrack::muteToggle,
              [] (SequencerTrack& t) -> RelaxedAtomic<bool>& { return t.mute; }, 1 },
            { "solo", &SequencerTrack::soloCc, &SequencerTrack::soloToggle,
              [] (SequencerTrack& t) -> RelaxedAtomic<bool>& { return t.solo; }, 1 },
            { "sounds looped", &SequencerTrack::soundsLoopedCc, &SequencerTrack::loopToggle,
              [] (SequencerTrack& t) -> RelaxedAtomic<bool>& { return t.sounds.back()->looped; }, 0 },
        };

        // Values sent in turn, and the state after each: a toggle flips at any value, a switch follows it.
        const std::vector<int> values { 0, 0, 127, 1, 0 };
        const std::vector<bool> toggled { true, false, true, false, true };
        // Value 1 already switches on, like 127; only 0 switches off. Toggles flip on every
        // message, 0 included.
        const std::vector<bool> followed { false, false, true, true, false };

        harness->midiCcEnabled = true;
        auto& track = sequencer.tracks[2];
        // Gives track 2 a sound, so the looped row has sounds.back() to read.
        harness.addSound (2, ProcessorHarness::makeSound (1, 8, [] (int, int) { return 0.0f; }));

        for (const auto& row : rows)
        {
            // Each row runs twice: as a toggle, then as a switch.
            for (const bool toggles : { true, false })
            {
                SCOPED_TRACE (juce::String (row.name) + (toggles ? " toggle" : " switch"));
                track.*row.controllerField = 11;
                track.*row.toggleField = toggles;
                // Each run starts from off, which the toggled and followed lists assume.
                row.state (track) = false;
                harness->refreshRequests.store (0);

                for (size_t i = 0; i < values.size(); ++i)
                {
                    send ({ controller (11, values[i]) });
                    EXPECT_EQ (row.state (track), toggles ? toggled[i] : followed[i]) << "message " << i;
                }

                // Five messages, so five refreshes for most rows and none for sounds looped.
                EXPECT_EQ (harness->refreshRequests.load(), row.refreshesPerMessage * (int) values.size());
                track.*row.controllerField = -1;
            }
        }
    }

    TEST_F (MidiInputTest, OneControllerDrivesSeveralRowsAndTracks)
    {
        harness->midiCcEnabled = true;
        auto& tracks = sequencer.tracks;
        tracks[1].volumeCc = 7;
        tracks[2].panCc = 7;
        tracks[2].muteCc = 7;
        tracks[5].attackCc = 7;
        // Controller 8 is never sent, so track 0 keeps volume 1.0.
        tracks[0].volumeCc = 8;

        // One message at 127 drives every row mapped to controller 7 to its top.
        send ({ controller (7, 127) });

        EXPECT_FLOAT_EQ (tracks[1].volume, 2.0f);
        EXPECT_FLOAT_EQ (tracks[2].pan, 1.0f);
        EXPECT_TRUE (tracks[2].mute);
        EXPECT_FLOAT_EQ (tracks[5].attack, 1.0f);
        EXPECT_FLOAT_EQ (tracks[0].volume, 1.0f);
        EXPECT_FLOAT_EQ (tracks[2].volume, 1.0f);
        // One refresh for each mapped row reached, four in all, not one per message.
        EXPECT_EQ (harness->refreshRequests.load(), 4);
    }

    TEST_F (MidiInputTest, EuclideanRequestBitsOnlyOnAChange)
    {
        harness->midiCcEnabled = true;
        auto& tracks = sequencer.tracks;
        tracks[3].euclideanBeatsCc = 20;
        tracks[6].euclideanOffsetCc = 20;
        tracks[7].euclideanBeatsCc = 21;
        // One bit per track in euclideanRequests. Tracks 3 and 6 give 8 | 64 = 72.
        const auto bit = [] (int track) { return 1u << (unsigned) track; };

        // Controller 20 drives track 3's beats (0 to 16) and track 6's offset (0 to 15).
        send ({ controller (20, 64) });
        EXPECT_FLOAT_EQ (tracks[3].euclideanBeats, 16.0f * 64.0f / 127.0f); // fractional: truncated later
        EXPECT_FLOAT_EQ (tracks[6].euclideanOffset, 15.0f * 64.0f / 127.0f);
        // exchange clears the bits, so the next check sees only new requests.
        EXPECT_EQ (harness->euclideanRequests.exchange (0), bit (3) | bit (6));

        // The same value changes nothing, so no bit is set.
        send ({ controller (20, 64) });
        EXPECT_EQ (harness->euclideanRequests.load(), 0u);

        // Value 0 changes both rows on controller 20, and 127 on controller 21 sets track 7 to 16
        // beats, so three bits are set.
        send ({ controller (20, 0), controller (21, 127) });
        EXPECT_EQ (tracks[3].euclideanBeats, 0.0f);
        EXPECT_EQ (tracks[6].euclideanOffset, 0.0f);
        EXPECT_EQ (tracks[7].euclideanBeats, 16.0f);
        EXPECT_EQ (harness->euclideanRequests.load(), bit (3) | bit (6) | bit (7));

        // The regeneration is the message thread's: the controller itself asks for no refresh.
        EXPECT_EQ (harness->refreshRequests.load(), 0);
    }

    TEST_F (MidiInputTest, MapOffDisablesTheMapButNotRemotePatterns)
    {
        harness->midiCcEnabled = false;
        harness->startStopCc = 64;
        sequencer.tracks[0].volumeCc = 7;
        sequencer.tracks[1].euclideanBeatsCc = 7;
        sequencer.remotePatternMode = RemotePatternMode::ccNumber;

        // Controller 64 would toggle the transport, and 7 would set volume and beats, if the map
        // were on. Controller 3 is remote pattern selection.
        send ({ controller (64, 127), controller (7, 0), controller (3, 0) });

        EXPECT_FALSE (sequencer.playing);
        EXPECT_FLOAT_EQ (sequencer.tracks[0].volume, 1.0f);
        EXPECT_EQ (harness->euclideanRequests.load(), 0u);
        // Remote pattern selection acts regardless of the map: controller 3 gives pattern 1.
        EXPECT_EQ (sequencer.currentPattern, 1);
    }

    TEST_F (MidiInputTest, StartStopControllerTogglesWhateverItsValue)
    {
        harness->midiCcEnabled = true;
        harness->startStopCc = 64;

        // Value 0 still starts the transport. send's result lists the samples of stops, and there
        // are none here.
        EXPECT_TRUE (send ({ controller (64, 0) }).stopSamples.empty());
        EXPECT_TRUE (sequencer.playing);

        // The next message stops it, at any value, with one stop.
        EXPECT_EQ (send ({ controller (64, 127) }).stopSamples.size(), 1u);
        EXPECT_FALSE (sequencer.playing);

        send ({ controller (64, 5) });
        EXPECT_TRUE (sequencer.playing);
    }

    TEST_F (MidiInputTest, LoopDecayReachesSoundsAndTheLoopedVoices)
    {
        harness->midiCcEnabled = true;
        auto& track = sequencer.tracks[1];
        track.loopDecayCc = 40;
        const auto silence = [] (int, int) { return 0.0f; };
        // Only the first sound is looped.
        harness.addSound (1, ProcessorHarness::makeSound (1, 1000, silence)).looped = true;
        harness.addSound (1, ProcessorHarness::makeSound (1, 1000, silence));

        // Auditioning each sound on track 1 starts one voice per sound.
        for (int sound = 0; sound < 2; ++sound)
        {
            harness->auditionSoundIndex = sound;
            harness->auditionTrack.store (1);
            harness.processBlock (1);
        }

        // Guards the voice indexing below.
        ASSERT_EQ (track.voices.size(), 2);
        send ({ controller (40, 64) }, 1);

        const float decay = 64.0f / 127.0f;
        // Both sounds get 64/127.
        EXPECT_FLOAT_EQ (track.sounds[0]->loopDecay, decay);
        EXPECT_FLOAT_EQ (track.sounds[1]->loopDecay, decay);
        // The looped voice's step is the fourth power of the decay times 0.00025.
        EXPECT_NEAR (track.voices[0].loopDecayStep, (decay * decay) * (decay * decay) * 0.00025, 1.0e-12);
        // The voice of the unlooped sound gets no decay step.
        EXPECT_EQ (track.voices[1].loopDecayStep, 0.0);
        EXPECT_EQ (harness->refreshRequests.load(), 0);
    }

    TEST_F (MidiInputTest, SpeedControllerAtZeroEndsPlayingVoices)
    {
        harness->midiCcEnabled = true;
        auto& track = sequencer.tracks[0];
        track.speedCc = 5;
        // A constant 0.5 sound makes the voice's end visible in the output.
        harness.addSound (0, ProcessorHarness::makeSound (2, 10000, [] (int, int) { return 0.5f; }));
        harness->auditionSoundIndex = 0;
        harness->auditionTrack.store (0);
        harness.processBlock (16);
        ASSERT_EQ (track.voices.size(), 1);

        juce::MidiBuffer midi;
        // Placed at sample 4 of 16, so the voice must stop mid-block.
        midi.addEvent (controller (5, 0), 4);
        const auto output = harness.processBlock (16, midi);

        EXPECT_EQ (track.speed, 0.0f);
        EXPECT_TRUE (track.voices.isEmpty());
        // Sample 3, before the controller, still carries the voice.
        EXPECT_EQ (output.getSample (0, 3), 0.5f);
        EXPECT_EQ (output.getSample (0, 4), 0.0f) << "the voice ends at the controller's sample";
    }

} // namespace
