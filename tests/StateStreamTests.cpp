// The plug-in state stream: byte layout, round trips, older versions, damaged streams and the kept state.

#include "DataFolderFixture.h"
#include "ProcessorHarness.h"
#include "StateStreamBuilder.h"
#include "engine/state/StreamText.h"

#include <gtest/gtest.h>

namespace
{
    // Returns what the processor writes for the host, in a fresh block.
    juce::MemoryBlock stateOf (PeloxKvt1AudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Passes the block's bytes and size to setStateInformation, as a host would.
    void load (PeloxKvt1AudioProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
        processor.rateConverter.finishAll(); // the files it names load off the message thread
    }

    /** Installs a flash-window hook that keeps the records it is handed and makes no window. */
    std::vector<FlashWindowRecord>& captureFlashWindows (PeloxKvt1AudioProcessor& processor)
    {
        // The records live in a shared_ptr owned by the hook's lambda, so the returned reference
        // stays valid only while the processor keeps that hook; it must not be used after the
        // processor is gone.
        auto records = std::make_shared<std::vector<FlashWindowRecord>>();
        processor.interfaceHooks.createFlashWindow = [records] (const FlashWindowRecord& record)
        {
            records->push_back (record);
            // Returning no window lets the load carry on without any interface.
            return (FullScreenFlashWindow*) nullptr;
        };
        return *records;
    }

    // memcpy reads from any offset without alignment, in the machine's own byte order; the caller
    // must keep offset plus the value's size inside the block.
    template <typename Value> Value readAt (const juce::MemoryBlock& block, size_t offset)
    {
        Value value;
        std::memcpy (&value, static_cast<const char*> (block.getData()) + offset, sizeof (Value));
        return value;
    }

    // The header is zero-terminated text at the start, so its length plus one is where the version
    // int begins; the block must hold a zero byte.
    size_t headStart (const juce::MemoryBlock& block)
    {
        const auto* bytes = static_cast<const char*> (block.getData());
        return std::strlen (bytes) + 1;
    }
} // namespace

//==============================================================================
TEST (StateStream, HeadFieldsSitAtTheirFixedOffsets)
{
    // Every head field gets a value unlike its neighbours, so each offset check pins down one
    // field.
    ProcessorHarness harness;
    auto& p = *harness;
    auto& s = p.sequencer;
    p.embeddedAudio = false;
    p.fullScreenMode = true;
    s.internalBpm = 133;
    s.useInternalBpm = true;
    s.editAllVariations = false;
    s.showMuteSoloColumn = true;
    s.showEditColumn = false;
    s.currentPattern = 2;
    s.reserved1 = -1;
    // Four distinct bytes, so a wrong byte order or a shifted offset fails the check.
    s.reserved2 = 0x01020304;
    p.accentsEnabled = true;
    p.trackNameShowTime = 1500;
    p.trackNameJustification = 1;
    s.clockTriggerMode = 3;
    s.remotePatternMode = 4;
    p.midiCcEnabled = true;
    p.dividerStyle = 5;
    p.horizontalDivider = 3;
    p.playAnimation = false;
    p.showRandomColumn = true;
    p.midiChannel = 16;
    p.showRedSections = true;
    // Only ticks 1 and 511 are set, marking the first and last bytes of the matrix apart from tick
    // 0.
    std::fill (std::begin (s.clockMatrix), std::end (s.clockMatrix), false);
    s.clockMatrix[1] = s.clockMatrix[511] = true;
    s.tracks[0].speed = 2.5f;

    const auto block = stateOf (p);
    // The stream opens with the header text.
    EXPECT_EQ (juce::String (static_cast<const char*> (block.getData())).substring (0, 10), "Pelox KVT0");
    const auto head = headStart (block);

    struct IntField
    {
        size_t offset;
        int value;
    };
    // Offsets count from the version int. It takes bytes 0 to 3 and two bools take 4 and 5, so the
    // bpm sits at 6. After the current pattern at 14 come the reserved ints at 18 and 22, one bool
    // at 26 and the show time at 27.
    for (auto field : { IntField { 0, 20 }, IntField { 6, 133 }, IntField { 14, 2 }, IntField { 18, -1 },
                        IntField { 22, 0x01020304 }, IntField { 27, 1500 }, IntField { 31, 1 }, IntField { 35, 3 },
                        IntField { 39, 4 }, IntField { 45, 3 }, IntField { 51, 16 } })
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + head + field.offset),
                   (juce::uint32) field.value)
            << "int at offset " << field.offset;

    struct ByteField
    {
        size_t offset;
        uint8_t value;
    };
    // One-byte fields: bools read as 1 or 0 and the divider style at 44 as its own byte. The clock
    // matrix starts at 56, so tick 1 sits at 57 and tick 511 at 567.
    for (auto field :
         { ByteField { 4, 0 }, ByteField { 5, 1 }, ByteField { 10, 1 }, ByteField { 11, 0 }, ByteField { 12, 1 },
           ByteField { 13, 0 }, ByteField { 26, 1 }, ByteField { 43, 1 }, ByteField { 44, 5 }, ByteField { 49, 0 },
           ByteField { 50, 1 }, ByteField { 55, 1 }, ByteField { 56, 0 }, ByteField { 57, 1 },
           ByteField { 56 + 511, 1 }, ByteField { 56 + 510, 0 } })
        EXPECT_EQ (readAt<uint8_t> (block, head + field.offset), field.value) << "byte at offset " << field.offset;

    // 56 head bytes plus 512 matrix bytes put the first track at 568.
    EXPECT_EQ (readAt<float> (block, head + 568), 2.5f) << "the first track starts at 568 with its speed";

    // Without sounds every track block has the same size; the accent row and the window count close the stream.
    const size_t trackBytes = 5 * 4 + 3 + (p.sequencer.tracks[0].name.length() + 1) + 1 + 4 + 1 + 4 + 2 * 4 + 4 * 4 +
                              1 + 4 + 4 + 4 * (4 * 4 + 128);
    // After the tracks come 512 accent bytes and a four-byte window count of zero.
    EXPECT_EQ (block.getSize(), head + 568 + 8 * trackBytes + 512 + 4);
}

//==============================================================================
// A random state built by the test's own builder, read and written again, gives back the same bytes; reading
// that output once more changes nothing.
class StateStreamRoundTrip : public ::testing::TestWithParam<bool>
{
};

TEST_P (StateStreamRoundTrip, WriterReproducesTheBuilderByteForByte)
{
    const bool embedded = GetParam();
    // Each parameter has its own fixed seed, so every run draws the same 20 models.
    juce::Random random (embedded ? 11 : 12);

    for (int round = 0; round < 20; ++round)
    {
        // One Random serves all rounds, so each round draws a different model.
        auto model = randomStateModel (random, embedded);
        model.flashWindows.clear(); // no interface here: the writer has no windows to write
        // Version 20, the layout the processor's writer produces.
        const auto built = buildStateStream (model, 20);

        ProcessorHarness harness;
        load (*harness, built);
        const auto written = stateOf (*harness);
        // ASSERT stops at the first round that differs, and the message reports that round's
        // number.
        ASSERT_EQ (written, built) << "round " << round;

        // After the audio thread has served the buffer swaps the same bytes come out, and a second reader agrees.
        harness.processBlock (16);
        ASSERT_EQ (stateOf (*harness), built);

        // A fresh processor reading the writer's output must write the same bytes once more.
        ProcessorHarness second;
        load (*second, written);
        ASSERT_EQ (stateOf (*second), built);
    }
}

