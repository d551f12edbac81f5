// Every sound at the pitch and length it was recorded at, whatever the device's rate and whatever order a host
// restores a session and prepares the processor in: a tone of known frequency and length, given as audio files,
// sound maps, a container record and a state with embedded audio, is played through processBlock and measured.

#include "ProcessorHarness.h"
#include "SoundContainerBuilder.h"
#include "SoundMapBuilder.h"
#include "SessionSoundFixtures.h"
#include "SoundTestHelpers.h"
#include "StateStreamBuilder.h"

#include "engine/sounds/SoundMapFile.h"
#include "engine/sounds/SoundLimits.h"
#include "engine/sounds/SoundMapInstall.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double toneHz = 500.0;
    constexpr double toneSeconds = 0.2;
    constexpr float toneLevel = 0.5f;
    constexpr int blockSize = 512;
    // The tolerance is 0.1%, which is 0.5 Hz of the 500 Hz tone and 0.2 ms of its 0.2 s length.
    constexpr double tolerance = 0.001; // of frequency and length

    /** The tone at a rate: a cosine, so that its first and last samples are near its peak. */
    juce::AudioBuffer<float> tone (double rate, int numChannels = 1)
    {
        // The frame count follows the rate: 8820 frames at 44.1 kHz, 9600 at 48 kHz and 19200 at
        // 96 kHz.
        const int numFrames = (int) std::lround (toneSeconds * rate);
        juce::AudioBuffer<float> samples (numChannels, numFrames);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int frame = 0; frame < numFrames; ++frame)
                samples.setSample (channel, frame,
                                   toneLevel * (float) std::cos (juce::MathConstants<double>::twoPi * toneHz * frame / rate));

        return samples;
    }

    using SessionSoundFixtures::writeWav;

    /** What a played tone measures: its length in seconds (first to last sample above a tenth of its level) and
        its frequency (upward zero crossings, placed between samples, over the time between the first and last). */
    struct Measured
    {
        double seconds = 0.0;
        double hz = 0.0;
    };

    Measured measure (const juce::AudioBuffer<float>& output, double rate)
    {
        const float* data = output.getReadPointer (0);
        const int n = output.getNumSamples();
        int first = -1, last = -1;

        for (int i = 0; i < n; ++i)
            if (std::abs (data[i]) > 0.1f * toneLevel * 0.1f)
            {
                if (first < 0)
                    first = i;

                last = i;
            }

        Measured result;

        if (first < 0)
            return result;

        // The count is inclusive, so 8820 frames above the threshold at 44.1 kHz measure 0.2 s.
        result.seconds = (last - first + 1) / rate;
        double firstCrossing = -1.0, lastCrossing = -1.0;
        int crossings = 0;

        // The frequency over the middle of the tone: a converted sound's first and last frames are made from
        // fewer neighbours.
        const int margin = (last - first) / 10;

        for (int i = first + margin + 1; i <= last - margin; ++i)
            if (data[i - 1] < 0.0f && data[i] >= 0.0f)
            {
                // This interpolates linearly between the two samples. With data[i-1] = −0.1 and
                // data[i] = 0.3, the crossing is at (i−1) + 0.25.
                const double at = (i - 1) + data[i - 1] / (data[i - 1] - data[i]);

                if (firstCrossing < 0.0)
                    firstCrossing = at;

                lastCrossing = at;
                ++crossings;
            }

        // Crossings − 1 whole periods lie between the first and last crossing. With fewer than two
        // crossings hz stays 0, which fails expectTheTone.
        if (crossings > 1)
            result.hz = (crossings - 1) / ((lastCrossing - firstCrossing) / rate);

        return result;
    }

    enum class Source
    {
        wav44,
        wav48,
        wav96,
        singleMap44,
        multiMap44,
        containerFlac48,
        embeddedState44
    };

    const char* nameOf (Source source)
    {
        switch (source)
        {
            case Source::wav44: return "WAV at 44.1 kHz";
            case Source::wav48: return "WAV at 48 kHz";
            case Source::wav96: return "WAV at 96 kHz";
            case Source::singleMap44: return "single sound map at 44.1 kHz";
            case Source::multiMap44: return "multi sound map at 44.1 kHz";
            case Source::containerFlac48: return "container FLAC record at 48 kHz";
            case Source::embeddedState44: return "state with embedded audio at 44.1 kHz";
        }

        return "";
    }

    /** A state whose first track names these files, one sound each. */
    juce::MemoryBlock fileState (std::initializer_list<juce::File> soundFiles)
    {
        juce::MemoryBlock state;
        ProcessorHarness session;

        for (auto& soundFile : soundFiles)
            session.addSound (0, std::make_unique<TrackSound>()).path = soundFile.getFullPathName();

        session->getStateInformation (state);
        return state;
    }

    /** A processor as a host runs it, with the tone given as one source on track 1, hit on the first step. */
    class TonePlayer
    {
    public:
        // The harness starts at the given rate with the tests' fixed block size.
        explicit TonePlayer (double rate) : harness (rate, blockSize)
        {
            harness->requestWaitIntervalMs = 1; // no audio runs while a sound map goes in
        }

        /** Gives the processor the source, the way the program's users do. */
        void load (Source source)
        {
            switch (source)
            {
                // Each WAV is written at the rate its tone was made for, so the file's stated rate
                // matches its content.
                case Source::wav44: loadState (fileState ({ writeWav (file ("tone44.wav"), tone (44100.0), 44100.0) })); break;
                case Source::wav48: loadState (fileState ({ writeWav (file ("tone48.wav"), tone (48000.0), 48000.0) })); break;
                case Source::wav96: loadState (fileState ({ writeWav (file ("tone96.wav"), tone (96000.0), 96000.0) })); break;
                case Source::singleMap44: importMap ("tone.PKVT1SoundMap"); break;
                case Source::multiMap44: importMap ("tone.PKVT1MultiSoundMap"); break;
                case Source::containerFlac48:
                {
                    const auto bytes = ContainerBuilder::bin ({ ContainerBuilder::flacRecord (tone (48000.0), 48000.0) });
                    loadState (fileState ({ folder.write ("tone.peloxsound", bytes) }));
                    break;
                }
                case Source::embeddedState44:
                {
                    // The path names a file that is never written, so the sound can only come from
                    // the state's embedded samples.
                    StateModel model;
                    model.embeddedAudio = true;
                    SoundModel sound;
                    sound.path = "/gone/tone.wav";
                    sound.channels = channelsOf (tone (44100.0));
                    // At 44.1 kHz this is 8820 frames.
                    sound.samplesPerChannel = (int) sound.channels[0].size();
                    model.tracks[0].sounds.push_back (sound);
                    loadState (buildStateStream (model, StateStreamFormat::currentVersion));
                    break;
                }
            }

            // Every source must yield exactly one sound on track 0, the one the step below plays.
            auto& track = harness->sequencer.tracks[0];
            ASSERT_EQ (track.getNumSounds(), 1);

            // Entry 0 is set for every variation, so the hit does not depend on which variation is
            // selected. Accent is turned off so the hit's level does not vary.
            for (int variation = 0; variation < EngineLimits::numVariations; ++variation)
                track.steps.at (0, variation, 0, 0) = 127;

            track.useAccent = false;

            // A fixed internal tempo keeps the step timing independent of any host transport.
            harness->sequencer.useInternalBpm = true;
            harness->sequencer.internalBpm = 120;
        }

        /** The host switches the device's rate: the processor is prepared again. */
        void prepare (double rate)
        {
            // The harness's own rate is updated first, because isAtRate and playFirstHit measure
            // against it.
            harness.sampleRate = rate;
            harness->setRateAndBufferSizeDetails (rate, blockSize);
            harness->prepareToPlay (rate, blockSize);
        }

        /** Lets the message loop and the audio thread run, the way the program does, until every sound is at the
            processor's rate and swapped in. */
        void settle()
        {
            // A 20 s deadline turns a conversion that never finishes into a test failure rather
            // than a hang.
            const auto deadline = juce::Time::getMillisecondCounter() + 20000;

            while (juce::Time::getMillisecondCounter() < deadline)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
                // Processing a block each pass lets the audio side take swaps the converter has
                // requested.
                harness.processBlock (blockSize);

                // Done only when the converter is idle and every sound is at the rate with no load
                // or swap pending.
                if (! harness->rateConverter.isBusy() && isAtRate())
                    return;
            }

            ADD_FAILURE() << "the sounds did not reach the processor's rate";
        }

        bool isAtRate()
        {
            for (auto& track : harness->sequencer.tracks)
                for (auto& sound : track.sounds)
                    if (sound->isSwapRequested() || sound->awaitingLoad || sound->sampleRate != harness->sampleRate.load())
                        return false;

            return true;
        }

        /** Starts the pattern again and measures the first hit. */
        Measured playFirstHit()
        {
            // Restarting puts the hit at the start of the render. Twice the tone's length (0.4 s,
            // 17640 samples at 44.1 kHz) holds the whole tone with silence after it.
            harness->transportRequest.store ((int) TransportRequest::restart);
            const auto rate = harness.sampleRate;
            const auto output = harness.render ((int) (rate * toneSeconds * 2), blockSize);
            return measure (output, rate);
        }

        juce::File file (const juce::String& name) const { return folder.folder.getChildFile (name); }

        ProcessorHarness harness;

    private:

        void loadState (const juce::MemoryBlock& state)
        {
            harness->setStateInformation (state.getData(), (int) state.getSize());
            harness->rateConverter.finishAll(); // its files load off the message thread
        }

        void importMap (const juce::String& name)
        {
            SoundMapBuilder::Map map;
            // A map with one track record holding one sound made from the 44.1 kHz tone.
            map.tracks.push_back ({ 0, 0, SoundMapBuilder::countOfSounds,
                                    { SoundMapBuilder::SoundRecord::withSamples (channelsOf (tone (44100.0))) } });
            const auto mapFile = folder.write (name, SoundMapBuilder::compress (SoundMapBuilder::data (map)));
            // Read with no progress callback.
            auto read = SoundMapFile::readFile (mapFile, 0);
            ASSERT_TRUE (read.succeeded()) << read.error;

            // Every track is cleared first so the map's sound is the only one, as load's check
            // requires.
            for (int track = 0; track < EngineLimits::numTracks; ++track)
                harness->sequencer.tracks[track].clearSounds();

            SoundMapInstall::replaceAllSounds (*harness, read);
        }

        ScratchFolder folder;
    };

    // Checks 500 ± 0.5 Hz and 0.2 ± 0.0002 s.
    void expectTheTone (const Measured& measured)
    {
        EXPECT_NEAR (measured.hz, toneHz, toneHz * tolerance) << "frequency";
        EXPECT_NEAR (measured.seconds, toneSeconds, toneSeconds * tolerance) << "length";
    }

    constexpr Source allSources[] = { Source::wav44,      Source::wav48,           Source::wav96,
                                      Source::singleMap44, Source::multiMap44,     Source::containerFlac48,
                                      Source::embeddedState44 };

    constexpr double deviceRates[] = { 44100.0, 48000.0, 96000.0 };
} // namespace

