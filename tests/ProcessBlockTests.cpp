// The audio block as the host sees it: the loaded gate, the output copy, MIDI in and out, the host tempo, and
// the requests the message thread leaves for the audio thread.

#include "MidiTestRig.h"
#include "ProcessorHarness.h"
#include "engine/processor/DenormalGuard.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // A power of two, so the output checks below can compare it with EXPECT_EQ and need no
    // tolerance.
    constexpr float constantLevel = 0.25f;

    // Every sample of both channels is level, whatever channel and frame the lambda is asked for;
    // the 1000-frame default is longer than any block these tests play it in (at most 128
    // samples), so a checked sample never falls past the sound's end.
    std::unique_ptr<TrackSound> constantSound (int numFrames = 1000, float level = constantLevel)
    {
        return ProcessorHarness::makeSound (2, numFrames, [level] (int, int) { return level; });
    }

    // One incoming note-on (channel 1, note 64, velocity 100) at the given sample, used to see
    // whether the host's events leave the block untouched or replaced.
    juce::MidiBuffer noteOnAt (int samplePosition)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), samplePosition);
        return midi;
    }

    // Copies the events in the buffer's order; when positions is given it receives each event's
    // sample position in step, so positions[i] belongs to messages[i]; a null pointer skips them.
    std::vector<juce::MidiMessage> messagesOf (const juce::MidiBuffer& midi, std::vector<int>* positions = nullptr)
    {
        std::vector<juce::MidiMessage> messages;

        for (const auto metadata : midi)
        {
            messages.push_back (metadata.getMessage());

            if (positions != nullptr)
                positions->push_back (metadata.samplePosition);
        }

        return messages;
    }

    // Puts a voice straight into the track's list, playing sound soundIndex into the processor's
    // bus accumulators with 1.0f as its last argument, with no step, audition or request involved.
    void addVoice (SequencerTrack& track, PeloxKvt1AudioProcessor& processor, int soundIndex)
    {
        track.voices.add (TrackVoice (track, processor.busAccumulators, soundIndex, 1.0f));
    }
} // namespace

TEST (AudioBlock, BeforeTheDataFolderLoadsTheBlockIsLeftAlone)
{
    // The third argument false sets this harness apart from the others; the checks below show that
    // the block then writes no sample, keeps the incoming MIDI and leaves the transport stopped.
    ProcessorHarness harness (44100.0, 64, false);
    harness->transportRequest = (int) TransportRequest::start;

    juce::AudioBuffer<float> buffer (2, 64);
    // Each sample gets its own value, 0.01 × i minus the channel (channel 1 sample 10 is 0.1 − 1 =
    // −0.9), so a cleared, rewritten or swapped channel would differ.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (channel, i, 0.01f * (float) i - channel);

    // A copy taken before the block, so each sample can be compared exactly afterwards.
    const juce::AudioBuffer<float> original (buffer);
    auto midi = noteOnAt (10);
    harness->processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (channel, i), original.getSample (channel, i));

    const auto messages = messagesOf (midi);
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_TRUE (messages[0].isNoteOn());
    EXPECT_FALSE (harness->sequencer.playing);
    EXPECT_EQ (harness->transportRequest.load(), (int) TransportRequest::start); // nothing served
}

TEST (AudioBlock, OutputIsWrittenNotAdded)
{
    // Silence, and a voice's samples, replace what the host's buffer held.
    for (const bool withVoice : { false, true })
    {
        ProcessorHarness harness;
        juce::AudioBuffer<float> buffer (2, 128);

        // 0.5 everywhere: if the block added to the buffer instead of writing it, the checks below
        // would see 0.5 without a voice and 0.75 with one.
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, 128);

        if (withVoice)
        {
            harness.addSound (0, constantSound());
            addVoice (harness->sequencer.tracks[0], *harness, 0);
        }

        juce::MidiBuffer midi;
        harness->processBlock (buffer, midi);

        // Magnitude and minimum both equal to the expected level pin every sample: 0 without a
        // voice, exactly 0.25 with one.
        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ (buffer.getMagnitude (channel, 0, 128), withVoice ? constantLevel : 0.0f) << channel;
            EXPECT_EQ (juce::FloatVectorOperations::findMinimum (buffer.getReadPointer (channel), 128),
                       withVoice ? constantLevel : 0.0f)
                << channel;
        }
    }
}

