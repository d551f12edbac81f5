// Every mouse gesture of the step cells as a table: the row's step bytes before, the events, the bytes after
// and the undo entries recorded. Then the latched pattern, damaged indices, the rest-of-row repaint, the
// keyboard cursor and the track-name overlay.

#include "MouseEventBuilder.h"
#include "StepCellFixture.h"

#include "ui/editor/PluginEditor.h"

#include <map>
#include <tuple>

namespace
{
    /** One byte of the row in pattern 0: (variation, half, step) = value. */
    struct Byte
    {
        // The variation, half and step coordinates address one byte of pattern 0; expectRow scans
        // variations 0..3, halves 0..1 and steps 0..15. The value is an int so a test can OR the
        // chance flag into it, as in chance | 90. runTable casts it to uint8_t when it writes the
        // byte.
        int variation, half, step;
        int value;
    };

    // Selects which handler of the cell run() calls for one Event.
    enum class Kind
    {
        down,
        drag,
        up,
        doubleClick,
        wheel
    };

    // One recorded input at a point in the cell's own coordinates. Only run() reads wheelDelta,
    // and only for Kind::wheel.
    struct Event
    {
        Kind kind;
        float x, y;
        float wheelDelta = 0.0f;
    };

    // A press and a release at the same point with no drag in between, so the cell sees a plain
    // click.
    std::vector<Event> click (float x, float y)
    {
        return { { Kind::down, x, y }, { Kind::up, x, y } };
    }

    // The default (30, 60) is the point the tables use for a press away from every edge zone. The
    // tables treat x 5 and x 55 as the left and right zones, y 5 as the top zone and y 120 as the
    // bottom zone.
    std::vector<Event> clicks (int count, float x = 30, float y = 60)
    {
        std::vector<Event> events;

        for (int i = 0; i < count; ++i)
            for (auto& e : click (x, y))
                events.push_back (e);

        return events;
    }

    /** A press at (x, y), drags to each point, and the release at the last one. */
    std::vector<Event> drag (float x, float y, std::initializer_list<std::pair<float, float>> points)
    {
        // Every later event of the gesture keeps this press as its mouse-down position, because
        // run() remembers it.
        std::vector<Event> events { { Kind::down, x, y } };

        for (auto& [px, py] : points)
            events.push_back ({ Kind::drag, px, py });

        // The release repeats the last drag point, or the press point when the list of points is
        // empty.
        const auto& last = events.back();
        events.push_back ({ Kind::up, last.x, last.y });
        return events;
    }

    /** The same bytes in all four variations. */
    std::vector<Byte> inAllVariations (std::initializer_list<Byte> bytes)
    {
        // The variation stored in each given byte is ignored; only half, step and value are copied
        // into variations 0 to 3.
        std::vector<Byte> result;

        for (int v = 0; v < 4; ++v)
            for (auto b : bytes)
                result.push_back ({ v, b.half, b.step, b.value });

        return result;
    }

    /** Steps from..to of variation 0 at (first, second), then the extra bytes. */
    std::vector<Byte> stepRange (int from, int to, int first, int second, std::vector<Byte> extra = {})
    {
        std::vector<Byte> bytes;

        // Each step in from..to gets both of its halves: first goes into half 0 and second into
        // half 1, all in variation 0.
        for (int s = from; s <= to; ++s)
        {
            bytes.push_back ({ 0, 0, s, first });
            bytes.push_back ({ 0, 1, s, second });
        }

        // expectRow builds its map in list order and later entries overwrite earlier ones, so an
        // extra byte at a step inside the range replaces that step's range value.
        bytes.insert (bytes.end(), extra.begin(), extra.end()); // named bytes win over the range
        return bytes;
    }

    // Lets a table combine a button with a key, as in M | shift; withFlags adds the raw flags of b
    // to the flags of a.
    juce::ModifierKeys operator| (juce::ModifierKeys a, juce::ModifierKeys b)
    {
        return a.withFlags (b.getRawFlags());
    }

    // These one-letter shorthands keep each table row on a few lines; each constant holds a single
    // modifier flag.
    const auto L = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto R = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto M = juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    constexpr auto step = UndoKind::stepColumn;
    constexpr auto rowKind = UndoKind::rowSteps;
    // ORed into a step byte next to its level, as in chance | 64. The tables expect many edits to
    // keep this flag while they change the level.
    constexpr uint8_t chance = TrackSteps::chanceFlag;

