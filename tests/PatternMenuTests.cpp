// The pattern button's menu, chosen through a scripted seam on a loaded editor: each item is checked against the
// whole step grid (what it writes, and that nothing else changes), its undo entry, and whether the cells repaint.

#include "DirtyRegionRecorder.h"
#include "EditorFixture.h"
#include "ScriptedModalSeam.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <random>

namespace
{
    using Editor = PeloxKvt1AudioProcessorEditor;

    constexpr int accentRow = EngineLimits::accentRow;
    constexpr int numRows = EngineLimits::numTracks + 1;
    constexpr int patternBytes = EngineLimits::bytesPerPattern;

    using Grid = std::array<std::array<uint8_t, EngineLimits::bytesPerRow>, numRows>;

    /** A seam that also types into the named text editors of a dialog before answering it. */
    struct TypingSeam : ScriptedModalSeam
    {
        int runDialog (juce::AlertWindow& dialog) override
        {
            for (const auto* name : { "Steps", "Variations", "Loop", "AutoNext" })
                if (auto* editor = dialog.getTextEditor (name))
                    shownFields[name] = editor->getText();

            for (const auto& [name, text] : typed)
                if (auto* editor = dialog.getTextEditor (name))
                    editor->setText (text);

            return ScriptedModalSeam::runDialog (dialog);
        }

        std::map<juce::String, juce::String> typed, shownFields;
    };

    /** A loaded editor with its grid laid out and visible, every repaint recorded, and a scripted seam. */
    struct MenuRig
    {
        MenuRig()
        {
            editor().refreshInterface();
            editor().layoutInterface (editor());
            loaded.clearRequests();
            recorder = new DirtyRegionRecorder (editor());
            editor().setCachedComponentImage (recorder); // owned by the editor from here
            editor().setVisible (true);
            recorder->region.clear(); // what showing the editor repainted
        }

        Editor& editor() { return *loaded.editor; }
        PeloxKvt1AudioProcessor& processor() { return *loaded.harness; }
        Sequencer& sequencer() { return loaded.harness->sequencer; }
        TrackSteps& row (int r) { return *sequencer().rowSteps (r); }

        /** Opens the menu and chooses the item with this text ("" dismisses it). */
        void choose (const juce::String& item)
        {
            seam.chooseFromMenu (item);
            editor().buttonClicked (editor().patternButton.get());
        }

        /** Every byte of every row set from the seed, chance flags included. */
        void fillGrid (unsigned seed)
        {
            std::mt19937 random (seed);

            for (int r = 0; r < numRows; ++r)
                for (auto& byte : row (r).bytes)
                    byte = (uint8_t) (random() % 256);
        }

        Grid grid()
        {
            Grid g;

            for (int r = 0; r < numRows; ++r)
                g[(size_t) r] = row (r).bytes;

            return g;
        }

        /** Marks every cell's cache as filled, so an invalidation shows. */
        void markCaches()
        {
            for (auto* cell : editor().stepButtons)
                cell->paintedValues[0] = cell->paintedValues[1] = 1;
        }

        bool anyCacheInvalidated()
        {
            for (auto* cell : editor().stepButtons)
                if (cell->paintedValues[0] == 0xFF)
                    return true;

            return false;
        }

        /** True when every visible cell's area was repainted. */
        bool gridRepainted()
        {
            bool any = false;

            for (auto* cell : editor().stepButtons)
            {
                if (! cell->isVisible())
                    continue;

                any = true;

                if (! recorder->region.containsRectangle (cell->getBoundsInParent()))
                    return false;
            }

            return any;
        }

        int requestCount()
        {
            return editor().refreshRequests + editor().patternLabelRequests + editor().layoutRequests +
                   editor().stepRedrawRequests;
        }

        LoadedEditor loaded;
        TypingSeam seam;
        Notifier::ScopedSeam scoped { seam };
        DirtyRegionRecorder* recorder = nullptr;
    };

    uint8_t& byteOf (Grid& g, int r, int pattern, int variation, int half, int step)
    {
        return g[(size_t) r][(size_t) TrackSteps::indexOf (pattern, variation, half, step)];
    }