//==============================================================================
TEST (SoundRates, EverySourcePlaysAtItsPitchWhateverTheOrderOfLoadAndPrepare)
{
    // 7 sources × 3 rates, each played in both orders of load and prepare.
    for (auto source : allSources)
        for (double rate : deviceRates)
        {
            SCOPED_TRACE (std::string (nameOf (source)) + ", device at " + std::to_string ((int) rate) + " Hz");

            {
                SCOPED_TRACE ("loaded, then prepared");
                // Loaded at 44.1 kHz and prepared afterwards, so the sound must be converted after
                // the rate changes.
                TonePlayer player (44100.0);
                player.load (source);
                player.prepare (rate);
                player.settle();
                expectTheTone (player.playFirstHit());
            }

            {
                SCOPED_TRACE ("prepared, then loaded");
                // Prepared at the device's rate first, so the load itself must produce data at
                // that rate, checked before settle runs.
                TonePlayer player (rate);
                player.load (source);
                EXPECT_EQ (player.harness->sequencer.tracks[0].getSound (0)->sampleRate, (float) rate)
                    << "loaded at the device's rate";
                player.settle();
                expectTheTone (player.playFirstHit());
            }
        }
}

TEST (SoundRates, EverySourceFollowsTheDeviceFrom44To48To96AndBackWhilePlaying)
{
    for (auto source : allSources)
    {
        SCOPED_TRACE (nameOf (source));
        TonePlayer player (44100.0);
        player.load (source);
        player.settle();
        expectTheTone (player.playFirstHit());

        for (double rate : { 48000.0, 96000.0, 44100.0 })
        {
            SCOPED_TRACE ("device at " + std::to_string ((int) rate) + " Hz");
            // The pattern is started before the rate changes, so conversion happens while blocks
            // are being processed.
            player.harness->transportRequest.store ((int) TransportRequest::start);
            player.prepare (rate);
            player.settle(); // the pattern goes on playing while the sounds are made again
            expectTheTone (player.playFirstHit());
        }
    }
}

