// When a run of equal steps added to a double may be taken at once: the test says so only where every single
// step is exact, and then k steps taken one by one reach start + k * step bit for bit.

#include "engine/sequencer/ExactSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

TEST (ExactSteps, SumsAreExactOnlyWhereNoStepRounds)
{
    struct Case
    {
        const char* name;
        double start, step, bound;
        bool exact;
    };

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "whole numbers", 17.0, 1.0, 300.0, true },
        { "a clock phase on the tick's grid", 0.75 + std::ldexp (1.0, -45), 1.0, 233.0, true },
        { "a phase with a bit below the grid of 256", 0.75 + std::ldexp (1.0, -46), 1.0, 257.0, false },
        { "a float speed", 0.0, (double) 1.1f, 1048576.0, true },
        { "a float speed beyond its exact range", 0.0, (double) 1.1f, 1073741824.0 * 2.0, false },
        { "reverse from the last frame", 4999.0, -(double) 0.3f, 5001.0, true },
        { "a fractional start with many bits", 450.6, 1.25, 5000.0, false },
        { "a double step with many bits", 0.0, 1.1, 1000.0, false },
        { "a bound of 2^52", 3.0, 1.0, 4503599627370496.0, true },
        { "a bound above 2^52", 3.0, 1.0, 9007199254740992.0, false },
        { "a bound below 1", 0.0, 0.25, 0.5, false },
        { "start not below the bound", 300.0, 1.0, 300.0, false },
        { "step not below the bound", 0.0, -300.0, 300.0, false },
        { "start not a number", nan, 1.0, 300.0, false },
        { "bound not a number", 0.0, 1.0, nan, false },
    };

    for (const auto& c : cases)
    {
        // Only the exact cases go on to the step-by-step check; the inexact ones test only the
        // answer.
        ASSERT_EQ (ExactSteps::sumsAreExact (c.start, c.step, c.bound), c.exact) << c.name;

        if (! c.exact)
            continue;

        // Both ways from the start, as far as the bound lets the values go (at most 100000 steps).
        for (const double direction : { 1.0, -1.0 })
        {
            double single = c.start;

            for (int k = 1; k <= 100000; ++k)
            {
                const double next = single + direction * c.step;

                // The negated comparison also stops on NaN, and a value equal to the bound counts
                // as outside.
                if (! (std::abs (next) < c.bound))
                    break;

                single = next;
                // The comparison is against one multiplication and addition in double, so the test
                // holds only if start + k * step needs no rounding either. For the float speed
                // 1.1f, with 24 significant bits, that holds up to the bound 2^20 but not 2^31.
                ASSERT_EQ (single, c.start + (direction * k) * c.step) << c.name << ", step " << direction * k;
            }
        }
    }
}

TEST (ExactSteps, SubtractionsInABinadeTakeTheSameRoundedStepEachTime)
{
    struct Case
    {
        const char* name;
        double value, step;
        int maxSteps;
        bool anyTaken;
    };

    const double unitBelowOne = std::ldexp (1.0, -53); // the grid of [0.5, 1)
    const Case cases[] = {
        { "a loop fade from its start", 1.0 - unitBelowOne, 0.2 * 0.2 * 0.2 * 0.2 * 0.00025, 5000, true },
        { "a fast fade", 0.75, 0.00025, 5000, true },
        { "a step that rounds up", 0.6, 2.7 * unitBelowOne, 5000, true },
        { "a step below half a unit, which never moves the value", 0.6, 0.4 * unitBelowOne, 5000, true },
        { "near the binade's bottom", 0.5 + 10.0 * unitBelowOne, 3.0 * unitBelowOne, 5000, true },
        // The third subtraction would land half a unit below the bottom, where the grid is finer.
        { "a step rounded down near the bottom", 0.5 + 9.0 * unitBelowOne, 3.4 * unitBelowOne, 5000, true },
        { "a small value", 3.0e-7, 1.0e-9, 5000, true },
        { "a step halfway between two units", 0.6, 1.5 * unitBelowOne, 5000, false },
        { "at the binade's bottom", 0.5, 0.00025, 5000, false },
        { "one unit above the bottom", 0.5 + unitBelowOne, unitBelowOne, 5000, false },
        { "a step larger than the binade", 0.75, 0.5, 5000, false },
        { "a value of 0", 0.0, 0.00025, 5000, false },
        { "a negative value", -0.5, 0.00025, 5000, false },
        { "a subnormal value", 1.0e-310, 1.0e-320, 5000, false },
        { "a step of 0", 0.75, 0.0, 5000, false },
        { "no steps asked for", 0.75, 0.00025, 0, false },
    };

    for (const auto& c : cases)
    {
        double roundedStep = -1.0;
        // roundedStep starts at -1 so a call that reports steps taken must have set it; when none
        // are taken the loop below never reads it.
        const int taken = ExactSteps::subtractionsInBinade (c.value, c.step, c.maxSteps, roundedStep);
        // The count must stay within maxSteps; a step of 0, a value at the binade's bottom, zero,
        // negative or subnormal values must report none.
        ASSERT_EQ (taken > 0, c.anyTaken) << c.name;
        ASSERT_LE (taken, c.maxSteps) << c.name;

        double single = c.value;

        for (int i = 1; i <= taken; ++i)
        {
            single -= c.step;
            // Each single subtraction must equal the value minus i times one rounded step. For a
            // step of 0.4 units that rounded step is 0, so the value never moves yet the
            // subtractions still count.
            ASSERT_EQ (single, c.value - (double) i * roundedStep) << c.name << ", subtraction " << i;
        }
    }
}
