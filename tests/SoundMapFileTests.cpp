// The sound map codec: the written layout byte for byte, both kinds of map read back into a processor, older
// maps, the extension rule and the limits the reader puts on values.

#include "ProcessorHarness.h"
#include "SoundMapBuilder.h"
#include "SoundTestHelpers.h"

#include "engine/sounds/SoundMapFile.h"
#include "engine/sounds/SoundMapInstall.h"

#include <gtest/gtest.h>

namespace
{
    namespace smb = SoundMapBuilder;

    struct SoundSettings
    {
        juce::String path;
        float sampleRate, pan, volume, velocityLow, velocityHigh;
        int containerIndex;
        bool looped;
        float loopDecay;
    };

    std::unique_ptr<TrackSound> makeSound (const SoundSettings& settings, std::vector<std::vector<float>> channels)
    {
        const int numFrames = channels.empty() ? 0 : (int) channels.front().size();
        auto sound = ProcessorHarness::makeSound ((int) channels.size(), numFrames,
                                                  [&] (int channel, int frame)
                                                  { return channels[(size_t) channel][(size_t) frame]; });
        sound->path = settings.path;
        sound->sampleRate = settings.sampleRate;
        sound->pan = settings.pan;
        sound->volume = settings.volume;
        sound->velocityLow = settings.velocityLow;
        sound->velocityHigh = settings.velocityHigh;
        sound->containerIndex = settings.containerIndex;
        sound->looped = settings.looped;
        sound->loopDecay = settings.loopDecay;
        return sound;
    }

    smb::SoundRecord recordOf (const SoundSettings& settings, std::vector<std::vector<float>> channels)
    {
        auto record = smb::SoundRecord::withSamples (std::move (channels));
        record.path = settings.path;
        record.sampleRate = settings.sampleRate;
        record.pan = settings.pan;
        record.volume = settings.volume;
        record.velocityLow = settings.velocityLow;
        record.velocityHigh = settings.velocityHigh;
        record.containerIndex = settings.containerIndex;
        record.looped = settings.looped;
        record.loopDecay = settings.loopDecay;
        return record;
    }

    const SoundSettings kick { "/sounds/kick.wav", 48000.0f, -0.5f, 2.0f, 0.25f, 0.75f, 3, true, 0.5f };
    const SoundSettings snare { "/sounds/Snäre.peloxsound", 22050.0f, 1.0f, 4.0f, 0.0f, 1.0f, 998, false, 1.0f };
    const SoundSettings empty { "", 44100.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0, false, 0.001f };

    const std::vector<std::vector<float>> stereoKick { { 0.5f, -1.0f, 0.25f }, { 1.5f, -0.125f, 0.0f } };
    const std::vector<std::vector<float>> monoSnare { { 0.75f, -0.75f } };

