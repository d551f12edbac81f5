/*
 * Tests for loading container files in the BIN, PZip and Sound layouts into a track sound through
 * the harness's loadSoundContainer. The fixture writes bytes from ContainerBuilder into a scratch
 * folder, selects the test's sound on the harness, runs the load and collects the messages the
 * load reports. Each test then checks the filled buffer, the path, the rate, the samplesLoaded
 * flag and the messages. Tests whose load should change nothing take a SoundSnapshot first and
 * compare it afterwards, so a failed or empty load must leave every part of the sound as it was.
 */
#include "MessageRecorder.h"
#include "ProcessorHarness.h"
#include "SoundContainerBuilder.h"
#include "SoundTestHelpers.h"

#include "engine/sounds/SoundContainer.h"

namespace
{
    namespace cb = ContainerBuilder;

    // One harness, scratch folder, recorder and sound per test; the tests that load more than once
    // reuse them across loads, so each such test refills the sound and clears the recorder between
    // loads.
    class SoundContainer : public ::testing::Test
    {
    protected:
        /** Writes the bytes as a container file and loads record index into the test's sound. */
        bool load (const juce::MemoryBlock& bytes, int index, const juce::String& name = "kit.peloxsound")
        {
            // Kept in the fixture because tests compare sound.path and each message's text against
            // this file's full path.
            file = scratch.write (name, bytes);
            // Set before every load, since loadSoundContainer is given no sound of its own and the
            // tests read the result from this one.
            harness->selectedSound = &sound;
            // A true result does not mean samples arrived: an index past the last record of a
            // Sound stream, or a rejected FLAC record, also returns true, so tests check
            // samplesLoaded as well.
            return harness->loadSoundContainer (file, index, &samplesLoaded);
        }

        // The buffer a load writes into; tests read the result here rather than from a fixed slot
        // of sound.buffers.
        const juce::AudioBuffer<float>& loaded() { return sound.loadingSamples(); }

        ProcessorHarness harness;
        ScratchFolder scratch;
        MessageRecorder recorder;
        TrackSound sound;
        juce::File file;
        // Written by each load, false for one that brings in no samples (the second load in
        // IndexPastTheLastRecord turns it back from true to false).
        bool samplesLoaded = false;
    };

    // Linear int16 values, for example int16Ramp (3, 10, 5) gives 10, 15, 20; a value outside the
    // int16 range wraps in the cast, so callers keep their ramps inside it.
    std::vector<juce::int16> int16Ramp (int numFrames, int start, int step)
    {
        std::vector<juce::int16> values;

        for (int frame = 0; frame < numFrames; ++frame)
            values.push_back ((juce::int16) (start + frame * step));

        return values;
    }

    /** A record whose first int16 sample is marker, so a test can tell which record was loaded. */
    cb::Record markedRecord (juce::int16 marker, int numFrames = 6)
    {
        // With marker 500 and 9 frames the record holds 500 to 508, so sample 0 names the record
        // and sample 5 is marker + 5; the default of 6 frames is what the tests expect to load.
        return cb::int16Record (1, { int16Ramp (numFrames, marker, 1) });
    }

    // For example 0.3 becomes round (9830.4) / 32768 = 9830 / 32768, so the decoded FLAC can be
    // compared with ASSERT_FLOAT_EQ.
    juce::AudioBuffer<float> flacTone (int numChannels, int numFrames)
    {
        // Values on the 16-bit grid survive the FLAC round trip exactly.
        auto tone = makeTone (numChannels, numFrames);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int frame = 0; frame < numFrames; ++frame)
                tone.setSample (channel, frame, std::round (tone.getSample (channel, frame) * 32768.0f) / 32768.0f);

        return tone;
    }

    // Each ASSERT returns only from this helper, so a size mismatch skips the sample loop and the
    // first wrong sample ends the comparison, naming its channel and frame.
    void expectSamples (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
    {
        ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
        ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

        for (int channel = 0; channel < expected.getNumChannels(); ++channel)
            for (int frame = 0; frame < expected.getNumSamples(); ++frame)
                ASSERT_FLOAT_EQ (actual.getSample (channel, frame), expected.getSample (channel, frame))
                    << "channel " << channel << " frame " << frame;
    }

    // The scale the loader uses for int16 frames: -32768 maps to -1.0, 16384 to 0.5 and 32767 to
    // just under 1.
    float sampleOf (juce::int16 value)
    {
        return (float) value / 32768.0f;
    }
} // namespace

