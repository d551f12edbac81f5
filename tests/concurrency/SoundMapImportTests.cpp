// A sound map put into the processor while an audio thread plays, as a host runs it: blocks under the
// processor's callback lock, none while processing is suspended.

#include "HostAudioThread.h"
#include "ProcessorHarness.h"
#include "SoundMapBuilder.h"

#include "engine/sounds/SoundMapFile.h"
#include "engine/sounds/SoundMapInstall.h"

#include <gtest/gtest.h>

#include <thread>

TEST (SoundMapImportWhilePlaying, TheAudioThreadServesTheClearAllAndThenPlaysTheNewData)
{
    ProcessorHarness harness;
    auto& processor = *harness;
    processor.requestWaitIntervalMs = 1;
    processor.requestWaitRounds = 1000 * 1000; // the audio thread serves the requests within a few blocks

    for (int track = 0; track < EngineLimits::numTracks; ++track)
    {
        harness.addSound (track, ProcessorHarness::makeSound (1, 64, [] (int, int) { return 0.25f; }));
        processor.sequencer.tracks[track].steps.at (0, 0, 0, 0) = 100; // hits keep voices of the old sounds busy
    }

    processor.sequencer.start();

    const std::vector<std::vector<float>> samples { { 0.5f, -0.5f, 0.25f }, { 0.125f, 0.0f, -1.0f } };
    SoundMapBuilder::Map map;
    map.tracks = { { 0,
                     PlayStyle::roundRobin,
                     SoundMapBuilder::countOfSounds,
                     { SoundMapBuilder::SoundRecord::withSamples (samples) } } };
    juce::MemoryInputStream in (SoundMapBuilder::data (map), true);
    auto contents = SoundMapFile::readData (in, -1);
    ASSERT_TRUE (contents.succeeded()) << contents.error;

    HostAudioThread audio (processor, 32);

    const bool served = SoundMapInstall::replaceAllSounds (processor, contents);

    // The audio thread takes up the new data by itself.
    while (processor.hasPendingSoundRequests())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    audio.stop();

    EXPECT_TRUE (served);
    auto& track = processor.sequencer.tracks[0];
    ASSERT_EQ (track.getNumSounds(), 1);
    EXPECT_EQ (track.playStyle.load(), PlayStyle::roundRobin);
    EXPECT_EQ (track.sounds[0]->activeSamples().getSample (1, 2), samples[1][2]);

    for (int other = 1; other < EngineLimits::numTracks; ++other)
        EXPECT_EQ (processor.sequencer.tracks[other].getNumSounds(), 0) << "track " << other;
}