    // One table row: the cell under test, whether all variations are edited, the held modifiers,
    // the bytes before, the events, the bytes after and the expected undo kinds in order.
    struct Gesture
    {
        const char* name;
        int row, column;
        bool mirror;
        juce::ModifierKeys mods;
        std::vector<Byte> before;
        // run() sends every event of the list with the same mods, so a gesture cannot change
        // buttons partway through.
        std::vector<Event> events;
        std::vector<Byte> after; // every byte not named is 0
        std::vector<UndoKind> undo;
    };

    // Clears every byte the fixture holds, so a table's before list only needs to name the bytes
    // that are not zero.
    void zeroRow (TrackSteps& steps)
    {
        for (auto& b : steps.bytes)
            b = 0;
    }

    // Replays events on the cell through makeMouseEvent. Drags and releases carry the last press
    // as their mouse-down point, so the cell can measure how far the mouse moved since the press.
    // A double click and a wheel event use their own point as the mouse-down point.
    void run (StepCellFixture& fixture, const std::vector<Event>& events, juce::ModifierKeys mods)
    {
        auto& cell = fixture.cell;
        // Stays at (0, 0) if the list does not begin with a down event.
        juce::Point<float> down;

        for (const auto& e : events)
        {
            const juce::Point<float> at (e.x, e.y);

            switch (e.kind)
            {
                case Kind::down:
                    down = at;
                    cell.mouseDown (makeMouseEvent (cell, at, down, mods));
                    break;
                case Kind::drag: cell.mouseDrag (makeMouseEvent (cell, at, down, mods)); break;
                case Kind::up: cell.mouseUp (makeMouseEvent (cell, at, down, mods)); break;
                // The trailing 2 is the click count, which marks this event as a double click.
                case Kind::doubleClick: cell.mouseDoubleClick (makeMouseEvent (cell, at, at, mods, 2)); break;
                case Kind::wheel:
                {
                    // In juce::MouseWheelDetails order this is deltaX 0, deltaY wheelDelta, and
                    // reversed, smooth and inertial all off. Only vertical wheel movement is
                    // tested.
                    juce::MouseWheelDetails wheel { 0.0f, e.wheelDelta, false, false, false };
                    cell.mouseWheelMove (makeMouseEvent (cell, at, at, mods), wheel);
                    break;
                }
            }
        }
    }

    // Checks all 128 bytes of the row in pattern 0: each byte not listed in expectedBytes must be
    // 0. Patterns 1 to 3 must stay entirely zero, which catches an edit written into the wrong
    // pattern.
    void expectRow (StepCellFixture& fixture, const std::vector<Byte>& expectedBytes, const char* name)
    {
        std::map<std::tuple<int, int, int>, int> expected;

        for (auto& b : expectedBytes)
            expected[{ b.variation, b.half, b.step }] = b.value;

        const auto& steps = fixture.steps();

        for (int v = 0; v < 4; ++v)
            for (int half = 0; half < 2; ++half)
                for (int s = 0; s < 16; ++s)
                {
                    const auto found = expected.find ({ v, half, s });
                    // A byte that the expected list does not name must be 0.
                    const int want = found == expected.end() ? 0 : found->second;
                    EXPECT_EQ ((int) steps.at (0, v, half, s), want)
                        << name << ": variation " << v << " half " << half << " step " << s;
                }

        for (int p = 1; p < 4; ++p)
            for (int i = 0; i < 128; ++i)
                ASSERT_EQ (steps.pattern (p)[i], 0) << name << ": pattern " << p << " byte " << i;
    }

    void expectUndo (StepCellFixture& fixture, const std::vector<UndoKind>& kinds, const char* name)
    {
        const auto& history = fixture.harness->undoHistory;
        // The size check is an ASSERT so the loop below never indexes past the end of history.
        ASSERT_EQ (history.size(), kinds.size()) << name;

        for (size_t i = 0; i < kinds.size(); ++i)
        {
            EXPECT_EQ ((int) history[i]->kind, (int) kinds[i]) << name << " entry " << i;
            // Every entry must name the cell's own row as its track, including entries recorded
            // for an edit that wrote all variations.
            EXPECT_EQ (history[i]->track, fixture.cell.row) << name << " entry " << i;
        }
    }