// Every layout with every way it stores samples: the same stereo sound comes out of each.
TEST_F (SoundContainer, EveryLayoutAndStorageKindLoadsItsFrames)
{
    // Left runs -32768 up to 27032 in steps of 200 and right 1000 down to -1093, so both stay
    // within int16 and differ on every frame.
    constexpr int numFrames = 300;
    const auto left = int16Ramp (numFrames, -32768, 200);
    const auto right = int16Ramp (numFrames, 1000, -7);
    juce::AudioBuffer<float> asInt16 (2, numFrames);
    juce::AudioBuffer<float> asFloat (2, numFrames);
    std::vector<std::vector<float>> floatChannels (2);

    for (int frame = 0; frame < numFrames; ++frame)
    {
        asInt16.setSample (0, frame, sampleOf (left[(size_t) frame]));
        asInt16.setSample (1, frame, sampleOf (right[(size_t) frame]));
        // The right channel reaches about 1.49, outside the range of -1 to 1, so a loader that
        // clipped or rescaled float frames would fail.
        floatChannels[0].push_back (0.001f * (float) frame - 0.7f);
        floatChannels[1].push_back (-1.5f + 0.01f * (float) frame); // float frames are taken unchanged
        asFloat.setSample (0, frame, floatChannels[0].back());
        asFloat.setSample (1, frame, floatChannels[1].back());
    }

    // One FLAC tone serves the two FLAC cases, each given its own rate so the test sees that the
    // rate comes from the record.
    const auto flacSamples = flacTone (2, numFrames);
    const auto int16Record = cb::int16Record (2, { left, right });

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const juce::AudioBuffer<float>* expected;
        float expectedRate;
    };

    // Frame records are expected at 22050 and FLAC records at the rate written into them.
    const Case cases[] = {
        { "BIN int16 frames", cb::bin ({ int16Record }), &asInt16, 22050.0f },
        { "BIN float32 frames", cb::bin ({ cb::float32Record (2, floatChannels) }), &asFloat, 22050.0f },
        { "BIN FLAC", cb::bin ({ cb::flacRecord (flacSamples, 48000.0) }), &flacSamples, 48000.0f },
        { "PZip int16 frames", cb::pzip (int16Record), &asInt16, 22050.0f },
        { "Sound int16 frames", cb::soundStream ({ int16Record }), &asInt16, 22050.0f },
        { "Sound FLAC", cb::soundStream ({ cb::flacRecord (flacSamples, 96000.0) }), &flacSamples, 96000.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Refilled for each case so every load starts from the same old sound, whatever the
        // previous case loaded.
        fillWithOldSound (sound);
        // With buffer 1 marked active, the load must write buffers[0] and leave buffers[1], the
        // one being played, untouched.
        sound.activeBuffer = 1;
        const SoundSnapshot before (sound);

        EXPECT_TRUE (load (c.bytes, 0));
        EXPECT_TRUE (samplesLoaded);
        expectSamples (sound.buffers[0], *c.expected);
        EXPECT_EQ (sound.path, file.getFullPathName());
        EXPECT_EQ (sound.sampleRate, c.expectedRate); // frames records keep the sound's rate
        EXPECT_TRUE (recorder.messages.empty());

        // The buffer being played and the swap flag are the caller's business.
        EXPECT_EQ (sound.activeBuffer, 1);
        EXPECT_FALSE (sound.isSwapRequested());
        EXPECT_EQ (sound.buffers[1].getSample (0, 3), before.buffers[1].getSample (0, 3));
    }
}

TEST_F (SoundContainer, Int16FramesScaleToFullScaleAndMonoFillsOneChannel)
{
    // Four mono frames covering the negative limit, a half, zero and the positive limit of int16.
    ASSERT_TRUE (load (cb::bin ({ cb::int16Record (1, { { -32768, 16384, 0, 32767 } }) }), 0));

    ASSERT_EQ (loaded().getNumChannels(), 1);
    ASSERT_EQ (loaded().getNumSamples(), 4);
    EXPECT_EQ (loaded().getSample (0, 0), -1.0f);
    EXPECT_EQ (loaded().getSample (0, 1), 0.5f);
    EXPECT_EQ (loaded().getSample (0, 2), 0.0f);
    EXPECT_EQ (loaded().getSample (0, 3), 32767.0f / 32768.0f);
}

