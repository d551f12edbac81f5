// The computer keyboard on a loaded editor: each case sets the cursor and a few step bytes, presses one key as the
// framework hands it over (key code and modifiers) and checks the whole step grid, the cursor, the undo history
// and the handler's result.

#include "EditorFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace
{
    using Editor = PeloxKvt1AudioProcessorEditor;
    using juce::KeyPress;
    using juce::ModifierKeys;

    // The modifiers are kept as plain ints so a case can combine them, as in shift | ctrl, before
    // key() wraps them in ModifierKeys.
    constexpr int shift = ModifierKeys::shiftModifier;
    constexpr int ctrl = ModifierKeys::ctrlModifier;
    constexpr int alt = ModifierKeys::altModifier;
    // Rows are indexed from 0 up to and including accentRow everywhere in these tests; a cursor
    // track equal to accentRow puts the cursor on the accent row.
    constexpr int accentRow = EngineLimits::accentRow;
    // A flag bit that is OR'd into a track step byte next to its level, as in chance | 40; the
    // cases show which keys clear it and which keep it.
    constexpr uint8_t chance = TrackSteps::chanceFlag;

    // The third argument is the text character, left at 0, so the handler has only the key code
    // and modifiers to decide from; that is why shifted digits are tested under the codes the
    // platform sends, such as '%' for Shift+5.
    KeyPress key (int code, int modifiers = 0)
    {
        return KeyPress (code, ModifierKeys (modifiers), 0);
    }

    /** All nine rows' 512 bytes: tracks 0..7, then the accent row. */
    using Grid = std::array<std::array<uint8_t, EngineLimits::bytesPerRow>, EngineLimits::numTracks + 1>;

    /** A loaded editor with PC key editing on, pattern 0, variation 0 edited and Mirror off. */
    struct KeyRig
    {
        // Every rig starts from the same state so cases cannot affect each other: the help text is
        // suppressed so no overlay appears, Mirror is off and variation 0 is the one written and
        // read.
        KeyRig()
        {
            loaded.clearRequests();
            processor().pcKeyEditing = true;
            processor().showKeyEditingMessage = false;
            sequencer().editAllVariations = false;
            sequencer().editVariation = 0;
            row (accentRow).bytes.fill (0); // instead of the default accent levels: every write shows
        }

        Editor& editor() { return *loaded.editor; }
        PeloxKvt1AudioProcessor& processor() { return *loaded.harness; }
        Sequencer& sequencer() { return loaded.harness->sequencer; }

        // The editor itself is passed as the originating component; the overlay test shows that
        // this component's area is where the message goes.
        bool press (const KeyPress& pressed) { return editor().handleKeyPress (pressed, editor()); }

        // The pointer from rowSteps is dereferenced without a check, so callers keep r within
        // 0..accentRow.
        TrackSteps& row (int r) { return *sequencer().rowSteps (r); }

        // Writes both halves of one step, each found through TrackSteps::indexOf; the defaults
        // address pattern 0, variation 0, the part the rig edits.
        void setStep (int r, int step, uint8_t first, uint8_t second, int variation = 0, int pattern = 0)
        {
            row (r).bytes[(size_t) TrackSteps::indexOf (pattern, variation, 0, step)] = first;
            row (r).bytes[(size_t) TrackSteps::indexOf (pattern, variation, 1, step)] = second;
        }

        // Copies every row's bytes into a value, so a snapshot taken before a key press is
        // unaffected by what the press writes.
        Grid grid()
        {
            Grid g;

            for (int r = 0; r <= accentRow; ++r)
                g[(size_t) r] = row (r).bytes;

            return g;
        }

        // Sets the cursor fields directly. Half only matters on the accent row, where the table
        // uses 0 for the first half, 1 for the second and 2 for both.
        void setCursor (int r, int step, int half = 0)
        {
            processor().keyCursorTrack = r;
            processor().keyCursorStep = step;
            processor().keyCursorHalf = half;
        }

        // Each step write is expected to add exactly one entry, so this count is compared against
        // the number of writes made.
        int undoCount() { return (int) processor().undoHistory.size(); }

        LoadedEditor loaded;
    };

    // The same two-byte write as setStep, but into a snapshot, to build the grid a case expects.
    void setGridStep (Grid& g, int r, int step, uint8_t first, uint8_t second, int variation = 0, int pattern = 0)
    {
        g[(size_t) r][(size_t) TrackSteps::indexOf (pattern, variation, 0, step)] = first;
        g[(size_t) r][(size_t) TrackSteps::indexOf (pattern, variation, 1, step)] = second;
    }

    /** Where the first difference between two grids lies, for a readable failure. */
    std::string firstDifference (const Grid& expected, const Grid& actual)
    {
        for (size_t r = 0; r < expected.size(); ++r)
            for (size_t i = 0; i < expected[r].size(); ++i)
                if (expected[r][i] != actual[r][i])
                    return "row " + std::to_string (r) + " byte " + std::to_string (i) + ": expected " +
                           std::to_string (expected[r][i]) + ", got " + std::to_string (actual[r][i]);

        return "none";
    }

    // One step of one row as its first and second half bytes.
    struct StepBytes
    {
        int row, step;
        uint8_t first, second;
    };

    // Equality and the stream operator below let EXPECT_EQ compare two cursors and print both when
    // they differ.
    struct Cursor
    {
        int row, step, half;
        bool operator== (const Cursor& o) const { return row == o.row && step == o.step && half == o.half; }
    };

    std::ostream& operator<< (std::ostream& out, const Cursor& c)
    {
        return out << "(row " << c.row << ", step " << c.step << ", half " << c.half << ")";
    }
} // namespace

