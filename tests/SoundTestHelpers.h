#pragma once

#include "engine/sounds/TrackSound.h"

#include <gtest/gtest.h>
#include <vector>
#include <juce_audio_formats/juce_audio_formats.h>

/** A folder of the test's own that goes when the test ends. */
class ScratchFolder
{
public:
    ScratchFolder() : folder (juce::File::createTempFile ("pelox-sounds")) { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    juce::File folder;
};

/** Everything a load may change in a sound, to show that a failed load changed nothing. */
struct SoundSnapshot
{
    explicit SoundSnapshot (const TrackSound& sound)
        : path (sound.path), sampleRate (sound.sampleRate), activeBuffer (sound.activeBuffer),
          swapRequest (sound.isSwapRequested())
    {
        for (int i = 0; i < 2; ++i)
            buffers[i].makeCopyOf (sound.buffers[i]);
    }

    void expectSame (const TrackSound& sound) const
    {
        EXPECT_EQ (sound.path, path);
        EXPECT_EQ (sound.sampleRate, sampleRate);
        EXPECT_EQ (sound.activeBuffer, activeBuffer);
        EXPECT_EQ (sound.isSwapRequested(), swapRequest);

        for (int i = 0; i < 2; ++i)
        {
            ASSERT_EQ (sound.buffers[i].getNumChannels(), buffers[i].getNumChannels()) << "buffer " << i;
            ASSERT_EQ (sound.buffers[i].getNumSamples(), buffers[i].getNumSamples()) << "buffer " << i;

            for (int channel = 0; channel < buffers[i].getNumChannels(); ++channel)
                for (int frame = 0; frame < buffers[i].getNumSamples(); ++frame)
                    ASSERT_EQ (sound.buffers[i].getSample (channel, frame), buffers[i].getSample (channel, frame));
        }
    }

    juce::String path;
    float sampleRate;
    int activeBuffer;
    bool swapRequest;
    juce::AudioBuffer<float> buffers[2];
};

/** A sound that already holds data in both buffers, as a sound that has been loaded and swapped before. */
inline void fillWithOldSound (TrackSound& sound)
{
    sound.path = "/old/sound.wav";
    sound.sampleRate = 22050.0f;

    for (auto& buffer : sound.buffers)
    {
        buffer.setSize (1, 4);
        buffer.clear();

        for (int frame = 0; frame < 4; ++frame)
            buffer.setSample (0, frame, 0.25f * (float) (frame + 1));
    }
}

/** A sine of this many channels; channel c has frequency (c + 1) x cyclesPerFrame cycles per frame. */
inline juce::AudioBuffer<float> makeTone (int numChannels, int numFrames, double cyclesPerFrame = 0.01,
                                          float amplitude = 0.5f)
{
    juce::AudioBuffer<float> tone (numChannels, numFrames);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int frame = 0; frame < numFrames; ++frame)
            tone.setSample (channel, frame,
                            amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * cyclesPerFrame *
                                                          (channel + 1) * frame));

    return tone;
}

/** A canonical PCM WAV file whose header says what the test wants, followed by dataBytes of silence. */
inline juce::MemoryBlock wavBytes (int numChannels, int rate, int bits, juce::uint32 dataSizeField, size_t dataBytes)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort ((short) numChannels);
    out.writeInt (rate);
    out.writeInt (rate * numChannels * bits / 8);
    out.writeShort ((short) (numChannels * bits / 8));
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataSizeField);
    out.writeRepeatedByte (0, dataBytes);
    return out.getMemoryBlock();
}

/** The same FLAC file with the rate and frame count of its stream info replaced (the 20-bit rate, 3-bit
    channels, 5-bit depth and 36-bit count that follow the block and frame sizes). */
inline juce::MemoryBlock withFlacStreamInfo (juce::MemoryBlock flac, juce::uint64 rate, juce::uint64 numFrames)
{
    constexpr size_t fieldsOffset = 18; // "fLaC", the block header, block sizes and frame sizes
    auto* bytes = static_cast<juce::uint8*> (flac.getData()) + fieldsOffset;
    constexpr juce::uint64 keptBits = 0xffull << 36; // channels and depth
    const auto fields =
        (juce::ByteOrder::bigEndianInt64 (bytes) & keptBits) | (rate << 44) | (numFrames & ((1ull << 36) - 1));

    for (int i = 0; i < 8; ++i)
        bytes[i] = (juce::uint8) (fields >> (56 - 8 * i));

    return flac;
}

/** A mono 16-bit FLAC file of this many frames of a tone at 44100 Hz, as the framework's writer makes it. */
inline juce::MemoryBlock juceFlacBytes (int numFrames)
{
    juce::MemoryBlock block;
    juce::FlacAudioFormat format;
    auto* stream = new juce::MemoryOutputStream (block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 44100.0, 1, 16, {}, 0));

    if (writer == nullptr)
    {
        delete stream;
        return block;
    }

    const auto tone = makeTone (1, numFrames);
    writer->writeFromAudioSampleBuffer (tone, 0, numFrames);
    writer.reset(); // the writer finishes the stream info when it goes
    return block;
}

/** The samples of a buffer as lists, channel by channel: compared with EXPECT_EQ, a difference names its place. */
inline std::vector<std::vector<float>> channelsOf (const juce::AudioBuffer<float>& samples)
{
    std::vector<std::vector<float>> channels ((size_t) samples.getNumChannels());

    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        channels[(size_t) channel].assign (samples.getReadPointer (channel),
                                           samples.getReadPointer (channel) + samples.getNumSamples());

    return channels;
}

/** A buffer of these channels (all of the first one's length). */
inline juce::AudioBuffer<float> bufferOf (const std::vector<std::vector<float>>& channels)
{
    const int numFrames = channels.empty() ? 0 : (int) channels.front().size();
    juce::AudioBuffer<float> buffer ((int) channels.size(), numFrames);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int frame = 0; frame < numFrames; ++frame)
            buffer.setSample (channel, frame, channels[(size_t) channel][(size_t) frame]);

    return buffer;
}