TEST (AudioBlock, TheOutputTimeIsTakenAtTheFirstBlockAndThenEveryTenthOfASecondOfAudio)
{
    static_assert (PeloxKvt1AudioProcessor::outputTimeInterval == 0.1);
    // 0.1 s at 48 kHz is 4800 samples, and 4800 / 64 gives 75 blocks.
    constexpr int blocksInATenth = 75; // of 64 samples at 48 kHz
    ProcessorHarness harness (48000.0, 64);
    // The first block takes a reading, so the stored time is no longer 0.
    harness.processBlock (64);
    EXPECT_NE (harness->lastOutputBlockTime.load(), 0u);

    // A time long past stays until a tenth of a second of audio has played since the last reading.
    harness->lastOutputBlockTime = 1;

    // 74 blocks are 4736 samples since the last reading, 64 short of 4800, so the value 1 written
    // above must survive them.
    for (int block = 0; block < blocksInATenth - 1; ++block)
        harness.processBlock (64);

    EXPECT_EQ (harness->lastOutputBlockTime.load(), 1u);
    // The 75th block reaches 4800 samples and a fresh, larger time replaces 1.
    harness.processBlock (64);
    EXPECT_GT (harness->lastOutputBlockTime.load(), 1u);
}

TEST (AudioBlock, WithTwoOutputChannelsOnlyTheFirstBusIsHeard)
{
    struct Case
    {
        int outputBus;
        float expectedLevel;
    };

    // Out-of-range buses are clamped onto the last bus where they index the accumulators.
    const Case cases[] = { { 0, constantLevel }, { 1, 0.0f }, { 7, 0.0f }, { 99, 0.0f }, { -3, constantLevel } };

    for (const auto& c : cases)
    {
        ProcessorHarness harness;
        auto& track = harness->sequencer.tracks[2];
        harness.addSound (2, constantSound());
        track.outputBus = c.outputBus;
        // An audition of sound 0 on track 2 starts the one voice that is checked, so the result
        // depends only on the track's bus.
        harness->auditionSoundIndex = 0;
        harness->auditionTrack = 2;

        const auto output = harness.processBlock (32);

        // Buses 0 and −3 are heard on both output channels at the sound's level; buses 1, 7 and 99
        // give silence while the voice still plays.
        EXPECT_EQ (output.getSample (0, 10), c.expectedLevel) << "bus " << c.outputBus;
        EXPECT_EQ (output.getSample (1, 10), c.expectedLevel) << "bus " << c.outputBus;
        EXPECT_EQ (track.voices.size(), 1) << "the voice plays on whichever bus";
    }
}

