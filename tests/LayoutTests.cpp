// The layout: the pure arithmetic checked as tables against worked examples of both skin versions, then the
// editor's step that applies it (controls left alone, hidden, recoloured and restacked).

#include "EditorFixture.h"

#include "ui/editor/Layout.h"
#include "ui/windows/FullScreenWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace juce
{
    // Readable rectangles in failure messages.
    inline void PrintTo (const Rectangle<int>& r, std::ostream* os)
    {
        *os << r.toString();
    }
} // namespace juce

namespace
{
    using Rect = juce::Rectangle<int>;
    using InterfaceLayout::Bounds;

    // Cells are indexed as row × cellsPerRow + step, with rows 0 to 7 being the tracks.
    constexpr int cellsPerRow = EngineLimits::numSteps;
    // The accent row is row 8, after the eight track rows, and the grid test expects its cells
    // placed on every page.
    constexpr int accentFirstCell = 8 * cellsPerRow;

    // Only the skin version, size, view flags, page selector and full-screen flag are set. Every
    // other field, including the grid offsets and the image sizes, keeps the default of Inputs.
    InterfaceLayout::Inputs inputs (int version, int width, int height, bool m, bool e, bool r, int selector,
                                    bool fullScreen = false)
    {
        InterfaceLayout::Inputs in;
        in.skinVersion = version;
        in.width = width;
        in.height = height;
        in.showMuteSolo = m;
        in.showEdit = e;
        in.showRandom = r;
        in.trackSelector = selector;
        in.fullScreen = fullScreen;
        return in;
    }

    /** A version-2 skin's numbers: grid margins and the sizes of the top bar's images. */
    InterfaceLayout::Inputs versionTwo (int width, int height, int selector, bool fullScreen = false)
    {
        // The offsets are read as left, top, right and bottom. With 1600 x 900 and selector 2 the
        // grid starts at x 546 + 30 = 576 and y 180, and each step is (1600 - 40 - 30 - 546) / 16
        // = 61 wide.
        auto in = inputs (2, width, height, true, true, true, selector, fullScreen);
        const int offsets[4] = { 30, 180, 40, 20 };
        std::copy (std::begin (offsets), std::end (offsets), std::begin (in.offsets));
        // These are whole-image sizes. The top-bar test expects Play at 140 x 50, M/S at 80 x 30
        // and the variation backs at 44 x 45, which is half these heights.
        in.closeImage = { 40, 40 };
        in.settingsImage = { 52, 48 };
        in.helpImage = { 50, 48 };
        in.playImage = { 140, 100 };
        in.patternBoxImage = { 300, 70 };
        in.muteSoloImage = { 80, 60 };
        in.variationBackImage = { 44, 90 };
        return in;
    }

    // One checked control: its name for the failure message, the bounds compute produced, and the
    // bounds the test expects.
    struct Expected
    {
        const char* control;
        Bounds actual;
        Bounds expected;
    };

    // Uses EXPECT rather than ASSERT, so every mismatching control of a table is reported, each
    // tagged with the case and control name.
    void expectAll (const std::vector<Expected>& table, const std::string& context)
    {
        for (const auto& row : table)
            EXPECT_EQ (row.actual, row.expected) << context << ": " << row.control;
    }

    // Pairs the eighteen top-bar bounds of a result with the expected list by position. The
    // expected list must give its bounds in exactly this order and hold at least eighteen entries.
    std::vector<Expected> topBar (const InterfaceLayout::Result& l, std::vector<Bounds> expected)
    {
        const std::vector<std::pair<const char*, Bounds>> actual {
            { "closeButton", l.closeButton },
            { "settingsButton", l.settingsButton },
            { "helpButton", l.helpButton },
            { "playButton", l.playButton },
            { "patternButton", l.patternButton },
            { "previousPatternButton", l.previousPatternButton },
            { "nextPatternButton", l.nextPatternButton },
            { "muteSoloButton", l.muteSoloButton },
            { "editButton", l.editButton },
            { "randomButton", l.randomButton },
            { "trackSelectorButton", l.trackSelectorButton },
            { "undoButton", l.undoButton },
            { "redoButton", l.redoButton },
            { "mirrorButton", l.mirrorButton },
            { "variationButtons[0]", l.variationButtons[0] },
            { "variationButtons[1]", l.variationButtons[1] },
            { "variationButtons[2]", l.variationButtons[2] },
            { "variationButtons[3]", l.variationButtons[3] },
        };

        std::vector<Expected> table;

        for (size_t i = 0; i < actual.size(); ++i)
            table.push_back ({ actual[i].first, actual[i].second, expected[i] });

        return table;
    }

