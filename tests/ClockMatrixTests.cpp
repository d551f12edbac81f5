// The clock tick matrix editor: cell geometry, drags and the rules of a release, the menu, painting, and the
// window's one undo entry per opening.

#include "EditorFixture.h"
#include "MouseEventBuilder.h"
#include "ScriptedModalSeam.h"

#include "ui/windows/PClockMatrix.h"
#include "ui/windows/PClockMatrixWindow.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
    using TickSet = std::set<int>;

    TickSet defaultTicks()
    {
        TickSet ticks;

        for (int tick = 0; tick < EngineLimits::ticksPerBar; tick += 16)
            ticks.insert (tick);

        return ticks;
    }

    juce::Point<float> centreOf (int tick)
    {
        return PClockMatrix::cellBounds (tick).getCentre();
    }

    /** A matrix on a processor's live ticks, its help already dismissed. */
    struct MatrixRig
    {
        explicit MatrixRig (const TickSet& initial = defaultTicks())
        {
            setTicks (initial);
            matrix.helpText.clear();
        }

        void setTicks (const TickSet& ticks)
        {
            for (int tick = 0; tick < EngineLimits::ticksPerBar; ++tick)
                harness->sequencer.clockMatrix[tick] = ticks.count (tick) != 0;
        }

        TickSet ticks()
        {
            TickSet set;

            for (int tick = 0; tick < EngineLimits::ticksPerBar; ++tick)
                if (harness->sequencer.clockMatrix[tick])
                    set.insert (tick);

            return set;
        }

        /** Paints with the pointer resting at a point, as the hover before a press does. */
        juce::Image paintHovering (std::optional<juce::Point<float>> position)
        {
            juce::Image image (juce::Image::ARGB, PClockMatrix::componentWidth, PClockMatrix::componentHeight, true);
            juce::Graphics g (image);
            matrix.paintWithHover (g, position);
            return image;
        }

        void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            pressedAt = at;
            matrix.mouseDown (makeMouseEvent (matrix, at, at, mods));
        }

        void dragTo (juce::Point<float> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            matrix.mouseDrag (makeMouseEvent (matrix, to, pressedAt, mods));
        }

        void release (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            matrix.mouseUp (makeMouseEvent (matrix, at, pressedAt, mods));
        }

        /** Hover over a tick, press, drag through the points, release at the last one. */
        void drag (int fromTick, const std::vector<juce::Point<float>>& path)
        {
            paintHovering (centreOf (fromTick));
            press (centreOf (fromTick));

            for (const auto& point : path)
                dragTo (point);
        }

        ProcessorHarness harness;
        PKVT1LookAndFeel lookAndFeel;
        PClockMatrix matrix { *harness, lookAndFeel };
        juce::Point<float> pressedAt;
    };

    TickSet withMove (TickSet ticks, int from, int to)
    {
        ticks.erase (from);
        ticks.insert (to);
        return ticks;
    }

    TickSet without (TickSet ticks, int removed)
    {
        ticks.erase (removed);
        return ticks;
    }
} // namespace

TEST (ClockMatrix, CellsSitOnTheGridWithGapsBetweenThem)
{
    struct Case
    {
        juce::Point<float> position;
        int tick;
    };

    const Case cases[] = {
        { { 14.0f, 14.0f }, 0 },     // top-left edge inside
        { { 25.9f, 49.9f }, 0 },     // just inside the right and bottom edges
        { { 26.0f, 20.0f }, -1 },    // right edge outside: the gap between columns
        { { 28.0f, 20.0f }, 1 },     // the next column
        { { 20.0f, 50.0f }, -1 },    // bottom edge outside: the gap between rows
        { { 20.0f, 52.0f }, 64 },    // the second row starts at tick 64
        { { 13.9f, 20.0f }, -1 },    // left margin
        { { 896.0f, 280.0f }, 511 }, // the last cell: column 63, row 7
        { { 910.0f, 280.0f }, -1 },  // right of the last column
        { { 20.0f, 318.0f }, -1 },   // below the last row
        { { -5.0f, -5.0f }, -1 },    // outside the component
    };

    for (const auto& c : cases)
        EXPECT_EQ (PClockMatrix::tickAt (c.position), c.tick) << c.position.toString();

    EXPECT_EQ (PClockMatrix::cellBounds (64 * 3 + 5), juce::Rectangle<float> (84.0f, 128.0f, 12.0f, 36.0f));
}