    juce::MemoryBlock writtenData (const PeloxKvt1AudioProcessor& processor, int firstTrack, int lastTrack)
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (SoundMapFile::writeData (out, processor.sequencer.tracks, firstTrack, lastTrack));
        return out.getMemoryBlock();
    }

    juce::uint32 adler32 (const juce::MemoryBlock& data)
    {
        constexpr juce::uint32 modulus = 65521;
        juce::uint32 a = 1, b = 0;

        for (size_t i = 0; i < data.getSize(); ++i)
        {
            a = (a + (juce::uint8) data[i]) % modulus;
            b = (b + a) % modulus;
        }

        return (b << 16) | a;
    }

    /** Every setting and, once the audio thread has swapped it in, every sample of a loaded sound: it plays at
        the processor's rate, converted from the stored samples, which it keeps exactly as stored. */
    void expectLoadedAs (const TrackSound& loaded, const SoundSettings& settings,
                         const std::vector<std::vector<float>>& channels, float processorRate = 44100.0f)
    {
        EXPECT_EQ (loaded.path, settings.path);
        EXPECT_EQ (loaded.sampleRate, processorRate);
        EXPECT_EQ (loaded.pan.load(), settings.pan);
        EXPECT_EQ (loaded.volume.load(), settings.volume);
        EXPECT_EQ (loaded.velocityLow.load(), settings.velocityLow);
        EXPECT_EQ (loaded.velocityHigh.load(), settings.velocityHigh);
        EXPECT_EQ (loaded.containerIndex, settings.containerIndex);
        EXPECT_EQ (loaded.looped.load(), settings.looped);
        EXPECT_EQ (loaded.loopDecay.load(), settings.loopDecay);
        EXPECT_TRUE (loaded.embedded) << "the data did not come from the file at its path";
        EXPECT_FALSE (loaded.isSwapRequested());

        auto expected = channels;
        const bool converted = settings.sampleRate != processorRate && ! channels.empty() && ! channels[0].empty();

        if (converted)
        {
            ASSERT_NE (loaded.original, nullptr) << "the samples as stored are kept";
            EXPECT_EQ (loaded.original->sampleRate, (double) settings.sampleRate);
            EXPECT_EQ (channelsOf (loaded.original->samples), channels);
            expected = channelsOf (SoundResampler::atRate (bufferOf (channels), settings.sampleRate, processorRate));
        }
        else
        {
            EXPECT_EQ (loaded.original, nullptr) << "what plays is the data as stored";
        }

        EXPECT_EQ (channelsOf (loaded.activeSamples()), expected);
    }

    /** Reads a map file, puts it into the processor and lets one audio block swap the new data in. */
    void importInto (ProcessorHarness& harness, const juce::File& file, int panelTrack)
    {
        auto map = SoundMapFile::readFile (file, panelTrack);
        ASSERT_TRUE (map.succeeded()) << map.error;
        harness->requestWaitIntervalMs = 1; // no audio runs here: the wait gives up and serves the clear-all
        SoundMapInstall::replaceAllSounds (*harness, map);
        harness.processBlock (16);
    }

    /** Puts other sounds into every track, so that a load can be seen to replace them all. */
    void fillEveryTrack (ProcessorHarness& harness)
    {
        for (int track = 0; track < EngineLimits::numTracks; ++track)
        {
            harness.addSound (track, makeSound (empty, { { 0.1f } }));
            harness->sequencer.tracks[track].playStyle = PlayStyle::random;
        }
    }
} // namespace

//==============================================================================
TEST (SoundMapFile, WritesTheLayoutOfItsTablesByteForByte)
{
    ProcessorHarness harness;
    auto& tracks = harness->sequencer.tracks;
    harness.addSound (1, makeSound (kick, stereoKick));
    harness.addSound (1, makeSound (empty, {})); // no channels, no frames
    harness.addSound (1, makeSound (snare, monoSnare));
    tracks[1].playStyle = PlayStyle::stepVarSelect;
    tracks[6].playStyle = PlayStyle::variationSelect;

    const smb::TrackRecord trackTwo { 1,
                                      PlayStyle::stepVarSelect,
                                      smb::countOfSounds,
                                      { recordOf (kick, stereoKick), recordOf (empty, {}),
                                        recordOf (snare, monoSnare) } };

    smb::Map single;
    single.tracks = { trackTwo };
    EXPECT_EQ (writtenData (*harness, 1, 1), smb::data (single)) << "a single map holds one track record";

    smb::Map multi;

    for (int track = 0; track < EngineLimits::numTracks; ++track)
        multi.tracks.push_back (track == 1 ? trackTwo
                                           : smb::TrackRecord { track, track == 6 ? 11 : 0, smb::countOfSounds, {} });

    const auto data = writtenData (*harness, 0, 7);
    EXPECT_EQ (data, smb::data (multi)) << "a multi map holds all eight tracks, empty ones included";

    // The file is that data as one zlib stream: its header, deflate data and the Adler-32 of the data.
    juce::MemoryOutputStream file;
    ASSERT_TRUE (SoundMapFile::writeCompressed (file, tracks, 0, 7));
    const auto compressed = file.getMemoryBlock();
    ASSERT_GT (compressed.getSize(), 6u);
    const auto cmf = (juce::uint8) compressed[0], flg = (juce::uint8) compressed[1];
    EXPECT_EQ (cmf, 0x78) << "deflate with a 32 KB window";
    EXPECT_EQ ((cmf * 256 + flg) % 31, 0) << "the header's check bits";
    EXPECT_EQ (flg & 0x20, 0) << "no preset dictionary";
    const auto* end = static_cast<const juce::uint8*> (compressed.getData()) + compressed.getSize() - 4;
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (end), adler32 (data));
    EXPECT_EQ (smb::decompress (compressed), data);
}

