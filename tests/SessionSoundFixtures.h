#pragma once

#include "ProcessorHarness.h"
#include "SoundMapBuilder.h"
#include "SoundTestHelpers.h"

#include "engine/sounds/SoundFileLoader.h"
#include "engine/sounds/SoundMapFile.h"

#include <gtest/gtest.h>

#include <vector>

/** The sounds of a session as the program's users give them: WAV files, states that name them, and a sound
    map's sounds. */
namespace SessionSoundFixtures
{
    /** Writes the samples as a 24-bit WAV file at this rate, in place of whatever the file held. */
    inline juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate)
    {
        juce::MemoryBlock bytes;
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), rate, (unsigned int) samples.getNumChannels(), 24, {}, 0));

        if (writer == nullptr)
        {
            ADD_FAILURE() << "no WAV writer";
            return {};
        }

        stream.release();
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
        writer.reset(); // finishes the header
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    /** The state a session saves whose tracks name these files, track by track, soundsPerTrack times each; the
        session may be set up further first. */
    inline juce::MemoryBlock stateNaming (const std::vector<juce::File>& files, int soundsPerTrack = 1,
                                          const std::function<void (PeloxKvt1AudioProcessor&)>& setUp = {})
    {
        ProcessorHarness session;

        if (setUp)
            setUp (*session);

        for (size_t track = 0; track < files.size(); ++track)
            for (int i = 0; i < soundsPerTrack; ++i)
                session.addSound ((int) track, std::make_unique<TrackSound>()).path = files[track].getFullPathName();

        juce::MemoryBlock state;
        session->getStateInformation (state);
        return state;
    }

    /** Adds a sound map's sounds to the tracks its records name, beside the sounds they hold, the way the map's
        install gives a sound its data: converted to the processor's rate from the map's data, which the sound
        keeps. The new sounds go in while no block runs, so the block after takes every new sound's swap. */
    inline void addMapSounds (ProcessorHarness& harness, const SoundMapBuilder::Map& map)
    {
        juce::MemoryInputStream in (SoundMapBuilder::data (map), true);
        auto read = SoundMapFile::readData (in, -1);
        ASSERT_TRUE (read.succeeded()) << read.error;
        auto& report = harness->soundLoadReport;
        report.beginCollecting();

        for (auto& contents : read.tracks)
            for (auto& sound : contents.sounds)
            {
                ASSERT_TRUE (SoundFileLoader::convertLoadingData (report, *sound, harness->sampleRate.load(), true));
                ASSERT_NE (sound->original, nullptr);
            }

        harness->suspendProcessing (true);

        for (int track = 0; track < EngineLimits::numTracks; ++track)
            for (auto& sound : read.tracks[(size_t) track].sounds)
            {
                sound->requestSwap();
                harness->sequencer.tracks[track].addSound (std::move (sound));
            }

        harness->suspendProcessing (false);
        report.addToPending (report.endCollectingAndTake());
    }
} // namespace SessionSoundFixtures
