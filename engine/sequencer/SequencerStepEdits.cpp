// The step edits of the grid and the keyboard: snapshots, chance flags, levels, the halves' cycle and the
// accent row. They write the bytes the audio thread reads through TrackSteps' atomic byte stores.
// [message thread]

#include "engine/sequencer/Sequencer.h"

#include <algorithm>
#include <utility>

namespace
{
    constexpr int maxLevel = 127;
    constexpr int firstHalf = 0;
    constexpr int secondHalf = 1;
    constexpr int bothHalves = 2;

    bool isTrack (int row) noexcept
    {
        return juce::isPositiveAndBelow (row, EngineLimits::numTracks);
    }
    bool isStep (int step) noexcept
    {
        return juce::isPositiveAndBelow (step, EngineLimits::numSteps);
    }

    // Both indices must be in range for indexOf to land inside the row's bytes, so every edit and
    // read checks the scope before it touches a row.
    bool isValidScope (const Sequencer::EditScope& scope) noexcept
    {
        return juce::isPositiveAndBelow (scope.pattern, EngineLimits::numPatterns) &&
               juce::isPositiveAndBelow (scope.variation, EngineLimits::numVariations);
    }

    // Clamping to 0..127 keeps a value out of bit 7, which in a track's first half is the chance
    // flag: 200 becomes 127 and -5 becomes 0.
    uint8_t level (int value) noexcept
    {
        return (uint8_t) juce::jlimit (0, maxLevel, value);
    }
} // namespace

bool Sequencer::getEditScope (EditScope& scope) const noexcept
{
    scope.pattern = currentPattern;
    // editVariation equal to numVariations (4) means follow the playing variation. With
    // currentVariation 2 this edits variation 2, while editVariation 1 always edits variation 1.
    scope.variation = editVariation == EngineLimits::numVariations ? currentVariation.load() : editVariation;
    return isValidScope (scope);
}

TrackSteps* Sequencer::rowSteps (int row) noexcept
{
    if (isTrack (row))
        return &tracks[row].steps;

    // Row 8 maps to the accent row. Any other value, negatives included, gives null, and callers
    // treat null as out of range.
    return row == EngineLimits::accentRow ? &accentSteps : nullptr;
}

const TrackSteps* Sequencer::rowSteps (int row) const noexcept
{
    // The non-const overload writes nothing, so casting away const here only reuses its lookup.
    return const_cast<Sequencer*> (this)->rowSteps (row);
}

int Sequencer::targetVariations (const EditScope& scope, bool allVariations,
                                 int (&variations)[EngineLimits::numVariations]) const noexcept
{
    // Mirror overrides the caller: while editAllVariations is set, a call with allVariations false
    // still writes all four variations.
    if (editAllVariations || allVariations)
    {
        for (int v = 0; v < EngineLimits::numVariations; ++v)
            variations[v] = v;

        return EngineLimits::numVariations;
    }

    // Only the first entry is filled, so callers must read only the first count entries.
    variations[0] = scope.variation;
    return 1;
}

//==============================================================================
void Sequencer::copyRowSnapshot (int track, bool restore) noexcept
{
    EditScope scope;

    // A damaged scope turns the call into a silent no-op.
    if (getEditScope (scope))
        copyRowSnapshot (scope, track, restore);
}

void Sequencer::copyRowSnapshot (const EditScope& scope, int track, bool restore) noexcept
{
    if (! isTrack (track) || ! isValidScope (scope))
        return;

    // isTrack rejects row 8, so the accent row never reaches this point.
    auto& steps = tracks[track].steps;

    // Restoring uses storePattern's atomic byte stores because the audio thread may be reading the
    // pattern. Saving copies plainly because only this thread writes these bytes.
    if (restore)
        steps.storePattern (scope.pattern, rowSnapshot);
    else
        std::copy_n (std::as_const (steps).pattern (scope.pattern), EngineLimits::bytesPerPattern, rowSnapshot);
}