TEST (SoundRates, DataIsAlwaysConvertedFromWhatWasGivenNeverFromConvertedData)
{
    TonePlayer player (44100.0);
    player.load (Source::multiMap44);
    const auto given = tone (44100.0);
    // This reference is held across every rate change, so the same TrackSound must survive them.
    auto& sound = *player.harness->sequencer.tracks[0].getSound (0);

    for (double rate : { 48000.0, 96000.0, 44100.0 })
    {
        SCOPED_TRACE ("device at " + std::to_string ((int) rate) + " Hz");
        player.prepare (rate);
        player.settle();

        EXPECT_EQ (sound.sampleRate, (float) rate) << "the rate names the data the sound holds";
        // The comparison is against the 44.1 kHz tone resampled directly to the rate. Data
        // resampled again from the previous rate's data would differ.
        EXPECT_EQ (channelsOf (sound.activeSamples()), channelsOf (SoundResampler::atRate (given, 44100.0, rate)))
            << "made from the map's data, not from the data of the rate before";

        // At its own rate the sound keeps no separate original; at any other rate original holds
        // what was given.
        if (rate == 44100.0)
            EXPECT_EQ (sound.original, nullptr) << "back at its own rate, the data is the map's again";
        else
            ASSERT_NE (sound.original, nullptr);
    }

    // Returning to 44.1 kHz restores the given samples exactly, not a round trip through 48 and 96
    // kHz.
    EXPECT_EQ (channelsOf (sound.activeSamples()), channelsOf (given)) << "back at 44.1 kHz: the map's samples exactly";
}