TEST (AudioBlock, DenormalsAreFlushedAndOnlyTheProgramsOwnThreadKeepsTheFlags)
{
    struct Case
    {
        const char* name;
        bool threadIsOwn, flagsSetBefore, flagsSetAfter;
    };

    const Case cases[] = {
        { "a host's thread gets its register back", false, false, false },
        { "a host's thread that set the flags keeps them", false, true, true },
        { "the program's own thread keeps them from the first block", true, false, true },
    };

    constexpr float denormal = 1.0e-39f; // below the smallest normal float
    // Fails if the literal itself came out as 0, so a 0 read from the output below can only come
    // from the block.
    ASSERT_NE (denormal, 0.0f);

    for (const auto& c : cases)
    {
        ProcessorHarness harness;
        // Selects the thread kind of the case: with true the flags the block sets stay set
        // afterwards, with false the thread gets back the register it had before the block.
        harness->audioThreadIsOwn = c.threadIsOwn;
        harness.addSound (0, ProcessorHarness::makeSound (2, 1000, [] (int, int) { return denormal; }));
        addVoice (harness->sequencer.tracks[0], *harness, 0);

        bool setBefore = false, setAfter = false;
        float loudest = -1.0f;

        // A thread of its own, so the test's thread keeps its register whatever the block leaves.
        std::thread audioThread (
            [&]
            {
                // Puts the thread's register in the state the case starts from, before the block
                // runs on it.
                DenormalGuard::setFlags (c.flagsSetBefore);
                setBefore = DenormalGuard::flagsAreSet();
                juce::AudioBuffer<float> buffer (2, 64);
                juce::MidiBuffer midi;
                harness->processBlock (buffer, midi);
                setAfter = DenormalGuard::flagsAreSet();
                // Every sample of the sound is denormal, so with the flags in force during the
                // block the loudest output sample is 0.
                loudest = buffer.getMagnitude (0, 64);
            });

        // Joining before the checks makes the lambda's writes to setBefore, setAfter and loudest
        // visible to this thread.
        audioThread.join();
        EXPECT_EQ (setBefore, c.flagsSetBefore) << c.name;
        EXPECT_EQ (setAfter, c.flagsSetAfter) << c.name;
        EXPECT_EQ (loudest, 0.0f) << c.name << ": a denormal sample is read as 0";
        EXPECT_EQ (harness->sequencer.tracks[0].voices.size(), 1) << c.name << ": the voice played";
    }
}

TEST (AudioBlock, IncomingMidiPassesThroughUnlessTheEngineSpeaks)
{
    for (const auto& host : MidiTestRig::hostKinds)
    {
        SCOPED_TRACE (host.name);
        ProcessorHarness harness;
        // Every check below runs once for each buffer kind the rig lists.
        harness.hostMidiBuffer = host.buffer;
        // Output channels are zero-based, so the track sends on MIDI channel 1 and its two
        // note-offs count towards the 18 events of a stop.
        harness->sequencer.tracks[0].midiOutChannel = 0;

        // Twice, so a host's second buffer is seen as well as its first.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE (round);
            // With nothing to send, the block leaves the host's buffer as it came: the one note-on
            // passes through.
            auto quiet = noteOnAt (5);
            harness.processBlock (64, quiet);
            const auto passed = messagesOf (quiet);
            ASSERT_EQ (passed.size(), 1u);
            EXPECT_TRUE (passed[0].isNoteOn());

            // A stop makes the engine speak: the host then receives the engine's events only, all of them (two
            // note-offs for the track, all-notes-off on the 16 channels).
            harness->transportRequest = (int) TransportRequest::stop;
            auto replaced = noteOnAt (5);
            harness.processBlock (64, replaced);
            const auto sent = messagesOf (replaced);

            for (const auto& message : sent)
                EXPECT_FALSE (message.isNoteOn());

            EXPECT_EQ (sent.size(), 18u);
        }
    }
}