bool Sequencer::hasChanceFlag (int track, int step) const noexcept
{
    EditScope scope;
    return getEditScope (scope) && hasChanceFlag (scope, track, step);
}

bool Sequencer::hasChanceFlag (const EditScope& scope, int track, int step) const noexcept
{
    if (! isTrack (track) || ! isStep (step) || ! isValidScope (scope))
        return false;

    const auto& steps = tracks[track].steps;
    // The chance flag lives only in the first-half byte, so the second half is not read.
    return (steps.at (scope.pattern, scope.variation, firstHalf, step) & TrackSteps::chanceFlag) != 0;
}

void Sequencer::setStepValue (int track, int step, int value, bool allVariations, bool chance) noexcept
{
    EditScope scope;

    if (getEditScope (scope))
        setStepValue (scope, track, step, value, allVariations, chance);
}

void Sequencer::setStepValue (const EditScope& scope, int track, int step, int value, bool allVariations,
                              bool chance) noexcept
{
    if (! isTrack (track) || ! isStep (step) || ! isValidScope (scope))
        return;

    int variations[EngineLimits::numVariations];
    const int count = targetVariations (scope, allVariations, variations);
    // The value and the flag share one byte, so a single atomic store changes both together. For
    // example, value 200 with chance set gives 127 | 0x80 = 0xFF.
    const auto byte = (uint8_t) (level (value) | (chance ? TrackSteps::chanceFlag : 0));

    // Only the first half is written, so each variation's second half keeps its value.
    for (int i = 0; i < count; ++i)
        tracks[track].steps.at (scope.pattern, variations[i], firstHalf, step) = byte;
}

void Sequencer::setSecondHalf (const EditScope& scope, int track, int step, int value, bool allVariations) noexcept
{
    if (! isTrack (track) || ! isStep (step) || ! isValidScope (scope))
        return;

    int variations[EngineLimits::numVariations];
    const int count = targetVariations (scope, allVariations, variations);

    // No flag is added here, so a step's chance flag stays in its first half untouched.
    for (int i = 0; i < count; ++i)
        tracks[track].steps.at (scope.pattern, variations[i], secondHalf, step) = level (value);
}

void Sequencer::clearStep (const EditScope& scope, int track, int step, bool allVariations) noexcept
{
    if (! isTrack (track) || ! isStep (step) || ! isValidScope (scope))
        return;

    int variations[EngineLimits::numVariations];
    const int count = targetVariations (scope, allVariations, variations);
    auto& steps = tracks[track].steps;

    for (int i = 0; i < count; ++i)
    {
        auto first = steps.at (scope.pattern, variations[i], firstHalf, step);
        // first is a ByteReference, so this assignment stores through to the step. The byte keeps
        // bit 7 and drops its level, so 0xC0 becomes 0x80.
        first = (uint8_t) (first & TrackSteps::chanceFlag);
        steps.at (scope.pattern, variations[i], secondHalf, step) = 0;
    }
}

void Sequencer::cycleStepHalves (int track, int step, bool allVariations) noexcept
{
    EditScope scope;

    if (getEditScope (scope))
        cycleStepHalves (scope, track, step, allVariations);
}