INSTANTIATE_TEST_SUITE_P (EmbeddedAudio, StateStreamRoundTrip, ::testing::Values (false, true));

//==============================================================================
// Every version from 1 to 20 read field by field: a field comes from the stream when its version is at least the
// one that added it; otherwise it keeps its value, is reset, or takes the value the reader gives it.
class StateStreamVersions : public ::testing::TestWithParam<int>
{
};

TEST_P (StateStreamVersions, ReadsEveryFieldItsVersionCarries)
{
    const int version = GetParam();
    // The seed follows the version, so each instantiation tests its own fixed model.
    juce::Random random (100 + version);
    // Models below version 2 are never embedded, since those streams hold a single sound path and
    // no sound records.
    auto model = randomStateModel (random, version >= 2 && random.nextBool());

    ProcessorHarness harness;
    auto& p = *harness;

    // Values a stream of an older version must leave alone (or reset).
    p.midiCcEnabled = ! model.midiCcEnabled;
    // Each preset differs both from the model's value and from the reader's reset value, so kept,
    // reset and read values can all be told apart.
    p.dividerStyle = 1;
    p.horizontalDivider = 77;
    p.playAnimation = ! model.playAnimation;
    p.showRandomColumn = ! model.showRandomColumn;
    p.midiChannel = 9;
    p.showRedSections = true;

    for (auto& track : p.sequencer.tracks)
    {
        // 99 lies outside the drawn channel and note ranges, so no value read from the stream can
        // equal it.
        track.midiOutChannel = 99;
        track.midiOutNote = 99;
        // Versions below 14 must replace these 0.5 and 3 values with zero, as the checks below
        // expect.
        track.rndVelMin = track.rndVelMax = track.probability = 0.5f;
        track.euclideanBeats = track.euclideanOffset = 3.0f;
    }

    // The hook goes in before the load so that every record read reaches it.
    auto& windows = captureFlashWindows (p);
    // The header carries extra text after the usual prefix, and the reader still accepts it.
    load (p, buildStateStream (model, version, "Pelox KVT0 " + juce::String (version) + " with any text"));

    const auto& s = p.sequencer;
    EXPECT_EQ (p.embeddedAudio, model.embeddedAudio);
    EXPECT_EQ (p.fullScreenMode, model.fullScreenMode);
    EXPECT_EQ (s.internalBpm, model.internalBpm);
    EXPECT_EQ (s.useInternalBpm, model.useInternalBpm);
    EXPECT_EQ (s.editAllVariations, model.editAllVariations);
    EXPECT_EQ (s.showMuteSoloColumn, model.showMuteSoloColumn);
    EXPECT_EQ (s.showEditColumn, model.showEditColumn);
    EXPECT_EQ (s.currentPattern, model.currentPattern);
    EXPECT_EQ (s.reserved1, model.reserved1);
    EXPECT_EQ (s.reserved2, model.reserved2);
    EXPECT_EQ (p.accentsEnabled, model.accentsEnabled);
    EXPECT_EQ (p.trackNameShowTime, model.trackNameShowTime);
    EXPECT_EQ (p.trackNameJustification, model.trackNameJustification);
    EXPECT_EQ (s.clockTriggerMode, model.clockTriggerMode);
    EXPECT_EQ (s.remotePatternMode, model.remotePatternMode);

    // Streams of version 2 and up reset the fields they predate, while older streams leave them
    // alone. For version 8 the divider style is read, the MIDI channel becomes 0 and red sections
    // become false. For version 1 the presets 1, 77, 9 and true all stay.
    const bool v2 = version >= 2;
    EXPECT_EQ (p.midiCcEnabled, v2 ? model.midiCcEnabled : ! model.midiCcEnabled);
    EXPECT_EQ (p.dividerStyle, version >= 6 ? model.dividerStyle : v2 ? 4 : 1);
    EXPECT_EQ (p.horizontalDivider, version >= 8 ? model.horizontalDivider : 77);
    EXPECT_EQ (p.playAnimation, version >= 12 ? model.playAnimation : ! model.playAnimation);
    EXPECT_EQ (p.showRandomColumn, version >= 14 ? model.showRandomColumn : ! model.showRandomColumn);
    EXPECT_EQ (p.midiChannel, version >= 18 ? model.midiChannel : v2 ? 0 : 9);
    EXPECT_EQ (p.showRedSections, version >= 20 ? model.showRedSections : ! v2);

    // The clock matrix and the accent row are read for every version.
    EXPECT_TRUE (std::equal (model.clockMatrix.begin(), model.clockMatrix.end(), std::begin (s.clockMatrix)));
    EXPECT_TRUE (std::equal (model.accentSteps.begin(), model.accentSteps.end(), s.accentSteps.bytes.begin()));

    // The writer repeats these values in each track block, and the reader's result matches the
    // model's single set.
    for (int pattern = 0; pattern < 4; ++pattern)
    {
        EXPECT_EQ (s.maxVariations[pattern], model.maxVariations[pattern]);
        EXPECT_EQ (s.maxSteps[pattern], model.maxSteps[pattern]);
        EXPECT_EQ (s.nextPattern[pattern], model.nextPattern[pattern]);
        EXPECT_EQ (s.loopPattern[pattern], model.loopPattern[pattern]);
    }

    for (int t = 0; t < 8; ++t)
    {
        SCOPED_TRACE ("track " + std::to_string (t));
        const auto& track = s.tracks[t];
        const auto& expected = model.tracks[t];
        EXPECT_EQ (track.speed, expected.speed);
        EXPECT_EQ (track.volume, expected.volume);
        EXPECT_EQ (track.pan, expected.pan);
        EXPECT_EQ (track.attack, expected.attack);
        EXPECT_EQ (track.decay, expected.decay);
        EXPECT_EQ (track.mute, expected.mute);
        EXPECT_EQ (track.solo, expected.solo);
        EXPECT_EQ (track.reverse, expected.reverse);
        EXPECT_EQ (track.name, expected.name);
        EXPECT_EQ (track.useAccent, expected.useAccent);
        EXPECT_EQ (track.outputBus, expected.outputBus);
        EXPECT_EQ (track.lastSoundFolder, expected.lastSoundFolder);
        EXPECT_EQ (track.playStyle, expected.playStyle);
        // The preset 99 stays for versions below 4.
        EXPECT_EQ (track.midiOutChannel, version >= 4 ? expected.midiOutChannel : 99);
        EXPECT_EQ (track.midiOutNote, version >= 4 ? expected.midiOutNote : 99);

        // Versions below 14 reset these five floats to zero instead of keeping the presets.
        const bool v14 = version >= 14;
        EXPECT_EQ (track.rndVelMin, v14 ? expected.rndVelMin : 0.0f);
        EXPECT_EQ (track.rndVelMax, v14 ? expected.rndVelMax : 0.0f);
        EXPECT_EQ (track.euclideanOffset, v14 ? expected.euclideanOffset : 0.0f);
        EXPECT_EQ (track.euclideanBeats, v14 ? expected.euclideanBeats : 0.0f);
        EXPECT_EQ (track.probability, v14 ? expected.probability : 0.0f);
        EXPECT_TRUE (std::equal (expected.steps.begin(), expected.steps.end(), track.steps.bytes.begin()));

        // Below version 2 each track gets exactly one sound holding its single path.
        if (! v2)
        {
            ASSERT_EQ (track.getNumSounds(), 1);
            EXPECT_EQ (track.sounds[0]->path, expected.singleSoundPath);
            EXPECT_FALSE (track.sounds[0]->isSwapRequested()) << "a file that placed no samples swaps nothing in";
            continue;
        }

        ASSERT_EQ (track.getNumSounds(), (int) expected.sounds.size());
        // A default-built sound supplies the values expected for fields the stream lacks.
        const TrackSound defaults;

        for (size_t i = 0; i < expected.sounds.size(); ++i)
        {
            const auto& sound = *track.sounds[i];
            const auto& want = expected.sounds[i];
            EXPECT_EQ (sound.path, want.path);
            EXPECT_EQ (sound.containerIndex, want.containerIndex);
            EXPECT_EQ (sound.velocityLow, want.velocityLow);
            EXPECT_EQ (sound.velocityHigh, want.velocityHigh);
            EXPECT_EQ (sound.volume, want.volume);
            EXPECT_EQ (sound.pan, want.pan);
            // Before version 16 the loop flag and the loop decay keep the default sound's values.
            EXPECT_EQ (sound.looped, version >= 16 ? want.looped : defaults.looped.load());
            EXPECT_EQ (sound.loopDecay, version >= 16 ? want.loopDecay : defaults.loopDecay.load());
            // Embedded samples are swapped in; a named file only when it placed samples (these files do not exist).
            EXPECT_EQ (sound.isSwapRequested(), model.embeddedAudio);
            EXPECT_EQ (sound.embedded, model.embeddedAudio);

            if (model.embeddedAudio)
            {
                // loadingSamples is not const, hence the cast; it holds the samples read, which
                // wait for the requested swap.
                auto& samples = const_cast<TrackSound&> (sound).loadingSamples();
                ASSERT_EQ (samples.getNumChannels(), (int) want.channels.size());
                // The random model fills each channel with exactly samplesPerChannel values, so
                // the counts match.
                ASSERT_EQ (samples.getNumSamples(), want.samplesPerChannel);

                for (int c = 0; c < samples.getNumChannels(); ++c)
                    for (int n = 0; n < samples.getNumSamples(); ++n)
                        EXPECT_EQ (samples.getSample (c, n), want.channels[(size_t) c][(size_t) n]);
            }
        }
    }

    // Window records exist only from version 16.
    ASSERT_EQ (windows.size(), version >= 16 ? model.flashWindows.size() : 0u);

    for (size_t i = 0; i < windows.size(); ++i)
    {
        EXPECT_EQ (windows[i].flashTrack, model.flashWindows[i].flashTrack);
        EXPECT_EQ (windows[i].flashTime, model.flashWindows[i].flashTime);
        EXPECT_EQ (windows[i].fullScreen, model.flashWindows[i].fullScreen);
        EXPECT_EQ (windows[i].bounds, model.flashWindows[i].bounds);
        EXPECT_EQ (windows[i].flashColour, model.flashWindows[i].flashColour);
        EXPECT_EQ (windows[i].backColour, model.flashWindows[i].backColour);
    }
}

