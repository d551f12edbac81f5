#pragma once

// Step cells outside an editor: a loaded processor, a parent of a known width holding one cell, and a cell
// whose hover, press and mouse position a test sets. Shared by the painting and the editing tests.

#include "ProcessorHarness.h"

#include "ui/stepgrid/PKVT1Button.h"

#include <gtest/gtest.h>

/** A cell that reports the pointer state the test chooses instead of asking the desktop. */
class ScriptedCell : public PKVT1Button
{
public:
    PointerState pointer;

protected:
    PointerState getPointerState() const override { return pointer; }
};

/** A processor with pattern 0, variation 0 edited (Mirror off) and one cell at (row, column). */
struct StepCellFixture
{
    // The cell is 60 x 127, so a level of v shows v pixels high; the grid's parent makes the fill pitch 60.
    static constexpr int cellWidth = 60;
    static constexpr int cellHeight = 127;
    static constexpr int leftColumns = 310; // mute/solo and edit columns shown
    static constexpr int gridWidth = leftColumns + 44 + 16 * cellWidth;

    explicit StepCellFixture (int row = 0, int column = 2)
    {
        auto& sequencer = harness->sequencer;
        sequencer.editVariation = 0;
        sequencer.editAllVariations = false;
        sequencer.showMuteSoloColumn = true;
        sequencer.showEditColumn = true;
        harness->showRandomColumn = false;
        harness->horizontalDivider = 0;
        harness->playAnimation = false;

        auto& skin = harness->skin;
        skin.cornerAreas = 18;
        skin.buttonMoveYRange = 32;
        skin.buttonMoveXRange = 52;

        parent.setSize (gridWidth, 1000);
        cell.processor = &*harness;
        cell.row = row;
        cell.column = column;
        cell.cellColour = juce::Colours::red;
        cell.setBounds (0, 0, cellWidth, cellHeight);
        parent.addAndMakeVisible (cell);
    }

    TrackSteps& steps() { return *harness->sequencer.rowSteps (cell.row); }

    ProcessorHarness harness;
    juce::Component parent;
    ScriptedCell cell;
};
