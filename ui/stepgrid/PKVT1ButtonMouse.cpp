// How a step cell edits the grid with the mouse: clicks cycle or clear a step, presses near the edges drag a
// half's level, drags from the middle fill, thin out, fade or ramp the rest of the row, a double click fills the
// row to its end, and the wheel nudges levels. Every edit records its undo entry first. [message thread]

#include "ui/stepgrid/PKVT1Button.h"

#include "engine/processor/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"

#include <cmath>
#include <cstdlib>

namespace
{
    // The top of the level range: fades, fills, double clicks and the wheel use it as full level,
    // and the wheel clamps to 0..maxLevel.
    constexpr int maxLevel = 127;
    constexpr int firstHalf = 0;
    constexpr int secondHalf = 1;
    constexpr int bothHalves = 2;
    constexpr int lastStep = EngineLimits::numSteps - 1;
    // Written to the editor's overlayTrack when no name should show. mouseEnter shows a name only
    // when overlayTrack differs from the entered row, so after this the next track entered shows
    // its name again.
    constexpr int noOverlayTrack = 99;

    // The fades need at least this many steps after the pressed one; from the last step there is no fade at all.
    constexpr int lastFadeStart = lastStep - 3;

    // A Ctrl ramp needs at least this many steps.
    constexpr int minimumRampSteps = 3;

    // The wheel moves a level by this much per framework unit.
    constexpr float wheelStep = 10.0f;

    // Pixels outside the step columns and the left columns, spread over the 16 steps, in the fill's pitch.
    constexpr int gridFramePixels = 44;

    /** The width of the left columns that the version-1 layout shows, by the columns shown. */
    int leftColumnsWidth (bool muteSolo, bool edit, bool random)
    {
        // Indexed in the order of the comment below, each flag as 0 or 1. For example, mute/solo
        // and edit shown with random hidden gives widths[1][1][0] = 310.
        static constexpr int widths[2][2][2] = {
            // [muteSolo][edit][random]
            { { 0, 214 }, { 248, 474 } },
            { { 48, 274 }, { 310, 536 } },
        };

        return widths[muteSolo ? 1 : 0][edit ? 1 : 0][random ? 1 : 0];
    }

    /** trunc (value + delta) limited to 0..127; a delta that is not a finite number changes nothing. */
    int nudgedLevel (int value, float delta)
    {
        // The sum is taken in float, and the cast below truncates toward zero. For example, 5 +
        // 2.5 = 7.5 becomes 7, 120 + 10 = 130 is limited to 127, and 5 - 10 = -5 becomes 0.
        const float moved = (float) value + delta;

        // A NaN or infinite wheel delta would otherwise pass through jlimit and the int cast with
        // no defined result.
        if (! std::isfinite (moved))
            return value;

        return (int) juce::jlimit (0.0f, (float) maxLevel, moved);
    }

    PeloxKvt1AudioProcessorEditor* editorOf (PeloxKvt1AudioProcessor& processor)
    {
        // Yields null both when no editor is open and when the active editor is of another type,
        // so every caller must handle null.
        return dynamic_cast<PeloxKvt1AudioProcessorEditor*> (processor.getActiveEditor());
    }

    /** The editor's cell at (row, step), or null when there is no editor, no full grid or no such cell. */
    PKVT1Button* cellAt (PeloxKvt1AudioProcessorEditor* editor, int row, int step)
    {
        // One row per track plus the accent row.
        constexpr int numRows = EngineLimits::numTracks + 1;

        // The size check comes before any indexing, so a grid that is still being built or torn
        // down is never read. Cells are stored row by row; with 16 steps, row 2 step 3 is index
        // 35.
        if (editor == nullptr || editor->stepButtons.size() != numRows * EngineLimits::numSteps ||
            ! juce::isPositiveAndBelow (row, numRows) || ! juce::isPositiveAndBelow (step, EngineLimits::numSteps))
            return nullptr;

        return editor->stepButtons[row * EngineLimits::numSteps + step];
    }
} // namespace