TEST (AudioBlock, AStopSendsNoteOffsForEveryTrackWithAChannelThenAllNotesOff)
{
    ProcessorHarness harness;
    auto& tracks = harness->sequencer.tracks;
    // Output channels are zero-based: 9 goes out on MIDI channel 10 and 0 on channel 1, as the
    // expected note-offs show.
    tracks[1].midiOutChannel = 9;
    tracks[1].midiOutNote = 36;
    // The last note differs from the output note here, so the stop sends a note-off for each, last
    // note first: 60 then 36 on channel 10.
    tracks[1].lastMidiNote = 60;
    tracks[4].midiOutChannel = 0;
    tracks[4].midiOutNote = 50;
    // Here the two notes are equal, and the stop still sends two note-offs for 50, one for each
    // field.
    tracks[4].lastMidiNote = 50;

    // A first block serves the start, so the stop acts on a playing transport.
    harness->transportRequest = (int) TransportRequest::start;
    harness.processBlock (64);
    harness->transportRequest = (int) TransportRequest::stop;

    juce::MidiBuffer midi;
    harness.processBlock (64, midi);

    std::vector<int> positions;
    const auto messages = messagesOf (midi, &positions);
    // Two note-offs for each of the two tracks with a channel, then one all-notes-off per MIDI
    // channel.
    ASSERT_EQ (messages.size(), 4u + 16u);

    struct Expected
    {
        int channel, note;
    };

    const Expected noteOffs[] = { { 10, 60 }, { 10, 36 }, { 1, 50 }, { 1, 50 } };

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (messages[i].isNoteOff()) << i;
        EXPECT_EQ (messages[i].getChannel(), noteOffs[i].channel) << i;
        EXPECT_EQ (messages[i].getNoteNumber(), noteOffs[i].note) << i;
    }

    for (int channel = 1; channel <= 16; ++channel)
    {
        // Channel 1's all-notes-off sits at index 4, right after the four note-offs.
        const auto& message = messages[(size_t) (3 + channel)];
        // Controller 123 is MIDI's All Notes Off.
        EXPECT_TRUE (message.isController() && message.getControllerNumber() == 123) << channel;
        EXPECT_EQ (message.getChannel(), channel);
    }

    for (int position : positions)
        EXPECT_EQ (position, 0) << "a stop at the start of the block sends its note-offs at sample 0";

    // Serving the stop also leaves the sequencer's all-notes-off request cleared.
    EXPECT_FALSE (harness->sequencer.allNotesOffRequest.load());
    EXPECT_FALSE (harness->sequencer.playing);
}

TEST (AudioBlock, HostTempoIsTakenOnlyAboveTwentyBpm)
{
    struct Case
    {
        bool reportsPosition;
        std::optional<double> bpm;
        float expected;
    };

    // 120 is what stays when the host's tempo is not taken: no position, no BPM, exactly 20, a
    // negative value or infinity; 20.5 and 140 are taken as they are, so the tempo must be above
    // 20 and an infinite one is refused as well.
    const Case cases[] = {
        { false, std::nullopt, 120.0f },
        { true, std::nullopt, 120.0f },
        { true, 20.0, 120.0f },
        { true, 20.5, 20.5f },
        { true, 140.0, 140.0f },
        { true, -5.0, 120.0f },
        { true, std::numeric_limits<double>::infinity(), 120.0f },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness harness;
        // The harness's play head reports a position and a BPM only as the case sets them.
        harness.playHead.reportsPosition = c.reportsPosition;
        harness.playHead.bpm = c.bpm;
        harness.processBlock (16);
        EXPECT_EQ (harness->hostBpm, c.expected) << (c.bpm.has_value() ? *c.bpm : -1.0);
    }
}

//==============================================================================
TEST (AudioRequests, ClearAllDeletesEverySoundAndVoice)
{
    ProcessorHarness harness;

    // Two sounds on each of tracks 0, 3 and 7, each track with a voice playing the second of them.
    for (int track : { 0, 3, 7 })
    {
        harness.addSound (track, constantSound());
        harness.addSound (track, constantSound());
        addVoice (harness->sequencer.tracks[track], *harness, 1);
    }

    harness->clearAllSoundsRequest = true;
    // The output of this same block is checked below.
    const auto output = harness.processBlock (32);

    for (auto& track : harness->sequencer.tracks)
    {
        EXPECT_EQ (track.getNumSounds(), 0);
        EXPECT_TRUE (track.voices.isEmpty());
    }

    EXPECT_FALSE (harness->clearAllSoundsRequest.load());
    // Silent output in the same block: the sounds and voices are gone before this block renders
    // anything.
    EXPECT_EQ (output.getMagnitude (0, 32), 0.0f);
}

