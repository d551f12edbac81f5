// A sound keeps the data it was given, whatever rate the device plays it at: a file of any bit depth converts, a
// session saved again and again at other rates keeps its embedded audio as it was given, a sound map export writes
// the data its sounds were given, and a file that many sounds name is read and converted once.

#include "MessageRecorder.h"
#include "ProcessorHarness.h"
#include "SessionSoundFixtures.h"
#include "SoundMapBuilder.h"
#include "SoundTestHelpers.h"
#include "StoredSoundData.h"

#include "engine/sounds/SoundMapFile.h"
#include "engine/sounds/SoundMapInstall.h"
#include "engine/sounds/SoundResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
    constexpr int blockSize = 512;

    /** How far two conversions of the same data may differ when they are done in another order: a few steps of a
        float at the level of the tones here (half of full scale). */
    constexpr float roundingTolerance = 1.0e-6f;

    /** A stereo tone of these frequencies (left, right) at a rate, as a cosine and a sine, so that neither channel
        is the other. */
    juce::AudioBuffer<float> stereoTone (double rate, double seconds, double leftHz, double rightHz, float level = 0.5f)
    {
        const int numFrames = (int) std::lround (seconds * rate);
        juce::AudioBuffer<float> samples (2, numFrames);

        for (int frame = 0; frame < numFrames; ++frame)
        {
            const double t = frame / rate;
            samples.setSample (0, frame, level * (float) std::cos (juce::MathConstants<double>::twoPi * leftHz * t));
            samples.setSample (1, frame, level * (float) std::sin (juce::MathConstants<double>::twoPi * rightHz * t));
        }

        return samples;
    }

    /** Where two buffers differ: their shapes, or the largest difference of a sample and its place. */
    juce::String differenceOf (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
    {
        if (actual.getNumChannels() != expected.getNumChannels() || actual.getNumSamples() != expected.getNumSamples())
            return "holds " + juce::String (actual.getNumChannels()) + " x " + juce::String (actual.getNumSamples()) +
                   " samples, not " + juce::String (expected.getNumChannels()) + " x " +
                   juce::String (expected.getNumSamples());

        float largest = 0.0f;
        int atChannel = 0, atFrame = 0;

        for (int channel = 0; channel < actual.getNumChannels(); ++channel)
            for (int frame = 0; frame < actual.getNumSamples(); ++frame)
            {
                const float difference =
                    std::abs (actual.getSample (channel, frame) - expected.getSample (channel, frame));

                if (difference > largest)
                {
                    largest = difference;
                    atChannel = channel;
                    atFrame = frame;
                }
            }

        return "differs by up to " + juce::String (largest, 9) + " (channel " + juce::String (atChannel) + ", frame " +
               juce::String (atFrame) + ")";
    }

    bool sameShape (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        return a.getNumChannels() == b.getNumChannels() && a.getNumSamples() == b.getNumSamples();
    }

    bool nearlyEqual (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
    {
        if (! sameShape (actual, expected) || actual.getNumSamples() == 0)
            return false;

        for (int channel = 0; channel < actual.getNumChannels(); ++channel)
            for (int frame = 0; frame < actual.getNumSamples(); ++frame)
                if (std::abs (actual.getSample (channel, frame) - expected.getSample (channel, frame)) >
                    roundingTolerance)
                    return false;

        return true;
    }

    /** The device switches to another rate and every sound is made at it, swapped in by the block after. */
    void switchDevice (ProcessorHarness& harness, double rate)
    {
        harness.sampleRate = rate;
        harness->setRateAndBufferSizeDetails (rate, blockSize);
        harness->prepareToPlay (rate, blockSize);
        harness->rateConverter.finishAll();
        harness.processBlock (blockSize);
    }

    /** Opens a state in the processor as a host does, waits for the files it names and lets the block after take
        every sound's new data. */
    void open (ProcessorHarness& harness, const juce::MemoryBlock& state)
    {
        harness->setStateInformation (state.getData(), (int) state.getSize());
        harness->rateConverter.finishAll();
        harness.processBlock (blockSize);
    }

    juce::MemoryBlock save (ProcessorHarness& harness)
    {
        juce::MemoryBlock state;
        harness->getStateInformation (state);
        return state;
    }

    /** A tone's complex amplitude over the same 80 ms of any rate (from 10 ms on, 1200 whole cycles of 15 kHz). */
    std::complex<double> amplitudeAt (const std::vector<float>& samples, double rate, double hz)
    {
        const int first = (int) std::lround (0.01 * rate), end = (int) std::lround (0.09 * rate);
        std::complex<double> sum;

        if ((int) samples.size() < end)
            return sum;

        for (int frame = first; frame < end; ++frame)
            sum += (double) samples[(size_t) frame] *
                   std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * frame / rate);

        return 2.0 * sum / (double) (end - first);
    }

    /** What became of a tone, told against the tone as given: its level in dB, and its shift in time read from
        its phase, which tells it only within one cycle. */
    juce::String describeToneChange (const std::vector<float>& samples, double rate, const std::vector<float>& given,
                                     double givenRate, double hz)
    {
        const auto now = amplitudeAt (samples, rate, hz), before = amplitudeAt (given, givenRate, hz);

        if (std::abs (now) == 0.0 || std::abs (before) == 0.0)
            return "no tone to measure (" + juce::String ((int) samples.size()) + " frames)";

        const double period = 1.0 / hz;
        double lag = -(std::arg (now) - std::arg (before)) / (juce::MathConstants<double>::twoPi * hz);
        lag -= period * std::round (lag / period);
        const double levelDb = 20.0 * std::log10 (std::abs (now) / std::abs (before));

        return juce::String ((int) samples.size()) + " frames at " + juce::String (rate) + " Hz; the " +
               juce::String (hz / 1000.0) + " kHz tone at " + juce::String (levelDb, 2) + " dB, shifted by " +
               juce::String (lag * 1.0e6, 1) + " us (within one period of " + juce::String (period * 1.0e6, 1) + " us)";
    }
} // namespace

