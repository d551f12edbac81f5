#pragma once

// When repeated additions of one step to a double are all exact, so that n of them may be taken as one
// multiplication and one addition with the same result, bit for bit. Used where the engine advances a position
// or a phase sample by sample and would rather not. [any thread]

#include <cstdint>
#include <cstring>

namespace ExactSteps
{
    /** True when every number start + k * step (k a whole number of either sign) whose magnitude stays below
        bound is a double: then every addition or subtraction of step among them is exact, and start + k * step
        computed at once is the value k single steps reach. That holds when start and step are whole multiples of
        2^(E - 53), where 2^E is the power of two above bound. bound must lie in [1, 2^52]; false when it does not,
        or when start or step is not below it in magnitude. */
    inline bool sumsAreExact (double start, double step, double bound) noexcept
    {
        constexpr double largestBound = 4503599627370496.0; // 2^52: the scale below is then 1 or more, so exact
        constexpr int significandBits = 53;
        constexpr int exponentBias = 1023;
        constexpr int exponentShift = 52;

        if (! (bound >= 1.0 && bound <= largestBound && start < bound && -start < bound && step < bound &&
               -step < bound))
            return false;

        std::uint64_t bits;
        std::memcpy (&bits, &bound, sizeof bits);
        const int floorLog2 = (int) ((bits >> exponentShift) & 0x7ff) - exponentBias;
        const int exponentAbove = floorLog2 + 1; // 2^exponentAbove > bound

        // start and step scaled by 2^(53 - E), exactly: whole numbers below 2^53 when they are multiples of
        // 2^(E - 53).
        const std::uint64_t scaleBits = (std::uint64_t) (significandBits - exponentAbove + exponentBias)
                                        << exponentShift;
        double scale;
        std::memcpy (&scale, &scaleBits, sizeof scale);
        const double scaledStart = start * scale, scaledStep = step * scale;
        return scaledStart == (double) (std::int64_t) scaledStart && scaledStep == (double) (std::int64_t) scaledStep;
    }

    /** For a value that falls by step again and again (value -= step, each rounded): how many of those
        subtractions, at most maxSteps, each take exactly roundedStep off, so that the value after i of them is
        value - i * roundedStep, computed exactly at once. Inside one binade (between two powers of two) the
        grid of doubles is even, and a step that is not exactly halfway between two of its points always
        rounds to the same multiple of it; the count stops short of the binade's bottom, below which the grid
        is finer. 0 when no subtraction can be taken this way (value not a positive normal number, step not
        positive, a step halfway between two grid points, or the value at its binade's bottom). */
    inline int subtractionsInBinade (double value, double step, int maxSteps, double& roundedStep) noexcept
    {
        constexpr int exponentBias = 1023;
        constexpr int exponentShift = 52;
        constexpr std::uint64_t exponentMask = 0x7ff0000000000000ull;
        constexpr int lowestExponent = -960;             // the scale 2^(52 - e) below stays a normal double
        constexpr double gridLimit = 4503599627370496.0; // 2^52: grid units the binade holds

        if (! (value > 0.0 && step > 0.0 && maxSteps > 0))
            return 0;

        std::uint64_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        const int exponent = (int) ((bits & exponentMask) >> exponentShift) - exponentBias;

        if (exponent < lowestExponent || exponent >= exponentBias)
            return 0;

        const std::uint64_t bottomBits = bits & exponentMask;
        double bottom;
        std::memcpy (&bottom, &bottomBits, sizeof bottom);

        // Measured in grid units (2^(e - 52) for the binade [2^e, 2^(e+1))), exactly: scaling by a power of two.
        const std::uint64_t scaleBits = (std::uint64_t) (exponentShift - exponent + exponentBias) << exponentShift;
        double scale;
        std::memcpy (&scale, &scaleBits, sizeof scale);
        const double stepUnits = step * scale;

        if (! (stepUnits < gridLimit))
            return 0;

        const auto wholeUnits = (std::int64_t) stepUnits;
        const double fraction = stepUnits - (double) wholeUnits;

        if (fraction == 0.5)
            return 0;

        const std::int64_t roundedUnits = fraction > 0.5 ? wholeUnits + 1 : wholeUnits;

        // Above the bottom by more than one grid unit after every subtraction, the exact difference stays more
        // than half a unit above the bottom and rounds on this binade's grid.
        const auto unitsAboveBottom = (std::int64_t) ((value - bottom) * scale);

        if (unitsAboveBottom < 1)
            return 0;

        // A fade asks for a few dozen steps of a binade that holds thousands: the division is needed only near
        // its bottom.
        const std::int64_t room = unitsAboveBottom - 1;
        std::int64_t wanted = 0;
        int steps = maxSteps;

        if (roundedUnits != 0 && (__builtin_mul_overflow (roundedUnits, (std::int64_t) maxSteps, &wanted) ||
                                  wanted > room))
            steps = (int) (room / roundedUnits);

        // A grid unit, 2^(e - 52), is a normal double: the product is exact, as a division by scale would be.
        const std::uint64_t unitBits = (std::uint64_t) (exponent - exponentShift + exponentBias) << exponentShift;
        double unit;
        std::memcpy (&unit, &unitBits, sizeof unit);
        roundedStep = (double) roundedUnits * unit;
        return steps;
    }
} // namespace ExactSteps