    void runTable (const std::vector<Gesture>& table)
    {
        for (const auto& g : table)
        {
            // Each gesture gets a fresh fixture, so no bytes, undo entries or drag state carry
            // over from the previous row of the table.
            StepCellFixture fixture (g.row, g.column);
            zeroRow (fixture.steps());
            // Setting editAllVariations from mirror gives the Mirror mode of the test names.
            fixture.harness->sequencer.editAllVariations = g.mirror;

            for (auto& b : g.before)
                fixture.steps().at (0, b.variation, b.half, b.step) = (uint8_t) b.value;

            run (fixture, g.events, g.mods);
            expectRow (fixture, g.after, g.name);
            expectUndo (fixture, g.undo, g.name);
        }
    }
} // namespace

//==============================================================================
TEST (StepCellEdit, Clicks)
{
    // Left clicks cycle the halves of the step at column 2. One click gives (127, 0), two give
    // (127, 127), three give (0, 127) and four give empty again, and every click records one
    // stepColumn entry. With chance | 90 in the first half, one click only adds 127 to the second
    // half. With Mirror on, or with the right button, each variation advances from its own state:
    // variation 1 goes from first-half-only to both, and the empty ones get the first half. A
    // middle click clears the bytes but keeps the chance bit.
    runTable ({
        { "one left click", 0, 2, false, L, {}, clicks (1), { { 0, 0, 2, 127 } }, { step } },
        { "two left clicks", 0, 2, false, L, {}, clicks (2), { { 0, 0, 2, 127 }, { 0, 1, 2, 127 } }, { step, step } },
        { "three left clicks", 0, 2, false, L, {}, clicks (3), { { 0, 1, 2, 127 } }, { step, step, step } },
        { "four left clicks", 0, 2, false, L, {}, clicks (4), {}, { step, step, step, step } },
        { "left click keeps the level and the chance flag",
          0,
          2,
          false,
          L,
          { { 0, 0, 2, chance | 90 } },
          clicks (1),
          { { 0, 0, 2, chance | 90 }, { 0, 1, 2, 127 } },
          { step } },
        { "Mirror left click cycles each variation from its own state",
          0,
          2,
          true,
          L,
          { { 1, 0, 2, 127 } },
          clicks (1),
          { { 0, 0, 2, 127 }, { 1, 0, 2, 127 }, { 1, 1, 2, 127 }, { 2, 0, 2, 127 }, { 3, 0, 2, 127 } },
          { step } },
        { "right click cycles all four without Mirror",
          0,
          2,
          false,
          R,
          { { 1, 0, 2, 127 } },
          clicks (1),
          { { 0, 0, 2, 127 }, { 1, 0, 2, 127 }, { 1, 1, 2, 127 }, { 2, 0, 2, 127 }, { 3, 0, 2, 127 } },
          { step } },
        { "middle click clears the edited variation and keeps chance",
          0,
          2,
          false,
          M,
          { { 0, 0, 2, chance | 127 }, { 0, 1, 2, 127 }, { 1, 0, 2, 127 } },
          clicks (1),
          { { 0, 0, 2, chance }, { 1, 0, 2, 127 } },
          { step } },
        { "Shift middle click clears all four",
          0,
          2,
          false,
          M | shift,
          { { 0, 0, 2, chance | 127 }, { 0, 1, 2, 127 }, { 1, 0, 2, 127 } },
          clicks (1),
          { { 0, 0, 2, chance } },
          { step } },
        { "top-zone press toggles chance and the release does nothing",
          0,
          2,
          false,
          L,
          { { 0, 0, 2, 64 } },
          click (30, 5),
          { { 0, 0, 2, chance | 64 } },
          { step } },
        { "top-zone right press copies the edited variation, flag toggled, to all four",
          0,
          2,
          false,
          R,
          { { 0, 0, 2, 64 }, { 0, 1, 2, 20 }, { 1, 0, 2, 10 } },
          click (30, 5),
          inAllVariations ({ { 0, 0, 2, chance | 64 }, { 0, 1, 2, 20 } }),
          { step } },
        { "accent left click cycles the accent halves",
          8,
          2,
          false,
          L,
          {},
          clicks (1),
          { { 0, 0, 2, 127 } },
          { step } },
        { "accent Shift middle click zeroes all four",
          8,
          2,
          false,
          M | shift,
          { { 0, 0, 2, 100 }, { 0, 1, 2, 100 }, { 1, 0, 2, 50 } },
          clicks (1),
          {},
          { step } },
    });
}