TEST (SoundMapFile, SingleMapLandsInThePanelTrackAndReplacesEveryTrack)
{
    ScratchFolder folder;
    ProcessorHarness exporting;
    exporting.addSound (1, makeSound (kick, stereoKick));
    exporting.addSound (1, makeSound (empty, {}));
    exporting.addSound (1, makeSound (snare, monoSnare));
    exporting->sequencer.tracks[1].playStyle = PlayStyle::velocitySelect;
    const auto file = folder.folder.getChildFile ("kit.PKVT1SoundMap");
    ASSERT_EQ (SoundMapFile::writeFile (file, exporting->sequencer.tracks, 1, 1), juce::String());

    ProcessorHarness importing;
    fillEveryTrack (importing);
    importInto (importing, file, 3);

    for (int track = 0; track < EngineLimits::numTracks; ++track)
    {
        const auto& loaded = importing->sequencer.tracks[track];

        if (track != 3)
        {
            EXPECT_EQ (loaded.getNumSounds(), 0) << "track " << track;
            EXPECT_EQ (loaded.playStyle.load(), PlayStyle::random) << "a track the map does not hold keeps its style";
            continue;
        }

        EXPECT_EQ (loaded.playStyle.load(), PlayStyle::velocitySelect);
        ASSERT_EQ (loaded.getNumSounds(), 3);
        expectLoadedAs (*loaded.sounds[0], kick, stereoKick);
        expectLoadedAs (*loaded.sounds[1], empty, {});
        expectLoadedAs (*loaded.sounds[2], snare, monoSnare);
    }

    EXPECT_EQ (importing->selectedSound, nullptr);
}

TEST (SoundMapFile, MultiMapRestoresEveryTrackIncludingEmptyOnes)
{
    ScratchFolder folder;
    ProcessorHarness exporting;
    auto& tracks = exporting->sequencer.tracks;

    for (int track = 0; track < EngineLimits::numTracks; ++track)
    {
        tracks[track].playStyle = (track * 5) % PlayStyle::count;

        for (int i = 0; i < track % 3; ++i) // tracks 0, 3 and 6 stay empty
            exporting.addSound (track, makeSound (i == 0 ? kick : snare, i == 0 ? stereoKick : monoSnare));
    }

    const auto file = folder.folder.getChildFile ("all.PKVT1MultiSoundMap");
    ASSERT_EQ (SoundMapFile::writeFile (file, tracks, 0, 7), juce::String());

    ProcessorHarness importing;
    fillEveryTrack (importing);
    importInto (importing, file, 5); // the panel's track plays no part in a multi map

    for (int track = 0; track < EngineLimits::numTracks; ++track)
    {
        const auto& loaded = importing->sequencer.tracks[track];
        SCOPED_TRACE ("track " + std::to_string (track));
        EXPECT_EQ (loaded.playStyle.load(), (track * 5) % PlayStyle::count);
        ASSERT_EQ (loaded.getNumSounds(), track % 3);

        for (int i = 0; i < loaded.getNumSounds(); ++i)
            expectLoadedAs (*loaded.sounds[(size_t) i], i == 0 ? kick : snare, i == 0 ? stereoKick : monoSnare);
    }
}