void Sequencer::cycleStepHalves (const EditScope& scope, int track, int step, bool allVariations) noexcept
{
    // rowSteps accepts row 8, so the same cycle works on the accent row. Any other bad row returns
    // early.
    auto* steps = rowSteps (track);

    if (steps == nullptr || ! isStep (step) || ! isValidScope (scope))
        return;

    // The accent row's bytes are levels through and through; a track's first byte carries the chance flag.
    const uint8_t flagMask = isTrack (track) ? TrackSteps::chanceFlag : 0;
    int variations[EngineLimits::numVariations];
    const int count = targetVariations (scope, allVariations, variations);

    for (int i = 0; i < count; ++i)
    {
        auto firstByte = steps->at (scope.pattern, variations[i], firstHalf, step);
        auto secondByte = steps->at (scope.pattern, variations[i], secondHalf, step);
        const uint8_t flags = (uint8_t) (firstByte & flagMask);
        // With flagMask 0 (the accent row), ~flagMask keeps all eight bits, so the whole byte
        // counts as the level.
        const int first = (uint8_t) firstByte & ~flagMask;
        const int second = secondByte;

        // Each press moves the step one place. (0,0) sets first to 127; (a,0) sets second to 127;
        // (a,b) clears first but keeps the flag; (0,b) clears second. A chance step 0x80,0 goes to
        // 0xFF,0, then 0xFF,127, then 0x80,127, and is back at 0x80,0 after four presses.
        if (first == 0 && second == 0)
            firstByte = (uint8_t) (flags | maxLevel);
        else if (first != 0 && second == 0)
            secondByte = (uint8_t) maxLevel;
        else if (first != 0)
            firstByte = flags;
        else
            secondByte = 0;
    }
}

void Sequencer::setAccentValue (int step, int value, int half, bool allVariations) noexcept
{
    EditScope scope;

    if (getEditScope (scope))
        setAccentValue (scope, step, value, half, allVariations);
}

void Sequencer::setAccentValue (const EditScope& scope, int step, int value, int half, bool allVariations) noexcept
{
    // half may be 0, 1 or 2. Anything else is ignored rather than clamped.
    if (! isStep (step) || ! isValidScope (scope) || ! juce::isPositiveAndNotGreaterThan (half, bothHalves))
        return;

    int variations[EngineLimits::numVariations];
    const int count = targetVariations (scope, allVariations, variations);

    for (int i = 0; i < count; ++i)
    {
        // Half 2 passes both tests and writes both bytes; half 0 writes only the first byte and
        // half 1 only the second.
        if (half != secondHalf)
            accentSteps.at (scope.pattern, variations[i], firstHalf, step) = level (value);

        if (half != firstHalf)
            accentSteps.at (scope.pattern, variations[i], secondHalf, step) = level (value);
    }
}

bool Sequencer::getStepHalves (const EditScope& scope, int row, int step, uint8_t (&halves)[2],
                               bool* chance) const noexcept
{
    // The outputs are zeroed first so that a false return still leaves defined values.
    halves[0] = halves[1] = 0;

    if (chance != nullptr)
        *chance = false;

    const auto* steps = rowSteps (row);

    if (steps == nullptr || ! isStep (step) || ! isValidScope (scope))
        return false;

    const uint8_t first = steps->at (scope.pattern, scope.variation, firstHalf, step);
    halves[1] = steps->at (scope.pattern, scope.variation, secondHalf, step);

    if (isTrack (row))
    {
        // For a track, both halves are masked, so bit 7 never reaches the caller. Accent bytes are
        // returned unmasked.
        halves[0] = (uint8_t) (first & TrackSteps::valueMask);
        halves[1] = (uint8_t) (halves[1] & TrackSteps::valueMask);

        if (chance != nullptr)
            *chance = (first & TrackSteps::chanceFlag) != 0;
    }
    else
    {
        halves[0] = first;
    }

    return true;
}

int Sequencer::getStepValue (int track, int step, int half) const noexcept
{
    EditScope scope;
    uint8_t halves[2] {};

    // half is checked here because getStepHalves does not check it. This keeps the halves index at
    // 0 or 1.
    if (! isTrack (track) || ! juce::isPositiveAndBelow (half, EngineLimits::numHalves) || ! getEditScope (scope) ||
        ! getStepHalves (scope, track, step, halves))
        return 0;

    return halves[half];
}

int Sequencer::getAccentValue (int step, int half) const noexcept
{
    EditScope scope;
    uint8_t halves[2] {};

    // Any failure returns 0, the same as an empty step, so a caller cannot tell the two cases
    // apart.
    if (! juce::isPositiveAndBelow (half, EngineLimits::numHalves) || ! getEditScope (scope) ||
        ! getStepHalves (scope, EngineLimits::accentRow, step, halves))
        return 0;

    return halves[half];
}