TEST (StepCellEdit, LevelDrags)
{
    // These rows measure level drags from the press. The left zone at x 5 dragged from y 60 to y
    // 40 adds 20 to the first half, so 50 becomes 70. Dragging to y 200 clamps at 0 and keeps
    // chance. The right zone at x 55 moves the second half from 30 to 50, and the bottom zone at y
    // 120 moves both halves unless the second half is 0. On the accent row, x 10 and x 40 pick the
    // halves. A top-zone press only toggles chance and records a stepColumn entry; level drags
    // record a rowSteps entry.
    runTable ({
        { "top-zone drag does nothing more",
          0,
          2,
          false,
          L,
          { { 0, 0, 2, 64 } },
          drag (30, 5, { { 30, -40 } }),
          { { 0, 0, 2, chance | 64 } },
          { step } },
        { "left zone dragged up 20 raises the first half by 20",
          0,
          2,
          false,
          L,
          { { 0, 0, 2, 50 } },
          drag (5, 60, { { 5, 50 }, { 5, 40 } }),
          { { 0, 0, 2, 70 } },
          { rowKind } },
        { "left zone dragged down past the value stops at 0 and keeps chance",
          0,
          2,
          false,
          L,
          { { 0, 0, 2, chance | 50 } },
          drag (5, 60, { { 5, 200 } }),
          { { 0, 0, 2, chance } },
          { rowKind } },
        { "right zone drags the second half",
          0,
          2,
          false,
          L,
          { { 0, 0, 2, 50 }, { 0, 1, 2, 30 } },
          drag (55, 60, { { 55, 40 } }),
          { { 0, 0, 2, 50 }, { 0, 1, 2, 50 } },
          { rowKind } },
        { "bottom zone with an empty second half moves the first only",
          0,
          2,
          false,
          L,
          { { 0, 0, 2, 50 } },
          drag (30, 120, { { 30, 100 } }),
          { { 0, 0, 2, 70 } },
          { rowKind } },
        { "bottom zone moves both halves",
          0,
          2,
          false,
          L,
          { { 0, 0, 2, 50 }, { 0, 1, 2, 30 } },
          drag (30, 120, { { 30, 100 } }),
          { { 0, 0, 2, 70 }, { 0, 1, 2, 50 } },
          { rowKind } },
        { "right button level drag writes all four",
          0,
          2,
          false,
          R,
          { { 0, 0, 2, 50 } },
          drag (5, 60, { { 5, 40 } }),
          inAllVariations ({ { 0, 0, 2, 70 } }),
          { rowKind } },
        { "accent first half dragged up",
          8,
          2,
          false,
          L,
          { { 0, 0, 2, 50 }, { 0, 1, 2, 10 } },
          drag (10, 60, { { 10, 40 } }),
          { { 0, 0, 2, 70 }, { 0, 1, 2, 10 } },
          { rowKind } },
        { "accent second half dragged up",
          8,
          2,
          false,
          L,
          { { 0, 0, 2, 50 }, { 0, 1, 2, 10 } },
          drag (40, 60, { { 40, 30 } }),
          { { 0, 0, 2, 50 }, { 0, 1, 2, 40 } },
          { rowKind } },
        { "accent fill only grows; back within V the pressed half follows the mouse again",
          8,
          2,
          false,
          L,
          {},
          drag (10, 60, { { 250, 60 }, { 10, 50 } }),
          stepRange (2, 5, 127, 127, { { 0, 0, 2, 10 } }),
          { rowKind } },
    });
}