TEST (AudioRequests, RemoveStopsTheTrackAndDeletesOnlyASoundInsideItsList)
{
    struct Case
    {
        int track, index;
        int soundsLeftOnTrack2;
        bool voicesOfTrack2Stopped;
    };

    // With sounds 0, 1 and 2 on track 2: index 1 removes the middle one and stops the track's
    // voices; index 3 is past the end, so only the voices stop; tracks 8 and −1 do not exist and
    // the request is dropped with track 2 untouched.
    const Case cases[] = {
        { 2, 1, 2, true },  // removes the middle sound
        { 2, 3, 3, true },  // outside the list: only the voices stop
        { 8, 0, 3, false }, // no such track: dropped
        { -1, 0, 3, false },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness harness;
        auto& track = harness->sequencer.tracks[2];

        for (int i = 0; i < 3; ++i)
            harness.addSound (2, constantSound (1000, 0.1f * (float) (i + 1)));

        // Kept as a pointer so the last check sees that the remaining sounds keep their order, not
        // only their count.
        auto* lastSound = track.getSound (2);
        addVoice (track, *harness, 0);
        addVoice (track, *harness, 2);

        harness->removeSoundTrack = c.track;
        harness->removeSoundIndex = c.index;
        harness.processBlock (8);

        // The request is cleared in every case, the dropped ones included.
        EXPECT_EQ (harness->removeSoundIndex.load(), -1);
        EXPECT_EQ (track.getNumSounds(), c.soundsLeftOnTrack2) << c.track << "/" << c.index;
        EXPECT_EQ (track.voices.isEmpty(), c.voicesOfTrack2Stopped) << c.track << "/" << c.index;
        EXPECT_EQ (track.getSound (track.getNumSounds() - 1), lastSound) << "the others keep their order";
    }
}

TEST (AudioRequests, AuditionPlaysTheForcedSoundOnceAtFullVelocity)
{
    ProcessorHarness harness;
    auto& track = harness->sequencer.tracks[5];
    harness.addSound (5, constantSound (1000, 0.1f));
    // addSound returns the added sound, so its velocity range can be set after adding it.
    auto& second = harness.addSound (5, constantSound (1000, 0.3f));
    second.velocityLow = 0.0f;
    second.velocityHigh = 0.2f; // an audition ignores the velocity range
    track.mute = true;          // and mute

    harness->auditionSoundIndex = 1;
    harness->auditionTrack = 5;
    auto output = harness.processBlock (16);

    EXPECT_EQ (harness->auditionTrack.load(), -1);
    ASSERT_EQ (track.voices.size(), 1);
    EXPECT_EQ (track.voices[0].soundIndex, 1);
    EXPECT_EQ (track.voices[0].velocity, 1.0f);
    // 0.3 is the second sound's level: the forced index wins over the first sound, and it plays
    // although velocity 1.0 lies outside its 0..0.2 range and the track is muted.
    EXPECT_FLOAT_EQ (output.getSample (0, 0), 0.3f);

    // An index outside the list plays nothing.
    harness->auditionSoundIndex = 2;
    // Index 2 is past the two sounds: the request is still consumed but starts no voice, leaving
    // the one from the first audition.
    harness->auditionTrack = 5;
    harness.processBlock (16);
    EXPECT_EQ (harness->auditionTrack.load(), -1);
    EXPECT_EQ (track.voices.size(), 1);
}

TEST (AudioRequests, ASwapSwitchesTheBufferAndStopsEveryVoiceOfTheTrack)
{
    ProcessorHarness harness;
    auto& track = harness->sequencer.tracks[1];
    auto& other = harness->sequencer.tracks[6];

    for (int i = 0; i < 3; ++i)
        harness.addSound (1, constantSound());

    harness.addSound (6, constantSound());
    addVoice (track, *harness, 1);
    addVoice (track, *harness, 1);
    addVoice (track, *harness, 2);
    addVoice (other, *harness, 0);

    // None of the voices plays sound 0, yet every voice of track 1 stops on its swap: the swap
    // stops the whole track, not only the voices of the swapped sound.
    auto& swapped = *track.getSound (0);
    // A cleared 1-channel, 10-sample loading buffer; finding those 10 samples as the active ones
    // afterwards shows the buffers were switched.
    swapped.loadingSamples().setSize (1, 10);
    swapped.loadingSamples().clear();
    swapped.requestSwap();
    harness.processBlock (4);

    EXPECT_EQ (swapped.activeBuffer, 1);
    EXPECT_FALSE (swapped.isSwapRequested());
    EXPECT_TRUE (track.voices.isEmpty());
    EXPECT_EQ (other.voices.size(), 1) << "other tracks play on";
    EXPECT_EQ (swapped.activeSamples().getNumSamples(), 10);
}