//==============================================================================
// A FLAC file of a depth the framework's writers do not have (20 or 12 bits) converts like one of 16 or 24, and
// what plays is the file's data converted, not rounded to the file's depth on the way; back at the file's own
// rate, the file's data exactly.
TEST (SoundDataKept, AFlacFileOfAnyBitDepthPlaysAtTheDevicesRateAndAsItIsAtItsOwn)
{
    ScratchFolder folder;
    const auto given = stereoTone (44100.0, 0.2, 1000.0, 1500.0);

    for (unsigned bits : { 20u, 12u, 16u, 24u })
    {
        SCOPED_TRACE (juce::String (bits) + "-bit FLAC");
        const auto file = StoredSoundData::writeFlac (
            folder.folder.getChildFile ("tone" + juce::String (bits) + ".flac"), given, 44100, bits);
        const auto decoded = StoredSoundData::decode (file);
        ASSERT_EQ (decoded.getNumChannels(), 2);
        ASSERT_EQ (decoded.getNumSamples(), given.getNumSamples());
        ASSERT_GT (decoded.getMagnitude (0, decoded.getNumSamples()), 0.4f);
        const auto converted = SoundResampler::atRate (decoded, 44100.0, 48000.0);

        const auto expectPlays =
            [] (const TrackSound& sound, double rate, const juce::AudioBuffer<float>& expected, bool exactly)
        {
            EXPECT_FALSE (sound.isSwapRequested());
            EXPECT_EQ (sound.sampleRate, (float) rate);
            const auto& plays = sound.activeSamples();

            if (exactly)
                EXPECT_TRUE (sameShape (plays, expected) && channelsOf (plays) == channelsOf (expected))
                    << "at " << rate << " Hz the sound " << differenceOf (plays, expected);
            else
                EXPECT_TRUE (nearlyEqual (plays, expected))
                    << "at " << rate << " Hz the sound " << differenceOf (plays, expected);
        };

        {
            SCOPED_TRACE ("loaded in the sound panel");
            MessageRecorder recorder;
            ProcessorHarness harness (48000.0, blockSize);
            auto& sound = harness.addSound (0, std::make_unique<TrackSound>());
            bool samplesLoaded = false;
            EXPECT_TRUE (harness->loadSoundFile (file, &sound, 0, &samplesLoaded));
            EXPECT_TRUE (samplesLoaded);

            if (samplesLoaded)
                sound.requestSwap();

            harness.processBlock (blockSize);
            expectPlays (sound, 48000.0, converted, false);

            switchDevice (harness, 44100.0);
            expectPlays (sound, 44100.0, decoded, true);
            EXPECT_TRUE (recorder.messages.empty()) << recorder.titles().joinIntoString (", ").toStdString();
            EXPECT_FALSE (harness->soundLoadReport.hasPendingReport());
        }

        {
            SCOPED_TRACE ("named by a session");
            MessageRecorder recorder;
            ProcessorHarness harness (48000.0, blockSize);
            open (harness, SessionSoundFixtures::stateNaming ({ file }));
            ASSERT_EQ (harness->sequencer.tracks[0].getNumSounds(), 1);
            auto& sound = *harness->sequencer.tracks[0].getSound (0);
            EXPECT_FALSE (harness->soundLoadReport.hasPendingReport()) << "a load failure is reported";
            expectPlays (sound, 48000.0, converted, false);

            switchDevice (harness, 44100.0);
            expectPlays (sound, 44100.0, decoded, true);
            EXPECT_TRUE (recorder.messages.empty()) << recorder.titles().joinIntoString (", ").toStdString();
            EXPECT_FALSE (harness->soundLoadReport.hasPendingReport());
        }
    }
}