PKVT1Button::Zone PKVT1Button::zoneAt (juce::Point<float> position) const
{
    // The accent row has no edge zones, so all of its presses count as middle presses and
    // mouseDrag routes them to dragAccentRow.
    if (row == EngineLimits::accentRow || processor == nullptr)
        return Zone::middle;

    const float zone = (float) processor->skin.cornerAreas;
    const float w = (float) getWidth(), h = (float) getHeight();

    // The order of tests decides the corners: top wins over the sides, and the sides win over
    // bottom, so a press in the top-left corner counts as top.
    if (position.y < zone)
        return Zone::top;

    if (position.x < zone)
        return Zone::left;

    if (position.x > w - zone)
        return Zone::right;

    if (position.y > h - zone)
        return Zone::bottom;

    return Zone::middle;
}

void PKVT1Button::recordStepEntry()
{
    // The undo entry covers just this cell's step. It is used for edits that touch only the
    // pressed step.
    processor->recordUndo (false, row, column, false, nullptr);
}

void PKVT1Button::recordRowEntry()
{
    // Passes -1 where recordStepEntry passes the column; it is used for gestures that can change
    // many steps of the row.
    processor->recordUndo (false, row, -1, false, nullptr);
}

void PKVT1Button::repaintRestOfRow()
{
    auto* editor = editorOf (*processor);

    // Fills, fades and ramps change only steps from the pressed column to the row's end, so only
    // those cells are repainted. Cells the editor lacks are skipped.
    for (int step = column; step < EngineLimits::numSteps; ++step)
        if (auto* cell = cellAt (editor, row, step))
            cell->invalidateAndRepaint();
}

//==============================================================================
void PKVT1Button::mouseDown (const juce::MouseEvent& event)
{
    // Cleared on every press so that mouseUp treats the gesture as a plain click unless a drag or
    // the wheel sets gestureActive.
    gestureActive = false;
    middleGestureStarted = false;

    if (processor == nullptr)
        return;

    auto& sequencer = processor->sequencer;
    // The scope is fixed at the press and used by the whole gesture. If it cannot be read, drags
    // and the click in mouseUp edit nothing until the next press.
    gestureScopeValid = sequencer.getEditScope (gestureScope);
    // The zone comes from the press position, so a drag keeps its meaning after the pointer leaves
    // that zone.
    pressZone = zoneAt (event.mouseDownPosition);

    if (gestureScopeValid)
    {
        if (row != EngineLimits::accentRow && pressZone == Zone::top)
        {
            // Toggles the chance step; with more than one target, ev's values go to the others.
            uint8_t halves[2];
            bool chance = false;
            // Both levels are written back unchanged with the chance flag inverted. mouseUp then
            // skips this press, so a top-zone click toggles only the flag.
            sequencer.getStepHalves (gestureScope, row, column, halves, &chance);
            recordStepEntry();
            const bool right = event.mods.isRightButtonDown();
            sequencer.setStepValue (gestureScope, row, column, halves[0], right, ! chance);
            sequencer.setSecondHalf (gestureScope, row, column, halves[1], right);
        }
        else
        {
            bool chance = false;
            // These are the levels at the press. Level drags compute from them (downValues minus
            // dy), so a drag never accumulates on its own earlier moves.
            sequencer.getStepHalves (gestureScope, row, column, downValues, &chance);

            if (row != EngineLimits::accentRow)
                downChance = chance;
        }
    }

    invalidateAndRepaint();
}

