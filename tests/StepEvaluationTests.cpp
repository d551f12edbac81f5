// Step evaluation: solo and mute, random velocity, chance steps, probability and accents, with the random
// draws scripted so every threshold is hit exactly.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
    /** Hands out the floats it was given, in order, and counts the draws. */
    struct ScriptedDraws : EngineRandom::Script
    {
        // Floats are returned from the front of the queue; drawn counts every call, including
        // calls past the end of the script.
        std::deque<float> floats;
        int drawn = 0;

        float nextFloat() override
        {
            ++drawn;

            // Running past the script fails the test and returns 0, so the count check that
            // follows still reports how many draws were made.
            if (floats.empty())
            {
                ADD_FAILURE() << "more draws than scripted";
                return 0.0f;
            }

            const float value = floats.front();
            floats.pop_front();
            return value;
        }

        // Integer draws are not scripted and always return 0.
        int nextInt (int) override { return 0; }
    };

    class StepEvaluationTest : public ::testing::Test
    {
    protected:
        // The script is cleared in the destructor body, which runs before the members are
        // destroyed; draws is destroyed before harness, so the sequencer never keeps a pointer to
        // a destroyed script.
        StepEvaluationTest() { sequencer.random.setScript (&draws); }
        ~StepEvaluationTest() override { sequencer.random.setScript (nullptr); }

        /** Puts the play position on step 3 of variation 1 of pattern 2, on the given half. */
        void playHalf (bool secondHalf)
        {
            // Step 3 of variation 1 of pattern 2, the same place setStep writes.
            sequencer.currentPattern = 2;
            sequencer.currentVariation = 1;
            sequencer.currentStep = 3;
            sequencer.halfStep = secondHalf;
        }

        void setStep (int track, int firstHalf, int secondHalf)
        {
            // The order of arguments to at is pattern, variation, half, step.
            sequencer.tracks[track].steps.at (2, 1, 0, 3) = (uint8_t) firstHalf;
            sequencer.tracks[track].steps.at (2, 1, 1, 3) = (uint8_t) secondHalf;
        }

        ProcessorHarness harness;
        Sequencer& sequencer = harness->sequencer;
        ScriptedDraws draws;
    };

    constexpr int chance = TrackSteps::chanceFlag;
} // namespace