TEST (ClockMatrix, DragsMoveTheHoveredTickAndReleasesKeepOnlyThirtyTwo)
{
    const auto full = defaultTicks();
    TickSet lastBlock;

    for (int tick = 480; tick < 512; ++tick)
        lastBlock.insert (tick);

    const juce::Point<float> offGrid { 5.0f, 5.0f };

    struct Case
    {
        const char* name;
        TickSet initial;
        int fromTick;
        std::vector<juce::Point<float>> path;
        TickSet afterDrag, afterRelease;
    };

    const Case cases[] = {
        { "onto an empty cell", full, 16, { centreOf (20) }, withMove (full, 16, 20), withMove (full, 16, 20) },
        { "onto a set cell: the first free tick after it",
          full,
          16,
          { centreOf (32) },
          withMove (full, 16, 33),
          withMove (full, 16, 33) },
        { "through several cells leaves no traces",
          full,
          0,
          { centreOf (3), centreOf (70), centreOf (9) },
          withMove (full, 0, 9),
          withMove (full, 0, 9) },
        { "back onto its own cell", full, 48, { centreOf (50), centreOf (48) }, full, full },
        { "off the grid: missing, then restored", full, 16, { offGrid }, without (full, 16), full },
        { "into a gap between cells", full, 16, { { 26.5f + 14.0f * 20, 20.0f } }, without (full, 16), full },
        { "onto a set cell with every later tick set",
          lastBlock,
          480,
          { centreOf (500) },
          without (lastBlock, 480),
          lastBlock },
        { "onto the last cell while it is set",
          lastBlock,
          490,
          { centreOf (511) },
          without (lastBlock, 490),
          lastBlock },
        { "from an empty cell: nothing moves", full, 17, { centreOf (40) }, full, full },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MatrixRig rig (c.initial);
        rig.drag (c.fromTick, c.path);
        EXPECT_EQ (rig.ticks(), c.afterDrag);

        rig.release (c.path.back());
        EXPECT_EQ (rig.ticks(), c.afterRelease);
        EXPECT_EQ (rig.harness->transportRequest.load(), (int) TransportRequest::restart);
    }
}

TEST (ClockMatrix, AMatrixWithoutThirtyTwoTicksRestoresEveryDrag)
{
    auto ticks = defaultTicks();
    ticks.insert (100); // 33 set ticks, as a stored state may hold
    MatrixRig rig (ticks);

    rig.drag (16, { centreOf (20) });
    EXPECT_EQ (rig.ticks(), withMove (ticks, 16, 20)); // heard while dragging
    rig.release (centreOf (20));
    EXPECT_EQ (rig.ticks(), ticks);
}

TEST (ClockMatrix, TheHelpTakesTheFirstReleaseAndBlocksPressesUntilThen)
{
    MatrixRig rig;
    rig.matrix.helpText = PClockMatrix::initialHelpText;
    rig.harness->transportRequest = (int) TransportRequest::none;

    rig.matrix.dragIndex = 16;
    rig.press (centreOf (16));
    rig.dragTo (centreOf (20));
    EXPECT_EQ (rig.ticks(), defaultTicks());

    rig.release (centreOf (20));
    EXPECT_TRUE (rig.matrix.helpText.isEmpty());
    EXPECT_EQ (rig.harness->transportRequest.load(), (int) TransportRequest::none);

    // A press with the right button takes no snapshot, so a drag with it moves nothing (it would otherwise put
    // back a snapshot from an earlier press, or none at all).
    rig.paintHovering (centreOf (32));
    rig.press (centreOf (32), juce::ModifierKeys::rightButtonModifier);
    rig.dragTo (centreOf (36), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (rig.ticks(), defaultTicks());
}

TEST (ClockMatrix, MenuResetsUndoesAndRedoesAndEveryChoiceRestarts)
{
    MatrixRig rig;
    ScriptedModalSeam seam;
    const Notifier::ScopedSeam scopedSeam (seam);
    auto& p = *rig.harness;
    const auto right = juce::ModifierKeys::rightButtonModifier;
    const TickSet moved = withMove (defaultTicks(), 0, 5);
    rig.setTicks (moved);

    struct Step
    {
        const char* choice;
        TickSet expected;
    };

    const Step steps[] = {
        { "Reset", defaultTicks() },     { "Undo", moved }, { "Redo", defaultTicks() }, { "", defaultTicks() },
        { "[X] Close", defaultTicks() },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.choice);
        p.transportRequest = (int) TransportRequest::none;
        seam.chooseFromMenu (step.choice);
        rig.press (centreOf (300), right);
        rig.release (centreOf (300), right);
        EXPECT_EQ (rig.ticks(), step.expected);
        EXPECT_EQ (p.transportRequest.load(), (int) TransportRequest::restart);
    }

    EXPECT_EQ (p.undoHistory.size(), 1u); // only Reset records
    ASSERT_FALSE (seam.menus.empty());
    EXPECT_EQ (seam.menus[0].lines, juce::StringArray ({ "[X] Close", "---", "Reset", "---", "Undo", "Redo" }));
}

