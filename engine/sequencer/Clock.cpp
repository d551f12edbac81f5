// The 512-tick clock and the transport. [audio thread]
//
// Values that only a damaged state can bring (a step or variation count outside its range, a pattern number
// outside 0..3) are clamped where the clock reads them, so the play position never leaves the current
// pattern's bytes. The play position the message thread reads (currentStep, currentVariation, currentPattern)
// is only ever stored in range.

#include "engine/processor/PluginProcessor.h"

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
        {
            tickPhase -= samplesPerTick;
            tickPosition = tickPosition + 1;

            if (! juce::isPositiveAndBelow (tickPosition, EngineLimits::ticksPerBar))
                tickPosition = 0;

            event = clockMatrix[tickPosition];
        }
    }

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