// Editing on: one key from a known state gives exactly these bytes (everything else unchanged), this cursor,
// this many undo entries (a step-column entry of the step named) and this result.
TEST (KeyEditing, EditingKeysWriteExactlyTheirStepAndMoveTheCursor)
{
    // One row of the table. Result and autoNextStep default to true, so only the cases that expect
    // an unused key or turn auto-advance off give the extra values.
    struct Case
    {
        const char* name;
        Cursor cursor;
        std::vector<StepBytes> before; // variation 0 of pattern 0
        KeyPress pressed;
        std::vector<StepBytes> after;
        Cursor expectCursor;
        int undoStep; // the recorded step, -1 for no entry
        bool result = true;
        bool autoNextStep = true;
    };

    // Plain keys without modifiers; raise and lower are the same arrows with Shift held.
    const KeyPress ret = key (KeyPress::returnKey), back = key (KeyPress::backspaceKey);
    const KeyPress del = key (KeyPress::deleteKey), right = key (KeyPress::rightKey), left = key (KeyPress::leftKey);
    const KeyPress up = key (KeyPress::upKey), down = key (KeyPress::downKey);
    const KeyPress raise = key (KeyPress::upKey, shift), lower = key (KeyPress::downKey, shift);
    constexpr int A = accentRow; // short, for the table
    // Marks a case with no undo entry at all, which is every cursor key and every unused key.
    constexpr int none = -1;

    // clang-format off
    const Case cases[] = {
        // name                                   cursor       before                          key                        after                       cursor after  undo
        // Value keys on a track row: the first half, or both with Shift; the chance flag is gone.
        { "5",                                    { 0, 0, 0 }, {},                             key ('5'),                 { { 0, 0, 70, 0 } },        { 0, 1, 0 },  0 },
        { "Shift+5 as the platform sends it",     { 0, 0, 0 }, {},                             key ('%', shift),          { { 0, 0, 70, 70 } },       { 0, 1, 0 },  0 },
        { "Shift+5 as a digit",                   { 2, 6, 0 }, {},                             key ('5', shift),          { { 2, 6, 70, 70 } },       { 2, 7, 0 },  6 },
        { "9 on a chance step",                   { 1, 3, 0 }, { { 1, 3, chance | 40, 20 } },  key ('9'),                 { { 1, 3, 127, 0 } },       { 1, 4, 0 },  3 },
        { "Delete on a chance step",              { 1, 3, 0 }, { { 1, 3, chance | 40, 20 } },  del,                       { { 1, 3, 0, 0 } },         { 1, 4, 0 },  3 },
        { "Ctrl+8 as the platform sends it",      { 0, 0, 0 }, {},                             key (0x7f, ctrl),          { { 0, 0, 112, 0 } },       { 0, 1, 0 },  0 },
        { "a value key at the last step",         { 7, 15, 0 }, {},                            key ('1'),                 { { 7, 15, 14, 0 } },       { 7, 15, 0 }, 15 },
        { "a value key without auto next step",   { 0, 4, 0 }, {},                             key ('2'),                 { { 0, 4, 28, 0 } },        { 0, 4, 0 },  4, true, false },
        // Value keys on the accent row: one half at a time, then the next step.
        { "accent first half",                    { A, 3, 0 }, {},                             key ('5'),                 { { A, 3, 70, 0 } },        { A, 3, 1 },  3 },
        { "accent second half",                   { A, 3, 1 }, { { A, 3, 70, 0 } },            key ('5'),                 { { A, 3, 70, 70 } },       { A, 4, 0 },  3 },
        { "accent both halves",                   { A, 3, 2 }, {},                             key ('4'),                 { { A, 3, 56, 56 } },       { A, 4, 0 },  3 },
        { "accent second half of the last step",  { A, 15, 1 }, {},                            key ('9'),                 { { A, 15, 0, 127 } },      { A, 15, 0 }, 15 },
        // Return cycles the halves, whatever the chance flag; anything off the cycle goes silent.
        { "Return (0,0)",                         { 0, 2, 0 }, {},                             ret,                       { { 0, 2, 127, 0 } },       { 0, 2, 0 },  2 },
        { "Return (127,0)",                       { 0, 2, 0 }, { { 0, 2, 127, 0 } },           ret,                       { { 0, 2, 127, 127 } },     { 0, 2, 0 },  2 },
        { "Return (127,127)",                     { 0, 2, 0 }, { { 0, 2, 127, 127 } },         ret,                       { { 0, 2, 0, 127 } },       { 0, 2, 0 },  2 },
        { "Return (0,127)",                       { 0, 2, 0 }, { { 0, 2, 0, 127 } },           ret,                       { { 0, 2, 0, 0 } },         { 0, 2, 0 },  2 },
        { "Return (50,0)",                        { 0, 2, 0 }, { { 0, 2, 50, 0 } },            ret,                       { { 0, 2, 0, 0 } },         { 0, 2, 0 },  2 },
        { "Return on a chance step (127,0)",      { 0, 2, 0 }, { { 0, 2, chance | 127, 0 } },  ret,                       { { 0, 2, 127, 127 } },     { 0, 2, 0 },  2 },
        { "Return accent (127,127)",              { A, 9, 1 }, { { A, 9, 127, 127 } },         ret,                       { { A, 9, 0, 127 } },       { A, 9, 1 },  9 },
        { "Return accent (0,0)",                  { A, 9, 0 }, {},                             ret,                       { { A, 9, 127, 0 } },       { A, 9, 0 },  9 },
        // Raise and lower by 10; a silent second half stays silent.
        { "raise silent",                         { 3, 5, 0 }, {},                             raise,                     { { 3, 5, 10, 0 } },        { 3, 5, 0 },  5 },
        { "raise near the top",                   { 3, 5, 0 }, { { 3, 5, chance | 120, 50 } }, raise,                     { { 3, 5, 127, 60 } },      { 3, 5, 0 },  5 },
        { "lower near the bottom",                { 3, 5, 0 }, { { 3, 5, 5, 7 } },             lower,                     { { 3, 5, 0, 0 } },         { 3, 5, 0 },  5 },
        { "lower keeps a silent second half",     { 3, 5, 0 }, { { 3, 5, 50, 0 } },            lower,                     { { 3, 5, 40, 0 } },        { 3, 5, 0 },  5 },
        { "raise accent",                         { A, 0, 0 }, { { A, 0, 100, 30 } },          raise,                     { { A, 0, 110, 40 } },      { A, 0, 0 },  0 },
        // Backspace clears the step before the cursor; a later track step keeps its chance flag in both bytes.
        { "Backspace at step 5",                  { 1, 5, 0 }, { { 1, 4, 60, 30 }, { 1, 5, 90, 0 } }, back,               { { 1, 4, 0, 0 } },         { 1, 4, 0 },  4 },
        { "Backspace keeps the chance flag",      { 1, 5, 0 }, { { 1, 4, chance | 60, 30 } },  back,                      { { 1, 4, chance, chance } }, { 1, 4, 0 }, 4 },
        { "Backspace at step 0",                  { 1, 0, 0 }, { { 1, 0, chance | 60, 30 } },  back,                      { { 1, 0, 0, 0 } },         { 1, 0, 0 },  0 },
        { "Backspace at step 1 clears step 0",    { 1, 1, 0 }, { { 1, 0, chance | 60, 30 } },  back,                      { { 1, 0, 0, 0 } },         { 1, 0, 0 },  0 },
        { "Backspace on the accent row",          { A, 5, 1 }, { { A, 4, 60, 30 } },           back,                      { { A, 4, 0, 0 } },         { A, 4, 1 },  4 },
        // The cursor keys write nothing.
        { "Right",                                { 2, 3, 0 }, {},                             right,                     {},                         { 2, 4, 0 },  none },
        { "Right at the last step",               { 2, 15, 0 }, {},                            right,                     {},                         { 2, 15, 0 }, none },
        { "Left at the first step",               { 2, 0, 0 }, {},                             left,                      {},                         { 2, 0, 0 },  none },
        { "Up at the first row",                  { 0, 7, 0 }, {},                             up,                        {},                         { 0, 7, 0 },  none },
        { "Up",                                   { A, 7, 1 }, {},                             up,                        {},                         { 7, 7, 1 },  none },
        { "Down at the accent row",               { A, 7, 0 }, {},                             down,                      {},                         { A, 7, 0 },  none },
        { "Down",                                 { 2, 7, 0 }, {},                             down,                      {},                         { 3, 7, 0 },  none },
        { "accent Right to the second half",      { A, 3, 0 }, {},                             right,                     {},                         { A, 3, 1 },  none },
        { "accent Right to the next step",        { A, 3, 1 }, {},                             right,                     {},                         { A, 4, 0 },  none },
        { "accent Right at the last half",        { A, 15, 1 }, {},                            right,                     {},                         { A, 15, 0 }, none },
        { "accent Left to the first half",        { A, 3, 1 }, {},                             left,                      {},                         { A, 3, 0 },  none },
        { "accent Left to the previous step",     { A, 3, 0 }, {},                             left,                      {},                         { A, 2, 1 },  none },
        { "accent Left at the first half",        { A, 0, 0 }, {},                             left,                      {},                         { A, 0, 1 },  none },
        { "Home",                                 { 4, 9, 0 }, {},                             key (KeyPress::homeKey),   {},                         { 4, 0, 0 },  none },
        { "Ctrl+Home",                            { 4, 9, 0 }, {},                             key (KeyPress::homeKey, ctrl), {},                     { 0, 0, 0 },  none },
        { "End",                                  { 4, 9, 0 }, {},                             key (KeyPress::endKey),    {},                         { 4, 15, 0 }, none },
        { "Ctrl+End",                             { 4, 9, 0 }, {},                             key (KeyPress::endKey, ctrl), {},                      { A, 15, 0 }, none },
        // Keys that are not used, or used without an effect on the accent row.
        { "X",                                    { 0, 0, 0 }, {},                             key ('X'),                 {},                         { 0, 0, 0 },  none, false },
        { "Shift+M is not Mirror",                { 0, 0, 0 }, {},                             key ('M', shift),          {},                         { 0, 0, 0 },  none, false },
        { "Q",                                    { 0, 0, 0 }, {},                             key ('Q'),                 {},                         { 0, 0, 0 },  none, false },
        { "Alt+Up on the accent row",             { A, 2, 0 }, {},                             key (KeyPress::upKey, alt), {},                        { A, 2, 0 },  none },
        { "Ctrl+Right on the accent row",         { A, 2, 0 }, {},                             key (KeyPress::rightKey, ctrl), {},                    { A, 2, 0 },  none },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        // All cases run inside one test, so the name labels each failure with the case that
        // produced it.
        SCOPED_TRACE (c.name);
        // A fresh rig per case keeps the cursor, undo history and bytes of one case out of the
        // next.
        KeyRig rig;
        // With auto next step off, a value key leaves the cursor where it was, as in "a value key
        // without auto next step", which stays at step 4.
        rig.processor().autoNextStep = c.autoNextStep;
        rig.setCursor (c.cursor.row, c.cursor.step, c.cursor.half);
        // Neighbours in other variations, patterns and rows must survive.
        rig.setStep (c.cursor.row, c.cursor.step, 33, 44, 1);
        // Both neighbours sit at the cursor's own step, one in variation 1 and one in pattern 1,
        // so a write that ignored the variation or the pattern would change them and fail the grid
        // comparison.
        rig.setStep (c.cursor.row, c.cursor.step, 55, 66, 0, 1);

        // The case's own starting bytes go into variation 0 of pattern 0, which the neighbour
        // writes above do not touch.
        for (const auto& s : c.before)
            rig.setStep (s.row, s.step, s.first, s.second);

        // The whole grid is snapshotted and only the after bytes are patched in. For "5" at (0, 0)
        // just row 0 step 0 becomes (70, 0), so any other changed byte fails.
        auto expected = rig.grid();

        for (const auto& s : c.after)
            setGridStep (expected, s.row, s.step, s.first, s.second);

        // No editing key may toggle Mirror; "Shift+M is not Mirror" must return false and leave it
        // as it was.
        const bool mirrorBefore = rig.sequencer().editAllVariations;
        // The handler reports whether it used the key; X and Q are expected to return false.
        EXPECT_EQ (rig.press (c.pressed), c.result);

        const auto actual = rig.grid();
        EXPECT_TRUE (actual == expected) << firstDifference (expected, actual);
        EXPECT_EQ (
            (Cursor { rig.processor().keyCursorTrack, rig.processor().keyCursorStep, rig.processor().keyCursorHalf }),
            c.expectCursor);
        EXPECT_EQ (rig.sequencer().editAllVariations, mirrorBefore);
        // An ASSERT, so the lookup of the last entry below never runs on an empty history.
        ASSERT_EQ (rig.undoCount(), c.undoStep < 0 ? 0 : 1);

        if (c.undoStep >= 0)
        {
            // The entry just recorded names the cursor row and the step that was written. For
            // Backspace that is the step before the cursor: from step 5 it records step 4, and
            // from step 0 it records step 0.
            const auto& entry = *rig.processor().undoHistory.back();
            EXPECT_EQ (entry.kind, UndoKind::stepColumn);
            EXPECT_EQ (entry.track, c.cursor.row);
            EXPECT_EQ ((int) entry.step, c.undoStep);

            // The entry holds the step as it was: undo gives the grid back.
            rig.processor().applyUndo (false);
            // Rebuilds the grid as it was before the press: each written step goes back to zero,
            // then the before bytes are laid on top, so a step listed in both ends at its before
            // value.
            auto original = expected;

            for (const auto& s : c.after)
                setGridStep (original, s.row, s.step, 0, 0);

            for (const auto& s : c.before)
                setGridStep (original, s.row, s.step, s.first, s.second);

            const auto undone = rig.grid();
            EXPECT_TRUE (undone == original) << firstDifference (original, undone);
        }
    }
}

