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
} // namespace ExactSteps