TEST (SoundMapFile, ExportingOverAnOldMapReplacesItOnlyWhenEverythingWasWritten)
{
    ScratchFolder folder;
    const auto file = folder.write ("kit.PKVT1SoundMap", juce::MemoryBlock ("old map", 7));
    ProcessorHarness harness;
    harness.addSound (0, makeSound (kick, stereoKick));

    // A buffer of more channels than the map's signed channel byte can name cannot be written.
    harness.addSound (0, ProcessorHarness::makeSound (128, 1, [] (int, int) { return 0.0f; }));
    EXPECT_EQ (SoundMapFile::writeFile (file, harness->sequencer.tracks, 0, 0), "Error Writing File!");
    juce::MemoryBlock kept;
    file.loadFileAsData (kept);
    EXPECT_EQ (kept, juce::MemoryBlock ("old map", 7));
    EXPECT_EQ (folder.folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file is left";

    EXPECT_EQ (SoundMapFile::writeFile (folder.folder.getChildFile ("missing/kit.PKVT1SoundMap"),
                                        harness->sequencer.tracks, 0, 0),
               "Error Creating File!");

    harness->sequencer.tracks[0].sounds.pop_back();
    EXPECT_EQ (SoundMapFile::writeFile (file, harness->sequencer.tracks, 0, 0), juce::String());
    EXPECT_TRUE (SoundMapFile::readFile (file, 0).succeeded());
}

TEST (SoundMapFile, VersionOneMapsCarryNoLoopSettings)
{
    smb::Map map;
    map.version = 1;
    auto record = recordOf (kick, stereoKick);
    record.looped = true; // not written in version 1
    map.tracks = { { 2, PlayStyle::roundRobin, smb::countOfSounds, { record } } };

    juce::MemoryInputStream in (smb::data (map), true);
    auto result = SoundMapFile::readData (in, -1);
    ASSERT_TRUE (result.succeeded()) << result.error;
    ASSERT_EQ (result.tracks[2].sounds.size(), 1u);
    auto& sound = *result.tracks[2].sounds[0];
    EXPECT_FALSE (sound.looped.load());
    EXPECT_EQ (sound.loopDecay.load(), 0.001f);
    EXPECT_EQ (sound.volume.load(), kick.volume) << "the fields after the settings are read from their place";
    EXPECT_EQ (sound.loadingSamples().getSample (1, 1), stereoKick[1][1]);
}

TEST (SoundMapFile, OnlyTheExactSingleMapExtensionLoadsIntoThePanelTrack)
{
    struct Case
    {
        const char* name;
        int expectedTrack;
    };

    const Case cases[] = {
        { "kit.PKVT1SoundMap", 4 },      { "kit.pkvt1soundmap", 6 },     { "kit.PKVT1SOUNDMAP", 6 },
        { "kit.PKVT1MultiSoundMap", 6 }, { "kit.PKVT1SoundMap.bak", 6 }, { "kit", 6 },
    };

    smb::Map map;
    map.tracks = { { 6, PlayStyle::random, smb::countOfSounds, { recordOf (snare, monoSnare) } } };
    ScratchFolder folder;

    for (auto& c : cases)
    {
        const auto file = folder.write (c.name, smb::compress (smb::data (map)));
        auto result = SoundMapFile::readFile (file, 4);
        ASSERT_TRUE (result.succeeded()) << c.name << ": " << result.error;

        for (int track = 0; track < EngineLimits::numTracks; ++track)
        {
            EXPECT_EQ (result.tracks[(size_t) track].present, track == c.expectedTrack)
                << c.name << ", track " << track;
            EXPECT_EQ (result.tracks[(size_t) track].sounds.size(), track == c.expectedTrack ? 1u : 0u) << c.name;
        }
    }
}

TEST (SoundMapFile, SettingsOutsideTheirRangesAreLimitedAndDamagedSamplesAreSilent)
{
    auto record = smb::SoundRecord::withSamples (
        { { std::numeric_limits<float>::quiet_NaN(), 0.5f, std::numeric_limits<float>::infinity() } });
    record.volume = 9.0f;
    record.pan = -3.0f;
    record.velocityLow = -1.0f;
    record.velocityHigh = 2.0f;
    record.containerIndex = 5000;
    record.loopDecay = 2.0f;
    auto lower = record;
    lower.volume = -1.0f;
    lower.pan = 3.0f;
    lower.containerIndex = -3;
    lower.loopDecay = -0.5f;

    smb::Map map;
    map.tracks = { { 0, 40, smb::countOfSounds, { record } }, { 1, -5, smb::countOfSounds, { lower } } };
    juce::MemoryInputStream in (smb::data (map), true);
    auto result = SoundMapFile::readData (in, -1);
    ASSERT_TRUE (result.succeeded()) << result.error;

    EXPECT_EQ (result.tracks[0].playStyle, PlayStyle::count - 1);
    EXPECT_EQ (result.tracks[1].playStyle, 0);

    auto& high = *result.tracks[0].sounds.at (0);
    EXPECT_EQ (high.volume.load(), 4.0f);
    EXPECT_EQ (high.pan.load(), -1.0f);
    EXPECT_EQ (high.velocityLow.load(), 0.0f);
    EXPECT_EQ (high.velocityHigh.load(), 1.0f);
    EXPECT_EQ (high.containerIndex, 998);
    EXPECT_EQ (high.loopDecay.load(), 1.0f);
    EXPECT_EQ (high.loadingSamples().getSample (0, 0), 0.0f);
    EXPECT_EQ (high.loadingSamples().getSample (0, 1), 0.5f);
    EXPECT_EQ (high.loadingSamples().getSample (0, 2), 0.0f);

    const auto& low = *result.tracks[1].sounds.at (0);
    EXPECT_EQ (low.volume.load(), 0.0f);
    EXPECT_EQ (low.pan.load(), 1.0f);
    EXPECT_EQ (low.containerIndex, 0);
    EXPECT_EQ (low.loopDecay.load(), 0.0f);
}

TEST (SoundMapFile, RepeatedTrackRecordsAddUpWithinTheListLimit)
{
    smb::Map map;
    map.tracks = { { 2, 1, smb::countOfSounds, { recordOf (kick, stereoKick) } },
                   { 2, 4, smb::countOfSounds, { recordOf (snare, monoSnare) } } };
    juce::MemoryInputStream in (smb::data (map), true);
    auto result = SoundMapFile::readData (in, -1);
    ASSERT_TRUE (result.succeeded()) << result.error;
    EXPECT_EQ (result.tracks[2].sounds.size(), 2u);
    EXPECT_EQ (result.tracks[2].playStyle, 4) << "the last record's style";

    // A single map's records all go into the panel's track, which may not pass the most sounds a list holds.
    const std::vector<smb::SoundRecord> fullList ((size_t) EngineLimits::soundsPerTrack, recordOf (empty, {}));
    map.tracks = { { 2, 0, smb::countOfSounds, fullList }, { 3, 0, smb::countOfSounds, { recordOf (empty, {}) } } };
    const auto data = smb::data (map);
    juce::MemoryInputStream asStored (data, false);
    EXPECT_TRUE (SoundMapFile::readData (asStored, -1).succeeded());
    juce::MemoryInputStream intoOneTrack (data, false);
    const auto overfull = SoundMapFile::readData (intoOneTrack, 2);
    EXPECT_FALSE (overfull.succeeded());
    EXPECT_TRUE (overfull.error.contains ("sound count")) << overfull.error;
}

namespace
{
    /** Reads a seed of the sound map fuzz target as the target does. */
    SoundMapFile::ReadResult readSeed (const juce::File& seed)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (seed.loadFileAsData (bytes));

        if (bytes.getSize() < 2)
            return {};

        // The selector byte: bit 0 for a zlib file, the rest modulo 9 for the track (0: the stored ones).
        const auto selector = (juce::uint8) bytes[0];
        const int trackOverride = (selector >> 1) % (EngineLimits::numTracks + 1) - 1;
        const auto* body = static_cast<const char*> (bytes.getData()) + 1;
        juce::MemoryInputStream data (body, bytes.getSize() - 1, false);
        return (selector & 1) != 0 ? SoundMapFile::readCompressed (body, bytes.getSize() - 1, trackOverride)
                                   : SoundMapFile::readData (data, trackOverride);
    }

    const juce::File fuzzCorpus { PELOX_SOURCE_DIR "/fuzz/corpus/fuzz_sound_map" };
} // namespace