// Besides each gate version, -1 and 0 lie below any real version, 13 sits between two gates and 21
// lies above the newest. The builder writes -1 and 0 as it writes version 1, and 21 as it writes
// 20, apart from the version int.
INSTANTIATE_TEST_SUITE_P (Versions, StateStreamVersions,
                          ::testing::Values (-1, 0, 1, 2, 4, 6, 8, 12, 13, 14, 16, 18, 20, 21));

TEST (StateStream, AVersionAboveTheNewestReadsLikeItAndIgnoresTrailingBytes)
{
    juce::Random random (5);
    auto model = randomStateModel (random, false);
    model.flashWindows.clear();
    // Version 27 gives the version-20 layout with a different version int, since every gate in the
    // builder is a lower bound.
    auto newer = buildStateStream (model, 27);
    // Eight bytes beyond the last field.
    newer.append ("trailing", 8);

    ProcessorHarness harness;
    load (*harness, newer);
    const auto asNewest = buildStateStream (model, 20);
    // The processor writes it back as the version-20 stream, so neither the higher version number
    // nor the trailing bytes leave a trace.
    EXPECT_EQ (stateOf (*harness), asNewest);
}

//==============================================================================
TEST (StateStream, EveryPrefixOfARealStreamReadsWithoutHarmAndLeavesValidRanges)
{
    juce::Random random (77);
    // Embedding, at most two sounds per track and at most six samples per sound keep the stream
    // short enough to read at every length.
    auto model = randomStateModel (random, true, 2, 6);
    const auto full = buildStateStream (model, 20);

    ProcessorHarness harness;
    auto& p = *harness;
    auto& windows = captureFlashWindows (p);

    // Every length from 0 through the whole stream goes into one processor, so each read replaces
    // the state the shorter read left.
    for (size_t length = 0; length <= full.getSize(); ++length)
    {
        // setStateInformation is called directly, without waiting for the rate converter between
        // reads.
        p.setStateInformation (full.getData(), (int) length);
        const auto& s = p.sequencer;
        // Even a cut stream leaves the tempo and the current pattern in range.
        ASSERT_TRUE (s.internalBpm >= 20 && s.internalBpm <= 999) << length;
        ASSERT_TRUE (s.currentPattern >= 0 && s.currentPattern <= 3) << length;

        for (int pattern = 0; pattern < 4; ++pattern)
        {
            ASSERT_TRUE (s.maxSteps[pattern] >= 1 && s.maxSteps[pattern] <= 16) << length;
            ASSERT_TRUE (s.maxVariations[pattern] >= 1 && s.maxVariations[pattern] <= 4) << length;
            ASSERT_GE (s.loopPattern[pattern], 1) << length;
        }

        for (auto& track : s.tracks)
            for (auto& sound : track.sounds)
                ASSERT_LE (sound->buffers[1].getNumSamples(), 6) << length;

        // Each read, however short, leaves the undo history empty.
        ASSERT_TRUE (p.undoHistory.empty());
        harness.processBlock (8); // the swaps are served on a consistent state
    }

    // The equality also shows that no shorter prefix produced a window.
    EXPECT_EQ (windows.size(), model.flashWindows.size()) << "only the whole stream holds the window records";
}

TEST (StateStream, AStreamEndingAfterItsVersionReadsZerosClampedIntoRange)
{
    juce::Random random (3);
    // The whole version-20 stream is built, but only its first bytes get read.
    const auto full = buildStateStream (randomStateModel (random, true), 20);
    const auto head = headStart (full);

    ProcessorHarness harness;
    auto& p = *harness;
    // An undo entry is recorded first, so the check below shows that a load clears it.
    p.recordUndo (false, 0, -1, false, nullptr);
    // The read stops right after the version int, so every later field reads as zero and the
    // reader clamps it: the bpm becomes 20, and the steps, variations and repeats become 1.
    p.setStateInformation (full.getData(), (int) head + 4);

    const auto& s = p.sequencer;
    EXPECT_FALSE (p.embeddedAudio);
    EXPECT_FALSE (p.fullScreenMode);
    EXPECT_EQ (s.internalBpm, 20);
    EXPECT_EQ (s.currentPattern, 0);
    EXPECT_EQ (p.trackNameShowTime, 0);
    EXPECT_EQ (p.midiChannel, 0);
    EXPECT_EQ (p.dividerStyle, 0);
    // Zeros stay zeros wherever zero is in range: no tick set, no sounds, empty names and zero
    // step bytes.
    EXPECT_TRUE (std::none_of (std::begin (s.clockMatrix), std::end (s.clockMatrix), [] (bool b) { return b; }));

    for (auto& track : s.tracks)
    {
        EXPECT_EQ (track.getNumSounds(), 0);
        EXPECT_EQ (track.name, "");
        // Zero is a finite float, so speed and decay keep it instead of taking their defaults.
        EXPECT_EQ (track.speed, 0.0f);
        EXPECT_EQ (track.decay, 0.0f);
        EXPECT_EQ (track.midiOutChannel, 0);
        EXPECT_TRUE (
            std::all_of (track.steps.bytes.begin(), track.steps.bytes.end(), [] (uint8_t b) { return b == 0; }));
    }

    EXPECT_EQ (s.maxSteps[0], 1);
    EXPECT_EQ (s.maxVariations[0], 1);
    EXPECT_EQ (s.loopPattern[0], 1);
    EXPECT_TRUE (
        std::all_of (s.accentSteps.bytes.begin(), s.accentSteps.bytes.end(), [] (uint8_t b) { return b == 0; }));
    EXPECT_TRUE (p.undoHistory.empty());
}

