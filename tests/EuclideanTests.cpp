// The Euclidean generator: rhythm texts and their writing into a track's row.

#include "ProcessorHarness.h"
#include "engine/sequencer/EuclideanRhythm.h"

#include <gtest/gtest.h>

// Each case pins the exact text makeEuclideanRhythm returns, with "1" for a pulse. Pulse counts
// above the length give all ones (12 of 8 is "11111111"), and zero pulses give all zeros.
TEST (EuclideanRhythm, SpreadsPulsesAsEvenlyAsPossible)
{
    struct Case
    {
        int pulses, steps;
        const char* rhythm;
    };

    for (auto c : { Case { 3, 8, "10010010" }, Case { 5, 8, "10110110" }, Case { 4, 16, "1000100010001000" },
                    Case { 3, 16, "1000010000100000" }, Case { 15, 16, "1011111111111111" }, Case { 0, 5, "00000" },
                    Case { 8, 8, "11111111" }, Case { 12, 8, "11111111" }, Case { 1, 1, "1" }, Case { 0, 1, "0" },
                    Case { 1, 4, "1000" }, Case { 2, 5, "10100" }, Case { 7, 16, "1001010100101010" } })
        EXPECT_EQ (makeEuclideanRhythm (c.pulses, c.steps), c.rhythm) << c.pulses << " of " << c.steps;

    // Every length and pulse count: the right length and exactly min (pulses, steps) pulses.
    for (int steps = 1; steps <= 16; ++steps)
        for (int pulses = 0; pulses <= 17; ++pulses)
        {
            const auto rhythm = makeEuclideanRhythm (pulses, steps);
            ASSERT_EQ (rhythm.length(), steps);
            // Removing every "0" leaves only the pulse characters, so the remaining length counts
            // the pulses. Pulses run to 17, so each length is also checked with more pulses than
            // steps, where the count must be clamped to the length.
            ASSERT_EQ (rhythm.removeCharacters ("0").length(), juce::jmin (pulses, steps)) << pulses << "/" << steps;
        }
}

namespace
{
    // Drives the processor's applyEuclidean on track index 2 and reads back that track's step
    // bytes. setUp writes the generator settings and the length of whichever pattern is current,
    // so currentPattern must be chosen before it is called.
    struct EuclideanFixture : public ::testing::Test
    {
        ProcessorHarness harness;
        PeloxKvt1AudioProcessor& p = *harness;
        SequencerTrack& track = p.sequencer.tracks[2];

        void setUp (int beats, int offset, int steps)
        {
            track.euclideanBeats = (float) beats;
            track.euclideanOffset = (float) offset;
            p.sequencer.maxSteps[p.sequencer.currentPattern] = steps;
        }

        /** The first halves of one variation as a text: "1" for 127, "0" for 0, "x" for anything else. */
        juce::String firstHalves (int variation)
        {
            juce::String text;

            for (int s = 0; s < 16; ++s)
            {
                // The third index is 0 for the first halves and 1 for the second halves, as
                // secondHalvesAreOff reads them.
                const auto value = track.steps.at (p.sequencer.currentPattern, variation, 0, s);
                // A byte other than 127 or 0, such as the 5 the tests fill with, shows as "x", so
                // untouched steps stand out from written ones.
                text << (value == 127 ? "1" : value == 0 ? "0" : "x");
            }

            return text;
        }

        bool secondHalvesAreOff (int variation, int steps)
        {
            // Only the first `steps` steps are checked; second halves past the pattern's length
            // are not inspected.
            for (int s = 0; s < steps; ++s)
                if (track.steps.at (p.sequencer.currentPattern, variation, 1, s) != 0)
                    return false;

            return true;
        }

        // Overwrites every pattern, variation and half of the track, so a later read can tell
        // bytes the generator wrote from ones it left alone.
        void fill (uint8_t value) { std::fill (track.steps.bytes.begin(), track.steps.bytes.end(), value); }
    };
} // namespace