TEST (ClockMatrix, SetTicksAlternateBlueAndRedInTickOrderAndTheHoveredOneIsHighlighted)
{
    MatrixRig rig;

    // The inner colour of a cell, under the grid's red tint.
    const auto inner = [] (const juce::Image& image, int tick)
    {
        const auto point = PClockMatrix::cellBounds (tick).getCentre().toInt();
        return image.getPixelAt (point.x, point.y);
    };
    const auto isBlue = [] (juce::Colour c) { return c.getBlue() > 180 && c.getRed() < 120; };
    const auto isRed = [] (juce::Colour c) { return c.getRed() > 140 && c.getBlue() < 80; };

    auto image = rig.paintHovering (std::nullopt);
    EXPECT_TRUE (isBlue (inner (image, 0)));
    EXPECT_TRUE (isRed (inner (image, 16)));
    EXPECT_TRUE (isBlue (inner (image, 32)));
    EXPECT_FALSE (isBlue (inner (image, 17)) || isRed (inner (image, 17)));
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::white); // the frame

    // Tick 0 moved between 16 and 32: the colours follow the order, not the cells.
    rig.setTicks (withMove (defaultTicks(), 0, 24));
    image = rig.paintHovering (centreOf (32));
    EXPECT_TRUE (isBlue (inner (image, 16)));
    EXPECT_TRUE (isRed (inner (image, 24)));
    EXPECT_EQ (rig.matrix.dragIndex, 32);
    EXPECT_GT (inner (image, 32).getGreen(), 100); // yellow over the hovered tick
    EXPECT_LT (inner (image, 48).getGreen(), 50);

    // Hovering an empty cell or a gap leaves no tick to drag.
    rig.paintHovering (centreOf (33));
    EXPECT_EQ (rig.matrix.dragIndex, -1);

    // While the help shows only the help is drawn.
    rig.matrix.helpText = PClockMatrix::initialHelpText;
    image = rig.paintHovering (std::nullopt);
    EXPECT_EQ (inner (image, 0), juce::Colour (0xe0000000));
    int whitePixels = 0;

    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            whitePixels += image.getPixelAt (x, y) == juce::Colours::white ? 1 : 0;

    EXPECT_GT (whitePixels, 100);
}

//==============================================================================
TEST (ClockMatrixWindow, EachOpeningClosedLeavesOneUndoEntryBackToItsOpeningMatrix)
{
    LoadedEditor fixture;
    auto& p = *fixture.harness;
    const auto initial = defaultTicks();

    auto& window = PClockMatrixWindow::open (p);
    auto& matrix = window.getMatrix();
    EXPECT_EQ (matrix.getWidth(), PClockMatrix::componentWidth);
    EXPECT_EQ (matrix.getHeight(), PClockMatrix::componentHeight);
    matrix.helpText.clear();

    // Two moves inside one opening.
    for (const auto& [from, to] : { std::pair { 16, 20 }, std::pair { 32, 40 } })
    {
        matrix.dragIndex = from;
        matrix.mouseDown (
            makeMouseEvent (matrix, centreOf (from), centreOf (from), juce::ModifierKeys::leftButtonModifier));
        matrix.mouseDrag (
            makeMouseEvent (matrix, centreOf (to), centreOf (from), juce::ModifierKeys::leftButtonModifier));
        matrix.mouseUp (
            makeMouseEvent (matrix, centreOf (to), centreOf (from), juce::ModifierKeys::leftButtonModifier));
    }

    const auto edited = withMove (withMove (initial, 16, 20), 32, 40);
    const auto liveTicks = [&]
    {
        TickSet set;

        for (int tick = 0; tick < EngineLimits::ticksPerBar; ++tick)
            if (p.sequencer.clockMatrix[tick])
                set.insert (tick);

        return set;
    };

    EXPECT_EQ (liveTicks(), edited);

    // The editor goes first: the window keeps drawing with its own look and feel.
    fixture.editor.reset();
    window.closeButtonPressed();

    EXPECT_EQ (p.clockMatrixWindow, nullptr);
    EXPECT_EQ (liveTicks(), edited);
    ASSERT_EQ (p.undoHistory.size(), 1u);
    EXPECT_EQ (p.undoHistory[0]->kind, UndoKind::clockMatrix);

    p.applyUndo (false);
    EXPECT_EQ (liveTicks(), initial);
    p.applyUndo (true);
    EXPECT_EQ (liveTicks(), edited);

    // Closing without a change still records an entry, whose undo changes nothing.
    PClockMatrixWindow::open (p).closeButtonPressed();
    EXPECT_EQ (p.undoHistory.size(), 2u);
    p.applyUndo (false);
    EXPECT_EQ (liveTicks(), edited);
}

TEST (ClockMatrixWindow, OpeningAgainReplacesTheWindowAndKeepsItsEdits)
{
    ProcessorHarness harness;
    auto& p = *harness;

    PClockMatrixWindow::open (p);
    p.sequencer.clockMatrix[16] = false;
    p.sequencer.clockMatrix[17] = true; // an edit made in the first window

    auto& second = PClockMatrixWindow::open (p);
    EXPECT_EQ (p.clockMatrixWindow.get(), &second);
    EXPECT_TRUE (p.undoHistory.empty());
    EXPECT_TRUE (second.openingTicks[17]);
    EXPECT_FALSE (second.openingTicks[16]);
    EXPECT_TRUE (p.sequencer.clockMatrix[17]);
}