TEST (StateStream, SampleDataTheStreamNoLongerHoldsIsSilence)
{
    StateModel model;
    model.embeddedAudio = true;
    SoundModel sound;
    // Each channel has its own value, so each sample read shows which channel it came from.
    sound.channels = { std::vector<float> (100, 0.5f), std::vector<float> (100, -0.5f) };
    sound.samplesPerChannel = 100;
    model.tracks[0].sounds.push_back (sound);
    const auto full = buildStateStream (model, 20);

    // Cut the stream 30 samples into the second channel.
    const auto dataStart = juce::String (static_cast<const char*> (full.getData())).getNumBytesAsUTF8() + 1 + 568 +
                           5 * 4 + 3 + 5 + 1 + 4 + 1 + 4 + 8 + 16 + 1 + 4 + 4 + 1 + 4 + 1 + 4 + 4 + 4;
    ProcessorHarness harness;
    // The cut falls 130 floats past the sample start: all 100 of channel 0 and 30 of channel 1.
    harness->setStateInformation (full.getData(), (int) (dataStart + (100 + 30) * 4));

    // The 130 samples left would fill 65 frames of both channels: the sound is cut there, and each channel is
    // read from where the stream puts it.
    auto& samples = harness->sequencer.tracks[0].sounds.at (0)->loadingSamples();
    ASSERT_EQ (samples.getNumChannels(), 2);
    ASSERT_EQ (samples.getNumSamples(), 65);
    EXPECT_EQ (samples.getSample (0, 0), 0.5f);
    EXPECT_EQ (samples.getSample (0, 64), 0.5f);
    EXPECT_EQ (samples.getSample (1, 0), -0.5f);
    EXPECT_EQ (samples.getSample (1, 29), -0.5f);
    // From frame 30 on, channel 1 had no bytes left and reads as zero.
    EXPECT_EQ (samples.getSample (1, 30), 0.0f);
    EXPECT_EQ (samples.getSample (1, 64), 0.0f);
}

//==============================================================================
// Values outside their ranges, and floats that are not numbers, as a stream may hold them.
TEST (StateStream, RangedFieldsAreClampedAndNonFiniteFloatsTakeTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        std::function<void (StateModel&)> damage;
        std::function<void (const PeloxKvt1AudioProcessor&)> check;
    };

    // at (0) throws when the track has no sound.
    const auto firstSound = [] (const PeloxKvt1AudioProcessor& p) -> const TrackSound&
    { return *p.sequencer.tracks[0].sounds.at (0); };

    // Each case writes one value out of its range and checks the clamped result. The tempo lands
    // in 20 to 999, the pattern in 0 to 3, the clock mode at most 5, the remote mode at least 0
    // and the MIDI channel at most 16. A divider style byte of 0xff gives 0, not the top of a
    // range.
    const std::vector<Case> cases {
        { "tempo low", [] (StateModel& m) { m.internalBpm = 5; },
          [] (auto& p) { EXPECT_EQ (p.sequencer.internalBpm, 20); } },
        { "tempo high", [] (StateModel& m) { m.internalBpm = 5000; },
          [] (auto& p) { EXPECT_EQ (p.sequencer.internalBpm, 999); } },
        { "pattern", [] (StateModel& m) { m.currentPattern = 7; },
          [] (auto& p) { EXPECT_EQ (p.sequencer.currentPattern, 3); } },
        { "negative pattern", [] (StateModel& m) { m.currentPattern = -2; },
          [] (auto& p) { EXPECT_EQ (p.sequencer.currentPattern, 0); } },
        { "clock mode", [] (StateModel& m) { m.clockTriggerMode = 9; },
          [] (auto& p) { EXPECT_EQ (p.sequencer.clockTriggerMode, 5); } },
        { "remote mode", [] (StateModel& m) { m.remotePatternMode = -1; },
          [] (auto& p) { EXPECT_EQ (p.sequencer.remotePatternMode, 0); } },
        { "divider style", [] (StateModel& m) { m.dividerStyle = 0xff; },
          [] (auto& p) { EXPECT_EQ (p.dividerStyle, 0); } },
        { "MIDI channel", [] (StateModel& m) { m.midiChannel = 17; }, [] (auto& p) { EXPECT_EQ (p.midiChannel, 16); } },
        { "steps",
          [] (StateModel& m)
          {
              // Steps are clamped into 1 to 16 from either side.
              m.maxSteps[1] = 40;
              m.maxSteps[2] = 0;
          },
          [] (auto& p)
          {
              EXPECT_EQ (p.sequencer.maxSteps[1], 16);
              EXPECT_EQ (p.sequencer.maxSteps[2], 1);
          } },
        { "variations", [] (StateModel& m) { m.maxVariations[0] = 9; },
          [] (auto& p) { EXPECT_EQ (p.sequencer.maxVariations[0], 4); } },
        { "next pattern",
          [] (StateModel& m)
          {
              // The next pattern is clamped into -1 to 3.
              m.nextPattern[0] = -5;
              m.nextPattern[1] = 9;
          },
          [] (auto& p)
          {
              EXPECT_EQ (p.sequencer.nextPattern[0], -1);
              EXPECT_EQ (p.sequencer.nextPattern[1], 3);
          } },
        { "repeats", [] (StateModel& m) { m.loopPattern[3] = -4; },
          [] (auto& p) { EXPECT_EQ (p.sequencer.loopPattern[3], 1); } },
        { "play style", [] (StateModel& m) { m.tracks[0].playStyle = 12; },
          [] (auto& p) { EXPECT_EQ (p.sequencer.tracks[0].playStyle, 11); } },
        { "output bus", [] (StateModel& m) { m.tracks[0].outputBus = 8; },
          [] (auto& p) { EXPECT_EQ (p.sequencer.tracks[0].outputBus, 7); } },
        { "MIDI out",
          [] (StateModel& m)
          {
              // The MIDI output channel stops at -1 at the bottom, and the note stops at 127 at
              // the top.
              m.tracks[0].midiOutChannel = -7;
              m.tracks[0].midiOutNote = 200;
          },
          [] (auto& p)
          {
              EXPECT_EQ (p.sequencer.tracks[0].midiOutChannel, -1);
              EXPECT_EQ (p.sequencer.tracks[0].midiOutNote, 127);
          } },
        { "Euclidean",
          [] (StateModel& m)
          {
              // The Euclidean offset is clamped at 15 and the beats at 0.
              m.tracks[0].euclideanOffset = 20.0f;
              m.tracks[0].euclideanBeats = -3.0f;
          },
          [] (auto& p)
          {
              EXPECT_EQ (p.sequencer.tracks[0].euclideanOffset, 15.0f);
              EXPECT_EQ (p.sequencer.tracks[0].euclideanBeats, 0.0f);
          } },
        { "track parameters",
          [] (StateModel& m)
          {
              // Volume stops at 2, pan at -1, speed at 4, attack at 1 and probability at 0.
              auto& t = m.tracks[0];
              t.volume = 3.0f;
              t.pan = -2.0f;
              t.speed = 9.0f;
              t.attack = 1.5f;
              t.probability = -1.0f;
          },
          [] (auto& p)
          {
              auto& t = p.sequencer.tracks[0];
              EXPECT_EQ (t.volume, 2.0f);
              EXPECT_EQ (t.pan, -1.0f);
              EXPECT_EQ (t.speed, 4.0f);
              EXPECT_EQ (t.attack, 1.0f);
              EXPECT_EQ (t.probability, 0.0f);
          } },
        { "non-finite track floats",
          [=] (StateModel& m)
          {
              // Non-finite floats are replaced, not clamped: speed, volume and decay become 1 and
              // pan becomes 0.
              auto& t = m.tracks[0];
              t.speed = nan;
              t.volume = inf;
              t.decay = -inf;
              t.pan = nan;
          },
          [] (auto& p)
          {
              auto& t = p.sequencer.tracks[0];
              EXPECT_EQ (t.speed, 1.0f);
              EXPECT_EQ (t.volume, 1.0f);
              EXPECT_EQ (t.decay, 1.0f);
              EXPECT_EQ (t.pan, 0.0f);
          } },
        { "sound values",
          [=] (StateModel& m)
          {
              // Sound volume is clamped at 4 and pan at 1, while the NaN velocity becomes 1 and
              // the infinite loop decay becomes 0.001.
              auto& s = m.tracks[0].sounds.at (0);
              s.volume = 9.0f;
              s.velocityHigh = nan;
              s.loopDecay = inf;
              s.pan = 3.0f;
          },
          [=] (auto& p)
          {
              auto& s = firstSound (p);
              EXPECT_EQ (s.volume, 4.0f);
              EXPECT_EQ (s.velocityHigh, 1.0f);
              EXPECT_EQ (s.loopDecay, 0.001f);
              EXPECT_EQ (s.pan, 1.0f);
          } },
        { "non-finite samples",
          [=] (StateModel& m)
          {
              // Non-finite samples become 0, and the sample after them keeps its 0.25.
              auto& s = m.tracks[0].sounds.at (0);
              s.channels[0][0] = nan;
              s.channels[0][1] = inf;
          },
          [=] (auto& p)
          {
              auto& samples = const_cast<TrackSound&> (firstSound (p)).loadingSamples();
              EXPECT_EQ (samples.getSample (0, 0), 0.0f);
              EXPECT_EQ (samples.getSample (0, 1), 0.0f);
              EXPECT_EQ (samples.getSample (0, 2), 0.25f);
          } },
    };

    // Each case starts from a fresh model with one embedded sound of three samples at 0.25 on
    // track 0, which the sound cases damage and check.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StateModel model;
        model.embeddedAudio = true;
        SoundModel sound;
        sound.channels = { { 0.25f, 0.25f, 0.25f } };
        sound.samplesPerChannel = 3;
        model.tracks[0].sounds.push_back (sound);
        c.damage (model);

        ProcessorHarness harness;
        load (*harness, buildStateStream (model, 20));
        c.check (*harness);
    }
}