// The digit keys give the levels 127 / 9 apart in single precision: "9" is the full level, not 126.
TEST (KeyEditing, DigitLevels)
{
    // These are d * 127 / 9 rounded down, as 5 gives 70.56 and becomes 70 and 8 gives 112.89 and
    // becomes 112. Only 9 is pinned at exactly 127.
    const int levels[] = { 0, 14, 28, 42, 56, 70, 84, 98, 112, 127 };

    for (int digit = 0; digit <= 9; ++digit)
    {
        // A fresh rig per digit, so each digit writes into an empty step 0 of track 0.
        KeyRig rig;
        rig.setCursor (0, 0);
        rig.press (key ('0' + digit));
        EXPECT_EQ (rig.sequencer().getStepValue (0, 0, 0), levels[digit]) << "digit " << digit;
    }
}

// With Mirror on a write reaches all four variations of the current pattern and nothing else.
TEST (KeyEditing, MirrorWritesEveryVariationOfTheCurrentPattern)
{
    KeyRig rig;
    // Mirror on, with a pattern other than 0, so the test shows writes follow currentPattern and
    // not the pattern the rig starts in.
    rig.sequencer().editAllVariations = true;
    rig.sequencer().currentPattern = 2;
    rig.setCursor (5, 8);
    auto expected = rig.grid();

    EXPECT_TRUE (rig.press (key ('^', shift))); // Shift+6

    // Shift writes both halves, and 6 gives 84 (6 * 127 / 9 = 84.67). Variation 0 of pattern 0 at
    // this step must stay unchanged.
    for (int v = 0; v < EngineLimits::numVariations; ++v)
        setGridStep (expected, 5, 8, 84, 84, v, 2);

    const auto actual = rig.grid();
    EXPECT_TRUE (actual == expected) << firstDifference (expected, actual);
}

