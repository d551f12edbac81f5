#pragma once

#include "engine/sounds/TrackSound.h"

#include <gtest/gtest.h>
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
          swapRequest (sound.swapRequest.load())
    {
        for (int i = 0; i < 2; ++i)
            buffers[i].makeCopyOf (sound.buffers[i]);
    }

    void expectSame (const TrackSound& sound) const
    {
        EXPECT_EQ (sound.path, path);
        EXPECT_EQ (sound.sampleRate, sampleRate);
        EXPECT_EQ (sound.activeBuffer, activeBuffer);
        EXPECT_EQ (sound.swapRequest.load(), swapRequest);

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