    // Pairs a row's 27 track controls with the expected list by position, in this order. The
    // expected list needs at least 27 entries.
    std::vector<Expected> trackRow (const InterfaceLayout::TrackRow& t, std::vector<Bounds> expected)
    {
        const std::vector<std::pair<const char*, Bounds>> actual {
            { "muteButton", t.muteButton },
            { "soloButton", t.soloButton },
            { "nameButton", t.nameButton },
            { "soundButton", t.soundButton },
            { "reverseButton", t.reverseButton },
            { "accentButton", t.accentButton },
            { "outputButton", t.outputButton },
            { "volumeSlider", t.volumeSlider },
            { "volumeLabel", t.volumeLabel },
            { "panSlider", t.panSlider },
            { "attackSlider", t.attackSlider },
            { "attackLabel", t.attackLabel },
            { "decaySlider", t.decaySlider },
            { "decayLabel", t.decayLabel },
            { "speedSlider", t.speedSlider },
            { "speedLabel", t.speedLabel },
            { "randomLabel", t.randomLabel },
            { "randomStepsButton", t.randomStepsButton },
            { "randomVelocityButton", t.randomVelocityButton },
            { "diceImage", t.diceImage },
            { "probabilitySlider", t.probabilitySlider },
            { "euclideanLabel", t.euclideanLabel },
            { "euclideanOffsetSlider", t.euclideanOffsetSlider },
            { "euclideanBeatsSlider", t.euclideanBeatsSlider },
            { "realtimeLabel", t.realtimeLabel },
            { "rndVelMinSlider", t.rndVelMinSlider },
            { "rndVelMaxSlider", t.rndVelMaxSlider },
        };

        std::vector<Expected> table;

        for (size_t i = 0; i < actual.size(); ++i)
            table.push_back ({ actual[i].first, actual[i].second, expected[i] });

        return table;
    }

    // An empty Bounds, expected wherever compute does not place a control.
    const Bounds none;
} // namespace