// Seeds named "damaged-..." are damaged maps kept for the faults they showed: each is refused with a message.
TEST (SoundMapFile, EveryFuzzSeedIsAMapThatReads)
{
    const auto seeds = fuzzCorpus.findChildFiles (juce::File::findFiles, false);
    ASSERT_FALSE (seeds.isEmpty());

    for (auto& seed : seeds)
    {
        ASSERT_GT (seed.getSize(), 1);
        const auto result = readSeed (seed);

        if (seed.getFileName().startsWith ("damaged-"))
            EXPECT_TRUE (! result.succeeded() && result.error.isNotEmpty()) << seed.getFileName();
        else
            EXPECT_TRUE (result.succeeded()) << seed.getFileName() << ": " << result.error;
    }
}

// A zlib stream can unpack to a thousand times its size. A map file may unpack to
// SoundMapFile::unpackedBytesAllowed of its size: a sound that claims more, or a record that would pass it, is
// refused before it is read, so a small file costs little time and memory, whatever it claims.
TEST (SoundMapFile, AZlibFileUnpacksToNoMoreThanItsSizeAllows)
{
    const juce::String tooMuchSampleData = "claim far more sample data than a file of its size holds";
    const juce::String tooManyRecords = "far more records than a file of its size holds";
    const juce::MemoryBlock endMarker ("\x63", 1);
    const auto framesAllowed = SoundMapFile::minUnpackedBytesAllowed / (juce::int64) sizeof (float);

    // One sound of as many frames as any file may unpack to: with the bytes before it, more than that, in about
    // 33 kB of file. The same data, unpacked, reads.
    const auto oneSound = smb::compressedSilence ({ framesAllowed }, endMarker);
    ASSERT_LT ((juce::int64) oneSound.getSize() * SoundMapFile::maxUnpackRatio, SoundMapFile::minUnpackedBytesAllowed);
    const auto refused = SoundMapFile::readCompressed (oneSound.getData(), oneSound.getSize(), -1);
    EXPECT_TRUE (refused.error.contains (tooMuchSampleData)) << refused.error;
    EXPECT_TRUE (refused.tracks[0].sounds.empty());

    juce::MemoryInputStream unpacked (smb::decompress (oneSound), true);
    const auto read = SoundMapFile::readData (unpacked, -1);
    ASSERT_TRUE (read.succeeded()) << read.error;
    EXPECT_EQ (read.tracks[0].sounds.at (0)->loadingSamples().getNumSamples(), framesAllowed);

    // Sounds that pass it together, followed by a track byte out of range: the reader stops at the sound that
    // passes it and never reaches that byte.
    const std::vector<juce::int64> nineSounds (9, framesAllowed / 8);
    const auto several = smb::compressedSilence (nineSounds, juce::MemoryBlock ("\xc8", 1));
    const auto stopped = SoundMapFile::readCompressed (several.getData(), several.getSize(), -1);
    EXPECT_TRUE (stopped.error.contains (tooMuchSampleData)) << stopped.error;

    // Records alone: 600 sounds without samples whose paths of 60000 bytes make 36 MB.
    auto longPath = recordOf (empty, {});
    longPath.path = juce::String::repeatedString ("a", 60000);
    smb::Map paths;
    paths.tracks = { { 1, 0, smb::countOfSounds, std::vector<smb::SoundRecord> (600, longPath) } };
    const auto pathsFile = smb::compress (smb::data (paths));
    const auto walked = SoundMapFile::readCompressed (pathsFile.getData(), pathsFile.getSize(), -1);
    EXPECT_TRUE (walked.error.contains (tooManyRecords)) << walked.error;

    // The fuzzer's find: 408 kB of file, one sound of 105 million frames given as zeros (420 MB).
    const auto found = readSeed (fuzzCorpus.getChildFile ("damaged-huge-sound"));
    EXPECT_TRUE (found.error.contains (tooMuchSampleData)) << found.error;
}

