#pragma once

// The two patterns the render benchmark measures and the golden render test hashes, played on the bundled kit:
// a typical groove and a dense case that keeps hundreds of voices alive. Both set up a processor before it
// plays (message thread, processing not yet started). Needs PELOX_SOURCE_DIR (the repository root).

#include "engine/processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iterator>
#include <memory>

namespace RenderPatterns
{
    /** A file of the bundled kit read as it is (44.1 kHz mono), without the loader's rate conversion, so the
        sample data does not depend on the rate the processor runs at. */
    inline juce::AudioBuffer<float> readKitFile (const char* fileName)
    {
        const auto file =
            juce::File (juce::String (PELOX_SOURCE_DIR) + "/data/Sounds/Pelox Kit").getChildFile (fileName);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        juce::AudioBuffer<float> samples;

        if (reader == nullptr)
            return samples;

        samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
        return samples;
    }

    /** A kit sound; with a second file, a stereo sound of the first file on the left and the second on the
        right (cut or padded with silence to the first one's length). */
    inline std::unique_ptr<TrackSound> kitSound (const char* fileName, const char* rightFileName = nullptr)
    {
        auto sound = std::make_unique<TrackSound>();
        auto& samples = sound->buffers[sound->activeBuffer];
        samples = readKitFile (fileName);
        sound->path = fileName;

        if (rightFileName != nullptr && samples.getNumSamples() > 0)
        {
            const auto right = readKitFile (rightFileName);
            samples.setSize (2, samples.getNumSamples(), true, true);
            samples.copyFrom (1, 0, right, 0, 0, juce::jmin (right.getNumSamples(), samples.getNumSamples()));
        }

        return sound;
    }

    /** True when every track has its sounds with sample data (the kit was found). */
    inline bool allSoundsLoaded (const PeloxKvt1AudioProcessor& processor)
    {
        for (const auto& track : processor.sequencer.tracks)
            for (const auto& sound : track.sounds)
                if (sound->activeSamples().getNumSamples() == 0)
                    return false;

        return true;
    }

    /** 8 tracks of one sound each, 19 hits a bar at 97 BPM: kick, snare, closed hats on every eighth, one open
        hat, clap, rim, cowbell and a low tom, spread across the stereo field. */
    inline void setUpTypicalPattern (PeloxKvt1AudioProcessor& processor)
    {
        struct Line
        {
            const char* file;
            int firstStep, stepEvery; // stepEvery 0: the first step only
            float pan;
        };

        constexpr Line lines[EngineLimits::numTracks] = {
            { "Kick.wav", 0, 4, 0.0f },       { "Snare.wav", 4, 8, 0.1f },    { "Hat Closed.wav", 0, 2, -0.4f },
            { "Hat Open.wav", 14, 0, -0.4f }, { "Clap.wav", 12, 0, 0.3f },    { "Rim.wav", 7, 0, 0.6f },
            { "Cowbell.wav", 10, 0, -0.7f },  { "Tom Low.wav", 15, 0, 0.5f },
        };

        auto& sequencer = processor.sequencer;
        sequencer.useInternalBpm = true;
        sequencer.internalBpm = 97; // a tick of a fractional number of samples

        for (int t = 0; t < EngineLimits::numTracks; ++t)
        {
            auto& track = sequencer.tracks[t];
            track.sounds.push_back (kitSound (lines[t].file));
            track.pan = lines[t].pan;

            for (int variation = 0; variation < 2; ++variation)
                for (int step = lines[t].firstStep; step<EngineLimits::numSteps; step += lines[t].stepEvery> 0
                                                        ? lines[t].stepEvery
                                                        : EngineLimits::numSteps)
                    track.steps.at (0, variation, 0, step) = (uint8_t) (127 - 5 * t);
        }
    }

    /** Every half of every track on and four layered sounds per track (every other one stereo, the last one
        looped with a slow fade), with the voice paths mixed in: a pitched track, a reversed one, a reversed and
        pitched one, an attack, a decay, sound volumes and pans. The looped voices pile up to the voice storage's
        limit. */
    inline void setUpDensePattern (PeloxKvt1AudioProcessor& processor)
    {
        constexpr const char* files[] = { "Kick.wav",        "Snare.wav",   "Hat Closed.wav", "Hat Open.wav",
                                          "Clap.wav",        "Rim.wav",     "Shaker.wav",     "Cowbell.wav",
                                          "Tom High.wav",    "Tom Mid.wav", "Tom Low.wav",    "Cymbal Ride.wav",
                                          "Cymbal Crash.wav" };
        constexpr int numFiles = (int) std::size (files);

        auto& sequencer = processor.sequencer;

        for (int t = 0; t < EngineLimits::numTracks; ++t)
        {
            auto& track = sequencer.tracks[t];
            track.pan = (float) (t - 4) / 8.0f;
            track.speed = t == 5 ? 0.75f : t == 3 ? 1.25f : 1.0f;
            track.reverse = t == 6 || t == 3;
            track.decay = t == 7 ? 0.9f : 1.0f;
            track.attack = t == 2 ? 0.3f : 0.0f;

            for (int s = 0; s < 4; ++s)
            {
                const char* left = files[(t + 3 * s) % numFiles];
                const char* right = s % 2 == 1 ? files[(t + 3 * s + 1) % numFiles] : nullptr;
                auto sound = kitSound (left, right);
                sound->looped = s == 3;
                sound->loopDecay = 0.2f;
                sound->volume = 0.5f + 0.25f * (float) s;
                sound->pan = s == 1 ? -0.3f : 0.0f;
                track.sounds.push_back (std::move (sound));
            }

            for (auto& byte : track.steps.bytes)
                byte = 100;
        }
    }

    /** Every voice interpolates: tracks at speeds 0.75 and 1.25, the second half of them reversed, each with a
        mono and a stereo sound, hit on every half of every step. No envelope, loop or pan moves a gain during a
        voice, so what a voice costs is its reading and interpolating. */
    inline void setUpSpeedsPattern (PeloxKvt1AudioProcessor& processor)
    {
        constexpr const char* files[] = { "Kick.wav", "Snare.wav",   "Hat Open.wav", "Clap.wav",
                                          "Rim.wav",  "Tom Mid.wav", "Shaker.wav",   "Cowbell.wav" };
        constexpr int numFiles = (int) std::size (files);

        for (int t = 0; t < EngineLimits::numTracks; ++t)
        {
            auto& track = processor.sequencer.tracks[t];
            track.speed = t % 2 == 0 ? 0.75f : 1.25f;
            track.reverse = t >= EngineLimits::numTracks / 2;
            track.pan = (float) (t - 4) / 8.0f;
            track.sounds.push_back (kitSound (files[t]));
            track.sounds.push_back (kitSound (files[(t + 3) % numFiles], files[(t + 5) % numFiles]));
            track.sounds.back()->volume = 0.7f;

            for (auto& byte : track.steps.bytes)
                byte = 90;
        }
    }
} // namespace RenderPatterns