//==============================================================================
TEST (LayoutArithmetic, GridOfBothVersionsAndEveryPage)
{
    // One grid case: the expected layout numbers, plus the first cell of the first shown track and
    // of the accent row. The loop derives every other shown cell from these.
    struct Case
    {
        const char* name;
        InterfaceLayout::Inputs in;
        int leftColumn, stepWidth, rowHeight, firstTrack, numRows;
        Rect firstCell, accentCell;
    };

    // Version 2 with the offsets left at their defaults, which the first case's comment calls no
    // margins.
    auto offsetsZero = inputs (2, 1280, 688, true, true, true, 1);
    // First case traced: 1280 - 546 = 734 over 16 steps truncates to 45. 688 over four rows plus
    // the accent row is 137.6, truncated to 137. The accent cell therefore starts at 4 × 137 =
    // 548.
    const Case cases[] = {
        // All three views on, no margins: the first cell of track 1 and of the accent row.
        { "v2 all views", offsetsZero, 546, 45, 137, 0, 4, { 546, 0, 45, 137 }, { 546, 548, 45, 137 } },
        // Only "M/S" on: the grid starts 22 to the right of the column and under the 62-pixel bar.
        { "v1 M/S only",
          inputs (1, 1280, 688, true, false, false, 1),
          48,
          74,
          122,
          0,
          4,
          { 70, 62, 74, 122 },
          { 70, 550, 74, 122 } },
        // Margins 30, 180, 40, 20 and the second page: track 5 in the first row.
        { "v2 page 2",
          versionTwo (1600, 900, 2),
          546,
          (1600 - 40 - 30 - 546) / 16,
          (900 - 20 - 180) / 5,
          4,
          4,
          { 576, 180, 61, 140 },
          { 576, 740, 61, 140 } },
        // All eight tracks share the height with the accent row: divisor 9.
        { "v1 all tracks",
          inputs (1, 1280, 688, false, false, false, 0),
          0,
          77,
          68,
          0,
          8,
          { 22, 62, 77, 68 },
          { 22, 606, 77, 68 } },
        { "v1 damaged page",
          inputs (1, 1280, 688, false, false, false, 7),
          0,
          77,
          68,
          0,
          8,
          { 22, 62, 77, 68 },
          { 22, 606, 77, 68 } },
        // Truncation toward zero: 1299 - 44 = 1255 gives 78 per step, not 78.4.
        { "v1 truncates",
          inputs (1, 1299, 700, false, true, false, 1),
          248,
          (1299 - 248 - 44) / 16,
          125,
          0,
          4,
          { 270, 62, 62, 125 },
          { 270, 562, 62, 125 } },
    };

    for (const auto& c : cases)
    {
        const auto l = InterfaceLayout::compute (c.in);
        EXPECT_EQ (l.leftColumnWidth, c.leftColumn) << c.name;
        EXPECT_EQ (l.stepWidth, c.stepWidth) << c.name;
        EXPECT_EQ (l.rowHeight, c.rowHeight) << c.name;
        EXPECT_EQ (l.firstTrack, c.firstTrack) << c.name;
        EXPECT_EQ (l.numTrackRows, c.numRows) << c.name;
        // Step 0 of the first shown track sits at index firstTrack × cellsPerRow. On page 2 that
        // is row 4.
        EXPECT_EQ (l.cells[(size_t) (c.firstTrack * cellsPerRow)], Bounds (c.firstCell)) << c.name;
        EXPECT_EQ (l.cells[accentFirstCell], Bounds (c.accentCell)) << c.name;

        // Every shown cell: its column and grid row; cells of tracks off the page are not placed.
        for (int index = 0; index < InterfaceLayout::numCells; ++index)
        {
            const int row = index / cellsPerRow, step = index % cellsPerRow;
            const bool accent = row == 8;
            const bool shown = accent || (row >= c.firstTrack && row < c.firstTrack + c.numRows);
            const auto& cell = l.cells[(size_t) index];
            // ASSERT ends the whole test on a mismatch, skipping later cases. It also keeps the
            // dereference below from reading an unplaced cell.
            ASSERT_EQ (cell.has_value(), shown) << c.name << " cell " << index;

            if (shown)
            {
                // The accent row sits directly under the last shown track row. In "v2 page 2", row
                // 5 has grid row 1, at y 180 + 140 = 320. The accent row has grid row 4, at y 180
                // + 4 × 140 = 740.
                const int gridRow = accent ? c.numRows : row - c.firstTrack;
                EXPECT_EQ (*cell, c.firstCell.translated (step * c.stepWidth, gridRow * c.rowHeight))
                    << c.name << " cell " << index;
            }
        }
    }
}