TEST (StepCellEdit, RowDrags)
{
    // The expected fade from step 0: the first half rises from 0 at step 0 to 127 at step 15, and
    // every second half stays 0.
    const auto fade0 = []
    {
        const int values[16] = { 0, 8, 16, 25, 33, 42, 50, 59, 67, 76, 84, 93, 101, 110, 118, 127 };
        std::vector<Byte> bytes;

        for (int s = 0; s < 16; ++s)
            bytes.push_back ({ 0, 0, s, values[s] });

        return bytes;
    }();

    // Row drags start at (30, 60). Dragging down by 144 fills steps 2 to 15 with (127, 0), keeps
    // chance on step 5 and leaves step 1 alone; going back to y 70 restores the row but still
    // records one entry. A drag down by 100 writes every second step, and a drag up by 40 writes
    // steps 2 and 10. A drag by 170 fills both halves, 192 from step 0 is still both halves, and
    // 193 gives the fade. Dragging sideways to x 250 fills toward the right, and with Ctrl it
    // ramps toward the step under the mouse.
    runTable ({
        { "middle press dragged down 4.5 T fills (127, 0) and keeps chance",
          0,
          2,
          false,
          L,
          { { 0, 0, 5, chance | 10 }, { 0, 1, 9, 40 }, { 0, 0, 1, 7 } },
          drag (30, 60, { { 30, 60 + 144 } }),
          stepRange (2, 15, 127, 0, { { 0, 0, 1, 7 }, { 0, 0, 5, chance | 127 } }),
          { rowKind } },
        { "back within T restores the row",
          0,
          2,
          false,
          L,
          { { 0, 0, 5, chance | 10 }, { 0, 1, 9, 40 } },
          drag (30, 60, { { 30, 60 + 144 }, { 30, 70 } }),
          { { 0, 0, 5, chance | 10 }, { 0, 1, 9, 40 } },
          { rowKind } },
        { "a drag within V across and T up or down changes no step",
          0,
          2,
          false,
          L,
          { { 0, 0, 4, 9 } },
          drag (30, 60, { { 70, 80 } }),
          { { 0, 0, 4, 9 } },
          { rowKind } },
        { "every 2nd step, the others keep their values",
          0,
          2,
          false,
          L,
          { { 0, 0, 3, 33 } },
          drag (30, 60, { { 30, 160 } }),
          { { 0, 0, 2, 127 },
            { 0, 0, 3, 33 },
            { 0, 0, 4, 127 },
            { 0, 0, 6, 127 },
            { 0, 0, 8, 127 },
            { 0, 0, 10, 127 },
            { 0, 0, 12, 127 },
            { 0, 0, 14, 127 } },
          { rowKind } },
        { "every 8th step, dragging up",
          0,
          2,
          false,
          L,
          {},
          drag (30, 60, { { 30, 60 - 40 } }),
          { { 0, 0, 2, 127 }, { 0, 0, 10, 127 } },
          { rowKind } },
        { "both halves above 5 T",
          0,
          2,
          false,
          L,
          {},
          drag (30, 60, { { 30, 60 + 170 } }),
          stepRange (2, 15, 127, 127),
          { rowKind } },
        { "right button bands write all four",
          0,
          14,
          false,
          R,
          {},
          drag (30, 60, { { 30, 60 + 170 } }),
          inAllVariations ({ { 0, 0, 14, 127 }, { 0, 1, 14, 127 }, { 0, 0, 15, 127 }, { 0, 1, 15, 127 } }),
          { rowKind } },
        { "fade-in from step 0 needs more than 6 T",
          0,
          0,
          false,
          L,
          {},
          drag (30, 60, { { 30, 60 + 193 } }),
          fade0,
          { rowKind } },
        { "6 T exactly is still both halves",
          0,
          0,
          false,
          L,
          {},
          drag (30, 60, { { 30, 60 + 192 } }),
          stepRange (0, 15, 127, 127),
          { rowKind } },
        { "interpolated fade-out from step 12",
          0,
          12,
          false,
          L,
          {},
          drag (30, 60, { { 30, 60 + 300 } }),
          { { 0, 0, 12, 127 },
            { 0, 1, 12, 127 },
            { 0, 0, 13, 84 },
            { 0, 1, 13, 63 },
            { 0, 0, 14, 42 },
            { 0, 1, 14, 21 } },
          { rowKind } },
        { "a fade from step 13 changes nothing",
          0,
          13,
          false,
          L,
          { { 0, 0, 14, 5 } },
          drag (30, 60, { { 30, 60 + 200 } }),
          { { 0, 0, 14, 5 } },
          { rowKind } },
        { "fill from step 14 with n of 5 fills 14 and 15",
          0,
          14,
          false,
          L,
          {},
          drag (30, 60, { { 310, 60 } }),
          stepRange (14, 15, 127, 0),
          { rowKind } },
        { "middle button fill only clears",
          0,
          2,
          false,
          M,
          stepRange (2, 6, 100, 100),
          drag (30, 60, { { 250, 60 } }),
          stepRange (2, 5, 0, 0, { { 0, 0, 6, 100 }, { 0, 1, 6, 100 } }),
          { rowKind } },
        { "Ctrl ramp toward the step under the mouse",
          0,
          2,
          false,
          L | ctrl,
          { { 0, 0, 2, 127 }, { 0, 0, 3, 50 }, { 0, 0, 4, 50 }, { 0, 0, 5, 50 }, { 0, 1, 3, 9 } },
          drag (30, 60, { { 250, 60 } }),
          { { 0, 0, 2, 127 }, { 0, 0, 3, 95 }, { 0, 0, 4, 63 }, { 0, 0, 5, 31 } },
          { rowKind } },
        { "Ctrl ramp past the row's end writes the steps that exist",
          0,
          14,
          false,
          L | ctrl,
          { { 0, 0, 14, 100 }, { 0, 0, 15, 20 } },
          drag (30, 60, { { 250, 60 } }),
          { { 0, 0, 14, 100 }, { 0, 0, 15, 80 } },
          { rowKind } },
    });
}

