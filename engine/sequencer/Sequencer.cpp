/*
 * Builds the sequencer's starting state: a clock matrix with evenly spaced 1/32 events, the same
 * options for every pattern, and a repeating accent row in every pattern, variation and half. The
 * three sources are only stored here; later code reads the sample rate and host tempo through
 * them.
 */
#include "engine/sequencer/Sequencer.h"

namespace
{
    constexpr int defaultTickSpacing = 16;                         // one 1/32 event every 16 of the bar's 512 ticks
    constexpr juce::uint8 defaultAccents[] = { 127, 90, 116, 82 }; // repeated along the 16 steps
    constexpr int defaultVariations = 2;
} // namespace

Sequencer::Sequencer (PeloxKvt1AudioProcessor& owner, const std::atomic<float>& sampleRate, const float& hostBpm)
    : sampleRateSource (&sampleRate), bpmSource (&hostBpm), processor (&owner)
{
    // With 512 ticks to the bar and a spacing of 16, ticks 0, 16, ..., 496 are set, which gives 32
    // events per bar.
    for (int tick = 0; tick < EngineLimits::ticksPerBar; tick += defaultTickSpacing)
        clockMatrix[tick] = true;

    for (int pattern = 0; pattern < EngineLimits::numPatterns; ++pattern)
    {
        maxVariations[pattern] = defaultVariations;
        maxSteps[pattern] = EngineLimits::numSteps;
        // Each pattern starts with itself as its next pattern.
        nextPattern[pattern] = pattern;
        loopPattern[pattern] = 1;
    }

    for (int pattern = 0; pattern < EngineLimits::numPatterns; ++pattern)
        for (int variation = 0; variation < EngineLimits::numVariations; ++variation)
            for (int half = 0; half < EngineLimits::numHalves; ++half)
                for (int step = 0; step < EngineLimits::numSteps; ++step)
                    accentSteps.at (pattern, variation, half, step) = defaultAccents[step % 4];
}
