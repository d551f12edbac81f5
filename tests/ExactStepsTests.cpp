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

                if (! (std::abs (next) < c.bound))
                    break;

                single = next;
                ASSERT_EQ (single, c.start + (direction * k) * c.step) << c.name << ", step " << direction * k;
            }
        }
    }
}