TEST (LayoutArithmetic, LeftColumnWidthPerViewCombination)
{
    // The left-column widths expected for version 2 and version 1 under one combination of the
    // M/S, edit and random views.
    struct Case
    {
        bool m, e, r;
        int v2, v1;
    };

    // The widths are not sums of the single-view widths: for version 2, 58 + 290 + 246 = 594,
    // against 546 with all three views on. So each of the eight combinations is listed.
    const Case cases[] = {
        { false, false, false, 0, 0 },   { false, false, true, 246, 214 }, { true, false, false, 58, 48 },
        { true, false, true, 292, 274 }, { false, true, false, 290, 248 }, { false, true, true, 512, 474 },
        { true, true, false, 320, 310 }, { true, true, true, 546, 536 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (InterfaceLayout::leftColumnWidth (2, c.m, c.e, c.r), c.v2) << c.m << c.e << c.r;
        EXPECT_EQ (InterfaceLayout::leftColumnWidth (1, c.m, c.e, c.r), c.v1) << c.m << c.e << c.r;
        // Any version other than 2 takes the fixed layout.
        EXPECT_EQ (InterfaceLayout::leftColumnWidth (7, c.m, c.e, c.r), c.v1) << c.m << c.e << c.r;
    }
}

TEST (LayoutArithmetic, VersionOneTopBarAndItsFullScreenShift)
{
    // Every version-1 top-bar control is 28 high at y 10, so a case gives only x and width.
    const auto bar = [] (int x, int width) { return Bounds (Rect (x, 10, width, 28)); };

    for (const bool fullScreen : { false, true })
    {
        // In full screen the close button takes x 1230, and help, Play, mirror and the variation
        // buttons move left by 50. Settings, the pattern controls, the view buttons, undo and redo
        // keep their x.
        const int s = fullScreen ? 50 : 0;
        const auto l = InterfaceLayout::compute (inputs (1, 1280, 688, true, true, true, 1, fullScreen));
        // The track selector sits halfway between ">" (700 + 22) and Play.
        const int selectorX = 700 + (1280 - s - 336 - 22 - 700) / 2;

        // Selector traced: in the window, 700 + (1280 - 336 - 22 - 700) / 2 = 811. In full screen,
        // 700 + 172 / 2 = 786.
        expectAll (
            topBar (l, { fullScreen ? bar (1230, 32) : none, bar (114, 84), bar (1230 - s, 32), bar (944 - s, 64),
                         bar (580, 120), bar (558, 22), bar (700, 22), bar (218, 47), bar (265, 48), bar (312, 48),
                         bar (selectorX, 64), bar (380, 58), bar (438, 58), bar (1180 - s, 32), bar (1030 - s, 32),
                         bar (1062 - s, 32), bar (1094 - s, 32), bar (1126 - s, 32) }),
            fullScreen ? "full screen" : "window");

        // The menu lines span the full width in both modes. The resizer fills the 28-pixel
        // bottom-right corner, at 1280 - 28 = 1252 and 688 - 28 = 660, and is not placed in full
        // screen.
        EXPECT_EQ (l.menuLine1, Bounds (Rect (0, 37, 1280, 2)));
        EXPECT_EQ (l.menuLine2, Bounds (Rect (0, 39, 1280, 2)));
        EXPECT_EQ (l.resizer, fullScreen ? none : Bounds (Rect (1252, 660, 28, 28)));
    }
}

TEST (LayoutArithmetic, VersionTwoTopBarFromTheImageSizes)
{
    const auto r = [] (int x, int y, int w, int h) { return Bounds (Rect (x, y, w, h)); };

    for (const bool fullScreen : { false, true })
    {
        // In full-screen mode the bar moves left by the close image's width + 16.
        const int s = fullScreen ? 56 : 0;
        const auto l = InterfaceLayout::compute (versionTwo (1280, 880, 1, fullScreen));

        // The pattern box stays centred at (1280 - 300) / 2 = 490, with previous and next at its
        // two ends (490 and 490 + 300 - 46 = 744). Only settings, help and Play shift by s. The
        // row at y 112 keeps its places, and variation buttons 2 and 3 are not placed.
        expectAll (topBar (l, { fullScreen ? r (1148, 28, 40, 40) : none, r (904 - s, 28, 52, 48),
                                r (846 - s, 28, 50, 48), r (1088 - s, 28, 140, 50), r (490, 22, 300, 70),
                                r (490, 22, 46, 70), r (744, 22, 46, 70), r (76, 118, 80, 30), r (158, 118, 80, 30),
                                r (240, 118, 80, 30), r (322, 118, 80, 30), r (328, 120, 60, 44), r (400, 120, 78, 44),
                                r (1014, 112, 44, 45), r (1080, 112, 44, 45), r (1124, 112, 44, 45), none, none }),
                   fullScreen ? "full screen" : "window");

        // Version 2 places no menu lines. The resizer still takes the corner, 880 - 28 = 852.
        EXPECT_EQ (l.menuLine1, none);
        EXPECT_EQ (l.menuLine2, none);
        EXPECT_EQ (l.resizer, fullScreen ? none : Bounds (Rect (1252, 852, 28, 28)));
    }
}

TEST (LayoutArithmetic, TrackControlsOfTheSecondRowInBothVersions)
{
    const auto r = [] (int x, int y, int w, int h) { return Bounds (Rect (x, y, w, h)); };

    // Version 1, 1280 x 688, all views: rowH 122, half 61, th 35, b = 78 + 122.
    const auto v1 = InterfaceLayout::compute (inputs (1, 1280, 688, true, true, true, 1));
    // Row 2 starts at 62 + 122 = 184. Mute sits 8 below it at 192, and solo half a row (61) lower
    // at 253. The volume slider and its label share the same 80 x 100 box.
    expectAll (trackRow (v1.tracks[1],
                         { r (22, 192, 42, 43),   r (22, 253, 42, 43),   r (74, 192, 98, 35),  r (74, 225, 98, 35),
                           r (74, 264, 24, 35),   r (102, 264, 24, 35),  r (130, 264, 42, 35), r (178, 188, 80, 100),
                           r (178, 188, 80, 100), r (178, 284, 80, 20),  r (256, 200, 20, 98), r (256, 188, 20, 122),
                           r (280, 200, 20, 98),  r (280, 188, 20, 122), r (304, 200, 20, 98), r (304, 188, 20, 122),
                           r (334, 196, 62, 35),  r (334, 225, 62, 35),  r (334, 260, 62, 35), r (406, 196, 18, 20),
                           r (406, 218, 20, 80),  r (423, 188, 74, 122), r (438, 218, 20, 80), r (462, 218, 20, 80),
                           r (488, 188, 64, 122), r (498, 218, 20, 80),  r (522, 218, 20, 80) }),
               "v1 track 2");

    // Version 2, margins 30, 180, 40, 20 in 1280 x 880: rowH 136, half 68, th 40, a = 180 + 136 - 2; the "V"
    // label is not placed.
    const auto v2 = InterfaceLayout::compute (versionTwo (1280, 880, 1));
    // Row 2 starts at 180 + 136 = 316, where the volume slider begins. Solo sits 56 below mute
    // (384 against 328), and the ninth entry, the volume label, is expected to be none.
    expectAll (trackRow (v2.tracks[1], { r (34, 328, 38, 56),   r (34, 384, 38, 56),   r (86, 324, 98, 40),
                                         r (86, 364, 98, 40),   r (86, 404, 24, 40),   r (114, 404, 24, 40),
                                         r (142, 404, 42, 40),  r (190, 316, 80, 114), none,
                                         r (190, 424, 80, 16),  r (268, 334, 20, 116), r (268, 322, 20, 136),
                                         r (292, 334, 20, 116), r (292, 322, 20, 136), r (316, 334, 20, 116),
                                         r (316, 322, 20, 136), r (354, 324, 62, 40),  r (354, 362, 62, 40),
                                         r (354, 402, 62, 40),  r (426, 336, 18, 20),  r (426, 358, 20, 94),
                                         r (443, 328, 74, 136), r (458, 358, 20, 94),  r (482, 358, 20, 94),
                                         r (508, 328, 64, 136), r (518, 358, 20, 94),  r (542, 358, 20, 94) }),
               "v2 track 2");
}

TEST (LayoutArithmetic, ViewsOffAndTracksOffThePageAreNotPlaced)
{
    struct Case
    {
        const char* name;
        int version;
        bool m, e, r;
        int selector;
        int nameButtonX; // of the first shown track, or -1 when the edit column is off
        int randomLabelX;
    };

    // The columns pack leftwards. With M/S off, the version-1 name button moves from 74 to 12.
    // With only M/S before it, the random label takes 74.
    const Case cases[] = {
        { "v1 edit only", 1, false, true, false, 1, 12, -1 },  { "v1 rnd only", 1, false, false, true, 2, -1, 12 },
        { "v1 M/S and rnd", 1, true, false, true, 0, -1, 74 }, { "v2 edit and rnd", 2, false, true, true, 2, 14, 282 },
        { "v2 none", 2, false, false, false, 1, -1, -1 },
    };

    for (const auto& c : cases)
    {
        // Selectors 0, 1 and 2 give pages of all tracks, the first four tracks and the last four.
        const auto l = InterfaceLayout::compute (inputs (c.version, 1400, 800, c.m, c.e, c.r, c.selector));

        for (int t = 0; t < EngineLimits::numTracks; ++t)
        {
            const auto& row = l.tracks[(size_t) t];
            // Taken from the computed firstTrack and numTrackRows rather than from the case, so
            // the check follows whatever page the selector chose.
            const bool shown = t >= l.firstTrack && t < l.firstTrack + l.numTrackRows;
            const auto context = std::string (c.name) + " track " + std::to_string (t);

            // A column's controls exist only for tracks on the page, and only while that column's
            // view is on. The Placed flags must agree with them.
            EXPECT_EQ (row.muteButton.has_value(), shown && c.m) << context;
            EXPECT_EQ (row.speedLabel.has_value(), shown && c.e) << context;
            EXPECT_EQ (row.rndVelMaxSlider.has_value(), shown && c.r) << context;
            EXPECT_EQ (row.editColumnPlaced, shown && c.e) << context;
            EXPECT_EQ (row.randomColumnPlaced, shown && c.r) << context;

            // Dereferenced only when the edit column is placed for this track, which the checks
            // just above require.
            if (shown && c.e)
                EXPECT_EQ (row.nameButton->getX(), c.nameButtonX) << context;

            if (shown && c.r)
                EXPECT_EQ (row.randomLabel->getX(), c.randomLabelX) << context;
        }
    }
}

//==============================================================================
namespace
{
    // The children expected at the front of the editor, back to front. For each of the four rows
    // of page 1 come the faders in this order, with volume and pan first on skins other than the
    // image skin. The two menu lines come last on those skins.
    std::vector<juce::Component*> rowsOnTop (PeloxKvt1AudioProcessorEditor& editor, bool imageSkin)
    {
        std::vector<juce::Component*> order;

        for (int t = 0; t < 4; ++t)
        {
            auto& row = editor.trackControls[t];

            if (! imageSkin)
                order.insert (order.end(), { &row.volumeSlider, &row.panSlider });

            order.insert (order.end(),
                          { &row.attackSlider, &row.decaySlider, &row.speedSlider, &row.euclideanOffsetSlider,
                            &row.euclideanBeatsSlider, &row.rndVelMaxSlider, &row.rndVelMinSlider });
        }

        if (! imageSkin)
            order.insert (order.end(), { &editor.menuLine1, &editor.menuLine2 });

        return order;
    }

    // The last count children in the parent's z-order, frontmost last. count must not exceed the
    // number of children.
    std::vector<juce::Component*> lastChildren (juce::Component& parent, size_t count)
    {
        const auto& children = parent.getChildren();
        return { children.end() - (std::ptrdiff_t) count, children.end() };
    }

    // Two view flags live on the sequencer and the random one on the processor itself. Selector 1
    // shows tracks 0 to 3 in these tests.
    void showAllViews (PeloxKvt1AudioProcessor& processor, int selector)
    {
        processor.sequencer.showMuteSoloColumn = true;
        processor.sequencer.showEditColumn = true;
        processor.showRandomColumn = true;
        processor.trackSelector = selector;
    }
} // namespace

TEST (LayoutApplied, ControlsGetTheComputedBoundsAndTheStackingOrder)
{
    for (const int version : { 1, 2 })
    {
        LoadedEditor fixture (version);
        auto& editor = *fixture.editor;
        showAllViews (*fixture.harness, 1);

        // Controls the layout does not place must keep these.
        const Rect untouched (1, 2, 3, 4);
        // Track 5 and its step cells are off page 1, and version 2 places no variation button 3.
        // So layoutInterface must leave these three bounds as set here.
        editor.trackControls[5].nameButton.setBounds (untouched);
        editor.stepButtons[5 * cellsPerRow + 3]->setBounds (untouched);
        editor.variationButtons[3]->setBounds (untouched);

        // The expected result is computed from the same processor state and editor size. This test
        // therefore checks how the layout is applied, not the arithmetic.
        editor.layoutInterface (editor);
        const auto expected = InterfaceLayout::compute (
            InterfaceLayout::inputsFrom (*fixture.harness, editor.getWidth(), editor.getHeight()));
        const auto context = "version " + std::to_string (version);

        for (int index = 0; index < InterfaceLayout::numCells; ++index)
            if (expected.cells[(size_t) index].has_value())
                EXPECT_EQ (editor.stepButtons[index]->getBounds(), *expected.cells[(size_t) index]) << context;

        EXPECT_EQ (editor.stepButtons[5 * cellsPerRow + 3]->getBounds(), untouched) << context;
        EXPECT_EQ (editor.trackControls[5].nameButton.getBounds(), untouched) << context;
        EXPECT_EQ (editor.trackControls[2].euclideanLabel.getBounds(), *expected.tracks[2].euclideanLabel) << context;
        EXPECT_EQ (editor.playButton->getBounds(), *expected.playButton) << context;
        EXPECT_EQ (editor.variationButtons[3]->getBounds(), version == 2 ? untouched : *expected.variationButtons[3])
            << context;
        // At any size, the resizer is the 28 x 28 bottom-right corner.
        EXPECT_EQ (editor.resizer->getBounds(), Rect (editor.getWidth() - 28, editor.getHeight() - 28, 28, 28));
        // 0.72 × 255 = 183.6, so the stored alpha reads back within one 1/255 step.
        EXPECT_NEAR (editor.resizer->getAlpha(), 0.72f, 1.0f / 255.0f); // kept as a byte

        // The faders end on top of their labels, row by row, and (version 1) the menu lines above everything.
        const auto order = rowsOnTop (editor, version == 2);
        // Compares pointers in z-order. This checks both that these controls are frontmost and the
        // order in which the layout raised them.
        EXPECT_EQ (lastChildren (editor, order.size()), order) << context;
    }
}

TEST (LayoutApplied, VersionTwoHidesAndGreysWhatItsImagesReplace)
{
    LoadedEditor fixture (2);
    auto& editor = *fixture.editor;
    // Selector 2 puts tracks 4 to 7 on the page.
    showAllViews (*fixture.harness, 2);
    editor.refreshInterface(); // shows the "V" labels and the menu lines of the page
    // The layout runs after the refresh, so the hidden state checked below is the layout's own,
    // overriding what the refresh showed.
    editor.layoutInterface (editor);

    const juce::Colour grey (0xff96959a);
    EXPECT_FALSE (editor.menuLine1.isVisible());
    EXPECT_FALSE (editor.menuLine2.isVisible());

    for (int t = 0; t < EngineLimits::numTracks; ++t)
    {
        auto& row = editor.trackControls[t];
        const bool shown = t >= 4;
        // The volume label is hidden on every track, whether on the page or not.
        EXPECT_EQ (row.volumeLabel.isVisible(), false) << t;

        // Only labels of the shown tracks take the grey. Those of tracks 0 to 3 keep another
        // colour.
        for (auto* label : { &row.attackLabel, &row.decayLabel, &row.speedLabel, &row.randomLabel, &row.euclideanLabel,
                             &row.realtimeLabel })
            EXPECT_EQ (label->findColour (juce::Label::textColourId) == grey, shown) << t;
    }
}

TEST (LayoutApplied, TurningAViewOffLeavesItsControlsWhereTheyWere)
{
    LoadedEditor fixture (1);
    auto& editor = *fixture.editor;
    showAllViews (*fixture.harness, 1);
    editor.layoutInterface (editor);
    const auto diceBefore = editor.trackControls[0].diceImage.getBounds();
    const auto firstCellBefore = editor.stepButtons[0]->getBounds();

    fixture.harness->showRandomColumn = false;
    // With random off, the random column is no longer placed, so its controls keep the previous
    // layout's bounds while the grid is recomputed.
    editor.layoutInterface (editor);
    EXPECT_EQ (editor.trackControls[0].diceImage.getBounds(), diceBefore);
    EXPECT_EQ (editor.stepButtons[0]->getX(), 310 + 22); // the grid widens into the freed column
    EXPECT_NE (editor.stepButtons[0]->getBounds(), firstCellBefore);
}

TEST (LayoutApplied, FullScreenPlacesCloseButtonAndLeavesTheResizer)
{
    // Skips the test where no display is available for a full-screen window.
    SKIP_WITHOUT_FULL_SCREEN_DISPLAY();
    LoadedEditor fixture (1, true);
    auto& editor = *fixture.editor;
    auto& window = *fixture.harness->fullScreenWindow;
    window.setSize (1920, 1080);
    const Rect resizerBefore (5, 6, 7, 8);
    editor.resizer->setBounds (resizerBefore);

    // Laid out to the 1920-wide window: close lands at 1920 - 50 = 1870 and help 50 further left.
    // This matches the 1230 and 1180 of the 1280-wide version-1 bar.
    editor.layoutInterface (window);
    ASSERT_NE (editor.closeButton, nullptr);
    EXPECT_EQ (editor.closeButton->getBounds(), Rect (1870, 10, 32, 28));
    EXPECT_EQ (editor.helpButton->getBounds(), Rect (1820, 10, 32, 28));
    // The full-screen layout does not place the resizer, so the bounds set above remain.
    EXPECT_EQ (editor.resizer->getBounds(), resizerBefore);
}