TEST (AudioRequests, AWaitThatGivesUpServesTheRequestsItself)
{
    // No audio device runs: the wait gives up and serves the requests with processing suspended, so they can
    // never fire later on a list that changed meanwhile.
    ProcessorHarness harness;
    // A 1 ms interval over 3 rounds lets the wait give up quickly, since no block runs in this
    // test.
    harness->requestWaitIntervalMs = 1;
    harness->requestWaitRounds = 3;

    harness.addSound (0, constantSound());
    harness.addSound (0, constantSound());
    harness.addSound (4, constantSound());
    harness.addSound (4, constantSound());
    // A sound put straight into track 3's list with a swap pending, a second kind of request the
    // wait must serve.
    auto& loaded = *harness->sequencer.tracks[3].sounds.emplace_back (constantSound());
    loaded.requestSwap();

    harness->removeSoundTrack = 0;
    harness->removeSoundIndex = 0;
    // false reports that the wait gave up rather than seeing the audio thread serve the requests.
    EXPECT_FALSE (harness->waitForSoundRequests());

    EXPECT_FALSE (harness->hasPendingSoundRequests());
    // The removal of sound 0 has been served: 2 sounds became 1.
    EXPECT_EQ (harness->sequencer.tracks[0].getNumSounds(), 1);
    EXPECT_EQ (loaded.activeBuffer, 1);

    // Nothing is left to fire: the next blocks change no list.
    harness.processBlock (8);
    EXPECT_EQ (harness->sequencer.tracks[0].getNumSounds(), 1);
    // Track 4 never had a request and keeps both its sounds.
    EXPECT_EQ (harness->sequencer.tracks[4].getNumSounds(), 2);

    EXPECT_TRUE (harness->waitForSoundRequests()) << "nothing pending: returns at once";
}