TEST (StateStream, HugeCountsAreBoundedByTheBytesLeft)
{
    StateModel model;
    model.embeddedAudio = true;
    // Embedded with no sounds, so track 0's sound count is zero and easy to find.
    auto stream = buildStateStream (model, 20);
    const auto head = headStart (stream);

    // The first track's sound count sits after its fixed fields and its empty-ish strings.
    const size_t soundCountOffset = head + 568 + 5 * 4 + 3 + 5 + 1 + 4 + 1 + 4 + 8 + 16 + 1 + 4;
    ASSERT_EQ (readAt<int> (stream, soundCountOffset), 0);

    struct Case
    {
        int sounds;
        int channels;
        int samples;
    };

    // A billion sounds, a million channels, two billion frames, and negative channel and frame
    // counts, none of them followed by the data they claim.
    for (auto c :
         { Case { 1000000000, 2, 10 }, Case { 1, 1000000, 10 }, Case { 1, 2, 2000000000 }, Case { 1, -5, -7 } })
    {
        // The damaged stream keeps the bytes before the count and puts the new count and one
        // hand-written embedded sound header in its place. The rest of the original stream
        // follows, from after its old count, so those bytes are read as sample data or as further
        // sounds.
        juce::MemoryOutputStream damaged;
        damaged.write (stream.getData(), soundCountOffset);
        damaged.writeInt (c.sounds);
        damaged.writeString ("/nowhere/x.wav");
        // Container index 0, then the embedded flag and the constant 4 that writeSound puts ahead
        // of the counts.
        damaged.writeInt (0);
        damaged.writeBool (true);
        damaged.writeInt (4);
        damaged.writeInt (c.channels);
        damaged.writeInt (c.samples);
        damaged.write (static_cast<const char*> (stream.getData()) + soundCountOffset + 4,
                       stream.getSize() - soundCountOffset - 4);

        ProcessorHarness harness;
        harness->setStateInformation (damaged.getData(), (int) damaged.getDataSize());

        const auto& track = harness->sequencer.tracks[0];
        ASSERT_GE (track.getNumSounds(), 1);
        // 21 bytes is the smallest record writeSound gives without embedding and before its loop
        // fields: an empty path's zero, the container index and four floats. The number of sounds
        // may not exceed the stream's bytes divided by that.
        EXPECT_LE ((size_t) track.getNumSounds(), damaged.getDataSize() / 21);
        auto& samples = track.sounds[0]->loadingSamples();
        // The channel count stays between 0 and 32, whatever the claim.
        EXPECT_LE (samples.getNumChannels(), 32);
        EXPECT_GE (samples.getNumChannels(), 0);
        // At four bytes per float, frames never exceed what the whole stream could hold.
        EXPECT_LE ((size_t) samples.getNumSamples(), damaged.getDataSize() / 4);
    }
}

namespace
{
    /** Bytes of sample data held by every sound of every track, in both of its buffers. */
    juce::int64 bytesOfLoadedSamples (PeloxKvt1AudioProcessor& processor)
    {
        // Adds channels times frames times four bytes for each buffer, so memory can be measured
        // against the stream's size.
        juce::int64 bytes = 0;

        for (auto& track : processor.sequencer.tracks)
            for (auto& sound : track.sounds)
                for (auto& buffer : sound->buffers)
                    bytes +=
                        (juce::int64) buffer.getNumChannels() * buffer.getNumSamples() * (juce::int64) sizeof (float);

        return bytes;
    }

    constexpr int soundLimit = EngineLimits::soundsPerTrack;

    /** A sound record of empty sample data that tells sounds apart by its container index. */
    SoundModel numberedSound (int number, bool withSamples)
    {
        // The container index carries the number, and with samples one channel of four samples
        // carries it too, so either tells which record a kept sound came from.
        SoundModel sound;
        sound.containerIndex = number;

        if (withSamples)
        {
            sound.channels = { std::vector<float> (4, (float) number) };
            sound.samplesPerChannel = 4;
        }

        return sound;
    }
} // namespace

