#pragma once

#include "engine/processor/EngineTypes.h"
#include "engine/state/StateStreamFormat.h"

#include <FLAC/stream_encoder.h>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <vector>

/** Sound data as the files and states the program writes hold it, read and written apart from the program's own
    readers and writers. */
namespace StoredSoundData
{
    /** Writes the samples as a FLAC file of any depth the format has (the framework's writer makes 16 and 24 bits
        only): each sample scaled to the largest value of that depth and rounded. */
    inline juce::File writeFlac (const juce::File& file, const juce::AudioBuffer<float>& samples, unsigned rate,
                                 unsigned bits)
    {
        const unsigned numChannels = (unsigned) samples.getNumChannels();
        const auto numFrames = samples.getNumSamples();
        const double fullScale = (double) ((1 << (bits - 1)) - 1);
        std::vector<FLAC__int32> interleaved ((size_t) numFrames * numChannels);

        for (int frame = 0; frame < numFrames; ++frame)
            for (unsigned channel = 0; channel < numChannels; ++channel)
                interleaved[(size_t) frame * numChannels + channel] = (FLAC__int32) std::lround (
                    juce::jlimit (-1.0, 1.0, (double) samples.getSample ((int) channel, frame)) * fullScale);

        std::unique_ptr<FLAC__StreamEncoder, void (*) (FLAC__StreamEncoder*)> encoder (FLAC__stream_encoder_new(),
                                                                                       FLAC__stream_encoder_delete);
        const bool written =
            encoder != nullptr && FLAC__stream_encoder_set_channels (encoder.get(), numChannels) &&
            FLAC__stream_encoder_set_bits_per_sample (encoder.get(), bits) &&
            FLAC__stream_encoder_set_sample_rate (encoder.get(), rate) &&
            FLAC__stream_encoder_set_total_samples_estimate (encoder.get(), (FLAC__uint64) numFrames) &&
            FLAC__stream_encoder_init_file (encoder.get(), file.getFullPathName().toRawUTF8(), nullptr, nullptr) ==
                FLAC__STREAM_ENCODER_INIT_STATUS_OK &&
            FLAC__stream_encoder_process_interleaved (encoder.get(), interleaved.data(), (unsigned) numFrames) &&
            FLAC__stream_encoder_finish (encoder.get());

        if (! written)
            ADD_FAILURE() << "libFLAC did not write " << file.getFullPathName() << " at " << bits << " bits";

        return file;
    }

    /** The whole of an audio file as the framework's readers decode it; no channels when none reads it. */
    inline juce::AudioBuffer<float> decode (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        juce::AudioBuffer<float> samples;

        if (reader == nullptr)
        {
            ADD_FAILURE() << "no reader for " << file.getFullPathName();
            return samples;
        }

        samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
        return samples;
    }

    /** A sound of a saved state: the samples kept in it (with Embedded Audio) and the rate it says they are at. */
    struct StateSound
    {
        juce::String path;
        bool hasSamples = false;
        float rate = 0.0f;
        std::vector<std::vector<float>> channels;
    };

    /** The sounds of a state the processor wrote (the newest layout), track by track. Fails the test and gives
        what it read so far when the stream is not laid out as expected. */
    inline std::vector<std::vector<StateSound>> soundsOf (const juce::MemoryBlock& state)
    {
        std::vector<std::vector<StateSound>> tracks;
        juce::MemoryInputStream in (state, false);
        in.readString(); // header

        if (const int version = in.readInt(); version != StateStreamFormat::currentVersion)
        {
            ADD_FAILURE() << "a state of version " << version;
            return tracks;
        }

        const bool embedded = in.readBool();
        in.skipNextBytes (1 + 4 + 4 * 1 + 3 * 4 + 1 + 4 * 4); // view, tempo and clock settings
        in.skipNextBytes (1 + 1 + 4 + 1 + 1 + 4 + 1);         // controllers, dividers, animation, columns, channel
        in.skipNextBytes (EngineLimits::ticksPerBar);         // the clock matrix

        for (int track = 0; track < EngineLimits::numTracks; ++track)
        {
            auto& sounds = tracks.emplace_back();
            in.skipNextBytes (5 * 4 + 3);
            in.readString(); // name
            in.skipNextBytes (1 + 4);
            in.readString(); // last folder
            in.skipNextBytes (3 * 4 + 4 * 4 + 1 + 4);
            const int numSounds = in.readInt();

            if (numSounds < 0 || numSounds > 10000)
            {
                ADD_FAILURE() << "track " << track << " claims " << numSounds << " sounds";
                return tracks;
            }

            for (int i = 0; i < numSounds; ++i)
            {
                auto& sound = sounds.emplace_back();
                sound.path = in.readString();
                in.readInt(); // container index

                if (embedded)
                {
                    sound.hasSamples = in.readBool();
                    sound.rate = StateStreamFormat::embeddedRateOf (in.readInt());
                    const int numChannels = in.readInt();
                    const int numFrames = in.readInt();

                    if (numChannels < 0 || numFrames < 0 ||
                        (juce::int64) numChannels * numFrames * 4 > in.getNumBytesRemaining())
                    {
                        ADD_FAILURE() << "a sound of " << numChannels << " x " << numFrames << " samples";
                        return tracks;
                    }

                    sound.channels.assign ((size_t) numChannels, std::vector<float> ((size_t) numFrames));

                    for (auto& channel : sound.channels)
                        for (auto& sample : channel)
                            sample = in.readFloat();
                }

                in.skipNextBytes (4 * 4 + 1 + 4); // velocities, volume, pan, loop
            }

            in.skipNextBytes (EngineLimits::numPatterns * (4 * 4 + EngineLimits::bytesPerPattern));
        }

        if (in.isExhausted())
            ADD_FAILURE() << "the state ends inside its tracks";

        return tracks;
    }
} // namespace StoredSoundData