// A record of more than two channels stores two per frame; the further channels keep what the buffer held
// and are silent where the buffer grows, never uninitialised.
TEST_F (SoundContainer, ChannelsBeyondTheSecondAreSizedButNotFilled)
{
    // A reference to the loading buffer, prepared as 3 channels by 2 frames with 0.75 on channel 2
    // at frame 1, to show what the load keeps in channel 2.
    auto& before = sound.loadingSamples();
    before.setSize (3, 2);
    before.clear();
    before.setSample (2, 1, 0.75f);

    auto record = cb::int16Record (2, { { 100, 200, 300 }, { -100, -200, -300 } });
    // The head now says three channels while the frames hold two, so channel 2 must come only from
    // the old buffer.
    record.channelByte = 3;
    ASSERT_TRUE (load (cb::soundStream ({ record }), 0));

    ASSERT_EQ (loaded().getNumChannels(), 3);
    ASSERT_EQ (loaded().getNumSamples(), 3);
    EXPECT_EQ (loaded().getSample (0, 2), sampleOf (300));
    EXPECT_EQ (loaded().getSample (1, 2), sampleOf (-300));
    // Frame 0 was cleared before the load, frame 1 keeps the old 0.75 and frame 2 is new space,
    // which must be zero.
    EXPECT_EQ (loaded().getSample (2, 0), 0.0f);
    EXPECT_EQ (loaded().getSample (2, 1), 0.75f);
    EXPECT_EQ (loaded().getSample (2, 2), 0.0f);
}

TEST_F (SoundContainer, RecordsBeforeTheSelectedOneAreSkippedBySize)
{
    // Nine frames, so a loader that assumed the six-frame default length while skipping would land
    // in the wrong place.
    auto rawRecord = markedRecord (500, 9);
    rawRecord.compressFrames = false; // a record passed over is skipped by its uncompressed size

    // A 700-frame mono and a 50-frame stereo record: their encoded sizes differ, so passing over
    // them must use each record's own stored size.
    const auto flacA = cb::flacRecord (flacTone (1, 700), 44100.0);
    const auto flacB = cb::flacRecord (flacTone (2, 50), 44100.0);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int index;
        juce::int16 expectedMarker;
    };

    const Case cases[] = {
        { "BIN: FLAC, FLAC, int16", cb::bin ({ flacA, flacB, markedRecord (1234) }), 2, 1234 },
        { "BIN: raw int16, int16", cb::bin ({ rawRecord, markedRecord (-77) }), 1, -77 },
        { "Sound: int16, FLAC, int16", cb::soundStream ({ markedRecord (11), flacA, markedRecord (22) }), 2, 22 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (load (c.bytes, c.index));
        EXPECT_TRUE (samplesLoaded);
        // Every selected record is a six-frame markedRecord, so any other length means the wrong
        // record or a bad skip.
        ASSERT_EQ (loaded().getNumSamples(), 6);
        EXPECT_EQ (loaded().getSample (0, 0), sampleOf (c.expectedMarker));
        EXPECT_EQ (loaded().getSample (0, 5), sampleOf ((juce::int16) (c.expectedMarker + 5)));
    }
}

// "<?PeloxBIN" falls back to record 0 for an index past its records; "<!PeloxSound" loads nothing.
TEST_F (SoundContainer, IndexPastTheLastRecord)
{
    // Index 5 with three records: BIN takes record 0 and loads the marker 10, while Sound returns
    // true, loads nothing and reports nothing.
    const std::vector<cb::Record> records { markedRecord (10), markedRecord (20), markedRecord (30) };

    fillWithOldSound (sound);
    EXPECT_TRUE (load (cb::bin (records), 5));
    EXPECT_TRUE (samplesLoaded);
    EXPECT_EQ (loaded().getSample (0, 0), sampleOf (10));

    fillWithOldSound (sound);
    const SoundSnapshot before (sound);
    EXPECT_TRUE (load (cb::soundStream (records), 5));
    EXPECT_FALSE (samplesLoaded);
    before.expectSame (sound);
    EXPECT_TRUE (recorder.messages.empty());
}