// Streams whose counts claim more than the stream holds, or more than a track may have. Whatever they claim, the
// samples loaded take no more memory than the stream itself, no track holds more than its limit of sounds, the
// rest of the state reads from where the format puts it (or as a stream that ends, when it ends inside a sound),
// and saving back gives a stream no larger than the one read, plus the fixed part of a state.
TEST (StateStream, DamagedCountsLoadNoMoreThanTheStreamHolds)
{
    constexpr size_t fixedStateBytes = 16 * 1024; // a state without samples or sounds is about 6.5 KB

    struct Case
    {
        const char* name;
        std::function<void (StateModel&)> damage;
        std::function<void (PeloxKvt1AudioProcessor&)> check;
    };

    const Case cases[] = {
        { "32 channels of 4 million frames claimed, 1 MiB of samples left",
          [] (StateModel& model)
          {
              SoundModel sound;
              // Only channel 0 holds data, 256 Ki samples or 1 MiB, while the count claims 4
              // million frames in each of 32 channels, so the stream ends long before the claim.
              sound.channels.resize (32);
              sound.channels[0].assign (256 * 1024, 0.25f);
              sound.samplesPerChannel = 4000000;
              model.tracks[0].sounds.push_back (sound);
          },
          [] (PeloxKvt1AudioProcessor& p)
          {
              const auto& track = p.sequencer.tracks[0];
              ASSERT_EQ (track.getNumSounds(), 1);
              const auto& samples = track.sounds[0]->loadingSamples();
              EXPECT_EQ (samples.getNumChannels(), 32);
              // What the bytes left fill in every channel: the 1 MiB of channel 0 and the few kB after it.
              EXPECT_GE (samples.getNumSamples(), 256 * 1024 / 32);
              EXPECT_LE (samples.getNumSamples(), 256 * 1024 / 32 + 64);
              // The last frame still falls inside channel 0's data.
              EXPECT_EQ (samples.getSample (0, samples.getNumSamples() - 1), 0.25f);
              EXPECT_EQ (samples.getSample (1, 0), 0.0f) << "channel 1 would start 16 MB further on";
              EXPECT_EQ (p.sequencer.tracks[1].name, "") << "the stream ends inside the sound";
          } },
        { "40 channels, every sample present",
          [] (StateModel& model)
          {
              // Forty full channels of ten frames each, every sample valued at its channel's
              // index.
              SoundModel sound;

              for (int channel = 0; channel < 40; ++channel)
                  sound.channels.emplace_back (10, (float) channel);

              sound.samplesPerChannel = 10;
              sound.volume = 0.5f;
              model.tracks[0].sounds.push_back (sound);
          },
          [] (PeloxKvt1AudioProcessor& p)
          {
              const auto& track = p.sequencer.tracks[0];
              ASSERT_EQ (track.getNumSounds(), 1);
              const auto& samples = track.sounds[0]->loadingSamples();
              // Only the first maxEmbeddedChannels channels are kept; the check below finds
              // channel 31 holding 31.
              ASSERT_EQ (samples.getNumChannels(), StateStreamFormat::maxEmbeddedChannels);
              ASSERT_EQ (samples.getNumSamples(), 10);
              EXPECT_EQ (samples.getSample (31, 9), 31.0f);
              EXPECT_EQ (track.sounds[0]->volume, 0.5f) << "read after the channels that were read past";
              EXPECT_EQ (p.sequencer.tracks[1].name, "after");
          } },
        { "1,005 sounds on a track",
          [] (StateModel& model)
          {
              // Five records more than a track may hold, without samples.
              for (int i = 0; i < soundLimit + 5; ++i)
                  model.tracks[0].sounds.push_back (numberedSound (i, false));
          },
          [] (PeloxKvt1AudioProcessor& p)
          {
              const auto& track = p.sequencer.tracks[0];
              ASSERT_EQ (track.getNumSounds(), soundLimit);
              EXPECT_EQ (track.sounds.front()->containerIndex, 0);
              EXPECT_EQ (track.sounds.back()->containerIndex, soundLimit - 1) << "the first ones are kept";
              // Track 1 still reads in place, so the records over the limit were read past.
              EXPECT_EQ (p.sequencer.tracks[1].name, "after");
              EXPECT_EQ (p.sequencer.tracks[1].getNumSounds(), 1);
          } },
        { "1,003 sounds with embedded samples",
          [] (StateModel& model)
          {
              // Three records over the limit, each with four samples, so the sample bytes of those
              // records must be skipped too.
              for (int i = 0; i < soundLimit + 3; ++i)
                  model.tracks[0].sounds.push_back (numberedSound (i, true));
          },
          [] (PeloxKvt1AudioProcessor& p)
          {
              const auto& track = p.sequencer.tracks[0];
              ASSERT_EQ (track.getNumSounds(), soundLimit);
              // The last kept sound is record soundLimit - 1, and its samples carry that number.
              EXPECT_EQ (track.sounds.back()->loadingSamples().getSample (0, 3), (float) (soundLimit - 1));
              EXPECT_EQ (p.sequencer.tracks[1].name, "after");
              ASSERT_EQ (p.sequencer.tracks[1].getNumSounds(), 1);
              EXPECT_EQ (p.sequencer.tracks[1].sounds[0]->containerIndex, -7);
          } },
        { "100,000 silent sounds", [] (StateModel& model) { model.tracks[0].sounds.assign (100000, SoundModel()); },
          [] (PeloxKvt1AudioProcessor& p)
          {
              EXPECT_EQ (p.sequencer.tracks[0].getNumSounds(), soundLimit);
              EXPECT_EQ (p.sequencer.tracks[1].name, "after");
              ASSERT_EQ (p.sequencer.tracks[1].getNumSounds(), 1);
              EXPECT_EQ (p.sequencer.tracks[1].sounds[0]->containerIndex, -7);
          } },
    };

    // Every case shares track 1's name "after" and its sound numbered -7, which show whether
    // reading picked up again after track 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StateModel model;
        model.embeddedAudio = true;
        model.tracks[1].name = "after";
        model.tracks[1].sounds.push_back (numberedSound (-7, true));
        c.damage (model);
        const auto stream = buildStateStream (model, 20);

        ProcessorHarness harness;
        auto& p = *harness;
        load (p, stream);
        c.check (p);

        EXPECT_LE (bytesOfLoadedSamples (p), (juce::int64) stream.getSize());

        for (auto& track : p.sequencer.tracks)
            EXPECT_LE (track.getNumSounds(), soundLimit);

        harness.processBlock (64); // the loaded samples take their sounds' places
        const auto savedBack = stateOf (p);
        EXPECT_LE (savedBack.getSize(), stream.getSize() + fixedStateBytes);

        // What was saved back reads back as the same state.
        load (p, savedBack);
        EXPECT_EQ (stateOf (p), savedBack);
    }
}