void PKVT1Button::mouseUp (const juce::MouseEvent& event)
{
    if (processor == nullptr)
        return;

    const bool topZonePress = row != EngineLimits::accentRow && pressZone == Zone::top;

    // Only a press that was not dragged and not in the top zone edits here: left cycles the step,
    // right cycles with true, and middle clears it.
    if (gestureScopeValid && ! topZonePress && ! gestureActive)
    {
        auto& sequencer = processor->sequencer;
        const auto& mods = event.mods;

        if (mods.isLeftButtonDown())
        {
            recordStepEntry();
            sequencer.cycleStepHalves (gestureScope, row, column, false);
        }
        else if (mods.isRightButtonDown())
        {
            recordStepEntry();
            sequencer.cycleStepHalves (gestureScope, row, column, true);
        }
        else if (mods.isMiddleButtonDown())
        {
            recordStepEntry();

            if (row == EngineLimits::accentRow)
                sequencer.setAccentValue (gestureScope, column, 0, bothHalves, mods.isShiftDown());
            else
                sequencer.clearStep (gestureScope, row, column, mods.isShiftDown());
        }
    }

    // Invalidated at release so that no later event reuses this gesture's scope.
    gestureScopeValid = false;

    // A top-zone press already changed and repainted its cell in mouseDown.
    if (topZonePress)
        return;

    repaintRestOfRow();
    invalidateAndRepaint();
}

void PKVT1Button::mouseDrag (const juce::MouseEvent& event)
{
    if (processor == nullptr || ! gestureScopeValid)
        return;

    if (row == EngineLimits::accentRow)
    {
        dragAccentRow (event);
        return;
    }

    // A top-zone press does nothing on drag. Its edit already happened at the press.
    if (pressZone == Zone::left || pressZone == Zone::right || pressZone == Zone::bottom)
        dragTrackLevel (event);
    else if (pressZone == Zone::middle)
        dragTrackRow (event);

    invalidateAndRepaint();
}

void PKVT1Button::dragAccentRow (const juce::MouseEvent& event)
{
    auto& sequencer = processor->sequencer;
    const bool right = event.mods.isRightButtonDown();

    // gestureActive is set after the first call, so the whole drag records one undo entry.
    if (! gestureActive)
        recordRowEntry();

    // Horizontal movement beyond the skin's range switches to a fill. Otherwise the half under the
    // press follows the vertical movement.
    if (std::abs (event.getDistanceFromDragStartX()) > processor->skin.buttonMoveXRange)
    {
        // An accent fill only grows: nothing is put back when the mouse returns.
        const int end = juce::jmin (column + fillCount (event), EngineLimits::numSteps);

        for (int step = column; step < end; ++step)
            sequencer.setAccentValue (gestureScope, step, maxLevel, bothHalves, right);

        repaintRestOfRow();
    }
    else
    {
        const int half = event.mouseDownPosition.x >= (float) (getWidth() / 2) ? secondHalf : firstHalf;
        // Dragging up gives a negative dy, which raises the level. For example, pressed at 60 and
        // dragged up 20 pixels gives 80.
        const int value = downValues[half] - event.getDistanceFromDragStartY();
        sequencer.setAccentValue (gestureScope, column, value, half, right);
    }

    gestureActive = true;
    invalidateAndRepaint();
}

void PKVT1Button::dragTrackLevel (const juce::MouseEvent& event)
{
    auto& sequencer = processor->sequencer;
    const bool right = event.mods.isRightButtonDown();
    const int dy = event.getDistanceFromDragStartY();

    if (! gestureActive)
        recordRowEntry();

    // Left and bottom presses set the first half with the chance flag from the press.
    if (pressZone == Zone::left || pressZone == Zone::bottom)
        sequencer.setStepValue (gestureScope, row, column, downValues[0] - dy, right, downChance);

    // Bottom changes the second half only if it was set at the press, so dragging a single step
    // never creates a second half.
    if (pressZone == Zone::right || (pressZone == Zone::bottom && downValues[1] != 0))
        sequencer.setSecondHalf (gestureScope, row, column, downValues[1] - dy, right);

    gestureActive = true;
}

