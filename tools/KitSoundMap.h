#pragma once

// The multi sound map of the bundled kit that ships in the data folder's "Sound Maps": eight sounds of
// "Sounds/Pelox Kit", one on each track, written by the program's own sound map writer. The data generator
// writes it; a test checks that the committed file holds what this code writes now.

#include "engine/sequencer/SequencerTrack.h"
#include "engine/sounds/SoundMapFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <memory>

namespace KitSoundMap
{
    constexpr const char* folderName = "Sound Maps";
    constexpr const char* fileName = "Pelox Kit.PKVT1MultiSoundMap";

    /** Where the kit lies, from the data folder; the stored paths start with it. */
    constexpr const char* kitFolder = "Sounds/Pelox Kit";

    /** The sound of each track, 1 to 8: the first four are the page the program starts on. */
    constexpr std::array<const char*, EngineLimits::numTracks> trackSounds {
        "Kick.wav", "Snare.wav",   "Hat Closed.wav", "Hat Open.wav",
        "Clap.wav", "Tom Low.wav", "Tom High.wav",   "Cymbal Crash.wav",
    };

    using Tracks = std::array<SequencerTrack, EngineLimits::numTracks>;

    /** Fills each track's list with its kit sound, read as the file holds it (its own rate, not converted), with
        the settings a new sound has. Each sound's path is relative to the data folder, so the map names the
        same file wherever the data folder lies. Returns an error naming the file, or an empty string. */
    inline juce::String fillTracks (const juce::File& dataFolder, Tracks& tracks)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        for (size_t track = 0; track < tracks.size(); ++track)
        {
            const juce::String relativePath = juce::String (kitFolder) + "/" + trackSounds[track];
            const auto file = dataFolder.getChildFile (relativePath);
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

            if (reader == nullptr)
                return "cannot read " + file.getFullPathName();

            auto sound = std::make_unique<TrackSound>();
            auto& samples = sound->buffers[sound->activeBuffer];
            samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);

            if (! reader->read (&samples, 0, samples.getNumSamples(), 0, true, true))
                return "cannot read " + file.getFullPathName();

            sound->path = relativePath;
            sound->sampleRate = (float) reader->sampleRate;
            tracks[track].clearSounds();
            tracks[track].addSound (std::move (sound));
        }

        return {};
    }

    /** Writes the map into the data folder's "Sound Maps" (made when missing). Returns an error, or an empty
        string. */
    inline juce::String write (const juce::File& dataFolder)
    {
        auto tracks = std::make_unique<Tracks>();

        if (auto error = fillTracks (dataFolder, *tracks); error.isNotEmpty())
            return error;

        const auto folder = dataFolder.getChildFile (folderName);

        if (const auto made = folder.createDirectory(); made.failed())
            return "cannot create " + folder.getFullPathName() + ": " + made.getErrorMessage();

        const auto file = folder.getChildFile (fileName);

        if (auto error = SoundMapFile::writeFile (file, tracks->data(), 0, EngineLimits::numTracks - 1);
            error.isNotEmpty())
            return error + " " + file.getFullPathName();

        return {};
    }
} // namespace KitSoundMap