TEST (AudioRequests, AWaitEndsAsSoonAsTheAudioThreadHasServed)
{
    ProcessorHarness harness;
    // A 5 ms wait interval.
    harness->requestWaitIntervalMs = 5;
    harness.addSound (2, constantSound());
    harness->removeSoundTrack = 2;
    harness->removeSoundIndex = 0;

    std::atomic<bool> stop { false };
    // Runs a block about every millisecond until told to stop, so a block serves the removal while
    // the wait is running.
    std::thread audio (
        [&]
        {
            while (! stop)
            {
                harness.processBlock (32);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    // true because a block served the removal before the wait gave up.
    EXPECT_TRUE (harness->waitForSoundRequests());
    stop = true;
    // Joined before the count is read, so no block is still running.
    audio.join();
    EXPECT_EQ (harness->sequencer.tracks[2].getNumSounds(), 0);
}

TEST (AudioBlock, AStopInsideTheBlockSendsItsNoteOffsAtItsOwnSample)
{
    // A note starts the transport at sample 0 (its first step sends a note-on at once) and the note's end stops it
    // at sample 100: the note-offs follow the note-on instead of coming before it, so no note can hang.
    ProcessorHarness harness;
    auto& track = harness->sequencer.tracks[0];
    // Zero-based: the track sends on MIDI channel 10.
    track.midiOutChannel = 9;
    track.midiOutNote = 36;
    track.steps.at (0, 0, 0, 0) = 127;
    // In this mode the incoming note-on at 0 starts the transport and its note-off at 100 stops
    // it.
    harness->sequencer.clockTriggerMode = ClockTriggerMode::noteOnOff;

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 100);
    harness.processBlock (256, midi);

    std::vector<int> positions;
    const auto messages = messagesOf (midi, &positions);
    // The hit's note-off and note-on, the stop's two note-offs for the track and 16 all-notes-off;
    // the incoming events are not among them.
    ASSERT_EQ (messages.size(), 2u + 2u + 16u);

    // Index 1, because the hit first turns off the track's last note at index 0.
    EXPECT_TRUE (messages[1].isNoteOn());
    EXPECT_EQ (positions[1], 0);

    for (size_t i = 2; i < messages.size(); ++i)
    {
        EXPECT_EQ (positions[i], 100) << i;
        EXPECT_FALSE (messages[i].isNoteOn()) << i;
    }

    EXPECT_FALSE (harness->sequencer.playing);
}

TEST (AudioBlock, MidiOutputIsEveryEventAtItsSampleInTheOrderItWasMade)
{
    // 120 BPM at 44.1 kHz with a tick of the clock matrix every 1/32: a 1/32 event every 2756.25 samples. A note
    // starts the transport at sample 0 and its end stops it at sample 10000; the incoming events are dropped.
    ProcessorHarness harness (44100.0, 12000);
    auto& sequencer = harness->sequencer;
    // 120 BPM at 44.1 kHz is 22050 samples per beat, and an eighth of that is the 2756.25 samples
    // per 1/32.
    sequencer.useInternalBpm = true;
    sequencer.internalBpm = 120;
    sequencer.clockTriggerMode = ClockTriggerMode::noteOnOff;
    sequencer.maxSteps[0] = 16;
    sequencer.maxVariations[0] = 1;

    // Only ticks that are multiples of 16 are set; the comment above counts these as one event per
    // 1/32.
    for (int tick = 0; tick < EngineLimits::ticksPerBar; ++tick)
        sequencer.clockMatrix[tick] = tick % 16 == 0;

    auto& kick = sequencer.tracks[0]; // channel 10, first halves of steps 0 and 1
    kick.midiOutChannel = 9;
    kick.midiOutNote = 36;
    kick.steps.at (0, 0, 0, 0) = 127;
    kick.steps.at (0, 0, 0, 1) = 127;

    auto& snare = sequencer.tracks[3]; // channel 1, second half of step 0
    snare.midiOutChannel = 0;
    snare.midiOutNote = 38;
    snare.steps.at (0, 0, 1, 0) = 64;

    sequencer.tracks[5].steps.at (0, 0, 0, 0) = 127; // hits without a channel send nothing

    auto& hat = sequencer.tracks[7]; // channel 16, both halves of steps 0 and 1
    hat.midiOutChannel = 15;
    hat.midiOutNote = 42;

    for (int half = 0; half < EngineLimits::numHalves; ++half)
        for (int step = 0; step < 2; ++step)
            hat.steps.at (0, 0, half, step) = 100;

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 5);
    // Events fall at floor(n × 2756.25): 0, 2756, 5512 (from 5512.5) and 8268 (from 8268.75); the
    // fifth, at 11025, lies past this stop at 10000.
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 10000);
    harness.processBlock (12000, midi);

    // The first hit on each track turns off note 60, later hits the track's own note; the step-1
    // hits of kick and hat come out at 90 and 71 from the stored 127 and 100.
    struct Expected
    {
        int sample;
        juce::uint8 bytes[3];
    };

    // Each hit: a note-off for the track's last note, then its note-on (velocities as the steps give them).
    // The stop: two note-offs per track with a channel, then all-notes-off on channels 1..16.
    const Expected expected[] = {
        { 0, { 0x89, 60, 0 } },      { 0, { 0x99, 36, 127 } },    { 0, { 0x8f, 60, 0 } },
        { 0, { 0x9f, 42, 100 } },    { 2756, { 0x80, 60, 0 } },   { 2756, { 0x90, 38, 64 } },
        { 2756, { 0x8f, 42, 0 } },   { 2756, { 0x9f, 42, 100 } }, { 5512, { 0x89, 36, 0 } },
        { 5512, { 0x99, 36, 90 } },  { 5512, { 0x8f, 42, 0 } },   { 5512, { 0x9f, 42, 71 } },
        { 8268, { 0x8f, 42, 0 } },   { 8268, { 0x9f, 42, 71 } },  { 10000, { 0x89, 36, 0 } },
        { 10000, { 0x89, 36, 0 } },  { 10000, { 0x80, 38, 0 } },  { 10000, { 0x80, 38, 0 } },
        { 10000, { 0x8f, 42, 0 } },  { 10000, { 0x8f, 42, 0 } },  { 10000, { 0xb0, 123, 0 } },
        { 10000, { 0xb1, 123, 0 } }, { 10000, { 0xb2, 123, 0 } }, { 10000, { 0xb3, 123, 0 } },
        { 10000, { 0xb4, 123, 0 } }, { 10000, { 0xb5, 123, 0 } }, { 10000, { 0xb6, 123, 0 } },
        { 10000, { 0xb7, 123, 0 } }, { 10000, { 0xb8, 123, 0 } }, { 10000, { 0xb9, 123, 0 } },
        { 10000, { 0xba, 123, 0 } }, { 10000, { 0xbb, 123, 0 } }, { 10000, { 0xbc, 123, 0 } },
        { 10000, { 0xbd, 123, 0 } }, { 10000, { 0xbe, 123, 0 } }, { 10000, { 0xbf, 123, 0 } },
    };

    // The events one by one, then the whole buffer against the same events added with MidiBuffer::addEvent.
    juce::MidiBuffer withAddEvent;
    size_t index = 0;

    for (const auto metadata : midi)
    {
        // Stops the test before the expected table could be read past its end.
        ASSERT_LT (index, std::size (expected));
        const auto& event = expected[index];
        EXPECT_EQ (metadata.samplePosition, event.sample) << index;
        ASSERT_EQ (metadata.numBytes, 3) << index;
        EXPECT_EQ (std::vector<juce::uint8> (metadata.data, metadata.data + 3),
                   std::vector<juce::uint8> (event.bytes, event.bytes + 3))
            << index;
        // The same events rebuilt with addEvent in the order they were read.
        withAddEvent.addEvent (event.bytes, 3, event.sample);
        ++index;
    }

    EXPECT_EQ (index, std::size (expected));
    // Equal raw bytes show the engine's buffer holds exactly what addEvent builds from these
    // events in this order, so events at the same sample keep the order they were made in.
    EXPECT_TRUE (midi.data == withAddEvent.data);
}