TEST (StepCellEdit, DoubleClicksAndWheel)
{
    // The double clicks here all land at the press point that the other tables use for a middle
    // press.
    const Event doubleClick { Kind::doubleClick, 30, 60 };

    // Double clicks fill from the clicked step to step 15. The left button writes (127, 0) and
    // clears chance on step 14, the middle button in the top zone writes only the chance bit, and
    // the right button with Mirror fills both halves in every variation. On the accent row a right
    // double click records two rowSteps entries. The wheel changes the level by 10 per unit of
    // delta (0.5 gives 50 to 55, and -1 gives 50 to 40 and 20 to 10), clamps at 127 and records
    // one stepColumn entry. No buttons are held.
    runTable ({
        { "left double click fills (127, 0) to the end and clears chance",
          0,
          13,
          false,
          L,
          { { 0, 0, 14, chance | 5 } },
          { doubleClick },
          stepRange (13, 15, 127, 0),
          { rowKind } },
        { "middle double click in the top zone sets chance on empty steps",
          0,
          13,
          false,
          M,
          {},
          { { Kind::doubleClick, 30, 5 } },
          stepRange (13, 15, chance, 0),
          { rowKind } },
        { "right double click fills both halves",
          0,
          14,
          true,
          R,
          {},
          { doubleClick },
          inAllVariations ({ { 0, 0, 14, 127 }, { 0, 1, 14, 127 }, { 0, 0, 15, 127 }, { 0, 1, 15, 127 } }),
          { rowKind } },
        { "accent right double click at 14 records two entries and changes nothing",
          8,
          14,
          false,
          R,
          { { 0, 0, 14, 33 } },
          { doubleClick },
          { { 0, 0, 14, 33 } },
          { rowKind, rowKind } },
        { "accent right double click at 12 fades in",
          8,
          12,
          false,
          R,
          {},
          { doubleClick },
          { { 0, 0, 12, 31 },
            { 0, 1, 12, 47 },
            { 0, 0, 13, 63 },
            { 0, 1, 13, 79 },
            { 0, 0, 14, 95 },
            { 0, 1, 14, 111 },
            { 0, 0, 15, 127 },
            { 0, 1, 15, 127 } },
          { rowKind, rowKind } },
        { "wheel on an empty second half moves the first only",
          0,
          2,
          false,
          {},
          { { 0, 0, 2, 50 } },
          { { Kind::wheel, 30, 60, 0.5f } },
          { { 0, 0, 2, 55 } },
          { step } },
        { "wheel down moves both halves and keeps chance",
          0,
          2,
          false,
          {},
          { { 0, 0, 2, chance | 50 }, { 0, 1, 2, 20 } },
          { { Kind::wheel, 30, 60, -1.0f } },
          { { 0, 0, 2, chance | 40 }, { 0, 1, 2, 10 } },
          { step } },
        { "wheel past the top stops at 127",
          0,
          2,
          false,
          {},
          { { 0, 0, 2, 120 } },
          { { Kind::wheel, 30, 60, 1e30f } },
          { { 0, 0, 2, 127 } },
          { step } },
        { "wheel on the accent row's first half",
          8,
          2,
          false,
          {},
          { { 0, 0, 2, 50 }, { 0, 1, 2, 50 } },
          { { Kind::wheel, 10, 60, 1.0f } },
          { { 0, 0, 2, 60 }, { 0, 1, 2, 50 } },
          { step } },
    });
}

