// Golden renders: the benchmark patterns on the bundled kit, rendered through processBlock and reduced to a hash
// of the output's float bits. Any change to what a voice or the clock produces, down to the last bit, changes a
// hash; a change of the engine's arithmetic that is meant to change the sound replaces the expected values with
// the ones the failure messages print.

#include "ProcessorHarness.h"
#include "RenderPatterns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
    /** FNV-1a, 64 bits, over bytes. */
    struct Fnv1a64
    {
        static constexpr juce::uint64 offsetBasis = 0xcbf29ce484222325ull;
        static constexpr juce::uint64 prime = 0x100000001b3ull;

        void add (const void* data, size_t numBytes) noexcept
        {
            auto* bytes = static_cast<const unsigned char*> (data);

            for (size_t i = 0; i < numBytes; ++i)
                value = (value ^ bytes[i]) * prime;
        }

        juce::uint64 value = offsetBasis;
    };

    struct GoldenCase
    {
        const char* name;
        std::function<void (PeloxKvt1AudioProcessor&)> setUp;
        double sampleRate;
        int blockSize;
        double seconds;
        juce::uint64 expectedHash;
    };

    struct RenderSummary
    {
        juce::uint64 hash = 0;
        float peak = 0.0f;
    };

    /** Plays the pattern from the start for the case's length in blocks of the case's size and hashes both
        output channels, block by block, left before right. */
    RenderSummary render (const GoldenCase& golden)
    {
        ProcessorHarness harness (golden.sampleRate, golden.blockSize);
        golden.setUp (*harness);
        EXPECT_TRUE (RenderPatterns::allSoundsLoaded (*harness)) << "the bundled kit was not found";
        harness->transportRequest.store ((int) TransportRequest::start);

        Fnv1a64 hash;
        RenderSummary summary;
        const int numSamples = (int) (golden.sampleRate * golden.seconds);

        for (int start = 0; start < numSamples; start += golden.blockSize)
        {
            const auto block = harness.processBlock (juce::jmin (golden.blockSize, numSamples - start));

            for (int channel = 0; channel < block.getNumChannels(); ++channel)
            {
                hash.add (block.getReadPointer (channel), sizeof (float) * (size_t) block.getNumSamples());
                summary.peak = juce::jmax (summary.peak, block.getMagnitude (channel, 0, block.getNumSamples()));
            }
        }

        summary.hash = hash.value;
        return summary;
    }

    /** The dense pattern with every factor of a voice's gain away from 1, so that no product in it is exact
        by chance: track volumes, sound pans on every sound, and track pans. */
    void setUpDenseWithGains (PeloxKvt1AudioProcessor& processor)
    {
        RenderPatterns::setUpDensePattern (processor);

        for (int t = 0; t < EngineLimits::numTracks; ++t)
        {
            auto& track = processor.sequencer.tracks[t];
            track.volume = 0.55f + 0.13f * (float) t;
            track.pan = t == 4 ? 0.35f : track.pan.load();

            for (size_t s = 0; s < track.sounds.size(); ++s)
                track.sounds[s]->pan = 0.15f * (float) s - 0.2f;
        }
    }

    /** Voices at other speeds through every path a voice can take: speeds whose positions carry many fractional
        bits (0.3, 1.1, 0.55) and ones that skip frames, attacks and decays, looped sounds fading out within a
        few seconds, and pans on every sound. */
    void setUpSpeedsWithEnvelopesAndLoops (PeloxKvt1AudioProcessor& processor)
    {
        RenderPatterns::setUpSpeedsPattern (processor);
        constexpr float speeds[EngineLimits::numTracks] = { 0.3f, 1.1f, 2.7f, 0.55f, 0.75f, 1.25f, 3.9f, 0.9f };

        for (int t = 0; t < EngineLimits::numTracks; ++t)
        {
            auto& track = processor.sequencer.tracks[t];
            track.speed = speeds[t];
            track.attack = t % 3 == 0 ? 0.4f : 0.0f;
            track.decay = t % 3 == 1 ? 0.85f : 1.0f;
            track.volume = 0.6f + 0.1f * (float) t;

            for (size_t s = 0; s < track.sounds.size(); ++s)
            {
                auto& sound = *track.sounds[s];
                sound.looped = (t + (int) s) % 2 == 0;
                sound.loopDecay = 0.5f;
                sound.pan = 0.2f * (float) s - 0.1f;
            }
        }
    }

    juce::String hex (juce::uint64 value)
    {
        return "0x" + juce::String::toHexString ((juce::int64) value).paddedLeft ('0', 16) + "ull";
    }
} // namespace

TEST (GoldenRender, BenchmarkPatternsRenderBitForBit)
{
    // Blocks of 373 samples: not a power of two, so runs and blocks break at ever other places.
    constexpr int oddBlock = 373;

    const GoldenCase cases[] = {
        { "typical 44.1 kHz", RenderPatterns::setUpTypicalPattern, 44100.0, oddBlock, 8.0, 0x1fdb33eb39b77041ull },
        { "typical 48 kHz", RenderPatterns::setUpTypicalPattern, 48000.0, oddBlock, 8.0, 0xe1ef71eeb67b96d9ull },
        // Long enough for the looped voices to fill every track's voice storage, so new voices replace old ones.
        { "dense 44.1 kHz", RenderPatterns::setUpDensePattern, 44100.0, oddBlock, 18.0, 0x13fd7f4b0c919268ull },
        { "dense 48 kHz", RenderPatterns::setUpDensePattern, 48000.0, oddBlock, 5.0, 0xee2fcf33e486ee2eull },
        { "dense with gains 44.1 kHz", setUpDenseWithGains, 44100.0, oddBlock, 5.0, 0xcc1594349f757bcbull },
        { "speeds 44.1 kHz", RenderPatterns::setUpSpeedsPattern, 44100.0, oddBlock, 6.0, 0xaf981765c6e71665ull },
        { "speeds 48 kHz", RenderPatterns::setUpSpeedsPattern, 48000.0, oddBlock, 6.0, 0xde3f8cf18bb1d528ull },
        { "speeds with envelopes and loops 48 kHz", setUpSpeedsWithEnvelopesAndLoops, 48000.0, oddBlock, 8.0,
          0x04f16ebae0b66447ull },
    };

    for (const auto& golden : cases)
    {
        const auto summary = render (golden);

        // A render of silence would hash the same after any change: the patterns must really sound.
        EXPECT_GT (summary.peak, 0.1f) << golden.name;
        EXPECT_EQ (summary.hash, golden.expectedHash) << golden.name << ": the render hashes to " << hex (summary.hash);
    }
}