TEST_F (SoundContainer, FlacRecordTheDecoderRejects)
{
    // A FLAC record whose 24-byte payload is plain text, with a head claiming 10 frames.
    cb::Record broken;
    broken.isFlac = true;
    broken.frameCount = 10;
    broken.payload.append ("not a FLAC stream at all", 24);

    fillWithOldSound (sound);
    const SoundSnapshot before (sound);

    // The first pass passes the record without decoding it; the pass for record 0 reports it once.
    EXPECT_TRUE (load (cb::bin ({ broken }), 3));
    EXPECT_FALSE (samplesLoaded);
    before.expectSame (sound);
    // Exactly one message, which shows that the record is decoded only on the pass that selects
    // it.
    ASSERT_EQ (recorder.messages.size(), 1u);
    EXPECT_EQ (recorder.messages[0].title, "Error Loading File");
    EXPECT_EQ (recorder.messages[0].text, file.getFullPathName());
    EXPECT_EQ (recorder.messages[0].icon, Notifier::Icon::none);

    // The records after a rejected one are still read past (not decoded, not taken as corrupt): the load ends
    // with nothing loaded, in both layouts that hold FLAC records.
    for (auto& bytes : { cb::bin ({ broken, markedRecord (42) }), cb::soundStream ({ broken, markedRecord (42) }) })
    {
        recorder.messages.clear();
        // Index 0 selects the broken record first, so the valid record after it is never loaded.
        EXPECT_TRUE (load (bytes, 0));
        EXPECT_FALSE (samplesLoaded);
        before.expectSame (sound);
        EXPECT_EQ (recorder.titles(), juce::StringArray ("Error Loading File"));
    }
}

// A record's head may claim more frames than its FLAC stream holds (a stream cut short, or a head that lies): the
// sound is the frames the stream holds, up to the head's count, and the buffer is never sized from the claim.
TEST_F (SoundContainer, FlacRecordIsTheFramesItsStreamHolds)
{
    // The head's frame count is overwritten while the FLAC payload stays as encoded.
    const auto withClaim = [] (const juce::AudioBuffer<float>& samples, juce::int64 claimedFrames)
    {
        auto record = cb::flacRecord (samples, 44100.0);
        record.frameCount = claimedFrames;
        return record;
    };

    // Copies the first numFrames frames of every channel, the expected result when the head claims
    // fewer frames than the stream holds.
    const auto first = [] (const juce::AudioBuffer<float>& samples, int numFrames)
    {
        juce::AudioBuffer<float> part (samples.getNumChannels(), numFrames);

        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
            part.copyFrom (channel, 0, samples, channel, 0, numFrames);

        return part;
    };

    const auto fifteen = flacTone (1, 15);
    const auto hundred = flacTone (1, 100);
    const auto stereo = flacTone (2, 300);

    // The stream's own info block may give fewer frames than its FLAC frames hold (its total is the low 36 bits of
    // the 8 bytes at offset 18: after "fLaC", the block's header and the block sizes).
    const auto longTone = flacTone (1, 10000); // more than one FLAC frame
    auto infoClaimsLess = withClaim (longTone, 10000);
    auto* info = static_cast<juce::uint8*> (infoClaimsLess.payload.getData()) + 18;
    // The mask clears the low 36 bits, the stream's total, and keeps the top 28; ORing in 10 makes
    // the info claim 10 frames.
    const auto fields = (juce::ByteOrder::bigEndianInt64 (info) & ~(juce::uint64) 0xfffffffffULL) | 10;

    // Written back most significant byte first (i = 0 shifts by 56), matching the big-endian read
    // above.
    for (int i = 0; i < 8; ++i)
        info[i] = (juce::uint8) (fields >> (56 - 8 * i));

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int index;
        juce::AudioBuffer<float> expected;
    };

    // The head's count caps the result (50 of 300), but a larger claim, or a smaller count in the
    // stream's own info, does not: the sound is the frames actually decoded.
    const Case cases[] = {
        { "BIN: 15 frames, the head claims 1000", cb::bin ({ withClaim (fifteen, 1000) }), 0, fifteen },
        { "BIN: 100 frames, the head claims ten million (40 MB)", cb::bin ({ withClaim (hundred, 10000000) }), 0,
          hundred },
        { "Sound: 300 stereo frames, the head claims 5000", cb::soundStream ({ withClaim (stereo, 5000) }), 0, stereo },
        { "Sound: 300 frames after a record passed over, the head claims 301",
          cb::soundStream ({ markedRecord (1), withClaim (stereo, 301) }), 1, stereo },
        { "BIN: the head claims 50 of 300 frames", cb::bin ({ withClaim (stereo, 50) }), 0, first (stereo, 50) },
        { "BIN: the stream's info claims 10 of its 10000 frames", cb::bin ({ infoClaimsLess }), 0, longTone },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fillWithOldSound (sound);
        recorder.messages.clear();
        EXPECT_TRUE (load (c.bytes, c.index));
        EXPECT_TRUE (samplesLoaded);
        expectSamples (loaded(), c.expected);
        EXPECT_EQ (sound.path, file.getFullPathName());
        // Every FLAC record here was built at 44100, and each case expects that rate.
        EXPECT_EQ (sound.sampleRate, 44100.0f);
        EXPECT_TRUE (recorder.messages.empty());
    }

    // A stream cut inside its last FLAC frame, under a head that claims its whole length: the frames before the
    // cut play, as recorded.
    auto cut = withClaim (longTone, 10000);
    // Drops the last 10 bytes, so the cut falls inside the final FLAC frame of the 10000-frame
    // tone.
    cut.payload.setSize (cut.payload.getSize() - 10);
    fillWithOldSound (sound);
    recorder.messages.clear();

    EXPECT_TRUE (load (cb::bin ({ cut }), 0));
    EXPECT_TRUE (samplesLoaded);
    EXPECT_TRUE (recorder.messages.empty());
    // The exact count depends on where the encoder's frames fall, so only its bounds are checked,
    // and then those frames must match the tone's start.
    const int held = loaded().getNumSamples();
    EXPECT_GT (held, 0);
    EXPECT_LT (held, 10000);
    expectSamples (loaded(), first (longTone, held));
}