TEST_F (StepEvaluationTest, ThresholdsOfChanceStepsAndProbability)
{
    struct Case
    {
        const char* name;
        int firstHalf, secondHalf;
        bool secondHalfPlays;
        float probability;
        std::vector<float> draws;
        bool plays;
    };

    // nextafter gives the nearest float on the far side of each threshold. Chance 0 plays only
    // above 0.98 and chance 127 only above 0.01, the 2% and 99% rates in the odds test. Chance 64
    // plays once r x 127 reaches 64: 0.504 x 127 = 64.008 plays, while 0.5039 x 127 = 63.995 does
    // not.
    const float justAbove98 = std::nextafter (0.98f, 1.0f);
    const float justAbove01 = std::nextafter (0.01f, 1.0f);
    const float at64 = 0.504f;     // r x 127 = 64.008
    const float below64 = 0.5039f; // r x 127 = 63.995

    // A chance step's second half uses its own value: 127 needs r x 127 of at least 1 (0.0079 x
    // 127 = 1.003 plays, 0.0078 x 127 = 0.991 does not), and 0 never plays with no draw. For
    // probability 0.5 the skip threshold is 0.75, giving 25%. Probability 1 plays at 0.998, using
    // a second draw.
    const Case cases[] = {
        { "chance 0 at 0.98 is skipped", chance | 0, 0, false, 0.0f, { 0.98f }, false },
        { "chance 0 above 0.98 plays", chance | 0, 0, false, 0.0f, { justAbove98 }, true },
        { "chance 127 at 0.01 is skipped", chance | 127, 0, false, 0.0f, { 0.01f }, false },
        { "chance 127 above 0.01 plays", chance | 127, 0, false, 0.0f, { justAbove01 }, true },
        { "chance 64 plays once r x 127 reaches 64", chance | 64, 0, false, 0.0f, { at64 }, true },
        { "chance 64 below that is skipped", chance | 64, 0, false, 0.0f, { below64 }, false },
        { "chance 1 never plays", chance | 1, 0, false, 0.0f, { 0.99999994f }, false },
        { "chance with second half 127 uses its own value", chance | 64, 127, false, 0.0f, { below64 }, false },
        { "second half 0 of a chance step never plays, without a draw", chance | 127, 0, true, 0.0f, {}, false },
        { "second half 127 needs r x 127 of 1", chance | 0, 127, true, 0.0f, { 0.0079f }, true },
        { "second half 127 below that is skipped", chance | 0, 127, true, 0.0f, { 0.0078f }, false },
        { "probability 0 always plays, without a draw", 100, 0, false, 0.0f, {}, true },
        { "probability 0.5 skips below 0.75", 100, 0, false, 0.5f, { std::nextafter (0.75f, 0.0f) }, false },
        { "probability 0.5 plays from 0.75", 100, 0, false, 0.5f, { 0.75f }, true },
        { "probability 1 skips above 0.998", 100, 0, false, 1.0f, { std::nextafter (0.998f, 1.0f) }, false },
        { "probability 1 plays at 0.998 after a second draw", 100, 0, false, 1.0f, { 0.998f, 0.0f }, true },
        { "an off half draws nothing", 0, 100, false, 0.7f, {}, false },
        { "the second half of a normal step", 0, 100, true, 0.7f, { 0.52f }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setStep (0, c.firstHalf, c.secondHalf);
        playHalf (c.secondHalfPlays);
        sequencer.tracks[0].probability = c.probability;
        // The draws are loaded fresh and the counter is reset for each case, so a case that uses a
        // different number of draws fails its own check.
        draws.floats.assign (c.draws.begin(), c.draws.end());
        draws.drawn = 0;

        // A velocity above 0 means the step plays; the draw count must match the script exactly,
        // so an extra or a missing draw fails too.
        EXPECT_EQ (sequencer.getStepVelocity (0) > 0.0f, c.plays);
        EXPECT_EQ (draws.drawn, (int) c.draws.size());
    }
}

TEST_F (StepEvaluationTest, ExactVelocities)
{
    struct Case
    {
        const char* name;
        int firstHalf, secondHalf;
        bool secondHalfPlays;
        bool useAccent, accentsEnabled;
        int accent;
        float rndVelMin, rndVelMax;
        std::vector<float> draws;
        float expected;
    };

    // Velocity is the value over 127 (64 / 127 = 0.503937); an enabled accent on a full value
    // gives accent / 127 (90 / 127 = 0.708661). An accent counts only when both useAccent and
    // accentsEnabled are on. A chance step that plays sounds at full velocity whatever its value.
    // With rndVelMin 0.2 and rndVelMax 0.8, a draw of 0.5 gives 0.4 and a draw of 0.2499 gives
    // 0.2.
    const Case cases[] = {
        { "full value", 127, 0, false, false, true, 0, 0.0f, 0.0f, {}, 1.0f },
        { "value 64", 64, 0, false, false, true, 0, 0.0f, 0.0f, {}, 0.503937f },
        { "second half 100", 0, 100, true, false, true, 0, 0.0f, 0.0f, {}, 100.0f / 127.0f },
        { "accent 90 on a full value", 127, 0, false, true, true, 90, 0.0f, 0.0f, {}, 0.708661f },
        { "accent of the second half", 0, 127, true, true, true, 64, 0.0f, 0.0f, {}, 0.503937f },
        { "accents switched off for the track", 127, 0, false, false, true, 90, 0.0f, 0.0f, {}, 1.0f },
        { "accents switched off everywhere", 127, 0, false, true, false, 90, 0.0f, 0.0f, {}, 1.0f },
        { "chance step plays at full velocity", chance | 5, 0, false, false, true, 0, 0.0f, 0.0f, { 0.999f }, 1.0f },
        { "chance step with accent", chance | 127, 0, false, true, true, 90, 0.0f, 0.0f, { 0.5f }, 0.708661f },
        { "random velocity below the offset gives the offset",
          127,
          0,
          false,
          false,
          true,
          0,
          0.2f,
          0.8f,
          { 0.2499f },
          0.2f },
        { "random velocity", 127, 0, false, false, true, 0, 0.2f, 0.8f, { 0.5f }, 0.4f },
        { "random velocity on half a value",
          127 / 2 + 1,
          0,
          false,
          false,
          true,
          0,
          0.2f,
          0.8f,
          { 1.0f },
          0.2f + 0.6f * 64.0f / 127.0f },
        { "random velocity on a chance step adds the offset",
          chance | 127,
          0,
          false,
          false,
          true,
          0,
          0.3f,
          1.0f,
          { 0.8f, 0.5f },
          0.8f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setStep (0, c.firstHalf, c.secondHalf);
        playHalf (c.secondHalfPlays);
        auto& track = sequencer.tracks[0];
        track.useAccent = c.useAccent;
        harness->accentsEnabled = c.accentsEnabled;
        // The accent is written on the half being played, so the other half's accent never affects
        // the result.
        sequencer.accentSteps.at (2, 1, c.secondHalfPlays ? 1 : 0, 3) = (uint8_t) c.accent;
        track.rndVelMin = c.rndVelMin;
        track.rndVelMax = c.rndVelMax;
        draws.floats.assign (c.draws.begin(), c.draws.end());

        EXPECT_NEAR (sequencer.getStepVelocity (0), c.expected, 1.0e-6f);
        // Every case must use up all of its scripted draws.
        EXPECT_TRUE (draws.floats.empty());
    }

    // A full step without accent or random velocity is exactly 1.
    setStep (0, 127, 0);
    playHalf (false);
    sequencer.tracks[0].rndVelMax = 0.0f;
    sequencer.tracks[0].useAccent = false;
    EXPECT_EQ (sequencer.getStepVelocity (0), 1.0f);
}

TEST_F (StepEvaluationTest, RandomVelocityIsDrawnEvenForAnOffStep)
{
    setStep (0, 0, 0);
    playHalf (false);
    sequencer.tracks[0].rndVelMax = 0.5f;
    draws.floats = { 0.3f };

    // The random-velocity draw happens even though the step is silent, so the draw sequence does
    // not depend on the step's value.
    EXPECT_EQ (sequencer.getStepVelocity (0), 0.0f);
    EXPECT_EQ (draws.drawn, 1);
}

TEST_F (StepEvaluationTest, SoloAndMute)
{
    struct Case
    {
        std::vector<int> soloed, muted;
        std::vector<int> sounding; // the tracks that fire
    };

    // When any track is soloed, only soloed tracks sound, and a mute removes a track even if it is
    // soloed; with no solo, every track sounds except the muted ones.
    const Case cases[] = {
        { {}, {}, { 0, 1, 2, 3, 4, 5, 6, 7 } }, { { 2, 5 }, {}, { 2, 5 } }, { { 2, 5 }, { 5 }, { 2 } },
        { {}, { 0, 7 }, { 1, 2, 3, 4, 5, 6 } }, { { 3 }, { 4 }, { 3 } },
    };

    for (const auto& c : cases)
    {
        for (int track = 0; track < EngineLimits::numTracks; ++track)
        {
            setStep (track, 127, 0);
            sequencer.tracks[track].solo = std::find (c.soloed.begin(), c.soloed.end(), track) != c.soloed.end();
            sequencer.tracks[track].mute = std::find (c.muted.begin(), c.muted.end(), track) != c.muted.end();
        }

        playHalf (false);
        std::vector<int> sounding;

        for (int track = 0; track < EngineLimits::numTracks; ++track)
            if (sequencer.getStepVelocity (track) > 0.0f)
                sounding.push_back (track);

        EXPECT_EQ (sounding, c.sounding);
    }

    // No case uses a random draw.
    EXPECT_EQ (draws.drawn, 0);
}

TEST_F (StepEvaluationTest, PositionOutsideThePatternReadsNothingOutside)
{
    // Only a damaged state puts the play position out of range: the evaluation stays inside the grid.
    sequencer.currentPattern = 9;
    sequencer.currentVariation = -3;
    sequencer.currentStep = 40;
    sequencer.tracks[0].steps.at (3, 0, 0, 15) = 127;
    sequencer.tracks[0].useAccent = false;

    EXPECT_EQ (sequencer.getStepVelocity (0), 1.0f);
    EXPECT_EQ (sequencer.getStepVelocity (8), 0.0f);
    EXPECT_EQ (sequencer.getStepVelocity (-1), 0.0f);
}

TEST (StepEvaluationOdds, RatesOfChanceStepsAndProbability)
{
    struct Case
    {
        const char* name;
        int firstHalf, secondHalf;
        bool secondHalfPlays;
        float probability;
        double expectedRate, tolerance;
    };

    const Case cases[] = {
        { "chance 0", chance | 0, 0, false, 0.0f, 0.02, 0.005 },
        { "chance 127", chance | 127, 0, false, 0.0f, 0.99, 0.005 },
        { "chance 64", chance | 64, 0, false, 0.0f, 63.0 / 127.0, 0.015 },
        { "chance 0, second half 0", chance | 0, 0, true, 0.0f, 0.0, 0.0 },
        { "probability 0.5", 100, 0, false, 0.5f, 0.25, 0.015 },
        { "probability 1", 100, 0, false, 1.0f, 0.998, 0.002 },
        { "probability 0", 100, 0, false, 0.0f, 1.0, 0.0 },
    };

    // Real draws from seed 1234 give a repeatable sequence. For chance 64, r x 127 >= 64 means r
    // >= 64 / 127, about 0.504, so the expected rate is 63 / 127. The cases that never draw have a
    // tolerance of 0.
    constexpr int trials = 20000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness harness;
        auto& sequencer = harness->sequencer;
        sequencer.random.setSeed (1234);
        sequencer.tracks[0].steps.at (0, 0, 0, 0) = (uint8_t) c.firstHalf;
        sequencer.tracks[0].steps.at (0, 0, 1, 0) = (uint8_t) c.secondHalf;
        sequencer.tracks[0].probability = c.probability;
        // The step is written at pattern 0, variation 0, step 0 and never moved, so all 20000
        // trials evaluate the same step.
        sequencer.halfStep = c.secondHalfPlays;

        int played = 0;

        for (int trial = 0; trial < trials; ++trial)
            played += sequencer.getStepVelocity (0) > 0.0f ? 1 : 0;

        EXPECT_NEAR ((double) played / trials, c.expectedRate, c.tolerance);
    }
}