// Whatever a map unpacks to, its records (everything but sample data) stop at SoundMapFile::maxOtherBytes.
TEST (SoundMapFile, RecordsStopAtTheirOwnLimit)
{
    smb::ByteWriter w;
    w.text ("Pelox KVT0 Sound Map");
    w.byte (2);
    const auto numRecords = (size_t) (SoundMapFile::maxOtherBytes / 9 + 1);
    w.bytes.reserve (w.bytes.size() + numRecords * 9 + 1);

    for (size_t i = 0; i < numRecords; ++i)
        for (int byte : { 3, 0, 0, 0, 0, 0, 0, 0, 0 }) // track 3, style 0, no sounds
            w.byte (byte);

    w.byte (99);
    juce::MemoryInputStream in (w.block(), true);
    const auto result = SoundMapFile::readData (in, -1);
    EXPECT_EQ (result.error, "The file holds more records than a sound map may hold.");
}

// A path ends at its NUL: at most SoundMapFile::maxPathBytes long, and within what is left of the records' budget.
TEST (SoundMapFile, PathsEndAtTheirNulWithinTheirLimits)
{
    const auto mapWithPath = [] (const juce::String& path, int emptyTrackRecords, bool ends)
    {
        smb::ByteWriter w;
        w.text ("Pelox KVT0 Sound Map");
        w.byte (2);
        w.bytes.reserve (w.bytes.size() + (size_t) emptyTrackRecords * 9 + (size_t) path.length() + 100);

        for (int i = 0; i < emptyTrackRecords; ++i)
            for (int byte : { 3, 0, 0, 0, 0, 0, 0, 0, 0 }) // track 3, style 0, no sounds
                w.byte (byte);

        w.byte (3); // track 3, style 0, one sound
        w.int32 (0);
        w.int32 (1);
        auto record = recordOf (empty, {});
        record.path = path;
        smb::writeSound (w, record, 2);
        w.byte (99); // the end marker

        if (! ends) // the data stops inside the path
            w.bytes.resize (w.bytes.size() - (size_t) path.length());

        return w.block();
    };

    const auto longest = juce::String::repeatedString ("a", SoundMapFile::maxPathBytes);

    // The records' budget less the header (22 bytes), the empty track records and the sound's track record
    // leaves 999 bytes for a path of 2000.
    constexpr int budgetFilling = (int) ((SoundMapFile::maxOtherBytes - 22 - 9 - 999) / 9);
    static_assert (22 + 9 * (juce::int64) budgetFilling + 9 + 999 == SoundMapFile::maxOtherBytes);

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        juce::String error; // part of the message; empty: the map reads
    };

    const Case cases[] = {
        { "the longest path", mapWithPath (longest, 0, true), {} },
        { "a byte longer", mapWithPath (longest + "a", 0, true), "longer than 65535 bytes" },
        { "the data ends inside the path", mapWithPath ("/sounds/kick.wav", 0, false), "damaged or incomplete" },
        { "a path past the records' budget",
          mapWithPath (juce::String::repeatedString ("a", 2000), budgetFilling, true), "more records" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryInputStream in (c.data, false);
        const auto result = SoundMapFile::readData (in, -1);

        if (c.error.isEmpty())
        {
            ASSERT_TRUE (result.succeeded()) << result.error;
            EXPECT_EQ (result.tracks[3].sounds.at (0)->path, longest);
        }
        else
        {
            EXPECT_TRUE (result.error.contains (c.error)) << result.error;
        }
    }
}