    std::string firstDifference (const Grid& expected, const Grid& actual)
    {
        for (size_t r = 0; r < expected.size(); ++r)
            for (size_t i = 0; i < expected[r].size(); ++i)
                if (expected[r][i] != actual[r][i])
                    return "row " + std::to_string (r) + " byte " + std::to_string (i) + ": expected " +
                           std::to_string (expected[r][i]) + ", got " + std::to_string (actual[r][i]);

        return "none";
    }

    void setRowsOfPattern (Grid& g, int pattern, int firstRow, int lastRow, uint8_t value)
    {
        for (int r = firstRow; r <= lastRow; ++r)
            std::fill_n (g[(size_t) r].begin() + pattern * patternBytes, patternBytes, value);
    }

    /** The accent levels of a preset: the four steps of each group per half, in all variations. */
    void setAccentPreset (Grid& g, int pattern, std::array<uint8_t, 4> first, std::array<uint8_t, 4> second)
    {
        for (int v = 0; v < EngineLimits::numVariations; ++v)
            for (int s = 0; s < EngineLimits::numSteps; ++s)
            {
                byteOf (g, accentRow, pattern, v, 0, s) = first[(size_t) s % 4];
                byteOf (g, accentRow, pattern, v, 1, s) = second[(size_t) s % 4];
            }
    }

    const std::array<uint8_t, 4> strong { 127, 90, 116, 82 }, soft { 118, 80, 102, 72 };
} // namespace

TEST (PatternMenu, ListsItsItemsAfterTheCloseItem)
{
    MenuRig rig;
    const auto before = rig.grid();
    rig.choose ("");

    ASSERT_EQ (rig.seam.menus.size(), 1u);
    const auto& shown = rig.seam.menus[0];
    EXPECT_EQ (shown.lines, juce::StringArray ({ "[X] Close",
                                                 "---",
                                                 "Options",
                                                 "---",
                                                 "Copy",
                                                 "Paste",
                                                 "---",
                                                 "Import",
                                                 "Export",
                                                 "---",
                                                 "Clear All",
                                                 "Clear Tracks",
                                                 "---",
                                                 "Accents Style 1",
                                                 "Accents Style 2",
                                                 "Accents Style 3",
                                                 "Accents Fade In",
                                                 "Accents Fade Out",
                                                 "---",
                                                 "Clear Patterns" }));
    const juce::Array<int> ids { 0, 1, 0, 2, 3, 0, 24, 26, 0, 4, 5, 0, 12, 14, 16, 18, 20, 0, 6 };

    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ (shown.ids[i + 1], ids[i]) << shown.lines[i + 1];

    EXPECT_FALSE (shown.ticked.contains (true));
    EXPECT_FALSE (shown.enabled.contains (false));

    // Dismissed, or closed through its close item: nothing happens.
    rig.choose ("[X] Close");
    EXPECT_TRUE (rig.grid() == before);
    EXPECT_TRUE (rig.processor().undoHistory.empty());
    EXPECT_EQ (rig.requestCount(), 0);
    EXPECT_TRUE (rig.recorder->region.isEmpty());
}