TEST_F (EuclideanFixture, WritesTheRotatedRhythmIntoTheCurrentPattern)
{
    struct Case
    {
        int beats, offset, steps;
        const char* firstHalves;
    };

    // Steps beyond the pattern's length keep their bytes (here 5, shown "x") with offset 0 and are cleared
    // otherwise; an offset at or beyond the length puts the first character on the offset's own step.
    for (auto c : { Case { 3, 2, 8, "1010010000000000" }, Case { 0, 0, 8, "00000000xxxxxxxx" },
                    Case { 16, 0, 16, "1111111111111111" }, Case { 12, 0, 8, "11111111xxxxxxxx" },
                    Case { 1, 3, 4, "0001000000000000" }, Case { 8, 12, 8, "1111111000001000" },
                    Case { 5, 0, 8, "10110110xxxxxxxx" } })
    {
        SCOPED_TRACE (juce::String (c.beats) + " beats, offset " + juce::String (c.offset) + ", " +
                      juce::String (c.steps) + " steps");
        fill (5);
        // Pattern 1 is used so the final check can show that pattern 0 still holds the fill.
        p.sequencer.currentPattern = 1;
        setUp (c.beats, c.offset, c.steps);
        p.applyEuclidean (2);

        // In this test all four variations are expected to receive the same row.
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_EQ (firstHalves (v), c.firstHalves);
            EXPECT_TRUE (secondHalvesAreOff (v, c.steps));
        }

        EXPECT_EQ (track.steps.at (0, 0, 0, 0), 5) << "other patterns are untouched";
    }
}

TEST_F (EuclideanFixture, WritesOnlyTheEditedVariationWithMirrorOff)
{
    struct Case
    {
        int editVariation, playingVariation, written;
    };

    // With mirroring off, a single variation receives the rhythm. Edit variations 1 and 0 write
    // themselves, while edit variation 4 with playing variation 3 writes variation 3.
    for (auto c : { Case { 1, 0, 1 }, Case { 4, 3, 3 }, Case { 0, 2, 0 } })
    {
        fill (0);
        p.sequencer.editAllVariations = false;
        p.sequencer.editVariation = c.editVariation;
        p.sequencer.currentVariation = c.playingVariation;
        setUp (5, 0, 8);
        p.applyEuclidean (2);

        for (int v = 0; v < 4; ++v)
            EXPECT_EQ (firstHalves (v), v == c.written ? "1011011000000000" : "0000000000000000") << v;
    }
}

TEST_F (EuclideanFixture, ClearsChanceFlagsAndLeavesOneUndoEntryThatRestoresTheRow)
{
    // Every byte becomes a chance step of value 40. After one application, step 0 reads exactly
    // 127 and step 1 exactly 0, showing the flag is gone from written steps.
    fill (TrackSteps::chanceFlag | 40);
    const auto before = track.steps.bytes;
    setUp (3, 0, 8);

    p.applyEuclidean (2);
    EXPECT_EQ (p.undoHistory.size(), 1u);
    EXPECT_EQ (track.steps.at (0, 0, 0, 0), 127);
    EXPECT_EQ (track.steps.at (0, 0, 0, 1), 0);

    // A second identical application still records its own entry rather than being merged or
    // skipped.
    p.applyEuclidean (2);
    EXPECT_EQ (p.undoHistory.size(), 2u);

    // Two undos take back both applications, and the bytes match the snapshot, flagged steps
    // included.
    p.applyUndo (false);
    p.applyUndo (false);
    EXPECT_EQ (track.steps.bytes, before);
}

TEST_F (EuclideanFixture, OutOfRangeSettingsAreClampedBeforeWriting)
{
    struct Case
    {
        float beats, offset;
        int steps;
        const char* firstHalves;
    };

    // 40 beats on 16 steps fills every step. A length of 0 with offset 99 leaves one pulse on step
    // 15. NaN beats with offset -4 and length 40 writes no pulse.
    for (auto c : { Case { 40.0f, 0.0f, 16, "1111111111111111" }, Case { 3.0f, 99.0f, 0, "0000000000000001" },
                    Case { std::numeric_limits<float>::quiet_NaN(), -4.0f, 40, "0000000000000000" } })
    {
        fill (0);
        track.euclideanBeats = c.beats;
        track.euclideanOffset = c.offset;
        p.sequencer.maxSteps[0] = c.steps;
        p.applyEuclidean (2);
        EXPECT_EQ (firstHalves (0), c.firstHalves);
    }

    // Track indices 8 and -1 add no undo entry, so the count stays at the three from the loop.
    p.applyEuclidean (8); // no such track: nothing recorded, nothing written
    p.applyEuclidean (-1);
    EXPECT_EQ (p.undoHistory.size(), 3u);
}