//==============================================================================
TEST (StateStream, FlashWindowRecordsAreReadThroughTheHookAndPutOnTheDisplays)
{
    StateModel model;
    // One display of 1920 by 1080, against which every placement is judged.
    const juce::Rectangle<int> display (0, 0, 1920, 1080);
    struct Case
    {
        juce::Rectangle<int> stored;
        juce::Rectangle<int> expected;
    };
    // In the second case x becomes 1440, which is 1920 minus the width of 480, so the window sits
    // against the right edge; y is raised to 0.
    const std::vector<Case> cases {
        { { 100, 50, 480, 340 }, { 100, 50, 480, 340 } },     // on the display: kept exactly
        { { 5000, -3000, 480, 340 }, { 1440, 0, 480, 340 } }, // off every display: moved onto the first
        { { 100, 100, 4000, 3000 }, { 0, 0, 1920, 1080 } },   // larger than the display: shrunk to it
        { { 10, 20, 0, 0 }, { 10, 20, 480, 340 } },           // no size: the window's default size
    };

    for (auto& c : cases)
    {
        // Every record shares these values and differs only in its bounds.
        FlashWindowRecord record;
        record.flashTrack = 3;
        record.flashTime = 250;
        record.fullScreen = true;
        record.bounds = c.stored;
        record.flashColour = juce::Colour (0xff00ff00);
        record.backColour = juce::Colour (0x00123456);
        model.flashWindows.push_back (record);
    }

    const auto stream = buildStateStream (model, 20);

    ProcessorHarness harness;
    auto& windows = captureFlashWindows (*harness);
    // The hook reports this single display.
    harness->interfaceHooks.getDisplayAreas = [display] { return juce::Array<juce::Rectangle<int>> { display }; };
    load (*harness, stream);
    load (*harness, stream); // a second load adds its windows after the first ones

    // The two loads together give eight records.
    ASSERT_EQ (windows.size(), 2 * cases.size());

    for (size_t i = 0; i < windows.size(); ++i)
    {
        // The second load repeats the cases, hence the index modulo their count.
        EXPECT_EQ (windows[i].bounds, cases[i % cases.size()].expected) << i;
        EXPECT_EQ (windows[i].flashTrack, 3);
        EXPECT_EQ (windows[i].flashTime, 250);
        EXPECT_TRUE (windows[i].fullScreen);
        EXPECT_EQ (windows[i].flashColour.getARGB(), 0xff00ff00u);
        EXPECT_EQ (windows[i].backColour.getARGB(), 0x00123456u);
    }

    // Without a hook the records are still consumed; a window count beyond the limit makes at most 64.
    ProcessorHarness headless;
    // No hook is installed here, so no window is kept.
    load (*headless, stream);
    EXPECT_TRUE (headless->flashWindows.empty());

    // A hundred copies of the first record, which stays on the display.
    model.flashWindows.assign (100, model.flashWindows[0]);
    ProcessorHarness many;
    auto& manyWindows = captureFlashWindows (*many);
    load (*many, buildStateStream (model, 20));
    EXPECT_EQ (manyWindows.size(), 64u);
}

TEST (StateStream, FlashWindowRecordWritesTheTextsItIsReadFrom)
{
    FlashWindowRecord record;
    record.flashTrack = 2;
    record.flashTime = 120;
    // A negative x shows that signs survive the text.
    record.bounds = { -10, 20, 300, 200 };
    record.flashColour = juce::Colour (0x0000ff00);

    juce::MemoryOutputStream out;
    record.write (out);
    const auto* bytes = static_cast<const char*> (out.getData());
    // Two ints and a bool take 9 bytes before the bounds text; its 14 characters and zero make 15
    // more, and "ff00" with its zero another 5.
    EXPECT_EQ (juce::String (bytes + 9), "-10 20 300 200");
    // The colour text has no leading zeros: 0x0000ff00 is written as "ff00".
    EXPECT_EQ (juce::String (bytes + 9 + 15), "ff00");
    // The back colour was never set, and its default is written as "ff000000".
    EXPECT_EQ (juce::String (bytes + 9 + 15 + 5), "ff000000");

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    const auto back = FlashWindowRecord::read (in);
    EXPECT_EQ (back.bounds, record.bounds);
    EXPECT_EQ (back.flashColour, record.flashColour);
    EXPECT_EQ (back.flashTrack, 2);
    EXPECT_EQ (back.flashTime, 120);

    // Separators and numbers as a hand-edited or damaged text may hold them.
    for (auto [text, expected] : { std::pair<const char*, juce::Rectangle<int>> { "  1,2;3\t4", { 1, 2, 3, 4 } },
                                   { "1  2 3 4", { 1, 0, 2, 3 } },
                                   { "99999999999 -2147483648 5", { 65536, -65536, 5, 0 } },
                                   { "", {} } })
    {
        juce::MemoryOutputStream damaged;
        // Track, time and the full-screen flag come before the bounds text, in the order the
        // builder writes them.
        damaged.writeInt (0);
        damaged.writeInt (0);
        damaged.writeBool (false);
        damaged.writeString (text);
        juce::MemoryInputStream damagedIn (damaged.getData(), damaged.getDataSize(), false);
        EXPECT_EQ (FlashWindowRecord::read (damagedIn).bounds, expected) << text;
    }
}

//==============================================================================
TEST (StateStream, BeforeTheDataFolderLoadsTheHostGetsBackWhatItGave)
{
    // The harness is made without a loaded data folder.
    ProcessorHarness harness (44100.0, 512, false);
    auto& p = *harness;
    EXPECT_EQ (stateOf (p).getSize(), 0u) << "nothing given, nothing kept";

    const char opaque[] = "\x01\x02not a state at all\xff";
    // Bytes that are not a state at all are kept as given.
    p.setStateInformation (opaque, (int) sizeof (opaque));
    const auto back = stateOf (p);
    // Handed back byte for byte, including its terminating zero, since sizeof counts it.
    EXPECT_EQ (back, juce::MemoryBlock (opaque, sizeof (opaque)));
    EXPECT_EQ (p.sequencer.internalBpm, 120) << "a kept state is not applied";
}

TEST (StateStream, AStateKeptBeforeTheDataFolderLoadsIsAppliedWhenItLoads)
{
    juce::Random random (21);
    auto model = randomStateModel (random, false);
    // No interface is present here to take the window records.
    model.flashWindows.clear();
    const auto stream = buildStateStream (model, 20);

    TempDataFolder folder;
    folder.addSkin ("Default");
    UnloadedProcessor chooser;
    auto& p = chooser.processor;
    ASSERT_FALSE (p.isLoaded());
    // Before the folder loads, the stream is only kept.
    load (p, stream);
    EXPECT_EQ (p.sequencer.internalBpm, 120) << "not applied before the folder loads";

    chooser.load (folder.path()); // the user picks the data folder after start-up
    ASSERT_TRUE (p.isLoaded()) << p.dataFolderMessage;
    // The kept state is dropped once it has been applied.
    EXPECT_TRUE (p.keptState.isEmpty());
    EXPECT_EQ (p.sequencer.internalBpm, model.internalBpm);
    EXPECT_EQ (p.fullScreenMode, model.fullScreenMode) << "the state is applied after the loader's own settings";
    // After applying it, the processor writes exactly the stream it kept.
    EXPECT_EQ (stateOf (p), stream);
}

// An empty state handed over before the data folder loads (no data, or no bytes) replaces what was kept with
// nothing: the host gets back an empty block, whatever that block held, and the folder's load applies nothing.
TEST (StateStream, AnEmptyStateKeptBeforeTheDataFolderLoadsIsNothing)
{
    TempDataFolder folder;
    folder.addSkin ("Default");
    UnloadedProcessor untouched;
    // The reference is the state of a processor that loaded its folder with nothing given.
    untouched.load (folder.path());
    const auto stateWithoutAnyGiven = stateOf (untouched.processor);

    const char earlier[] = "an earlier state";

    struct Case
    {
        const char* name;
        const void* data;
        int size;
    };

    // A null pointer, a zero size and a negative size each count as an empty state, even when a
    // non-zero size comes with the null.
    for (auto c : { Case { "no data and no bytes", nullptr, 0 }, Case { "data of no bytes", earlier, 0 },
                    Case { "no data but a size", nullptr, 8 }, Case { "a negative size", earlier, -3 } })
    {
        SCOPED_TRACE (c.name);
        UnloadedProcessor chooser;
        auto& p = chooser.processor;
        // An earlier state is kept first, so the check shows the empty one replacing it.
        p.setStateInformation (earlier, (int) sizeof (earlier));
        p.setStateInformation (c.data, c.size);
        EXPECT_TRUE (p.keptState.isEmpty());

        // The block starts filled, so an empty result proves that getStateInformation cleared it.
        juce::MemoryBlock back (earlier, sizeof (earlier));
        p.getStateInformation (back);
        EXPECT_EQ (back.getSize(), 0u);

        chooser.load (folder.path());
        ASSERT_TRUE (p.isLoaded()) << p.dataFolderMessage;
        EXPECT_EQ (stateOf (p), stateWithoutAnyGiven);
    }
}

