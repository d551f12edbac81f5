// The sound panel's work while an audio thread plays the sounds it changes: sounds inserted and previewed
// (load, hand-over, audition), loop decays sent to the playing voices, sounds removed and all cleared through
// the requests. Built with ThreadSanitizer by tools/run-tsan.sh, which fails on any race; in the ordinary build
// the lists end as the requests left them, with nothing pending.

#include "HostAudioThread.h"
#include "ProcessorHarness.h"

#include "ui/sounds/PFilePreviewComponent.h"
#include "ui/sounds/SoundHandOff.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (SoundPanelConcurrency, InsertPreviewLoopDecayAndRemovalsWhileTheAudioThreadPlays)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 128;
    constexpr int iterations = 120;
    constexpr int toneFrames = 1000;
    constexpr int tracksUsed = 4;
    constexpr int clearAllEvery = 40;

    ProcessorHarness harness (rate, blockSize);
    auto& p = *harness;
    p.sequencer.useInternalBpm = true;
    p.sequencer.internalBpm = InternalTempo::maximumBpm; // hits in nearly every block

    for (int t = 0; t < tracksUsed; ++t)
        for (int step = 0; step < EngineLimits::numSteps; ++step)
            p.sequencer.tracks[t].steps.at (0, 0, 0, step) = 127;

    p.transportRequest = (int) TransportRequest::start;
    p.requestWaitIntervalMs = 5; // the audio thread serves a request within a block or two

    const auto folder = juce::File::createTempFile ("pelox-panel-race");
    folder.createDirectory();
    const auto tone = folder.getChildFile ("Tone.wav");
    {
        juce::WavAudioFormat wav;
        auto stream = tone.createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> samples (1, toneFrames);

        for (int i = 0; i < toneFrames; ++i)
            samples.setSample (0, i, 0.5f * std::sin ((float) i * 0.05f));

        writer->writeFromAudioSampleBuffer (samples, 0, toneFrames);
    }

    HostAudioThread audio (p, blockSize);

    PFilePreviewComponent preview (p);
    int expectedSounds[tracksUsed] {};

    for (int i = 0; i < iterations; ++i)
    {
        const int track = i % tracksUsed;

        // Insert: a new empty sound appended while processing is suspended, then previewed.
        auto& sound = harness.addSound (track, std::make_unique<TrackSound>());
        ++expectedSounds[track];
        p.selectedSound = &sound;
        p.previewTrack = track;
        preview.selectedFileChanged (tone);

        // The panel's looped toggle and loop decay slider.
        sound.looped = true;
        sound.loopDecay = 0.1f + 0.8f * (float) (i % 10) / 10.0f;
        p.loopDecayRequests.fetch_or (1u << (unsigned) track);

        if (i % 3 == 2)
        {
            SoundHandOff::removeSound (p, track, &sound);
            --expectedSounds[track];
        }

        if (i % clearAllEvery == clearAllEvery - 1)
        {
            SoundHandOff::clearAllSounds (p);
            std::fill (std::begin (expectedSounds), std::end (expectedSounds), 0);
        }
    }

    EXPECT_TRUE (p.waitForSoundRequests()) << "the audio thread serves every request";

    audio.waitForBlocks (2);
    audio.stop();

    for (int t = 0; t < tracksUsed; ++t)
    {
        ASSERT_EQ (p.sequencer.tracks[t].getNumSounds(), expectedSounds[t]) << t;

        for (auto& sound : p.sequencer.tracks[t].sounds)
        {
            EXPECT_EQ (sound->path, tone.getFullPathName());
            EXPECT_EQ (sound->activeSamples().getNumSamples(), toneFrames);
        }
    }

    EXPECT_FALSE (p.hasPendingSoundRequests());
    folder.deleteRecursively();
}