//==============================================================================
// A session with its audio embedded, opened and saved again by hosts at 48 and 44.1 kHz in turn: each save holds
// the samples it was first given, at their rate, so nothing is lost however often it goes round. A tone near the
// top of the band shows any conversion that went into a save: it loses level and lags.
TEST (SoundDataKept, EmbeddedAudioSavedAgainAtOtherRatesStaysAsItWasGiven)
{
    constexpr double toneHz = 15000.0;
    const auto given = stereoTone (44100.0, 0.1, toneHz, toneHz);

    juce::MemoryBlock first;
    {
        ProcessorHarness session (44100.0, blockSize);
        session->embeddedAudio = true;
        auto sound = std::make_unique<TrackSound>();
        sound->path = "/gone/hat.wav";
        sound->sampleRate = 44100.0f;
        sound->buffers[sound->activeBuffer].makeCopyOf (given);
        session.addSound (0, std::move (sound));
        first = save (session);
    }

    const auto firstSounds = StoredSoundData::soundsOf (first);
    ASSERT_EQ (firstSounds.size(), (size_t) EngineLimits::numTracks);
    ASSERT_EQ (firstSounds[0].size(), 1u);
    const auto firstSaved = firstSounds[0][0];
    ASSERT_EQ (firstSaved.rate, 44100.0f);
    ASSERT_TRUE (firstSaved.channels == channelsOf (given)) << "the first save holds the tone as it was given";

    auto state = first;
    int trip = 0;

    for (double rate : { 48000.0, 44100.0, 48000.0, 44100.0, 48000.0, 44100.0 })
    {
        SCOPED_TRACE ("round trip " + std::to_string (++trip) + ", opened at " + std::to_string ((int) rate) + " Hz");
        ProcessorHarness opened (rate, blockSize);
        open (opened, state);
        ASSERT_EQ (opened->sequencer.tracks[0].getNumSounds(), 1);
        const auto& sound = *opened->sequencer.tracks[0].getSound (0);

        const auto expected = rate == 44100.0 ? given : SoundResampler::atRate (given, 44100.0, rate);
        const auto& plays = sound.activeSamples();
        EXPECT_FALSE (sound.isSwapRequested());
        EXPECT_EQ (sound.sampleRate, (float) rate);
        EXPECT_TRUE (sameShape (plays, expected) && channelsOf (plays) == channelsOf (expected))
            << "what plays " << differenceOf (plays, expected) << ": "
            << (plays.getNumChannels() > 0
                    ? describeToneChange (channelsOf (plays)[0], rate, channelsOf (given)[0], 44100.0, toneHz)
                    : juce::String ("no channels"));

        state = save (opened);
        const auto sounds = StoredSoundData::soundsOf (state);
        ASSERT_EQ (sounds.size(), (size_t) EngineLimits::numTracks);
        ASSERT_EQ (sounds[0].size(), 1u);
        const auto& saved = sounds[0][0];
        ASSERT_FALSE (saved.channels.empty());
        EXPECT_EQ (saved.rate, 44100.0f) << "the rate the samples are saved at";
        EXPECT_TRUE (saved.channels == firstSaved.channels)
            << "the saved samples are not those of the first save: "
            << describeToneChange (saved.channels[0], saved.rate, firstSaved.channels[0], 44100.0, toneHz);
    }
}