TEST (SoundRates, SavedAndLoadedAgainAtAnUnchangedRateTheStateStaysTheSame)
{
    // A state with embedded audio from a session at 48 kHz carries the data as it was given, at 44.1 kHz, and reads
    // back to the same samples and the same state.
    TonePlayer player (48000.0);
    player.load (Source::embeddedState44);
    player.settle();
    // With embeddedAudio set, the saved state carries the samples themselves.
    player.harness->embeddedAudio = true;

    juce::MemoryBlock first, second;
    player.harness->getStateInformation (first);

    // A fresh processor at the same rate loads the state. One block lets any pending swap happen
    // before it is saved again.
    ProcessorHarness again (48000.0, blockSize);
    again->setStateInformation (first.getData(), (int) first.getSize());
    again->rateConverter.finishAll();
    again.processBlock (blockSize);
    again->getStateInformation (second);

    // The two saved states must match byte for byte.
    EXPECT_EQ (first, second);
    auto& sound = *again->sequencer.tracks[0].getSound (0);
    EXPECT_EQ (sound.sampleRate, 48000.0f);
    ASSERT_NE (sound.original, nullptr) << "the data as given is kept";
    EXPECT_EQ (sound.original->sampleRate, 44100.0);
    EXPECT_EQ (channelsOf (sound.activeSamples()),
               channelsOf (player.harness->sequencer.tracks[0].getSound (0)->activeSamples()));

    // The same state on a device at 44.1 kHz plays the tone there.
    TonePlayer elsewhere (44100.0);
    // The same state on a 44.1 kHz device. Only variation 0's first step is set here, unlike in
    // load.
    elsewhere.harness->setStateInformation (first.getData(), (int) first.getSize());
    elsewhere.harness->rateConverter.finishAll();
    auto& track = elsewhere.harness->sequencer.tracks[0];
    track.steps.at (0, 0, 0, 0) = 127;
    track.useAccent = false;
    elsewhere.settle();
    expectTheTone (elsewhere.playFirstHit());
}