TEST (KeyEditing, StepValueAccessorsReadTheEditedVariation)
{
    KeyRig rig;
    auto& sequencer = rig.sequencer();
    // The accessors read the current pattern, so the test bytes go into pattern 1 as well.
    sequencer.currentPattern = 1;
    // Both bytes carry the chance flag, yet the reads below expect 90 and 20, so getStepValue
    // returns the level without the flag. The accent byte 200 is expected back as written.
    rig.setStep (2, 4, chance | 90, chance | 20, 3, 1);
    rig.setStep (accentRow, 4, 200, 17, 3, 1);

    struct Case
    {
        int editVariation, currentVariation;
        int expectFirst, expectSecond, expectAccentFirst;
    };

    // Variation 3 edited directly, or followed while editVariation is 4; variation 0 holds nothing.
    const Case cases[] = { { 3, 0, 90, 20, 200 }, { 4, 3, 90, 20, 200 }, { 0, 3, 0, 0, 0 } };

    for (const auto& c : cases)
    {
        // editVariation 4 makes the reads follow currentVariation, so the second case finds
        // variation 3's bytes; the third edits variation 0, which holds nothing.
        sequencer.editVariation = c.editVariation;
        sequencer.currentVariation = c.currentVariation;
        EXPECT_EQ (sequencer.getStepValue (2, 4, 0), c.expectFirst);
        EXPECT_EQ (sequencer.getStepValue (2, 4, 1), c.expectSecond);
        EXPECT_EQ (sequencer.getAccentValue (4, 0), c.expectAccentFirst); // unmasked
    }

    sequencer.editVariation = 3;
    // The accent second half of variation 3 reads back as written.
    EXPECT_EQ (sequencer.getAccentValue (4, 1), 17);

    // Out of range: nothing is read.
    EXPECT_EQ (sequencer.getStepValue (8, 4, 0), 0);
    // Step 16 lies past the last step, 15.
    EXPECT_EQ (sequencer.getStepValue (2, 16, 0), 0);
    // Only halves 0 and 1 are read here, unlike the accent cursor's half 2, which means both
    // halves.
    EXPECT_EQ (sequencer.getStepValue (2, 4, 2), 0);
    EXPECT_EQ (sequencer.getAccentValue (-1, 0), 0);
    // Switching to pattern 4 also reads 0, rather than the pattern 1 bytes written above.
    sequencer.currentPattern = 4;
    EXPECT_EQ (sequencer.getStepValue (2, 4, 0), 0);
}