TEST (StateStream, ALoadClearsTheUndoHistoryAndReplacesEverySound)
{
    ProcessorHarness harness;
    auto& p = *harness;
    // A sound added to track 2 and selected, plus two undo entries, all of which the load must
    // drop.
    auto& old = harness.addSound (2, ProcessorHarness::makeSound (1, 10, [] (int, int) { return 0.5f; }));
    p.selectedSound = &old;
    p.recordUndo (false, 1, -1, false, nullptr);
    p.recordUndo (false, 1, 3, false, nullptr);

    StateModel model;
    // Two default sound records on track 2.
    model.tracks[2].sounds.resize (2);
    load (p, buildStateStream (model, 20));

    EXPECT_TRUE (p.undoHistory.empty());
    // The selected sound was replaced, so the pointer to it is cleared.
    EXPECT_EQ (p.selectedSound, nullptr);
    EXPECT_EQ (p.sequencer.tracks[2].getNumSounds(), 2);
    EXPECT_FALSE (p.isSuspended());

    // With the history empty, undo leaves the steps as they were.
    const auto before = p.sequencer.tracks[1].steps.bytes;
    p.applyUndo (false);
    EXPECT_EQ (p.sequencer.tracks[1].steps.bytes, before);
}

TEST (StateStream, SoundsNamedByFileAreLoadedThroughTheSoundLoader)
{
    // A temporary file's path serves as a fresh folder.
    auto folder = juce::File::createTempFile ("pelox-state-sounds");
    folder.createDirectory();
    const auto wav = folder.getChildFile ("tone.wav");

    {
        // The writer lives only inside this block, so it is destroyed and the file is completed
        // before anything reads it.
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (wav), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        // 441 frames of a half-amplitude sine.
        juce::AudioBuffer<float> tone (1, 441);

        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * std::sin ((float) i * 0.1f));

        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    StateModel model;
    SoundModel sound;
    sound.path = wav.getFullPathName();
    model.tracks[4].sounds.push_back (sound);
    // Version 1 writes track 5's single path, and version 20 writes track 4's sound record.
    model.tracks[5].singleSoundPath = wav.getFullPathName();

    for (int version : { 1, 20 })
    {
        SCOPED_TRACE (version);
        ProcessorHarness harness;
        // Loading the file once by hand shows whether this build's loader places samples at all.
        TrackSound probe;

        if (! harness->loadSoundFile (wav, &probe, 0))
        {
            folder.deleteRecursively();
            GTEST_SKIP() << "this build's sound loader places no samples yet";
        }

        load (*harness, buildStateStream (model, version));
        // One block serves the swap that brings the loaded samples into play.
        harness.processBlock (8);

        const int track = version == 1 ? 5 : 4;
        ASSERT_GE (harness->sequencer.tracks[track].getNumSounds(), 1);
        const auto& loaded = *harness->sequencer.tracks[track].sounds[0];
        // Most of the 441 frames written must be playing.
        EXPECT_GT (loaded.activeSamples().getNumSamples(), 400);
        EXPECT_FALSE (loaded.embedded);
    }

    // Embedded audio keeps a track playing after its file is gone.
    ProcessorHarness saving;
    load (*saving, buildStateStream (model, 20));
    saving.processBlock (8);
    // Turning embedded audio on makes the saved state carry the samples themselves.
    saving->embeddedAudio = true;
    const auto withSamples = stateOf (*saving);
    // The file is deleted before the restoring processor reads the state.
    folder.deleteRecursively();

    ProcessorHarness restoring;
    load (*restoring, withSamples);
    restoring.processBlock (8);
    const auto& restored = *restoring->sequencer.tracks[4].sounds.at (0);
    EXPECT_TRUE (restored.embedded);
    EXPECT_GT (restored.activeSamples().getNumSamples(), 400);
}

//==============================================================================
// Texts in a stream that are not well-formed UTF-8 become the characters of their bytes; a found crash of the
// reader (a sound path of malformed UTF-8 walked past its end) is kept as a case.
TEST (StateStream, TextsThatAreNotUtf8ReadAsTheCharactersOfTheirBytes)
{
    struct Case
    {
        const char* bytes;
        juce::String expected;
    };
    const std::vector<Case> cases {
        { "Kick \xc3\xa9", juce::String::fromUTF8 ("Kick \xc3\xa9") },
        { "\xff\xfe", juce::String::charToString (0xff) + juce::String::charToString (0xfe) },
        { "\xc0\x80", juce::String::charToString (0xc0) + juce::String::charToString (0x80) }, // overlong
        { "\xed\xa0\x80", juce::String::charToString (0xed) + juce::String::charToString (0xa0) +
                              juce::String::charToString (0x80) },                                      // surrogate
        { "/a\xe2\x82", "/a" + juce::String::charToString (0xe2) + juce::String::charToString (0x82) }, // cut short
        { "\xf4\x90\x80\x80", juce::String::charToString (0xf4) + juce::String::charToString (0x90) +
                                  juce::String::charToString (0x80) +
                                  juce::String::charToString (0x80) }, // above U+10FFFF
    };

    for (auto& c : cases)
    {
        // The length includes the terminating zero, and the stream must be exhausted afterwards,
        // so the reader consumed the text through its zero.
        juce::MemoryInputStream in (c.bytes, std::strlen (c.bytes) + 1, false);
        EXPECT_EQ (readStreamText (in), c.expected) << c.bytes;
        EXPECT_TRUE (in.isExhausted());
    }

    StateModel model;
    // The character U+00FF is encoded as the two bytes c3 bf.
    model.tracks[0].name = juce::String::charToString (0xff);
    model.tracks[0].sounds.resize (1);
    auto stream = buildStateStream (model, 20);
    auto* bytes = static_cast<char*> (stream.getData());
    const auto head = headStart (stream);
    // The name starts 23 bytes into the first track, after five floats and three bools.
    ASSERT_EQ ((uint8_t) bytes[head + 568 + 23], 0xc3);
    bytes[head + 568 + 23] = '/'; // the name's two bytes become "/" and a stray continuation byte
    ProcessorHarness harness;
    load (*harness, stream);
    EXPECT_EQ (harness->sequencer.tracks[0].name, "/" + juce::String::charToString (0xbf));

    juce::MemoryBlock crash;
    // A stored stream from the fuzz corpus is read, and the state written back afterwards must not
    // be empty.
    ASSERT_TRUE (
        juce::File (PELOX_SOURCE_DIR "/fuzz/corpus/fuzz_state_reader/damaged-utf8-path.state").loadFileAsData (crash));
    load (*harness, crash);
    juce::MemoryBlock written;
    harness->getStateInformation (written);
    EXPECT_GT (written.getSize(), 0u);
}