TEST (SoundRates, AContainerFramesRecordIsTakenAt44100Hz)
{
    ScratchFolder folder;
    std::vector<juce::int16> frames;
    // The record holds raw int16 frames with no rate, so the loader's assumed 44.1 kHz decides the
    // converted length.
    const auto given = tone (44100.0);

    // Each sample is scaled to the int16 range and rounded.
    for (int frame = 0; frame < given.getNumSamples(); ++frame)
        frames.push_back ((juce::int16) std::lround (given.getSample (0, frame) * 32767.0f));

    const auto file = folder.write ("frames.peloxsound", ContainerBuilder::bin ({ ContainerBuilder::int16Record (1, { frames }) }));

    ProcessorHarness harness (48000.0, blockSize);
    TrackSound sound;
    bool samplesLoaded = false;
    harness->loadSoundFile (file, &sound, 0, &samplesLoaded);

    ASSERT_TRUE (samplesLoaded);
    EXPECT_EQ (sound.sampleRate, 48000.0f);
    // Loaded into a 48 kHz processor, the 8820 frames become convertedLength(8820, 44100, 48000)
    // frames.
    EXPECT_EQ (sound.loadingSamples().getNumSamples(),
               (int) SoundResampler::convertedLength (given.getNumSamples(), 44100.0, 48000.0));
}

TEST (SoundRates, ASoundWhoseFileNoLongerReadsTheSameIsMadeFromTheDataItHolds)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> change;
        bool reported; // the file's failure is named in the load-error message
    };

    const Case cases[] = {
        { "the file was replaced by another sound",
          [] (const juce::File& file) {
              auto other = tone (44100.0, 2);
              other.applyGain (0.1f);
              // The replacement is stereo, quieter and at 22050 Hz. Data rebuilt from this file
              // would change the measured tone.
              writeWav (file, other, 22050.0);
          },
          false },
        { "the file is gone", [] (const juce::File& file) { file.deleteFile(); }, false },
        { "the file looks the same but its header now claims more than it holds",
          [] (const juce::File& file) {
              const auto modified = file.getLastModificationTime();
              juce::MemoryBlock bytes;
              ASSERT_TRUE (file.loadFileAsData (bytes));
              const char tag[] = "data";
              const auto* begin = static_cast<const char*> (bytes.getData());
              // Finds the first "data" tag in the WAV bytes.
              const auto at = (int) (std::search (begin, begin + bytes.getSize(), tag, tag + 4) - begin);
              // The 4-byte size field after the tag must lie inside the file.
              ASSERT_LT (at, (int) bytes.getSize() - 8);
              const juce::uint32 huge = 0x7ffffff0; // the data chunk's size
              bytes.copyFrom (&huge, at + 4, sizeof (huge));
              file.replaceWithData (bytes.getData(), bytes.getSize());
              // The old modification time is restored, so the file looks unchanged by its
              // timestamp.
              file.setLastModificationTime (modified);
          },
          true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TonePlayer player (44100.0);
        player.load (Source::wav44);
        player.settle();
        // The file changes after the sound is loaded and before the rate changes, so the 48 kHz
        // data must come from what the sound already holds.
        c.change (player.file ("tone44.wav"));

        player.prepare (48000.0);
        player.settle();
        expectTheTone (player.playFirstHit());
        // Only the damaged header is reported; a replaced or missing file is not.
        EXPECT_EQ (player.harness->soundLoadReport.hasPendingReport(), c.reported);
    }
}