//==============================================================================
TEST (StepCellEdit, GestureKeepsThePatternItStartedIn)
{
    // A row drag is pressed, the current pattern is switched to 1, and then the drag continues.
    // The edit must still land in pattern 0, where the press happened.
    StepCellFixture fixture (0, 2);
    zeroRow (fixture.steps());
    auto& cell = fixture.cell;
    const juce::Point<float> press (30, 60);
    cell.mouseDown (makeMouseEvent (cell, press, press, L));
    fixture.harness->sequencer.currentPattern = 1; // the audio thread moves on mid-gesture
    cell.mouseDrag (makeMouseEvent (cell, { 30, 60 + 144 }, press, L));
    cell.mouseUp (makeMouseEvent (cell, { 30, 60 + 144 }, press, L));

    // Checks the same first-half fill that a drag of 144 down from step 2 gives in the RowDrags
    // table.
    for (int s = 2; s < 16; ++s)
        EXPECT_EQ (fixture.steps().at (0, 0, 0, s), 127) << s;

    // Pattern 1, which became current mid-gesture, must stay untouched.
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (fixture.steps().pattern (1)[i], 0) << i;
}

TEST (StepCellEdit, DamagedIndicesAndANarrowGridChangeNothing)
{
    // Each lambda puts an index out of range: a pattern of 9 or -1, an edit variation of 7, or an
    // edit variation of 4 together with a current variation of 12. Every gesture below must then
    // leave the bytes unchanged and record no undo entry.
    const std::function<void (Sequencer&)> damages[] = {
        [] (Sequencer& s) { s.currentPattern = 9; },
        [] (Sequencer& s) { s.currentPattern = -1; },
        [] (Sequencer& s) { s.editVariation = 7; },
        [] (Sequencer& s) { s.editVariation = 4, s.currentVariation = 12; },
    };

    for (size_t i = 0; i < std::size (damages); ++i)
    {
        // Both the plain row 0 and the accent row 8 are checked against each damage.
        for (const int row : { 0, 8 })
        {
            StepCellFixture fixture (row, 2);
            zeroRow (fixture.steps());
            damages[i](fixture.harness->sequencer);
            // Runs a click, a long row drag, a left-zone level drag, a right double click and a
            // wheel step, covering each kind of edit the tables exercise.
            run (fixture, clicks (1), L);
            run (fixture, drag (30, 60, { { 30, 400 } }), L);
            run (fixture, drag (5, 60, { { 5, 0 } }), L);
            run (fixture, { { Kind::doubleClick, 30, 60 }, { Kind::wheel, 30, 60, 1.0f } }, R);
            // Only the pattern is set back to 0 before the check; the damaged variation values
            // stay in place.
            fixture.harness->sequencer.currentPattern = 0;
            expectRow (fixture, {}, "damaged");
            EXPECT_TRUE (fixture.harness->undoHistory.empty()) << i;
        }
    }

    // A grid narrower than its left columns has no fill pitch: a fill does nothing.
    StepCellFixture narrow (0, 2);
    zeroRow (narrow.steps());
    // 100 pixels is narrower than the grid's left columns, so a fill has no pitch to work from.
    narrow.parent.setSize (100, 1000);
    run (narrow, drag (30, 60, { { 250, 60 } }), L);
    // The Ctrl ramp is checked as well as the plain fill, since both follow the mouse sideways.
    run (narrow, drag (30, 60, { { 250, 60 } }), L | ctrl);
    expectRow (narrow, {}, "narrow grid");
}

//==============================================================================
namespace
{
    /** An editor made the host's way, so the cells find it as the processor's active editor. */
    struct ActiveEditor
    {
        // Resets the display and edit settings before the editor is built. createEditorIfNeeded
        // makes the editor through the processor, so the processor records it as its active editor
        // and the cells can find it.
        ActiveEditor()
        {
            harness->dataFolderMessage = {};
            harness->fullScreenMode = false;
            harness->sequencer.editAllVariations = false;
            harness->sequencer.editVariation = 0;
            editor = dynamic_cast<PeloxKvt1AudioProcessorEditor*> (harness->createEditorIfNeeded());
            editor->layoutInterface (*editor);
        }

        // editorBeingDeleted lets the processor drop its active-editor pointer before the editor
        // is deleted. The deletion runs in the destructor body, so the editor is gone before the
        // harness member is destroyed.
        ~ActiveEditor()
        {
            harness->editorBeingDeleted (editor);
            delete editor;
        }

        // Step buttons are stored row by row, with 16 columns per row; the tests use rows 0 to 8.
        PKVT1Button& cell (int row, int column) { return *editor->stepButtons[row * 16 + column]; }

        ProcessorHarness harness;
        PeloxKvt1AudioProcessorEditor* editor = nullptr;
    };
} // namespace

