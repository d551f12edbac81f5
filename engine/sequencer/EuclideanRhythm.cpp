// The Euclidean generator: the rhythm text and its writing into a track's row. [message thread]

#include "engine/sequencer/EuclideanRhythm.h"
#include "engine/processor/PluginProcessor.h"

#include <array>
#include <utility>

juce::String makeEuclideanRhythm (int pulses, int steps)
{
    const int n = juce::jmax (1, steps);
    int k = juce::jlimit (0, n, pulses);
    int r = n - k;
    juce::String a ("1");
    juce::String b ("0");

    // Each pass appends the remainder groups to the pulse groups, as Euclid's algorithm subtracts the smaller
    // count from the larger; k groups of a and r groups of b always add up to n characters.
    do
    {
        const auto appended = b;

        if (k < r)
        {
            r -= k;
        }
        else
        {
            const int oldK = k;
            k = r;
            r = oldK - r;
            b = a;
        }

        a += appended;
    } while (k > 1 && r > 1);

    return juce::String::repeatedString (a, k) + juce::String::repeatedString (b, r);
}

void PeloxKvt1AudioProcessor::applyEuclidean (int track)
{
    if (! juce::isPositiveAndBelow (track, EngineLimits::numTracks))
        return;

    recordUndo (false, track, -1, false, nullptr);

    auto& sequencerTrack = sequencer.tracks[track];
    const int pattern = juce::jlimit (0, EngineLimits::numPatterns - 1, sequencer.currentPattern.load());
    const int n = juce::jlimit (1, EngineLimits::numSteps, sequencer.maxSteps[pattern].load());
    const auto limitedValue = [] (float value, int maximum)
    { return std::isfinite (value) ? (int) juce::jlimit (0.0f, (float) maximum, value) : 0; };
    const int beats = limitedValue (sequencerTrack.euclideanBeats, EngineLimits::numSteps);
    const int offset = limitedValue (sequencerTrack.euclideanOffset, EngineLimits::numSteps - 1);
    const auto rhythm = makeEuclideanRhythm (beats, n);

    bool targets[EngineLimits::numVariations] {};

    if (sequencer.editAllVariations)
    {
        std::fill (std::begin (targets), std::end (targets), true);
    }
    else
    {
        const int edited = sequencer.editVariation == EngineLimits::numVariations ? sequencer.currentVariation.load()
                                                                                  : sequencer.editVariation;
        targets[juce::jlimit (0, EngineLimits::numVariations - 1, edited)] = true;
    }

    // The row is built aside and copied in afterwards, so the audio thread never reads the cleared row of an
    // offset before the rhythm is in it.
    const auto* stored = std::as_const (sequencerTrack.steps).pattern (pattern);
    std::array<uint8_t, EngineLimits::bytesPerPattern> row;
    std::copy (stored, stored + EngineLimits::bytesPerPattern, row.begin());

    const auto byteOf = [] (int variation, int half, int step)
    { return (variation * EngineLimits::numHalves + half) * EngineLimits::numSteps + step; };
    constexpr uint8_t pulseValue = 127;

    for (int variation = 0; variation < EngineLimits::numVariations; ++variation)
    {
        if (! targets[variation])
            continue;

        if (offset > 0)
            for (int half = 0; half < EngineLimits::numHalves; ++half)
                for (int step = 0; step < EngineLimits::numSteps; ++step)
                    row[(size_t) byteOf (variation, half, step)] = 0;

        // Character i lands on step (offset + i) mod n; an offset at or beyond n puts the first character on
        // the offset's own step, past the pattern's end.
        int position = offset;
        int counter = offset;

        for (int i = 0; i < n; ++i)
        {
            row[(size_t) byteOf (variation, 0, position)] = rhythm[i] == '1' ? pulseValue : 0;
            row[(size_t) byteOf (variation, 1, position)] = 0;

            if (++counter >= n)
                counter = position = 0;
            else
                ++position;
        }
    }

    sequencerTrack.steps.storePattern (pattern, row.data());
}
