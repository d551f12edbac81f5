// The device's rate changes again while the sounds of the rate before are still being made: the host stops its
// audio thread, prepares the processor at the new rate and starts it again, several times, while the message
// thread puts in what the converter has made, loads sounds and states and saves the session. Built with
// ThreadSanitizer by tools/run-tsan.sh, which fails on any race; in the ordinary build every sound ends at the
// last rate holding exactly what its file or the data it was given makes at that rate.

#include "HostAudioThread.h"
#include "ProcessorHarness.h"
#include "SessionSoundFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace
{
    constexpr int blockSize = 128;
    constexpr int firstMapTrack = 4;      // tracks 1 to 4 name files, tracks 5 to 8 hold a sound map's data
    constexpr int soundsPerFileTrack = 2; // the converter has more files to read than the panel reads meanwhile

    /** Whether two buffers hold the same samples, saying where they first differ when they do not. */
    ::testing::AssertionResult sameSamples (const juce::AudioBuffer<float>& actual,
                                            const juce::AudioBuffer<float>& expected)
    {
        if (actual.getNumChannels() != expected.getNumChannels() || actual.getNumSamples() != expected.getNumSamples())
            return ::testing::AssertionFailure()
                   << actual.getNumChannels() << " x " << actual.getNumSamples() << " frames instead of "
                   << expected.getNumChannels() << " x " << expected.getNumSamples();

        for (int channel = 0; channel < expected.getNumChannels(); ++channel)
            for (int frame = 0; frame < expected.getNumSamples(); ++frame)
                if (actual.getSample (channel, frame) != expected.getSample (channel, frame))
                    return ::testing::AssertionFailure() << "channel " << channel << " differs at frame " << frame;

        return ::testing::AssertionSuccess();
    }

    /** The sounds of the session: WAV files of tones at several rates, and a sound map's tones at others. */
    struct Source
    {
        const char* name;
        int numChannels;
        double rate;
        double seconds;
    };

    const Source fileSources[] = { { "low.wav", 1, 44100.0, 0.8 },
                                   { "wide.wav", 2, 48000.0, 0.6 },
                                   { "high.wav", 1, 96000.0, 0.5 },
                                   { "mid.wav", 2, 22050.0, 1.0 } };

    const Source mapSources[] = { { "/map/a.wav", 1, 32000.0, 0.15 },
                                  { "/map/b.wav", 2, 22050.0, 0.2 },
                                  { "/map/c.wav", 1, 32000.0, 0.1 },
                                  { "/map/d.wav", 2, 22050.0, 0.25 } };

    int framesOf (const Source& source)
    {
        return (int) (source.rate * source.seconds);
    }

    juce::AudioBuffer<float> toneOf (const Source& source)
    {
        return makeTone (source.numChannels, framesOf (source));
    }

    juce::File writeToneFile (const ScratchFolder& scratch, const Source& source)
    {
        return SessionSoundFixtures::writeWav (scratch.folder.getChildFile (source.name), toneOf (source), source.rate);
    }

    /** The state a session saves whose first tracks name these files (soundsPerFileTrack times each), and whose
        every track hits on every step at the fastest tempo. */
    juce::MemoryBlock stateNaming (const std::vector<juce::File>& files)
    {
        return SessionSoundFixtures::stateNaming (files, soundsPerFileTrack, [] (PeloxKvt1AudioProcessor& session) {
            session.sequencer.useInternalBpm = true;
            session.sequencer.internalBpm = InternalTempo::maximumBpm;

            for (auto& track : session.sequencer.tracks)
                for (auto& byte : track.steps.bytes)
                    byte = 100;
        });
    }

    /** The sound map's sounds on the map tracks. */
    void addMapSounds (ProcessorHarness& harness)
    {
        SoundMapBuilder::Map map;

        for (int track = firstMapTrack; track < EngineLimits::numTracks; ++track)
        {
            const auto& source = mapSources[track - firstMapTrack];
            auto record = SoundMapBuilder::SoundRecord::withSamples (channelsOf (toneOf (source)));
            record.path = source.name;
            record.sampleRate = (float) source.rate;
            map.tracks.push_back ({ track, 0, SoundMapBuilder::countOfSounds, { record } });
        }

        SessionSoundFixtures::addMapSounds (harness, map);
    }
} // namespace