// A stream whose info block reads but that holds no frame at all is reported like one the decoder rejects.
TEST_F (SoundContainer, FlacRecordWithoutAFrameIsReportedAndLoadsNothing)
{
    auto infoOnly = cb::flacRecord (flacTone (1, 100), 44100.0);
    // 42 bytes keep the marker, the info block's header and the 34-byte info block, and drop every
    // audio frame.
    infoOnly.payload.setSize (4 + 4 + 34); // "fLaC", the info block's header and the info block

    for (auto& bytes : { cb::bin ({ infoOnly }), cb::soundStream ({ infoOnly }) })
    {
        fillWithOldSound (sound);
        const SoundSnapshot before (sound);
        recorder.messages.clear();

        EXPECT_TRUE (load (bytes, 0));
        EXPECT_FALSE (samplesLoaded);
        before.expectSame (sound);
        EXPECT_EQ (recorder.titles(), juce::StringArray ("Error Loading File"));
    }
}

TEST_F (SoundContainer, HeadersAreComparedAsTheLayoutsRequire)
{
    const auto record = markedRecord (7);

    EXPECT_TRUE (load (cb::bin ({ record }, "<?PELOXbin"), 0)); // the BIN magic ignores case
    EXPECT_TRUE (samplesLoaded);
    EXPECT_TRUE (recorder.messages.empty());

    fillWithOldSound (sound);
    const SoundSnapshot before (sound);
    // The Sound magic is compared with case, so the lower-case header fails as an unrecognised
    // format and no samples load.
    EXPECT_FALSE (load (cb::soundStream ({ record }, "<!peloxsound"), 0));
    EXPECT_FALSE (samplesLoaded);
    before.expectSame (sound);
    ASSERT_EQ (recorder.messages.size(), 1u);
    EXPECT_EQ (recorder.messages[0].title, "Error Loading File: format not recognized!");
    EXPECT_EQ (recorder.messages[0].text, file.getFullPathName());
}

TEST_F (SoundContainer, PZipFileEndingInsideTheHeadBlockHoldsNoFrames)
{
    fillWithOldSound (sound);
    const SoundSnapshot before (sound);

    // Unlike "PZip frames cut short" in the hostile-file cases, this load returns true, reports no
    // message and leaves samplesLoaded false.
    EXPECT_TRUE (load (cb::pzip (markedRecord (9), false), 0));
    EXPECT_FALSE (samplesLoaded);
    before.expectSame (sound);
    EXPECT_TRUE (recorder.messages.empty());
}