void PKVT1Button::dragTrackRow (const juce::MouseEvent& event)
{
    auto& sequencer = processor->sequencer;
    const int threshold = processor->skin.buttonMoveYRange;
    const bool right = event.mods.isRightButtonDown();

    // This is the straight-line distance from the press, so inside the threshold in any direction
    // counts as back near the press.
    if (event.getDistanceFromDragStart() <= threshold)
    {
        // Back near the press: the row as it was, and the gesture stays on.
        if (middleGestureStarted)
        {
            sequencer.copyRowSnapshot (gestureScope, row, true);
            repaintRestOfRow();
        }

        return;
    }

    if (! middleGestureStarted)
    {
        recordRowEntry();
        // Saves the row once, before the first edit, as the state that every later move restores
        // before applying its own edit. Without this the edits of successive moves would stack.
        sequencer.copyRowSnapshot (gestureScope, row, false);
        middleGestureStarted = true;
        gestureActive = true;
    }

    const int ady = std::abs (event.getDistanceFromDragStartY());

    // Vertical movement takes priority over horizontal movement.
    if ((juce::int64) ady > (juce::int64) threshold)
    {
        sequencer.copyRowSnapshot (gestureScope, row, true);
        applyBand (ady, threshold, right);
        repaintRestOfRow();
    }
    else if (std::abs (event.getDistanceFromDragStartX()) > processor->skin.buttonMoveXRange)
    {
        sequencer.copyRowSnapshot (gestureScope, row, true);
        applyFillOrRamp (event, right);
        repaintRestOfRow();
    }
}

void PKVT1Button::applyBand (int ady, int threshold, bool right)
{
    auto& sequencer = processor->sequencer;
    // The product is taken in 64 bits so that a large skin threshold times 9 cannot overflow an
    // int.
    const auto above = [ady, threshold] (int multiple)
    { return (juce::int64) ady > (juce::int64) multiple * threshold; };

    // Bands are tested from the highest down. For example, with threshold 10, a distance of 65 is
    // above 6 but not 7 and gives a fade-in without halves.
    if (above (9))
        return applyFade (false, true, right);

    if (above (8))
        return applyFade (true, true, right);

    if (above (7))
        return applyFade (false, false, right);

    if (above (6))
        return applyFade (true, false, right);

    // Every step, every 2nd, 4th or 8th step from this one: cleared, then cycled once (or twice above 5T).
    const int every = above (4) ? 1 : above (3) ? 2 : above (2) ? 4 : 8;
    const int cycles = above (5) ? 2 : 1;

    for (int step = column; step < EngineLimits::numSteps; step += every)
    {
        sequencer.clearStep (gestureScope, row, step, right);

        for (int i = 0; i < cycles; ++i)
            sequencer.cycleStepHalves (gestureScope, row, step, right);
    }
}

void PKVT1Button::applyFade (bool fadeIn, bool interpolate, bool right)
{
    // lastFadeStart is lastStep - 3, so a fade covers at least four steps.
    if (column > lastFadeStart)
        return; // the row has just been restored

    auto& sequencer = processor->sequencer;
    // From column 12 the decrement is 127/3, about 42.3, so the levels run 127, 84, 42, 0 across
    // steps 12..15. A fade-in writes them from step 15 back to step 12.
    const float decrement = (float) maxLevel / (float) (lastStep - column);
    float level = (float) maxLevel;
    int previous = 0;

    for (int i = 0; i <= lastStep - column; ++i)
    {
        const int step = fadeIn ? lastStep - i : column + i;
        const int value = (int) level;
        int second = 0;

        if (interpolate)
            second =
                juce::jlimit (0, maxLevel, fadeIn ? value - (value - previous) / 2 : value + (value - previous) / 2);

        sequencer.setStepValue (gestureScope, row, step, value, right,
                                sequencer.hasChanceFlag (gestureScope, row, step));
        // Without interpolation the second half is written as 0, which removes any split the
        // restored row had.
        sequencer.setSecondHalf (gestureScope, row, step, second, right);
        previous = value;
        level = juce::jmax (0.0f, level - decrement);
    }

    if (fadeIn && interpolate)
        sequencer.setSecondHalf (gestureScope, row, lastStep, maxLevel, right);
}