TEST (SoundMapFile, RelativePathsNamingAFileInTheDataFolderBecomeItsFullPath)
{
    ScratchFolder scratch;
    const auto dataFolder = scratch.folder.getChildFile ("data");
    ASSERT_TRUE (dataFolder.getChildFile ("Sounds/Kit/Kick.wav").create());
    ASSERT_TRUE (scratch.folder.getChildFile ("outside.wav").create());

    struct Case
    {
        juce::String stored, expected;
    };

    const Case cases[] = {
        { "Sounds/Kit/Kick.wav", dataFolder.getChildFile ("Sounds/Kit/Kick.wav").getFullPathName() },
        { "Sounds/Kit/Snare.wav", "Sounds/Kit/Snare.wav" }, // no such file: as stored
        { "../outside.wav", "../outside.wav" },             // a file, but outside the data folder
        { "Sounds/Kit", "Sounds/Kit" },                     // a folder
        { "/sounds/kick.wav", "/sounds/kick.wav" },         // already a full path
        { "", "" },
    };

    smb::Map map;
    map.tracks.push_back ({ 1, 0, smb::countOfSounds, {} });

    for (auto& c : cases)
    {
        auto record = recordOf (empty, {});
        record.path = c.stored;
        map.tracks[0].sounds.push_back (record);
    }

    juce::MemoryInputStream in (smb::data (map), true);
    auto result = SoundMapFile::readData (in, -1);
    ASSERT_TRUE (result.succeeded()) << result.error;
    SoundMapFile::resolvePathsFrom (dataFolder, result);

    ASSERT_EQ (result.tracks[1].sounds.size(), std::size (cases));

    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (result.tracks[1].sounds[i]->path, cases[i].expected) << cases[i].stored;
}
