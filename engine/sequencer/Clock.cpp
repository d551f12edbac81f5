// The 512-tick clock and the transport. [audio thread]
//
// Values that only a damaged state can bring (a step or variation count outside its range, a pattern number
// outside 0..3) are clamped where the clock reads them, so the play position never leaves the current
// pattern's bytes. The play position the message thread reads (currentStep, currentVariation, currentPattern)
// is only ever stored in range.

#include "engine/processor/PluginProcessor.h"
#include "engine/sequencer/ExactSteps.h"

#include <cmath>

namespace
{
    constexpr double secondsPerMinute = 60.0;
    constexpr double beatsPerBar = 4.0;
    constexpr double barsPerTick = 0.001953125; // 1 / 512 ticks per bar

    int limitPattern (int pattern) noexcept
    {
        return juce::jlimit (0, EngineLimits::numPatterns - 1, pattern);
    }

    bool isMidiNoteClock (int clockTriggerMode) noexcept
    {
        return clockTriggerMode == ClockTriggerMode::notes32VelBelow20Resets ||
               clockTriggerMode == ClockTriggerMode::notes32VelAbove120Resets ||
               clockTriggerMode == ClockTriggerMode::notes16OnOffVelAbove120Resets;
    }

    /** Recomputes the tick length when the tempo or the sample rate changed. */
    void updateTickLength (Sequencer& sequencer) noexcept
    {
        const float bpm = sequencer.useInternalBpm ? (float) InternalTempo::limitInternalBpm (sequencer.internalBpm)
                                                   : *sequencer.bpmSource;
        const float rate = sequencer.sampleRateSource->load (std::memory_order_relaxed);

        if (bpm == sequencer.cachedBpm && rate == sequencer.cachedSampleRate)
            return;

        // A tempo or sample rate that is not a positive number would give a tick length of zero, below zero or
        // infinity: the clock keeps the tick length it has until both are usable again.
        if (! (bpm > 0.0f && rate > 0.0f) || ! std::isfinite (bpm) || ! std::isfinite (rate))
            return;

        sequencer.cachedBpm = bpm;
        sequencer.cachedSampleRate = rate;
        sequencer.samplesPerTick = secondsPerMinute / (double) bpm * beatsPerBar * (double) rate * barsPerTick;
    }

    constexpr double exactIntegerLimit = 4503599627370496.0; // 2^52: from here on a step of 1 is not exact

    /** Adds 1 to phase at most maxSteps times, one step at a time as the clock does per sample, and stops after
        the step that brings it to limit or above. Returns the steps taken.

        Between two powers of two every step of 1 is exact, so such a stretch of steps is one exact addition; only
        a step that crosses a power of two may round, and it is taken on its own. The result is, bit for bit, that
        of the single steps. */
    int stepPhase (double& phase, double limit, int maxSteps) noexcept
    {
        if (maxSteps <= 0)
            return 0;

        // Mostly no step rounds at all: the phase left over from the last tick carries no bits below those a
        // phase up to the limit keeps. Then the steps up to the limit are one addition.
        if (ExactSteps::sumsAreExact (phase, 1.0, juce::jmax (phase, limit) + 2.0))
        {
            if (phase + maxSteps < limit)
            {
                phase += maxSteps;
                return maxSteps;
            }

            // The first n with phase + n >= limit; the estimate from the rounded difference is corrected with
            // exact sums.
            int n = juce::jlimit (1, maxSteps, (int) juce::jmin (limit - phase, 1.0e9) + 1);

            while (n > 1 && phase + (n - 1) >= limit)
                --n;

            while (phase + n < limit)
                ++n;

            phase += n;
            return n;
        }

        int taken = 0;

        while (taken < maxSteps)
        {
            int exactSteps = 0;

            if (phase >= 1.0 && phase < exactIntegerLimit)
            {
                // The power of two above phase; phase + n stays below it, and exact, for n up to exactSteps.
                const double binadeEnd = std::ldexp (1.0, std::ilogb (phase) + 1);
                exactSteps =
                    juce::jmin (maxSteps - taken, (int) juce::jmin (std::ceil (binadeEnd - phase) - 1.0, 1.0e9));
            }

            if (exactSteps <= 0)
            {
                phase += 1.0;
                ++taken;

                if (phase >= limit)
                    return taken;

                continue;
            }

            if (phase + exactSteps < limit)
            {
                phase += exactSteps;
                taken += exactSteps;
                continue;
            }

            // The limit lies within these steps: the first n with phase + n >= limit. The estimate from the
            // rounded difference is corrected with exact sums.
            int n = juce::jlimit (1, exactSteps, (int) juce::jmin (std::ceil (limit - phase), 1.0e9));

            while (n > 1 && phase + (n - 1) >= limit)
                --n;

            while (phase + n < limit)
                ++n;

            phase += n;
            return taken + n;
        }

        return taken;
    }
} // namespace