// A sound read from a file at another rate than the device's plays converted; saved with its audio embedded, it
// keeps the file's own data at the file's rate.
TEST (SoundDataKept, ASoundFromAFileAtAnotherRateIsEmbeddedAsTheFileHoldsIt)
{
    ScratchFolder folder;
    const auto file = SessionSoundFixtures::writeWav (folder.folder.getChildFile ("tone.wav"),
                                                      stereoTone (44100.0, 0.1, 15000.0, 700.0), 44100.0);
    const auto decoded = StoredSoundData::decode (file);
    ASSERT_EQ (decoded.getNumChannels(), 2);

    for (const bool fromPanel : { false, true })
    {
        SCOPED_TRACE (fromPanel ? "loaded in the sound panel" : "named by a session");
        ProcessorHarness harness (48000.0, blockSize);

        if (fromPanel)
        {
            auto& sound = harness.addSound (0, std::make_unique<TrackSound>());
            bool samplesLoaded = false;
            ASSERT_TRUE (harness->loadSoundFile (file, &sound, 0, &samplesLoaded));
            ASSERT_TRUE (samplesLoaded);
            sound.requestSwap();
            harness.processBlock (blockSize);
        }
        else
        {
            open (harness, SessionSoundFixtures::stateNaming ({ file }));
        }

        ASSERT_EQ (harness->sequencer.tracks[0].getNumSounds(), 1);
        const auto& sound = *harness->sequencer.tracks[0].getSound (0);
        ASSERT_EQ (sound.sampleRate, 48000.0f) << "the sound plays at the device's rate";
        ASSERT_EQ (sound.activeSamples().getNumSamples(),
                   (int) SoundResampler::convertedLength (decoded.getNumSamples(), 44100.0, 48000.0));

        harness->embeddedAudio = true;
        const auto sounds = StoredSoundData::soundsOf (save (harness));
        ASSERT_EQ (sounds.size(), (size_t) EngineLimits::numTracks);
        ASSERT_EQ (sounds[0].size(), 1u);
        const auto& saved = sounds[0][0];
        EXPECT_EQ (saved.path, file.getFullPathName());
        EXPECT_EQ (saved.rate, 44100.0f);
        EXPECT_TRUE (saved.channels == channelsOf (decoded))
            << "the saved sound " << differenceOf (bufferOf (saved.channels), decoded);
    }
}