TEST (RateChangeConcurrency, TheHostChangesTheRateAgainWhileConversionsAreInFlight)
{
    ScratchFolder scratch;
    std::vector<juce::File> files;
    std::map<juce::String, Source> sourceOf; // of every sound, by its path

    for (const auto& source : fileSources)
    {
        files.push_back (writeToneFile (scratch, source));
        sourceOf[files.back().getFullPathName()] = source;
    }

    for (const auto& source : mapSources)
        sourceOf[source.name] = source;

    auto secondsOf = [&] (const juce::String& path) { return framesOf (sourceOf.at (path)) / sourceOf.at (path).rate; };

    const auto sessionState = stateNaming (files);

    ProcessorHarness harness (44100.0, blockSize);
    auto& p = *harness;
    p.requestWaitIntervalMs = 1; // the audio thread serves the panel's waits within a few blocks
    p.requestWaitRounds = 20000;

    auto loadSession = [&]
    {
        p.setStateInformation (sessionState.getData(), (int) sessionState.getSize());
        p.rateConverter.finishAll(); // the files load off the message thread
        addMapSounds (harness);
        p.transportRequest.store ((int) TransportRequest::start);
    };

    loadSession();

    std::optional<HostAudioThread> audio;
    audio.emplace (p, blockSize);
    int samplesNotFinite = 0, changesInFlight = 0;

    auto stopAudio = [&]
    {
        audio->waitForBlocks (audio->blocksProcessed.load() + 2); // the swaps asked for so far are served
        samplesNotFinite += audio->samplesNotFinite.load();
        audio.reset();
    };

    // As a host does it: no block runs while the processor is prepared.
    auto changeRate = [&] (double rate)
    {
        changesInFlight += p.rateConverter.isBusy() ? 1 : 0;
        stopAudio();
        p.setRateAndBufferSizeDetails (rate, blockSize);
        p.prepareToPlay (rate, blockSize);
        audio.emplace (p, blockSize);
    };

    juce::MemoryBlock embeddedState; // saved while sounds were being made

    // The sounds' durations as the state saved with their data gives them: a sound's samples and the rate it
    // names agree, whatever was in flight when it was saved.
    auto expectDurationsAsSaved = [&]
    {
        p.suspendProcessing (true); // no swap is served while the newest data is looked at

        for (auto& track : p.sequencer.tracks)
            for (auto& sound : track.sounds)
            {
                if (sourceOf.count (sound->path) == 0)
                {
                    ADD_FAILURE() << "a sound of no source: " << sound->path;
                    continue;
                }

                EXPECT_NEAR (sound->newestSamples().getNumSamples() / (double) sound->sampleRate,
                             secondsOf (sound->path), 3.0 / sound->sampleRate)
                    << sound->path;
            }

        p.suspendProcessing (false);
    };

    struct Round
    {
        double rate;
        int actAtLook;      // the user acts at this look at the sounds (0: right after their work is queued)
        bool waitForAPutIn; // else the rate changes again as soon as the user has acted
        std::function<void()> act;
    };

    auto reloadFromPanel = [&] (int track, const juce::File& file)
    {
        ASSERT_TRUE (p.waitForSoundRequests()); // the loading buffer is the panel's only once no swap waits
        auto* sound = p.sequencer.tracks[track].getSound (0);
        ASSERT_NE (sound, nullptr);
        bool samplesLoaded = false;
        EXPECT_TRUE (p.loadSoundFile (file, sound, 0, &samplesLoaded));
        ASSERT_TRUE (samplesLoaded);
        sound->requestSwap();
    };

    // Each round the host changes the rate, the user acts while the converter works, and the rate changes
    // again: at once, or once one more sound has gone in; the last round lets every sound go in.
    const Round rounds[] = {
        { 48000.0, 0, false, {} },
        { 96000.0, 1, true, [&] { reloadFromPanel (0, files[1]); } }, // the panel reads a file as the converter does
        { 44100.0, 0, false,
          [&]
          {
              // Replaces the sounds whose work is queued, with the data of sounds saved halfway through.
              ASSERT_GT (embeddedState.getSize(), 0u);
              p.setStateInformation (embeddedState.getData(), (int) embeddedState.getSize());
              expectDurationsAsSaved();
          } },
        { 96000.0, 0, true, loadSession },
        { 48000.0, 1, false, [&] { reloadFromPanel (1, files[2]); } },
    };

    for (size_t roundIndex = 0; roundIndex < std::size (rounds); ++roundIndex)
    {
        const auto& round = rounds[roundIndex];
        SCOPED_TRACE ("device at " + std::to_string ((int) round.rate) + " Hz");
        const bool last = roundIndex + 1 == std::size (rounds);

        changeRate (round.rate);

        // The converter looks at the sounds, as prepareToPlay asked it to, and queues their work.
        p.rateConverter.update();

        auto soundsAtRate = [&]
        {
            int count = 0;

            for (auto& track : p.sequencer.tracks)
                for (auto& sound : track.sounds)
                    count += sound->sampleRate == (float) round.rate ? 1 : 0;

            return count;
        };

        int atRateAfterActing = 0;
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;

        for (int look = 0;; ++look)
        {
            if (look == round.actAtLook)
            {
                if (round.act)
                    round.act();

                atRateAfterActing = soundsAtRate();
            }

            // The session is saved while sounds go in, with their data and without.
            p.embeddedAudio = look % 2 == 0;
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            ASSERT_GT (saved.getSize(), 0u);

            if (p.embeddedAudio)
                embeddedState = saved;

            const bool busy = p.rateConverter.isBusy();
            bool settled = ! busy;

            for (auto& track : p.sequencer.tracks)
                for (auto& sound : track.sounds)
                    settled = settled && ! sound->isSwapRequested() && sound->sampleRate == (float) round.rate;

            const bool changeAgain =
                look >= round.actAtLook && (! busy || ! round.waitForAPutIn || soundsAtRate() > atRateAfterActing);

            if (last ? settled : changeAgain)
                break;

            ASSERT_LT (juce::Time::getMillisecondCounter(), deadline) << "the sounds did not reach the rate";

            // The converter's own timer, and a look of the interface's in between: what is done goes in.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            p.rateConverter.update();
        }
    }

    stopAudio();

    EXPECT_GE (changesInFlight, 2) << "the rate changed while sounds were being made";
    EXPECT_EQ (samplesNotFinite, 0);
    EXPECT_FALSE (p.rateConverter.isBusy());

    // Every sound at the last rate, made from its file or from the data it was given, never from data of a rate
    // in between.
    const double finalRate = rounds[std::size (rounds) - 1].rate;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    SoundLoadReport report;
    report.beginCollecting();
    int fromFiles = 0, fromData = 0;

    for (int trackIndex = 0; trackIndex < EngineLimits::numTracks; ++trackIndex)
    {
        auto& track = p.sequencer.tracks[trackIndex];
        ASSERT_EQ (track.getNumSounds(), trackIndex < firstMapTrack ? soundsPerFileTrack : 1) << "track " << trackIndex;

        for (auto& each : track.sounds)
        {
            const auto& sound = *each;
            SCOPED_TRACE (sound.path);

            EXPECT_EQ (sound.sampleRate, (float) finalRate);
            EXPECT_FALSE (sound.awaitingLoad);
            EXPECT_FALSE (sound.isSwapRequested());

            if (! sound.sourceFile.isValid())
            {
                ++fromData;
                ASSERT_NE (sound.original, nullptr);
                EXPECT_TRUE (sameSamples (
                    sound.activeSamples(),
                    SoundResampler::atRate (sound.original->samples, sound.original->sampleRate, finalRate)));
                EXPECT_TRUE (sameSamples (sound.original->samples, toneOf (sourceOf.at (sound.path))))
                    << "the map's data, as it was given";
                EXPECT_EQ (sound.original->sampleRate, sourceOf.at (sound.path).rate);
            }
            else
            {
                ++fromFiles;
                TrackSound fromFile;
                ASSERT_TRUE (SoundFileLoader::load (formats, report, juce::File (sound.path), fromFile, 0, finalRate)
                                 .samplesLoaded);
                EXPECT_TRUE (sameSamples (sound.activeSamples(), fromFile.loadingSamples()));

                // Converted, the file's data is kept as it was read.
                ASSERT_EQ (sound.original == nullptr, fromFile.original == nullptr);

                if (fromFile.original != nullptr)
                    EXPECT_TRUE (sameSamples (sound.original->samples, fromFile.original->samples));
            }
        }
    }

    EXPECT_EQ (fromFiles, firstMapTrack * soundsPerFileTrack);
    EXPECT_EQ (fromData, EngineLimits::numTracks - firstMapTrack);
    EXPECT_TRUE (report.endCollectingAndTake().empty());
}