// Files whose counts cannot be true: each fails with its message and leaves the sound exactly as it was.
TEST_F (SoundContainer, HostileFilesLeaveTheSoundUntouched)
{
    const auto withChannelByte = [] (juce::uint8 channelByte)
    {
        auto record = markedRecord (1);
        record.channelByte = channelByte;
        return record;
    };

    const auto withFrames = [] (juce::int64 frames)
    {
        auto record = markedRecord (1);
        record.frameCount = frames;
        return record;
    };

    auto flacTooLong = cb::flacRecord (flacTone (1, 100), 44100.0);
    // One byte more than the payload holds, so the FLAC size points past the end of the data.
    flacTooLong.flacSizeField = (juce::int64) flacTooLong.payload.getSize() + 1;

    auto flacNegative = flacTooLong;
    flacNegative.flacSizeField = -1;

    // Four frames stored uncompressed under a head claiming 5000; loaded with index 1, it is
    // passed over by a size that runs past the file's end.
    auto rawBeyondFile = markedRecord (3, 4);
    rawBeyondFile.compressFrames = false;
    rawBeyondFile.frameCount = 5000;

    auto truncatedHead = cb::bin ({ markedRecord (1) });
    // The built file is cut to its first 30 bytes.
    truncatedHead.setSize (10 + 20);

    auto truncatedFrames = cb::pzip (markedRecord (2, 40));
    // Drops the last 30 bytes of a 40-frame PZip file.
    truncatedFrames.setSize (truncatedFrames.getSize() - 30);

    const juce::String errorLoading { "Error Loading File" };
    const juce::String notRecognised { "Error Loading File: format not recognized!" };

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int index;
        juce::String message;
    };

    // 0x80000000 is 2^31, one past the largest int. The PZip case is 19 bytes: the magic, its NUL
    // and seven bytes that are not zlib. The 31-byte Sound header never reaches a NUL. Both header
    // cases expect the format message, and every other case expects the plain one.
    const Case cases[] = {
        { "channel byte 0", cb::bin ({ withChannelByte (0) }), 0, errorLoading },
        { "channel byte 128", cb::soundStream ({ withChannelByte (128) }), 0, errorLoading },
        { "channel byte 255", cb::pzip (withChannelByte (255)), 0, errorLoading },
        { "channel byte 0 in a record passed over", cb::bin ({ withChannelByte (0), markedRecord (5) }), 1,
          errorLoading },
        { "negative frames", cb::bin ({ withFrames (-1) }), 0, errorLoading },
        { "frames past 2^31 - 1", cb::soundStream ({ withFrames (0x80000000LL) }), 0, errorLoading },
        { "huge frames", cb::pzip (withFrames (std::numeric_limits<juce::int64>::max())), 0, errorLoading },
        { "more frames than the data holds", cb::bin ({ withFrames (7) }), 0, errorLoading },
        { "more frames than the stream holds", cb::soundStream ({ withFrames (100000) }), 0, errorLoading },
        { "skipped record past the stream's end", cb::soundStream ({ withFrames (1000), markedRecord (4) }), 1,
          errorLoading },
        { "skipped record past the file's end", cb::bin ({ rawBeyondFile }), 1, errorLoading },
        { "FLAC size past the file's end", cb::bin ({ flacTooLong }), 0, errorLoading },
        { "FLAC size past the stream's end", cb::soundStream ({ flacTooLong }), 0, errorLoading },
        { "negative FLAC size", cb::bin ({ flacNegative }), 0, errorLoading },
        { "record head cut short", truncatedHead, 0, errorLoading },
        { "PZip frames cut short", truncatedFrames, 0, errorLoading },
        { "PZip head stream not zlib",
          []
          {
              // The explicit length keeps the embedded NUL and the bytes after it, which a plain
              // C-string constructor would cut off.
              juce::MemoryBlock b ("<!PeloxPZip\0garbage", 19);
              return b;
          }(),
          0, errorLoading },
        { "header string without NUL", juce::MemoryBlock ("<!PeloxSoundXXXXXXXXXXXXXXXXXXX", 31), 0, notRecognised },
        { "empty file", juce::MemoryBlock(), 0, notRecognised },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fillWithOldSound (sound);
        const SoundSnapshot before (sound);
        recorder.messages.clear();

        // Every case must fail, bring in no samples, leave the snapshot equal and report exactly
        // one message whose text is the file's path.
        EXPECT_FALSE (load (c.bytes, c.index));
        EXPECT_FALSE (samplesLoaded);
        before.expectSame (sound);
        ASSERT_EQ (recorder.messages.size(), 1u);
        EXPECT_EQ (recorder.messages[0].title, c.message);
        EXPECT_EQ (recorder.messages[0].text, file.getFullPathName());
    }
}

TEST_F (SoundContainer, FileThatCannotBeOpened)
{
    fillWithOldSound (sound);
    const SoundSnapshot before (sound);
    harness->selectedSound = &sound;
    // Never written, so opening it fails; this is reported with the same message as a header the
    // loader does not recognise.
    const auto missing = scratch.folder.getChildFile ("missing.peloxsound");

    EXPECT_FALSE (harness->loadSoundContainer (missing, 0, &samplesLoaded));
    EXPECT_FALSE (samplesLoaded);
    before.expectSame (sound);
    EXPECT_EQ (recorder.titles(), juce::StringArray ("Error Loading File: format not recognized!"));
}