TEST (SoundRates, TheStandaloneProgramsSessionWaitsForTheDevicesRateAndLoadsAtIt)
{
    ScratchFolder folder;
    const auto toneFile = writeWav (folder.folder.getChildFile ("tone.wav"), tone (44100.0), 44100.0);
    const auto corrupt = folder.write ("corrupt.wav", wavBytes (1, 44100, 16, 2000000, 64)); // claims more than it has
    const auto state = fileState ({ toneFile, corrupt });

    // The program's processor, as its holder makes it: no prepareToPlay before the session is restored.
    ProcessorHarness harness (44100.0, blockSize, false);
    // The type applies to the next processor created. It is reset right after so later processors
    // do not inherit the standalone type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    harness.processor = std::make_unique<PeloxKvt1AudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto& p = *harness;
    ASSERT_EQ (p.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    p.enableAllBuses();
    p.formatManager.registerBasicFormats();
    ProcessorHarness::openLoadedGate (p);
    // Sound loads are held once the gate is open and before any prepare.
    ASSERT_TRUE (p.soundLoadsHeld());

    p.setStateInformation (state.getData(), (int) state.getSize());
    auto& sound = *p.sequencer.tracks[0].getSound (0);
    EXPECT_TRUE (sound.awaitingLoad);
    EXPECT_EQ (sound.loadingSamples().getNumSamples(), 0) << "nothing read before the device's rate is known";
    EXPECT_FALSE (p.soundLoadReport.hasPendingReport());

    juce::MemoryBlock meanwhile;
    p.getStateInformation (meanwhile);
    // A session saved before the device opens matches the restored state byte for byte.
    EXPECT_EQ (meanwhile, state) << "a session saved meanwhile names the same files";

    // The device opens at 48 kHz.
    p.setRateAndBufferSizeDetails (48000.0, blockSize);
    p.prepareToPlay (48000.0, blockSize);
    // Preparing releases the held loads.
    EXPECT_FALSE (p.soundLoadsHeld());

    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    // Waits until the sound is loaded, the converter is idle and no swap is pending, or until 20 s
    // have passed.
    while ((sound.awaitingLoad || p.rateConverter.isBusy() || sound.isSwapRequested()) &&
           juce::Time::getMillisecondCounter() < deadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        harness.processBlock (blockSize);
    }

    EXPECT_FALSE (sound.awaitingLoad);
    EXPECT_EQ (sound.sampleRate, 48000.0f);
    EXPECT_EQ (sound.activeSamples().getNumSamples(),
               (int) SoundResampler::convertedLength (tone (44100.0).getNumSamples(), 44100.0, 48000.0));
    // Only after the held loads run is the corrupt file reported.
    EXPECT_TRUE (p.soundLoadReport.hasPendingReport()) << "the damaged file is named in the one message";
}

TEST (SoundRates, StoredDataIsConvertedOnlyFromARateASoundMayHaveAndWithinTheLoadsBudget)
{
    // A few bytes of a map or a state must not make the program convert without end: a stored rate far below any
    // in real use multiplies the samples by the ratio of the rates.
    struct Case
    {
        const char* name;
        float storedRate;
        juce::int64 budget;
        bool converted;
    };

    const auto given = tone (44100.0);
    // The tone is mono, so the converted sample count equals its converted frame count at 48 kHz.
    const auto convertedSamples = (juce::int64) SoundResampler::convertedLength (given.getNumSamples(), 44100.0, 48000.0);

    const Case cases[] = {
        { "a rate in real use", 44100.0f, SoundLimits::maxConvertedSamples, true },
        { "the lowest stored rate taken", (float) SoundLimits::minStoredRate, SoundLimits::maxConvertedSamples, true },
        { "below it", (float) SoundLimits::minStoredRate - 1.0f, SoundLimits::maxConvertedSamples, false },
        { "not a rate", 0.0f, SoundLimits::maxConvertedSamples, false },
        { "negative", -44100.0f, SoundLimits::maxConvertedSamples, false },
        { "above the highest", 1.0e9f, SoundLimits::maxConvertedSamples, false },
        { "exactly what is left of the budget", 44100.0f, convertedSamples, true },
        { "more than is left of the budget", 44100.0f, convertedSamples - 1, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TrackSound sound;
        sound.path = "/maps/tone.wav";
        sound.loadingSamples().makeCopyOf (given);
        sound.sampleRate = c.storedRate;
        SoundLoadReport report;
        // Failures are collected between beginCollecting and endCollectingAndTake rather than
        // reported one by one.
        report.beginCollecting();
        auto budget = c.budget;

        // The budget is passed by pointer and reduced by what a conversion makes.
        EXPECT_EQ (SoundFileLoader::convertLoadingData (report, sound, 48000.0, true, &budget), c.converted);
        const auto failures = report.endCollectingAndTake();

        if (c.converted)
        {
            EXPECT_TRUE (failures.empty());
            EXPECT_EQ (sound.sampleRate, 48000.0f);
            const auto& made = sound.loadingSamples();
            // The cost is channels × samples of the data made at 48 kHz.
            EXPECT_EQ (c.budget - budget, (juce::int64) made.getNumChannels() * made.getNumSamples())
                << "the budget pays for what was made";
        }
        else
        {
            ASSERT_EQ (failures.size(), 1u) << "named in the load's one message";
            EXPECT_EQ (failures[0].path, sound.path);
            EXPECT_EQ (sound.loadingSamples().getNumSamples(), 0) << "nothing of it is swapped in";
            EXPECT_EQ (budget, c.budget) << "a refused sound costs nothing";
        }
    }
}