int PKVT1Button::fillCount (const juce::MouseEvent& event) const
{
    const auto* parent = getParentComponent();
    const int gridWidth = parent != nullptr ? parent->getWidth() : 0;
    const auto& sequencer = processor->sequencer;
    const int left =
        leftColumnsWidth (sequencer.showMuteSoloColumn, sequencer.showEditColumn, processor->showRandomColumn);
    // For example, a parent 1000 pixels wide with left columns of 310 gives (1000 - 310 - 44) / 16
    // = 40 pixels per step.
    const int pitch = (gridWidth - left - gridFramePixels) / EngineLimits::numSteps;

    // A grid too narrow for a pitch of one pixel (or none at all) fills nothing.
    if (pitch <= 0)
        return 0;

    // event.x is relative to this cell, so 130 pixels right of it fills 3 steps. A drag to the
    // left gives zero or a negative count, and the fill loops then run no steps.
    return juce::jmin (EngineLimits::numSteps, event.x / pitch);
}

void PKVT1Button::applyFillOrRamp (const juce::MouseEvent& event, bool right)
{
    auto& sequencer = processor->sequencer;
    const int count = fillCount (event);

    if (! event.mods.isCtrlDown())
    {
        const bool clearOnly = event.mods.isMiddleButtonDown();
        const int end = juce::jmin (column + count, EngineLimits::numSteps);

        for (int step = column; step < end; ++step)
        {
            // Each step is cleared first, so the cycle starts from an empty step whatever the
            // restored row held.
            sequencer.clearStep (gestureScope, row, step, right);

            if (! clearOnly)
                sequencer.cycleStepHalves (gestureScope, row, step, right);
        }

        return;
    }

    if (count < minimumRampSteps)
        return;

    // The ramp leads toward the step under the mouse; past the row's end, toward the last step's value.
    uint8_t startHalves[2], endHalves[2];
    sequencer.getStepHalves (gestureScope, row, column, startHalves);
    // The end step is clamped to the last step so that the read stays inside the row.
    sequencer.getStepHalves (gestureScope, row, juce::jmin (column + count, lastStep), endHalves);
    const float start = startHalves[0];
    // The step under the mouse is never reached. For example, with start 20, end 100 and count 4,
    // the steps get 20, 40, 60 and 80.
    const float increment = ((float) endHalves[0] - start) / (float) count;
    // The pressed step's chance flag is applied to every ramped step.
    const bool chance = sequencer.hasChanceFlag (gestureScope, row, column);

    for (int j = 0; j < count && column + j <= lastStep; ++j)
    {
        sequencer.setStepValue (gestureScope, row, column + j, (int) (start + (float) j * increment), right, chance);
        sequencer.setSecondHalf (gestureScope, row, column + j, 0, right);
    }
}

//==============================================================================
void PKVT1Button::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (processor == nullptr)
        return;

    auto& sequencer = processor->sequencer;
    Sequencer::EditScope scope;

    // mouseUp has already invalidated the gesture scope, so the double click reads its own.
    if (! sequencer.getEditScope (scope))
        return;

    const auto& mods = event.mods;
    const bool accentRow = row == EngineLimits::accentRow;

    if (accentRow && mods.isRightButtonDown())
    {
        // This fade-in divides by numSteps - column, not by the step count minus one, so it stops
        // short of 0. From column 12 the levels are 127, 95, 63 and 31 on steps 15 down to 12.
        recordRowEntry();

        if (column <= lastFadeStart)
        {
            // A fade-in to the row's end: step 15 at full level, falling toward this step.
            const float decrement = (float) maxLevel / (float) (EngineLimits::numSteps - column);
            float level = (float) maxLevel;
            int previous = 0;

            for (int step = lastStep; step >= column; --step)
            {
                const int value = (int) level;
                sequencer.setAccentValue (scope, step, value, firstHalf, false);
                sequencer.setAccentValue (scope, step, juce::jlimit (0, maxLevel, value - (value - previous) / 2),
                                          secondHalf, false);
                previous = value;
                level = juce::jmax (0.0f, level - decrement);
            }

            sequencer.setAccentValue (scope, lastStep, maxLevel, secondHalf, false);
        }
    }

    recordRowEntry();

    // Middle counts only without left. A right double click on the accent row sets neither, so the
    // loop below leaves the fade above in place.
    const bool left = mods.isLeftButtonDown(), middle = ! left && mods.isMiddleButtonDown();
    const bool chanceFill = ! accentRow && zoneAt (event.mouseDownPosition) == Zone::top;

    for (int step = column; step < EngineLimits::numSteps; ++step)
    {
        if (accentRow)
        {
            if (left || middle)
                sequencer.setAccentValue (scope, step, left ? maxLevel : 0, bothHalves, false);

            continue;
        }

        // On track rows, left gives full level with an empty second half, middle empties both
        // halves, and any other button gives full level in both halves.
        const int first = middle ? 0 : maxLevel;
        const int second = (left || middle) ? 0 : maxLevel;
        sequencer.setStepValue (scope, row, step, first, false, chanceFill);
        sequencer.setSecondHalf (scope, row, step, second, false);
    }

    repaintRestOfRow();
}