// Escape toggles editing; the first one also explains the keys, later ones and N stay silent.
TEST (KeyEditing, EscapeAndNShowTheirTextsUntilTheFirstEscape)
{
    KeyRig rig;
    auto& processor = rig.processor();
    auto& editor = rig.editor();
    // Editing starts off with the help still due, as it would be before the first Escape.
    processor.pcKeyEditing = false;
    processor.showKeyEditingMessage = true;

    // N only toggles auto next step while editing is on or while the help is due, so here it is
    // not used and nothing changes.
    EXPECT_FALSE (rig.press (key ('N'))) << "N with editing off is not used";
    EXPECT_TRUE (processor.autoNextStep);
    EXPECT_FALSE (editor.overlayLabel.isVisible());

    // Escape with any modifier is Escape.
    EXPECT_TRUE (rig.press (key (KeyPress::escapeKey, shift)));
    // The first Escape both enables editing and clears the flag, so the key help is shown only
    // once.
    EXPECT_TRUE (processor.pcKeyEditing);
    EXPECT_FALSE (processor.showKeyEditingMessage);
    EXPECT_TRUE (editor.overlayLabel.isVisible());
    EXPECT_EQ (editor.overlayLabel.getText(),
               "PC Key Editing Enable\nAuto Next Step: Enabled\n(Hit N to Switch On/Off)");
    // The overlay fills the originating component's area, here the whole editor.
    EXPECT_EQ (editor.overlayLabel.getBounds(), editor.getLocalBounds());
    EXPECT_EQ (editor.overlayLabel.getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_NE (editor.overlayShownAt, 0u);

    // The overlay is hidden by hand, so the next check sees whether the second Escape shows it
    // again.
    editor.overlayLabel.setVisible (false);
    EXPECT_TRUE (rig.press (key (KeyPress::escapeKey)));
    EXPECT_FALSE (processor.pcKeyEditing);
    EXPECT_FALSE (editor.overlayLabel.isVisible());

    // The third Escape turns editing back on without text. N then turns auto next step off, also
    // without text, since the help is no longer due.
    EXPECT_TRUE (rig.press (key (KeyPress::escapeKey)));
    EXPECT_TRUE (rig.press (key ('N')));
    EXPECT_FALSE (processor.autoNextStep);
    EXPECT_FALSE (editor.overlayLabel.isVisible());
}

TEST (KeyEditing, NShowsTheAutoNextStepTextWhileTheHelpIsDue)
{
    KeyRig rig;
    // Editing is on from the rig, but the help is still due, which is when N shows its own text.
    rig.processor().showKeyEditingMessage = true;
    // A separate component stands in as the origin of the key, to show that the overlay takes its
    // 300 by 120 area and not the editor's.
    juce::Component otherArea;
    otherArea.setSize (300, 120);

    EXPECT_TRUE (rig.editor().handleKeyPress (key ('N'), otherArea));
    EXPECT_FALSE (rig.processor().autoNextStep);
    EXPECT_EQ (rig.editor().overlayLabel.getText(), "Auto Next Step: Disabled\n(Hit N to Switch On/Off)");
    EXPECT_EQ (rig.editor().overlayLabel.getBounds(), juce::Rectangle<int> (0, 0, 300, 120)) << "the message area";
    EXPECT_TRUE (rig.processor().showKeyEditingMessage) << "only Escape ends the help";
}

// Keys that work whatever the editing state: undo and redo, Mirror, the variation letters, start and stop.
TEST (KeyEditing, KeysThatAlwaysWork)
{
    // The same checks run with editing off and on, since none of these keys may depend on it.
    for (const bool editing : { false, true })
    {
        SCOPED_TRACE (editing ? "editing on" : "editing off");
        KeyRig rig;
        auto& sequencer = rig.sequencer();
        rig.processor().pcKeyEditing = editing;

        // A step edit, then Ctrl+Z and Ctrl+Y (the key code arrives in lower case).
        rig.processor().recordUndo (false, 0, 0, false, nullptr);
        // The byte is set after the entry was recorded, so the entry holds the old value 0 that
        // Ctrl+Z restores.
        rig.setStep (0, 0, 99, 0);
        EXPECT_TRUE (rig.press (key ('z', ctrl)));
        EXPECT_EQ (sequencer.getStepValue (0, 0, 0), 0);
        EXPECT_TRUE (rig.press (key ('y', ctrl)));
        EXPECT_EQ (sequencer.getStepValue (0, 0, 0), 99);
        // Redo reapplies the entry without adding one, so the history still holds one entry.
        EXPECT_EQ (rig.undoCount(), 1);

        // Lower and upper case M both toggle Mirror.
        EXPECT_TRUE (rig.press (key ('m')));
        EXPECT_TRUE (sequencer.editAllVariations);
        EXPECT_TRUE (rig.press (key ('M')));
        EXPECT_FALSE (sequencer.editAllVariations);

        const char letters[] = { 'A', 'B', 'C', 'D' };
        // numVariations as editVariation means "follow the playing variation", the state that D
        // returns to below.
        sequencer.editVariation = EngineLimits::numVariations;

        // A to D select variations 0 to 3 in turn.
        for (int v = 0; v < EngineLimits::numVariations; ++v)
        {
            EXPECT_TRUE (rig.press (key (letters[v])));
            EXPECT_EQ (sequencer.editVariation, v);
        }

        // D while variation 3 is already edited goes back to following the playing variation.
        EXPECT_TRUE (rig.press (key ('d'))) << "D again follows the playing variation";
        EXPECT_EQ (sequencer.editVariation, EngineLimits::numVariations);

        EXPECT_FALSE (rig.press (key ('x')));

        // Space asks for start while the sequencer is not playing; once playing is set, the same
        // key asks for stop.
        EXPECT_TRUE (rig.press (key (KeyPress::spaceKey)));
        EXPECT_EQ (rig.processor().transportRequest.load(), (int) TransportRequest::start);
        sequencer.playing = true;
        EXPECT_TRUE (rig.press (key (KeyPress::spaceKey)));
        EXPECT_EQ (rig.processor().transportRequest.load(), (int) TransportRequest::stop);
    }
}

// Editing off: the arrows change patterns and the digits 1..8 click a track's mute, solo (Shift) or reverse (Ctrl).
// Shift, and Ctrl with 8, turn a digit into another key code on this platform, which still means the digit.
TEST (KeyEditing, EditingOffDigitsToggleTrackSwitches)
{
    struct Case
    {
        const char* name;
        KeyPress pressed;
        bool result;
        int track;            // whose switch flips, -1 none
        const char* expectOn; // "mute", "solo" or "reverse"
    };

    const Case cases[] = {
        { "1", key ('1'), true, 0, "mute" },
        { "8", key ('8'), true, 7, "mute" },
        { "Ctrl+3", key ('3', ctrl), true, 2, "reverse" },
        { "Shift+3 as sent", key ('#', shift), true, 2, "solo" },
        { "Shift+Ctrl+3 as sent", key ('#', shift | ctrl), true, 2, "solo" },
        { "Shift+8 as sent", key ('*', shift), true, 7, "solo" },
        { "Ctrl+8 as sent", key (0x7f, ctrl), true, 7, "reverse" },
        { "Shift+3 as a digit", key ('3', shift), true, 2, "solo" },
        { "9 is not used", key ('9'), false, -1, "" },
        { "0 is not used", key ('0'), false, -1, "" },
        { "Shift+9 is not used", key ('(', shift), false, -1, "" },
        { "# without Shift is not a digit", key ('#'), false, -1, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyRig rig;
        // Editing off is what gives the digits their switch meaning.
        rig.processor().pcKeyEditing = false;
        EXPECT_EQ (rig.press (c.pressed), c.result);

        // Every track is checked, so only the named track's named switch may have flipped, and an
        // unused key flips nothing.
        for (int t = 0; t < EngineLimits::numTracks; ++t)
        {
            const auto& track = rig.sequencer().tracks[t];
            const juce::String on (c.expectOn);
            EXPECT_EQ (track.mute.load(), t == c.track && on == "mute") << t;
            EXPECT_EQ (track.solo.load(), t == c.track && on == "solo") << t;
            EXPECT_EQ (track.reverse.load(), t == c.track && on == "reverse") << t;
        }

        // Switch toggles record no undo entry.
        EXPECT_EQ (rig.undoCount(), 0);
    }

    KeyRig rig;
    rig.processor().pcKeyEditing = false;
    // Right moves from pattern 0 to 1; Shift+Left still moves back to 0, so Shift does not change
    // the pattern arrows.
    EXPECT_TRUE (rig.press (key (KeyPress::rightKey)));
    EXPECT_EQ (rig.sequencer().currentPattern.load(), 1);
    EXPECT_TRUE (rig.press (key (KeyPress::leftKey, shift)));
    EXPECT_EQ (rig.sequencer().currentPattern.load(), 0);
    EXPECT_EQ (rig.processor().keyCursorStep, 0) << "the cursor does not move while editing is off";
}

// Alt+Up/Down move the cursor track's probability by 0.025 through its slider, recording the slider's value first.
TEST (KeyEditing, AltArrowsNudgeTheProbabilityWithAnUndoEntry)
{
    struct Case
    {
        float before;
        int keyCode;
        float expect;
        int expectEntries;
    };

    // A step is 0.025 and the result is clamped to 0..1: 0.99 goes up to 1.0 and 0.01 goes down to
    // 0.0. At a limit nothing changes and no entry is recorded.
    const Case cases[] = {
        { 0.5f, KeyPress::upKey, 0.525f, 1 }, { 0.5f, KeyPress::downKey, 0.475f, 1 },
        { 0.99f, KeyPress::upKey, 1.0f, 1 },  { 0.01f, KeyPress::downKey, 0.0f, 1 },
        { 1.0f, KeyPress::upKey, 1.0f, 0 },   { 0.0f, KeyPress::downKey, 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.before);
        KeyRig rig;
        auto& track = rig.sequencer().tracks[3];
        auto& slider = rig.editor().trackControls[3].probabilitySlider;
        // Track and slider are set to the same value; dontSendNotification keeps the slider from
        // passing the value on by itself.
        track.probability = c.before;
        slider.setValue (c.before, juce::dontSendNotification);
        // The cursor is on track 3, so the key must reach track 3's slider.
        rig.setCursor (3, 0);

        EXPECT_TRUE (rig.press (key (c.keyCode, alt)));
        EXPECT_NEAR (track.probability.load(), c.expect, 1.0e-6f);
        EXPECT_NEAR (slider.getValue(), c.expect, 1.0e-6);
        // An ASSERT, so the first entry is only looked at when one exists.
        ASSERT_EQ (rig.undoCount(), c.expectEntries);

        if (c.expectEntries > 0)
        {
            // Undo restores the recorded slider value, and through it the track's probability.
            EXPECT_EQ (rig.processor().undoHistory[0]->kind, UndoKind::sliderValue);
            rig.processor().applyUndo (false);
            EXPECT_FLOAT_EQ (track.probability.load(), c.before);
            EXPECT_FLOAT_EQ ((float) slider.getValue(), c.before);
        }
    }
}

// Ctrl+Up/Down move the Euclidean beats, Ctrl+Right/Left the offset, within their ranges; a change regenerates
// the row with one row undo entry.
TEST (KeyEditing, CtrlArrowsChangeTheEuclideanRhythm)
{
    struct Case
    {
        const char* name;
        float beats, offset;
        KeyPress pressed;
        float expectBeats, expectOffset;
        int expectEntries;
    };

    // Beats stay within 0..16 and offset within 0..15; at a limit the key is still used but
    // changes nothing and records nothing.
    const Case cases[] = {
        { "beats up", 3, 0, key (KeyPress::upKey, ctrl), 4, 0, 1 },
        { "beats at 16", 16, 0, key (KeyPress::upKey, ctrl), 16, 0, 0 },
        { "beats down", 4, 0, key (KeyPress::downKey, ctrl), 3, 0, 1 },
        { "beats at 0", 0, 0, key (KeyPress::downKey, ctrl), 0, 0, 0 },
        { "offset right", 4, 1, key (KeyPress::rightKey, ctrl), 4, 2, 1 },
        { "offset at 15", 4, 15, key (KeyPress::rightKey, ctrl), 4, 15, 0 },
        { "offset left", 4, 1, key (KeyPress::leftKey, ctrl), 4, 0, 1 },
        { "offset at 0", 4, 0, key (KeyPress::leftKey, ctrl), 4, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyRig rig;
        auto& track = rig.sequencer().tracks[1];
        track.euclideanBeats = c.beats;
        track.euclideanOffset = c.offset;
        // The cursor is on track 1 at step 6, and the Ctrl arrows must leave it there.
        rig.setCursor (1, 6);
        const auto before = rig.grid();

        EXPECT_TRUE (rig.press (c.pressed));
        EXPECT_EQ (track.euclideanBeats.load(), c.expectBeats);
        EXPECT_EQ (track.euclideanOffset.load(), c.expectOffset);
        ASSERT_EQ (rig.undoCount(), c.expectEntries);
        EXPECT_EQ ((Cursor { rig.processor().keyCursorTrack, rig.processor().keyCursorStep, 0 }), (Cursor { 1, 6, 0 }));

        // With no change the grid must stay exactly as it was, so the row is not regenerated.
        if (c.expectEntries == 0)
        {
            EXPECT_TRUE (rig.grid() == before);
            continue;
        }

        // A regeneration records one whole-row entry for the cursor's track.
        EXPECT_EQ (rig.processor().undoHistory[0]->kind, UndoKind::rowSteps);
        EXPECT_EQ (rig.processor().undoHistory[0]->track, 1);

        // The row holds the rhythm of the new settings: as many hits as beats in variation 0.
        int hits = 0;

        // Counts steps whose first half is non-zero in the edited variation; the new rhythm should
        // have one hit per beat.
        for (int step = 0; step < EngineLimits::numSteps; ++step)
            hits += rig.sequencer().getStepValue (1, step, 0) != 0 ? 1 : 0;

        EXPECT_EQ (hits, (int) c.expectBeats);
    }
}

// "R" and "V" click the cursor row's random buttons; on the accent row they reach the accent row, not track 1.
TEST (KeyEditing, RandomKeysWorkOnTheCursorRow)
{
    // A fixed script for the random draws: every float draw is 0.5 and every integer draw is 1, so
    // the results below can be stated exactly.
    struct AllCoinsUp : EngineRandom::Script
    {
        float nextFloat() override { return 0.5f; }
        int nextInt (int) override { return 1; }
    };

    for (const int row : { 0, 4, accentRow })
    {
        SCOPED_TRACE (row);
        KeyRig rig;
        AllCoinsUp coins;
        // The editor's random command draws through the script from here on.
        rig.editor().commandRandom.setScript (&coins);
        rig.setCursor (row, 3);

        EXPECT_TRUE (rig.press (key ('r')));
        // The key clicks the row's button, and the click consumes the override, which reads -1
        // afterwards.
        EXPECT_EQ (rig.editor().trackOverride, -1) << "consumed by the click";

        for (int r = 0; r <= accentRow; ++r)
        {
            // Only the cursor row may gain the value at step 7; every other row, including track 1
            // when the cursor is on the accent row, keeps 0.
            const int expected = r == row ? 127 : 0;
            EXPECT_EQ (rig.row (r).at (0, 0, 0, 7), expected) << "row " << r;
        }

        EXPECT_TRUE (rig.press (key ('V')));
        // V redraws the velocity, and a draw of 0.5 gives 64 at the same byte.
        EXPECT_EQ (rig.row (row).at (0, 0, 0, 7), 64) << "the velocity draw of 0.5";
        // Each click records one entry for the cursor row and requests one refresh.
        EXPECT_EQ (rig.undoCount(), 2);
        EXPECT_EQ (rig.processor().undoHistory[0]->track, row);
        EXPECT_EQ (rig.editor().refreshRequests.load(), 2);

        // Shift+R is not one of the random keys.
        EXPECT_FALSE (rig.press (key ('R', shift)));
        // The script is detached before coins, a local of this iteration, goes out of scope.
        rig.editor().commandRandom.setScript (nullptr);
    }
}

// Before the interface is built the keys that click a control have nothing to click and are not used.
TEST (KeyEditing, KeysThatClickDoNothingBeforeTheInterfaceIsBuilt)
{
    ProcessorHarness harness (44100.0, 512, false);
    // Built directly instead of through LoadedEditor, so the interface is not built yet.
    Editor editor (*harness);
    ASSERT_FALSE (editor.interfaceBuilt);

    // Each of these keys would click a control, so with nothing to click each returns false.
    for (const auto& pressed : { key ('M'), key ('A'), key (KeyPress::leftKey), key ('3'), key ('#', shift) })
        EXPECT_FALSE (editor.handleKeyPress (pressed, editor)) << pressed.getTextDescription();

    harness->pcKeyEditing = true;
    harness->keyCursorTrack = 2;

    for (const auto& pressed : { key ('R'), key ('V'), key (KeyPress::upKey, alt), key (KeyPress::upKey, ctrl) })
        EXPECT_FALSE (editor.handleKeyPress (pressed, editor)) << pressed.getTextDescription();

    // The harness starts with Mirror on here, so true shows that M changed nothing.
    EXPECT_TRUE (harness->sequencer.editAllVariations) << "Mirror untouched";
    EXPECT_EQ (harness->undoHistory.size(), 0u);

    // Keys that only edit fields still work.
    EXPECT_TRUE (editor.handleKeyPress (key (KeyPress::escapeKey), editor));
    EXPECT_FALSE (harness->pcKeyEditing);
}

// Random key sequences: the cursor stays on the grid, writes land only in the current pattern, every write is
// one undo entry, and undoing them all gives the starting grid back.
TEST (KeyEditing, RandomKeySequencesStayInsideTheCurrentPattern)
{
    // Writes, cursor moves and the keys that toggle auto next step, Mirror and the edited
    // variation are mixed, so writes happen under every combination of those settings.
    const KeyPress keys[] = {
        key (KeyPress::leftKey),
        key (KeyPress::rightKey),
        key (KeyPress::upKey),
        key (KeyPress::downKey),
        key (KeyPress::upKey, shift),
        key (KeyPress::downKey, shift),
        key (KeyPress::homeKey),
        key (KeyPress::endKey),
        key (KeyPress::homeKey, ctrl),
        key (KeyPress::endKey, ctrl),
        key (KeyPress::returnKey),
        key (KeyPress::backspaceKey),
        key (KeyPress::deleteKey),
        key ('0'),
        key ('3'),
        key ('7'),
        key ('9'),
        key ('$', shift),
        key ('(', shift),
        key ('N'),
        key ('M'),
        key ('A'),
        key ('B'),
        key ('Q'),
    };
    // Digits, '$' and '(' with Shift, Return, Backspace, Delete and Shift+Up/Down count as writes.
    // Each is expected to add one entry even when it leaves the bytes as they were, such as
    // Shift+Up on 127.
    const auto isWrite = [] (const KeyPress& k)
    {
        const int code = k.getKeyCode();
        return (code >= '0' && code <= '9') || code == '$' || code == '(' || code == KeyPress::returnKey ||
               code == KeyPress::backspaceKey || code == KeyPress::deleteKey ||
               ((code == KeyPress::upKey || code == KeyPress::downKey) && k.getModifiers().isShiftDown());
    };

    for (const unsigned seed : { 1u, 2u, 3u, 4u })
    {
        SCOPED_TRACE (seed);
        std::mt19937 random (seed);
        KeyRig rig;
        auto& processor = rig.processor();
        // Seeds 1 to 4 spread the runs over different current patterns.
        const int pattern = (int) (seed % EngineLimits::numPatterns);
        rig.sequencer().currentPattern = pattern;

        // A starting grid with something everywhere, chance flags included.
        for (int r = 0; r <= accentRow; ++r)
            for (auto& byte : rig.row (r).bytes)
                byte = (uint8_t) (random() % 256);

        const auto start = rig.grid();
        int expectedEntries = 0;

        for (int i = 0; i < 400; ++i)
        {
            const auto& pressed = keys[random() % std::size (keys)];
            const auto before = rig.grid();
            rig.press (pressed);
            const auto after = rig.grid();

            // Whatever key comes, the cursor must stay on the grid: track 0..accentRow, a valid
            // step and a valid half.
            ASSERT_TRUE (juce::isPositiveAndNotGreaterThan (processor.keyCursorTrack, accentRow));
            ASSERT_TRUE (juce::isPositiveAndBelow (processor.keyCursorStep, EngineLimits::numSteps));
            ASSERT_TRUE (juce::isPositiveAndBelow (processor.keyCursorHalf, EngineLimits::numHalves));

            expectedEntries += isWrite (pressed) ? 1 : 0;
            ASSERT_EQ (rig.undoCount(), expectedEntries) << pressed.getTextDescription();

            // A non-write may move the cursor or toggle a setting, but must not change a byte.
            if (! isWrite (pressed))
                ASSERT_TRUE (after == before) << pressed.getTextDescription();

            // Each row holds its patterns one after another, bytesPerPattern bytes each, so any
            // byte outside the current pattern must still equal its start value.
            for (int r = 0; r <= accentRow; ++r)
                for (int p = 0; p < EngineLimits::numPatterns; ++p)
                    if (p != pattern)
                        for (int b = 0; b < EngineLimits::bytesPerPattern; ++b)
                        {
                            const auto index = (size_t) (p * EngineLimits::bytesPerPattern + b);
                            ASSERT_EQ (after[(size_t) r][index], start[(size_t) r][index]);
                        }
        }

        const auto end = rig.grid();

        // applyUndo (false) undoes one entry at a time; running it once per write must lead back
        // to the random start.
        for (int i = 0; i < expectedEntries; ++i)
            processor.applyUndo (false);

        EXPECT_TRUE (rig.grid() == start) << firstDifference (start, rig.grid());

        // applyUndo (true) redoes, so the same number of redos must lead back to the grid after
        // the last key.
        for (int i = 0; i < expectedEntries; ++i)
            processor.applyUndo (true);

        EXPECT_TRUE (rig.grid() == end) << firstDifference (end, rig.grid());
    }
}

// The editor takes the keyboard focus, so a click into it lets its keyPressed receive the keys.
TEST (KeyEditing, EditorKeyPressedUsesTheHandler)
{
    KeyRig rig;
    // The editor wants keyboard focus, so once clicked, its keyPressed receives the keys.
    EXPECT_TRUE (rig.editor().getWantsKeyboardFocus());
    rig.setCursor (0, 0);
    // keyPressed passes the key on to the same handler, so 9 writes 127 at the cursor and returns
    // true, and an unused key returns false.
    EXPECT_TRUE (rig.editor().keyPressed (key ('9')));
    EXPECT_EQ (rig.sequencer().getStepValue (0, 0, 0), 127);
    EXPECT_FALSE (rig.editor().keyPressed (key ('X')));
}