// Each item on a grid full of values, with pattern 2 current: exactly the expected bytes change, its undo entry
// gives the grid back, and the items that change steps repaint every cell without dropping their caches.
TEST (PatternMenu, ItemsEditOnlyTheCurrentPatternAndUndo)
{
    constexpr int pattern = 2;

    struct Case
    {
        const char* item;
        std::function<void (Grid&)> expect;
        int undoTrack; // the entry's row, -1 for all rows; -2 for no entry
        UndoKind undoKind;
        bool repaints;
    };

    const Case cases[] = {
        { "Copy", [] (Grid&) {}, -2, UndoKind::rowSteps, false },
        { "Paste", [] (Grid& g) { setRowsOfPattern (g, pattern, 0, accentRow, 0); }, -1, UndoKind::allRows, true },
        { "Clear All", [] (Grid& g) { setRowsOfPattern (g, pattern, 0, accentRow, 0); }, -1, UndoKind::allRows, true },
        { "Clear Tracks", [] (Grid& g) { setRowsOfPattern (g, pattern, 0, accentRow - 1, 0); }, -1, UndoKind::allRows,
          true },
        { "Accents Style 1", [] (Grid& g) { setAccentPreset (g, pattern, strong, strong); }, accentRow,
          UndoKind::rowSteps, true },
        { "Accents Style 2", [] (Grid& g) { setAccentPreset (g, pattern, strong, soft); }, accentRow,
          UndoKind::rowSteps, true },
        { "Accents Style 3", [] (Grid& g) { setAccentPreset (g, pattern, soft, strong); }, accentRow,
          UndoKind::rowSteps, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        MenuRig rig;
        rig.fillGrid (7);
        rig.sequencer().currentPattern = pattern;
        rig.sequencer().editAllVariations = false; // Mirror plays no part
        rig.sequencer().editVariation = 1;
        rig.markCaches();
        const auto before = rig.grid();
        auto expected = before;
        c.expect (expected);

        rig.choose (c.item);

        const auto after = rig.grid();
        EXPECT_TRUE (after == expected) << firstDifference (expected, after);
        EXPECT_EQ (rig.requestCount(), 0);
        EXPECT_EQ (rig.gridRepainted(), c.repaints);
        EXPECT_FALSE (rig.anyCacheInvalidated());

        if (c.undoTrack == -2)
        {
            EXPECT_TRUE (rig.processor().undoHistory.empty());
            continue;
        }

        ASSERT_EQ (rig.processor().undoHistory.size(), 1u);
        EXPECT_EQ (rig.processor().undoHistory[0]->kind, c.undoKind);
        EXPECT_EQ (rig.processor().undoHistory[0]->track, c.undoTrack);
        rig.processor().applyUndo (false);
        EXPECT_TRUE (rig.grid() == before) << firstDifference (before, rig.grid());
    }
}

// Copy in pattern 1 and Paste in pattern 3: pattern 3 becomes pattern 1 in all nine rows and all variations.
TEST (PatternMenu, CopyThenPasteInAnotherPattern)
{
    MenuRig rig;
    rig.fillGrid (11);
    auto& sequencer = rig.sequencer();
    sequencer.currentPattern = 1;
    rig.choose ("Copy");

    for (int r = 0; r < numRows; ++r)
        EXPECT_TRUE (std::equal (sequencer.patternClipboard + r * patternBytes,
                                 sequencer.patternClipboard + (r + 1) * patternBytes, rig.row (r).pattern (1)))
            << "clipboard row " << r;

    const auto before = rig.grid();
    sequencer.currentPattern = 3;
    rig.choose ("Paste");

    auto expected = before;

    for (int r = 0; r < numRows; ++r)
        std::copy_n (before[(size_t) r].begin() + patternBytes, patternBytes,
                     expected[(size_t) r].begin() + 3 * patternBytes);

    EXPECT_TRUE (rig.grid() == expected) << firstDifference (expected, rig.grid());

    // The clipboard stays for another paste; undo takes this one back.
    rig.processor().applyUndo (false);
    EXPECT_TRUE (rig.grid() == before);
    rig.choose ("Paste");
    EXPECT_TRUE (rig.grid() == expected);
}

// The fades ramp the accent row over the pattern's steps and variations, both halves in turn, in single
// precision; steps and variations beyond those counts keep their levels.
TEST (PatternMenu, AccentFadesRampOverThePatternsStepsAndVariations)
{
    struct Case
    {
        const char* item;
        int maxSteps, maxVariations;
        std::vector<int> firstLevels; // from variation 0 step 0: first half, second half, next step ...
        int lastLevel;                // the second half of the last step of the last variation
        int steps, variations;        // what the fade covers after limiting
    };

    const Case cases[] = {
        { "Accents Fade In", 16, 2, { 0, 1, 3, 5, 7, 9 }, 125, 16, 2 },
        { "Accents Fade Out", 16, 2, { 127, 125, 123, 121 }, 1, 16, 2 },
        { "Accents Fade In", 4, 1, { 0, 15, 31, 47, 63, 79, 95, 111 }, 111, 4, 1 },
        { "Accents Fade Out", 4, 1, { 127, 111, 95, 79, 63, 47, 31, 15 }, 15, 4, 1 },
        // Counts out of range (a damaged state) are limited before they index the row.
        { "Accents Fade In", 40, 9, { 0, 0, 1, 2 }, 126, 16, 4 },
        { "Accents Fade Out", 0, 0, { 127, 63 }, 63, 1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.item) + " " + juce::String (c.maxSteps) + "/" + juce::String (c.maxVariations));
        MenuRig rig;
        rig.fillGrid (3);
        auto& sequencer = rig.sequencer();
        sequencer.currentPattern = 1;
        sequencer.maxSteps[1] = c.maxSteps;
        sequencer.maxVariations[1] = c.maxVariations;
        const auto before = rig.grid();

        rig.choose (c.item);
        const auto after = rig.grid();

        for (size_t i = 0; i < c.firstLevels.size(); ++i)
        {
            const int step = (int) i / 2, half = (int) i % 2;
            EXPECT_EQ (rig.row (accentRow).at (1, 0, half, step), c.firstLevels[i])
                << "step " << step << " half " << half;
        }

        EXPECT_EQ (rig.row (accentRow).at (1, c.variations - 1, 1, c.steps - 1), c.lastLevel);

        // Only the covered steps of the covered variations of the accent row's pattern 1 changed.
        auto untouched = after;

        for (int v = 0; v < c.variations; ++v)
            for (int s = 0; s < c.steps; ++s)
                for (int h = 0; h < EngineLimits::numHalves; ++h)
                    byteOf (untouched, accentRow, 1, v, h, s) =
                        before[(size_t) accentRow][(size_t) TrackSteps::indexOf (1, v, h, s)];

        EXPECT_TRUE (untouched == before) << firstDifference (before, untouched);

        ASSERT_EQ (rig.processor().undoHistory.size(), 1u);
        EXPECT_EQ (rig.processor().undoHistory[0]->track, accentRow);
        rig.processor().applyUndo (false);
        EXPECT_TRUE (rig.grid() == before);
    }
}