void Sequencer::start() noexcept
{
    tickPosition = 0;
    currentStep = 0;
    tickPhase = 0.0;
    currentVariation = 0;
    halfStep = false;
    justStarted = true;
    playing = true;
    queuedPattern = -1;
    repeatCount = 0;

    for (auto& track : tracks)
        track.positionCounter = 0;

    processor->transportDisplayRequest.store (true);
}

void Sequencer::stop() noexcept
{
    currentStep = 0;
    tickPhase = 0.0;
    currentVariation = 0;
    playing = false;
    justStarted = false;

    if (const int queued = queuedPattern; queued != -1)
        currentPattern = limitPattern (queued);

    queuedPattern = -1;
    allNotesOffRequest.store (true);
    processor->requestEditorPatternLabel();
    processor->transportDisplayRequest.store (true);
}

bool Sequencer::clockTick() noexcept
{
    updateTickLength (*this);

    bool event = false;

    if (isMidiNoteClock (clockTriggerMode))
    {
        event = midiTickPending && ! justStarted;
        midiTickPending = false;
    }
    else
    {
        tickPhase += 1.0;

        if (tickPhase >= samplesPerTick)
            event = nextTick();
    }

    return countClockEvent (event);
}

int Sequencer::advanceClock (int maxSamples, bool& event) noexcept
{
    event = false;

    // The first call after start and the MIDI-note clock have events of their own: sample by sample.
    if (justStarted || isMidiNoteClock (clockTriggerMode))
    {
        for (int sample = 1; sample <= maxSamples; ++sample)
        {
            if (clockTick())
            {
                event = true;
                return sample;
            }
        }

        return juce::jmax (0, maxSamples);
    }

    updateTickLength (*this);
    int advanced = 0;

    while (advanced < maxSamples)
    {
        advanced += stepPhase (tickPhase, samplesPerTick, maxSamples - advanced);

        if (! (tickPhase >= samplesPerTick))
            break;

        if (nextTick())
        {
            event = countClockEvent (true);
            return advanced;
        }
    }

    return advanced;
}

bool Sequencer::nextTick() noexcept
{
    tickPhase -= samplesPerTick;
    tickPosition = tickPosition + 1;

    if (! juce::isPositiveAndBelow (tickPosition, EngineLimits::ticksPerBar))
        tickPosition = 0;

    return clockMatrix[tickPosition];
}

bool Sequencer::countClockEvent (bool event) noexcept
{
    if (! event)
    {
        if (! justStarted)
            return false;

        // The first call after start plays step 0, half 0, at once.
        justStarted = false;
        processor->transportDisplayRequest.store (true);
        return true;
    }

    if (! halfStep)
    {
        halfStep = true;
        return true;
    }

    halfStep = false;

    const int pattern = limitPattern (currentPattern);
    const int stepsInPattern = juce::jlimit (1, EngineLimits::numSteps, maxSteps[pattern].load());
    const int nextStep = currentStep + 1;

    if (nextStep < stepsInPattern)
    {
        currentStep = nextStep;
        return true;
    }

    // End of the variation.
    currentStep = 0;

    for (auto& track : tracks)
        if (track.playStyle == PlayStyle::positionSelect)
            track.positionCounter = 0;

    const int variationsInPattern = juce::jlimit (1, EngineLimits::numVariations, maxVariations[pattern].load());
    const int nextVariation = currentVariation + 1;

    if (nextVariation < variationsInPattern)
    {
        currentVariation = nextVariation;
        processor->transportDisplayRequest.store (true);
        return true;
    }

    // End of the cycle: the pattern chain.
    currentVariation = 0;
    ++repeatCount;

    for (auto& track : tracks)
        if (track.playStyle == PlayStyle::positionVarSelect)
            track.positionCounter = 0;

    if (const int queued = queuedPattern; queued != -1)
    {
        // A queued pattern keeps the repeat count.
        currentPattern = limitPattern (queued);
        queuedPattern = -1;
    }
    else if (repeatCount >= loopPattern[pattern])
    {
        const int next = juce::jlimit (-1, EngineLimits::numPatterns - 1, nextPattern[pattern].load());

        // A next pattern equal to the current one changes nothing.
        currentPattern = next == -1 ? limitPattern (previousPattern) : next;

        repeatCount = 0;
    }

    processor->requestEditorPatternLabel();

    if (playOnce)
    {
        // The event still counts: the caller evaluates step 0 once more with the transport stopped.
        playOnce = false;
        stop();
        processor->requestEditorRefresh();
    }

    processor->transportDisplayRequest.store (true);
    return true;
}