void PKVT1Button::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (processor == nullptr)
        return;

    auto& sequencer = processor->sequencer;
    Sequencer::EditScope scope;
    uint8_t halves[2];
    bool chance = false;

    if (! sequencer.getEditScope (scope) || ! sequencer.getStepHalves (scope, row, column, halves, &chance))
        return;

    recordStepEntry();
    // For example, a wheel deltaY of 0.5 moves each level by 5.
    const float delta = wheel.deltaY * wheelStep;

    if (row == EngineLimits::accentRow)
    {
        const int half = event.x < getWidth() / 2 ? firstHalf : secondHalf;
        sequencer.setAccentValue (scope, column, nudgedLevel (halves[half], delta), half, false);
    }
    else
    {
        sequencer.setStepValue (scope, row, column, nudgedLevel (halves[0], delta), false, chance);

        // An empty second half stays empty, so the wheel never splits a step.
        if (halves[1] != 0)
            sequencer.setSecondHalf (scope, row, column, nudgedLevel (halves[1], delta), false);

        gestureActive = true;
    }

    invalidateAndRepaint();
}

//==============================================================================
void PKVT1Button::mouseEnter (const juce::MouseEvent&)
{
    if (processor == nullptr)
        return;

    auto* editor = editorOf (*processor);

    // The previous cursor cell is repainted before the cursor moves, so its mark disappears.
    if (processor->pcKeyEditing)
    {
        if (auto* previous = cellAt (editor, processor->keyCursorTrack, processor->keyCursorStep))
            previous->invalidateAndRepaint();

        processor->keyCursorTrack = row;
        processor->keyCursorStep = column;
    }

    invalidateAndRepaint();

    if (editor == nullptr)
        return;

    // The accent row lies outside the track range, so entering it hides the name, as a zero show
    // time does.
    if (processor->trackNameShowTime <= 0 || ! juce::isPositiveAndBelow (row, EngineLimits::numTracks))
    {
        editor->overlayTrack = noOverlayTrack;
        return;
    }

    // Re-entering the same row keeps the label and its timestamp as they are.
    if (editor->overlayTrack == row)
        return;

    editor->overlayTrack = row;
    const auto& name = processor->sequencer.tracks[row].name;
    auto* firstCell = cellAt (editor, 0, 0);
    auto* rowStart = cellAt (editor, row, 0);
    auto* lastCell = cellAt (editor, 0, lastStep);

    // An unnamed track shows nothing.
    if (name.equalsIgnoreCase ("name") || firstCell == nullptr || rowStart == nullptr || lastCell == nullptr)
        return;

    auto& label = editor->overlayLabel;
    label.setText (name, juce::dontSendNotification);
    // The label spans all step columns, from the left of step 0 to the right of the last step, at
    // this row's height.
    label.setBounds (firstCell->getX(), rowStart->getY(), lastCell->getRight() - firstCell->getX(),
                     firstCell->getHeight());
    label.setVisible (true);
    label.toFront (false);
    // Records when the label was shown.
    editor->overlayShownAt = juce::Time::getApproximateMillisecondCounter();
}

void PKVT1Button::mouseExit (const juce::MouseEvent&)
{
    // Repaints so the cell drops its hover look.
    invalidateAndRepaint();
}