// A damaged current pattern number is limited before it indexes the rows.
TEST (PatternMenu, OutOfRangePatternIsLimited)
{
    MenuRig rig;
    rig.fillGrid (5);
    rig.sequencer().currentPattern = 9;
    auto expected = rig.grid();
    setRowsOfPattern (expected, 3, 0, accentRow, 0);

    rig.choose ("Clear All");
    EXPECT_TRUE (rig.grid() == expected) << firstDifference (expected, rig.grid());
}

//==============================================================================
// The options dialog and the confirmation are alert windows: run under Xvfb (EditorWithDisplay).
TEST (PatternMenuDialogs, OptionsAreReadAndLimited)
{
    SKIP_WITHOUT_DISPLAY();

    struct Case
    {
        const char* name;
        int result;
        std::map<juce::String, juce::String> typed;
        int expectSteps, expectVariations, expectLoop, expectNext;
    };

    // Pattern 2 starts with 12 steps, 1 variation, 3 repeats and pattern 4 next.
    const Case cases[] = {
        { "nothing typed", 1, {}, 12, 1, 3, 3 },
        { "in range",
          1,
          { { "Steps", "8" }, { "Variations", "2" }, { "Loop", "250" }, { "AutoNext", "2" } },
          8,
          2,
          250,
          1 },
        { "above range",
          1,
          { { "Steps", "20" }, { "Variations", "4" }, { "Loop", "12000" }, { "AutoNext", "7" } },
          16,
          2,
          9999,
          3 },
        { "below range",
          1,
          { { "Steps", "0" }, { "Variations", "-1" }, { "Loop", "0" }, { "AutoNext", "0" } },
          1,
          1,
          1,
          0 },
        { "not numbers",
          1,
          { { "Steps", "x" }, { "Variations", "" }, { "Loop", "many" }, { "AutoNext", "" } },
          1,
          1,
          1,
          0 },
        { "leading integers", 1, { { "Steps", "9 steps" }, { "Loop", "5x" }, { "AutoNext", "3rd" } }, 9, 1, 5, 2 },
        { "previous, any case", 1, { { "AutoNext", "the PREVIOUS one" } }, 12, 1, 3, -1 },
        { "previous", 1, { { "AutoNext", "Previous" } }, 12, 1, 3, -1 },
        { "cancelled",
          0,
          { { "Steps", "5" }, { "Variations", "2" }, { "Loop", "7" }, { "AutoNext", "Previous" } },
          12,
          1,
          3,
          3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MenuRig rig;
        auto& sequencer = rig.sequencer();
        sequencer.currentPattern = 2;
        sequencer.maxSteps[2] = 12;
        sequencer.maxVariations[2] = 1;
        sequencer.loopPattern[2] = 3;
        sequencer.nextPattern[2] = 3;
        const auto grid = rig.grid();
        rig.seam.typed = c.typed;
        rig.seam.answerDialog (c.result);

        rig.choose ("Options");

        ASSERT_EQ (rig.seam.dialogs.size(), 1u);
        EXPECT_EQ (rig.seam.dialogs[0].title, "Pattern Options");
        EXPECT_EQ (rig.seam.dialogs[0].buttons, juce::StringArray ({ "OK", "Cancel" }));
        EXPECT_EQ (rig.seam.shownFields["Steps"], "12");
        EXPECT_EQ (rig.seam.shownFields["Variations"], "1");
        EXPECT_EQ (rig.seam.shownFields["Loop"], "3");
        EXPECT_EQ (rig.seam.shownFields["AutoNext"], "4");

        EXPECT_EQ (sequencer.maxSteps[2].load(), c.expectSteps);
        EXPECT_EQ (sequencer.maxVariations[2].load(), c.expectVariations);
        EXPECT_EQ (sequencer.loopPattern[2].load(), c.expectLoop);
        EXPECT_EQ (sequencer.nextPattern[2].load(), c.expectNext);

        // Only pattern 2's options: no steps, no undo, no repaint, no request.
        for (const int other : { 0, 1, 3 })
        {
            EXPECT_EQ (sequencer.maxSteps[other].load(), 16);
            EXPECT_EQ (sequencer.nextPattern[other].load(), other);
        }

        EXPECT_TRUE (rig.grid() == grid);
        EXPECT_TRUE (rig.processor().undoHistory.empty());
        EXPECT_EQ (rig.requestCount(), 0);
        EXPECT_FALSE (rig.gridRepainted());
    }

    // A follow-up of the previous pattern shows as "Previous".
    MenuRig rig;
    rig.sequencer().nextPattern[0] = -1;
    rig.choose ("Options");
    EXPECT_EQ (rig.seam.shownFields["AutoNext"], "Previous");
}

// "Clear Patterns" asks first; OK clears all four patterns of every row, accent levels too, with no undo entry
// of its own and the earlier entries kept; Cancel changes nothing.
TEST (PatternMenuDialogs, ClearPatternsAsksAndHasNoUndo)
{
    SKIP_WITHOUT_DISPLAY();

    for (const int answer : { 1, 0 })
    {
        SCOPED_TRACE (answer == 1 ? "OK" : "Cancel");
        MenuRig rig;
        rig.fillGrid (9);
        rig.processor().recordUndo (false, 0, 3, false, nullptr); // an earlier edit
        const auto before = rig.grid();
        rig.seam.answerDialog (answer);

        rig.choose ("Clear Patterns");

        ASSERT_EQ (rig.seam.dialogs.size(), 1u);
        EXPECT_EQ (rig.seam.dialogs[0].title, "Clear All Patterns!");
        EXPECT_EQ (rig.seam.dialogs[0].textBlocks, "Are you sure? There's no Undo for this action!");
        EXPECT_EQ (rig.seam.dialogs[0].buttons, juce::StringArray ({ "OK", "Cancel" }));
        ASSERT_EQ (rig.processor().undoHistory.size(), 1u);
        EXPECT_EQ (rig.processor().undoHistory[0]->kind, UndoKind::stepColumn);
        EXPECT_EQ (rig.gridRepainted(), answer == 1);

        Grid expected = before;

        if (answer == 1)
            for (auto& row : expected)
                row.fill (0);

        EXPECT_TRUE (rig.grid() == expected) << firstDifference (expected, rig.grid());
    }
}
