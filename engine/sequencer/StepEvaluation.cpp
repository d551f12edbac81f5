// Step evaluation: solo, mute, random velocity, chance steps, probability and accents. [audio thread]
//
// The arithmetic is single precision, in the order written here, so a step's velocity is the same on every
// machine; the random draws happen in a fixed order (random velocity first, then the chance or probability
// draws) so a scripted generator can drive every branch.

#include "engine/processor/PluginProcessor.h"

namespace
{
    constexpr float maximumStepValue = 127.0f;         // step and accent bytes hold 0..127
    constexpr float emptyChanceThreshold = 0.98f;      // a chance step of value 0 plays on draws above this (2 %)
    constexpr float fullChanceThreshold = 0.01f;       // a chance step of value 127 is skipped on draws up to this
    constexpr float fullProbabilityThreshold = 0.998f; // a probability of exactly 1 skips draws above this
    constexpr int fullChance = 127;

    /** The general chance rule: plays (value - 1) times in 127. */
    bool chancePlays (EngineRandom& random, int value) noexcept
    {
        const float r = random.nextFloat();
        return (int) (r * maximumStepValue) > fullChance - value;
    }
} // namespace

float Sequencer::getStepVelocity (int trackIndex) noexcept
{
    if (! juce::isPositiveAndBelow (trackIndex, EngineLimits::numTracks))
        return 0.0f;

    const auto& track = tracks[trackIndex];

    bool anySolo = false;

    for (const auto& other : tracks)
        anySolo = anySolo || other.solo;

    if (anySolo && ! track.solo)
        return 0.0f;

    if (track.mute)
        return 0.0f;

    // Random velocity is drawn before the step is looked at, also when the step turns out to be off.
    float gain = 1.0f;
    float offset = 0.0f;

    if (track.rndVelMax > 0.0f)
    {
        offset = track.rndVelMin;
        gain = juce::jlimit (0.0f, 1.0f, random.nextFloat() * track.rndVelMax - track.rndVelMin);
    }

    const int pattern = juce::jlimit (0, EngineLimits::numPatterns - 1, currentPattern.load());
    const int variation = juce::jlimit (0, EngineLimits::numVariations - 1, currentVariation.load());
    const int step = juce::jlimit (0, EngineLimits::numSteps - 1, currentStep.load());
    const int half = halfStep ? 1 : 0;

    const int firstHalf = track.steps.at (pattern, variation, 0, step);
    const int secondHalfValue = track.steps.at (pattern, variation, 1, step) & TrackSteps::valueMask;
    const float accent = (float) accentSteps.at (pattern, variation, half, step);
    const bool useAccent = track.useAccent && processor->accentsEnabled;

    if ((firstHalf & TrackSteps::chanceFlag) != 0)
    {
        // A chance step: each half's value is the chance that the half plays, not its loudness.
        bool plays = false;

        if (! halfStep)
        {
            const int chance = firstHalf & TrackSteps::valueMask;

            if (chance == 0)
                plays = random.nextFloat() > emptyChanceThreshold;
            else if (chance == fullChance)
                plays = ! (random.nextFloat() <= fullChanceThreshold);
            else
                plays = chancePlays (random, chance);
        }
        else if (secondHalfValue != 0)
        {
            plays = chancePlays (random, secondHalfValue);
        }

        if (! plays)
            return 0.0f;

        return useAccent ? accent / maximumStepValue * gain + offset : gain + offset;
    }

    const int value = halfStep ? secondHalfValue : firstHalf;

    if (value == 0)
        return 0.0f;

    // Probability P: a step plays with probability P squared; 0 means always, exactly 1 means 99.8 %.
    const float probability = track.probability;

    if (probability == 1.0f && random.nextFloat() > fullProbabilityThreshold)
        return 0.0f;

    if (probability > 0.0f && random.nextFloat() < 1.0f - probability * probability)
        return 0.0f;

    const float x = (float) value;

    if (useAccent)
        return (x / maximumStepValue * gain) * (accent / maximumStepValue) + offset;

    return x * gain / maximumStepValue + offset;
}