//==============================================================================
// A kit whose sounds were given at 44.1 kHz plays at the device's rate; its export holds every sound as given, at
// 44.1 kHz, whether the sound was converted as the map went in or when the device changed afterwards.
TEST (SoundDataKept, ASoundMapExportWritesTheDataEachSoundWasGiven)
{
    const auto hat = stereoTone (44100.0, 0.1, 15000.0, 15000.0);
    const auto bass = makeTone (1, 1001, 60.0 / 44100.0);
    const auto noise = []
    {
        juce::Random random (7);
        juce::AudioBuffer<float> samples (1, 777);

        for (int frame = 0; frame < samples.getNumSamples(); ++frame)
            samples.setSample (0, frame, random.nextFloat() - 0.5f);

        return samples;
    }();

    SoundMapBuilder::Map map;
    map.tracks.push_back ({ 0,
                            0,
                            SoundMapBuilder::countOfSounds,
                            { SoundMapBuilder::SoundRecord::withSamples (channelsOf (hat)),
                              SoundMapBuilder::SoundRecord::withSamples (channelsOf (noise)) } });
    map.tracks.push_back (
        { 5, 0, SoundMapBuilder::countOfSounds, { SoundMapBuilder::SoundRecord::withSamples (channelsOf (bass)) } });
    const std::vector<std::pair<int, const juce::AudioBuffer<float>*>> givenSounds { { 0, &hat },
                                                                                     { 0, &noise },
                                                                                     { 5, &bass } };

    struct Case
    {
        const char* name;
        double installedAt, exportedAt;
    };

    const Case cases[] = {
        { "installed with the device at 48 kHz", 48000.0, 48000.0 },
        { "installed at 44.1 kHz, the device at 48 kHz afterwards", 44100.0, 48000.0 },
        { "installed at 48 kHz, the device at 96 kHz afterwards", 48000.0, 96000.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder folder;
        ProcessorHarness harness (c.installedAt, blockSize);
        harness->requestWaitIntervalMs = 1; // no audio runs while the map goes in

        auto read = SoundMapFile::readFile (
            folder.write ("kit.PKVT1MultiSoundMap", SoundMapBuilder::compress (SoundMapBuilder::data (map))), 0);
        ASSERT_TRUE (read.succeeded()) << read.error;
        SoundMapInstall::replaceAllSounds (*harness, read);
        harness.processBlock (blockSize);

        if (c.exportedAt != c.installedAt)
            switchDevice (harness, c.exportedAt);

        for (auto& track : harness->sequencer.tracks)
            for (auto& sound : track.sounds)
                ASSERT_EQ (sound->sampleRate, (float) c.exportedAt) << "every sound plays at the device's rate";

        auto snapshot = SoundMapFile::takeSettings (harness->sequencer.tracks, 0, EngineLimits::numTracks - 1);
        ASSERT_TRUE (SoundMapFile::copySamples (snapshot));
        const auto exported = folder.folder.getChildFile ("exported.PKVT1MultiSoundMap");
        ASSERT_EQ (SoundMapFile::writeFile (exported, snapshot).kind, SoundMapFile::WriteOutcome::Kind::written);

        auto back = SoundMapFile::readFile (exported, 0);
        ASSERT_TRUE (back.succeeded()) << back.error;
        std::vector<int> next (EngineLimits::numTracks, 0);

        for (auto& [track, samples] : givenSounds)
        {
            SCOPED_TRACE ("track " + std::to_string (track + 1) + ", sound " +
                          std::to_string (next[(size_t) track] + 1));
            auto& sounds = back.tracks[(size_t) track].sounds;
            ASSERT_LT ((size_t) next[(size_t) track], sounds.size());
            auto& sound = *sounds[(size_t) next[(size_t) track]++];
            EXPECT_EQ (sound.sampleRate, 44100.0f);
            EXPECT_TRUE (channelsOf (sound.loadingSamples()) == channelsOf (*samples))
                << "the exported sound " << differenceOf (sound.loadingSamples(), *samples);
        }
    }
}

//==============================================================================
// A session whose tracks name the same few files many times: each file is decoded once and converted once for
// the device's rate, every sound of it holds the same data, and a change of the device's rate converts each file's
// data once more.
TEST (SoundDataKept, AFileNamedByManySoundsIsReadAndConvertedOncePerRate)
{
    struct Case
    {
        const char* name;
        int numFiles;
        double fileRate;
        int soundsPerTrack;
        int reads, conversions; // at the device's first rate, 48 kHz
    };

    const Case cases[] = {
        { "one 44.1 kHz file, three sounds on every track", 1, 44100.0, 3, 1, 1 },
        { "five 44.1 kHz files over the eight tracks", 5, 44100.0, 2, 5, 5 },
        { "one file at the device's rate", 1, 48000.0, 3, 1, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder folder;
        std::vector<juce::File> files;
        std::vector<juce::AudioBuffer<float>> decoded;

        for (int i = 0; i < c.numFiles; ++i)
        {
            const auto name = "sound" + juce::String (i + 1) + ".wav";
            files.push_back (SessionSoundFixtures::writeWav (
                folder.folder.getChildFile (name), stereoTone (c.fileRate, 0.1, 500.0 * (i + 1), 700.0), c.fileRate));
            decoded.push_back (StoredSoundData::decode (files.back()));
        }

        std::vector<juce::File> named; // track by track

        for (int track = 0; track < EngineLimits::numTracks; ++track)
            named.push_back (files[(size_t) (track % c.numFiles)]);

        ProcessorHarness harness (48000.0, blockSize);
        open (harness, SessionSoundFixtures::stateNaming (named, c.soundsPerTrack));
        EXPECT_FALSE (harness->soundLoadReport.hasPendingReport());

        // Every sound holds its file's data at the rate, the same as every other sound of that file.
        const auto expectEverySoundAt = [&] (double rate)
        {
            for (int track = 0; track < EngineLimits::numTracks; ++track)
            {
                auto& sounds = harness->sequencer.tracks[track].sounds;
                ASSERT_EQ ((int) sounds.size(), c.soundsPerTrack);
                const int fileIndex = track % c.numFiles; // its first track is track fileIndex
                const auto expected = SoundResampler::atRate (decoded[(size_t) fileIndex], c.fileRate, rate);
                const auto& firstOfFile = harness->sequencer.tracks[fileIndex].getSound (0)->activeSamples();

                if (track == fileIndex)
                    EXPECT_TRUE (nearlyEqual (firstOfFile, expected))
                        << files[(size_t) fileIndex].getFileName() << " at " << rate << " Hz "
                        << differenceOf (firstOfFile, expected);

                for (auto& sound : sounds)
                {
                    EXPECT_EQ (sound->sampleRate, (float) rate);
                    EXPECT_FALSE (sound->isSwapRequested());
                    EXPECT_TRUE (channelsOf (sound->activeSamples()) == channelsOf (firstOfFile))
                        << "track " << track + 1 << ": a sound of " << files[(size_t) fileIndex].getFileName()
                        << " holds other data than the file's first sound";
                }
            }
        };

        const auto loaded = harness->rateConverter.getStats();
        EXPECT_EQ (loaded.filesRead, c.reads);
        EXPECT_EQ (loaded.conversions, c.conversions);
        expectEverySoundAt (48000.0);

        switchDevice (harness, 96000.0);
        const auto switched = harness->rateConverter.getStats();
        EXPECT_EQ (switched.conversions - loaded.conversions, c.numFiles) << "conversions for 96 kHz";
        EXPECT_LE (switched.filesRead - loaded.filesRead, c.numFiles) << "files read for 96 kHz";
        expectEverySoundAt (96000.0);
    }
}