TEST (StepCellEdit, ReleaseInvalidatesTheRestOfTheRow)
{
    ActiveEditor fixture;
    ASSERT_NE (fixture.editor, nullptr);

    // Zeroing every cell first means that a cell reading 0xFF afterwards can only have been marked
    // by the release.
    for (auto* cell : fixture.editor->stepButtons)
        cell->paintedValues[0] = cell->paintedValues[1] = 0;

    auto& cell = fixture.cell (1, 5);
    // The press lands at the cell's centre, away from every edge zone, so it is a plain click.
    const juce::Point<float> press (cell.getWidth() / 2.0f, cell.getHeight() / 2.0f);
    cell.mouseDown (makeMouseEvent (cell, press, press, L));
    cell.mouseUp (makeMouseEvent (cell, press, press, L));

    // Only row 1 from the clicked column 5 to column 15 may be marked. Earlier columns, and all
    // eight other rows, must keep 0.
    for (int row = 0; row < 9; ++row)
        for (int column = 0; column < 16; ++column)
            EXPECT_EQ (fixture.cell (row, column).paintedValues[0] == 0xFF, row == 1 && column >= 5)
                << row << "," << column;
}

TEST (StepCellEdit, EnteringMovesTheCursorAndShowsTheTrackName)
{
    ActiveEditor fixture;
    ASSERT_NE (fixture.editor, nullptr);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.harness;
    // A nonzero show time lets the overlay appear. The cursor starts at (0, 0) so that moving it
    // must repaint cell (0, 0).
    processor.trackNameShowTime = 2000;
    processor.pcKeyEditing = true;
    processor.keyCursorTrack = 0;
    processor.keyCursorStep = 0;
    processor.sequencer.tracks[2].name = "Kick";
    // The test treats track 3, named NAME, as unnamed: entering its cell shows no overlay.
    processor.sequencer.tracks[3].name = "NAME";

    auto& first = fixture.cell (0, 0);
    // Zeroing the old cursor cell lets the check below see whether moving the cursor repainted it.
    first.paintedValues[0] = first.paintedValues[1] = 0;
    auto& kick = fixture.cell (2, 3);
    kick.mouseEnter (makeMouseEvent (kick, {}, {}));

    EXPECT_EQ (first.paintedValues[0], 0xFF); // the old cursor cell is repainted
    EXPECT_EQ (processor.keyCursorTrack, 2);
    EXPECT_EQ (processor.keyCursorStep, 3);
    EXPECT_TRUE (editor.overlayLabel.isVisible());
    EXPECT_EQ (editor.overlayLabel.getText(), "Kick");
    EXPECT_EQ (editor.overlayTrack, 2);
    // The overlay spans the full grid width, from column 0's left edge to column 15's right edge.
    // It sits at row 2's y and is one cell high.
    EXPECT_EQ (editor.overlayLabel.getBounds(),
               juce::Rectangle<int> (first.getX(), fixture.cell (2, 0).getY(),
                                     fixture.cell (0, 15).getRight() - first.getX(), first.getHeight()));
    // A nonzero overlayShownAt shows that entering the cell recorded when the overlay appeared.
    EXPECT_NE (editor.overlayShownAt, 0u);

    // An unnamed track shows nothing new; the accent row and a show time of 0 reset the overlay's track.
    editor.overlayLabel.setVisible (false);
    auto& unnamed = fixture.cell (3, 0);
    unnamed.mouseEnter (makeMouseEvent (unnamed, {}, {}));
    EXPECT_FALSE (editor.overlayLabel.isVisible());
    // overlayTrack still follows the entered row even though the label stays hidden.
    EXPECT_EQ (editor.overlayTrack, 3);

    auto& accent = fixture.cell (8, 0);
    accent.mouseEnter (makeMouseEvent (accent, {}, {}));
    // The accent row sets overlayTrack to 99, yet the key cursor still moves to row 8.
    EXPECT_EQ (editor.overlayTrack, 99);
    EXPECT_EQ (processor.keyCursorTrack, 8);

    // Entering kick first makes overlayTrack 2 again, so the 99 checked below can only come from
    // the show time of 0.
    kick.mouseEnter (makeMouseEvent (kick, {}, {}));
    processor.trackNameShowTime = 0;
    unnamed.mouseEnter (makeMouseEvent (unnamed, {}, {}));
    EXPECT_EQ (editor.overlayTrack, 99);
}