TEST (AudioBlock, AnOutputNoteOutsideTheMidiRangeGoesOutAsTheNearestNote)
{
    // A state can carry any output note; the messages keep it within 0..127 instead of wrapping it to its low
    // seven bits (200 would sound as 72).
    struct Case
    {
        int storedNote, sentNote;
    };

    // 200 goes out as 127 and −3 as 0; 64 is in range and unchanged.
    for (const auto& c : { Case { 200, 127 }, Case { -3, 0 }, Case { 64, 64 } })
    {
        SCOPED_TRACE (c.storedNote);
        ProcessorHarness harness;
        auto& track = harness->sequencer.tracks[0];
        track.midiOutChannel = 9;
        track.midiOutNote = c.storedNote;
        track.steps.at (0, 0, 0, 0) = 127;
        harness->sequencer.clockTriggerMode = ClockTriggerMode::noteOnOff;

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 100);
        harness.processBlock (256, midi);

        const auto messages = messagesOf (midi);
        ASSERT_EQ (messages.size(), 2u + 2u + 16u);
        EXPECT_TRUE (messages[1].isNoteOn());
        // The hit's note-on carries the limited note.
        EXPECT_EQ (messages[1].getNoteNumber(), c.sentNote);

        // The stop's two note-offs: the note that sounds and the track's note.
        EXPECT_EQ (messages[2].getNoteNumber(), c.sentNote);
        // Both note-offs of the stop carry it too, since the track's last note is now the one just
        // sent.
        EXPECT_EQ (messages[3].getNoteNumber(), c.sentNote);
    }
}
