#pragma once

#include <juce_core/juce_core.h>

/**
    The engine's random generator: juce::Random, seeded randomly, unless a test has scripted the draws.
    Used by the one thread that owns it; juce::Random is not virtual, so this wrapper is the seam for tests.
*/
class EngineRandom
{
public:
    /** A scripted source of draws, for tests. */
    struct Script
    {
        virtual ~Script() = default;
        virtual float nextFloat() = 0;
        virtual int nextInt (int maxValue) = 0;
    };

    float nextFloat() noexcept { return script != nullptr ? script->nextFloat() : random.nextFloat(); }

    /** A number in 0 .. maxValue - 1; maxValue must be above 0. */
    int nextInt (int maxValue) noexcept
    {
        return script != nullptr ? script->nextInt (maxValue) : random.nextInt (maxValue);
    }

    void setSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    /** Routes every draw to the script (not owned), or back to the generator with nullptr. */
    void setScript (Script* newScript) noexcept { script = newScript; }

private:
    juce::Random random; // seeded randomly at construction
    Script* script = nullptr;
};
