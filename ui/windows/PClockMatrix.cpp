/*
 * Shows the clock matrix as a grid of cells and edits it in place. Painting marks the set tick
 * under the pointer in dragIndex, a left press snapshots all ticks, each drag event rebuilds the
 * matrix from that snapshot with that tick moved, and a left release keeps the result or restores
 * the snapshot. Any other release opens a menu whose Reset, Undo and Redo go through the
 * processor.
 */
#include "ui/windows/PClockMatrix.h"

#include "engine/platform/Notifier.h"
#include "engine/processor/PluginProcessor.h"
#include "ui/controls/MenuCloseItem.h"

namespace
{
    constexpr juce::uint32 backgroundArgb = 0xe0000000; // black at alpha 0.88
    constexpr juce::uint32 blueArgb = 0xff0000ff;
    constexpr float blueBrightening = 0.2f;
    constexpr juce::uint32 darkRedArgb = 0xff8b0000;
    constexpr float darkRedBrightening = 0.28f;
    constexpr juce::uint32 cellTintArgb = 0x38ff0000;  // red at alpha 0.22
    constexpr juce::uint32 hoverTintArgb = 0x6bffff00; // yellow at alpha 0.42
    constexpr float helpFontHeight = 24.0f;
    constexpr int helpMaxLines = 99;
    constexpr int frameThickness = 2;
    constexpr int cellInset = 2; // the tick's colour fills the cell inside this border
} // namespace

PClockMatrix::PClockMatrix (PeloxKvt1AudioProcessor& processorToEdit, juce::LookAndFeel& menuLookAndFeel)
    : processor (processorToEdit), lookAndFeel (menuLookAndFeel), ticks (processorToEdit.sequencer.clockMatrix)
{
    setSize (componentWidth, componentHeight);
}

juce::Rectangle<float> PClockMatrix::cellBounds (int tick) noexcept
{
    // Example: tick 70 is row 1, column 6, so its cell starts at (98, 52) and spans 12 x 36, with
    // 2-pixel gaps between cells.
    const int row = tick / columns, column = tick % columns;
    return { (float) (gridOrigin + columnPitch * column), (float) (gridOrigin + rowPitch * row), (float) cellWidth,
             (float) cellHeight };
}

int PClockMatrix::tickAt (juce::Point<float> position) noexcept
{
    const float column = std::floor ((position.x - (float) gridOrigin) / (float) columnPitch);
    const float row = std::floor ((position.y - (float) gridOrigin) / (float) rowPitch);

    if (column < 0.0f || column >= (float) columns || row < 0.0f || row >= (float) rows)
        return -1;

    const int tick = (int) row * columns + (int) column;
    // Example: (108, 20) falls in column 6, row 0 and inside tick 6's cell, x 98 to 110; (110, 20)
    // has the same column but lies in the gap, so -1.
    return cellBounds (tick).contains (position) ? tick : -1;
}

int PClockMatrix::countSetTicks() const noexcept
{
    int count = 0;

    for (int tick = 0; tick < EngineLimits::ticksPerBar; ++tick)
        count += ticks[tick] ? 1 : 0;

    return count;
}

void PClockMatrix::restoreSnapshot() noexcept
{
    for (int tick = 0; tick < EngineLimits::ticksPerBar; ++tick)
        ticks[tick] = dragSnapshot[(size_t) tick];
}

void PClockMatrix::paint (juce::Graphics& g)
{
    std::optional<juce::Point<float>> hover;

    // No hover while a button is down, so paints during a drag leave dragIndex alone.
    if (isMouseOver() && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        hover = getMouseXYRelative().toFloat();

    paintWithHover (g, hover);
}

void PClockMatrix::paintWithHover (juce::Graphics& g, std::optional<juce::Point<float>> hoverPosition)
{
    g.fillAll (juce::Colour (backgroundArgb));

    if (helpText.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font ("Verdana", "Normal", helpFontHeight));
        g.drawFittedText (helpText, getLocalBounds(), juce::Justification::centred, helpMaxLines);
        return;
    }

    g.setColour (juce::Colours::white);
    g.drawRect (getLocalBounds(), frameThickness);

    if (hoverPosition)
        dragIndex = -1;

    const auto blue = juce::Colour (blueArgb).brighter (blueBrightening);
    const auto red = juce::Colour (darkRedArgb).brighter (darkRedBrightening);
    bool blueTurn = false; // the set ticks alternate blue, red, blue, ... in tick order

    for (int tick = 0; tick < EngineLimits::ticksPerBar; ++tick)
    {
        const bool set = ticks[tick];
        const auto cell = cellBounds (tick);

        // Toggling before the colour is chosen makes the first set tick blue: by default ticks 0,
        // 32, 64 are blue and 16, 48 red.
        if (set)
            blueTurn = ! blueTurn;

        g.setColour (! set ? juce::Colours::black : (blueTurn ? blue : red));
        g.fillRect (cell.withTrimmedLeft ((float) cellInset).withTrimmedTop ((float) cellInset));
        g.setColour (juce::Colour (cellTintArgb));
        g.fillRect (cell);

        if (hoverPosition && set && cell.contains (*hoverPosition))
        {
            g.setColour (juce::Colour (hoverTintArgb));
            g.fillRect (cell);
            dragIndex = tick;
        }
    }
}

void PClockMatrix::mouseDown (const juce::MouseEvent& event)
{
    if (helpText.isNotEmpty() || ! event.mods.isLeftButtonDown())
        return;

    for (int tick = 0; tick < EngineLimits::ticksPerBar; ++tick)
        dragSnapshot[(size_t) tick] = ticks[tick];

    // A stale index, or one whose tick is no longer set, is dropped, so nothing moves.
    if (dragIndex < 0 || dragIndex >= EngineLimits::ticksPerBar || ! ticks[dragIndex])
        dragIndex = -1;
}

void PClockMatrix::mouseDrag (const juce::MouseEvent& event)
{
    if (helpText.isNotEmpty())
        return;

    // Only a left press takes the snapshot a drag starts from; a drag with another button (which opens the
    // menu on release) must not put back a snapshot of an earlier press.
    if (dragIndex != -1 && event.mods.isLeftButtonDown())
    {
        // Every drag event starts again from the snapshot, so the tick follows the pointer without traces.
        restoreSnapshot();
        ticks[dragIndex] = false;

        // Over a gap or margin the tick is simply removed until the pointer reaches a cell.
        if (int target = tickAt (event.position); target >= 0)
        {
            while (target < EngineLimits::ticksPerBar && ticks[target])
                ++target; // the cell is taken: the first free tick after it

            // If every tick from the target to the end is set, the dragged tick is lost for this
            // event and the count drops by one.
            if (target < EngineLimits::ticksPerBar)
                ticks[target] = true;
        }
    }

    repaint();
}

void PClockMatrix::mouseUp (const juce::MouseEvent& event)
{
    if (helpText.isNotEmpty())
    {
        // The first release only dismisses the help text; it neither restores, opens the menu nor
        // restarts the transport.
        helpText.clear();
        repaint();
        return;
    }

    if (event.mods.isLeftButtonDown())
    {
        // Example: a drag that moved tick 16 to 20 keeps 32 set and stays; one that lost its tick
        // leaves 31 and is undone.
        if (countSetTicks() != stepsPerBar)
            restoreSnapshot();
    }
    else
    {
        showMenu();
    }

    // Also after a dismissed menu: the sequencer starts again from step 0, whether it played or not.
    processor.transportRequest.store ((int) TransportRequest::restart);
    repaint();
}

void PClockMatrix::showMenu()
{
    juce::PopupMenu menu;
    menu.addItem (resetItem, "Reset");
    menu.addSeparator();
    menu.addItem (undoItem, "Undo");
    menu.addItem (redoItem, "Redo");

    auto shown = MenuCloseItem::withCloseItem (menu);
    shown.setLookAndFeel (&lookAndFeel);
    const int chosen = MenuCloseItem::resultOf (Notifier::seam().showMenu (shown));
    shown.setLookAndFeel (nullptr);

    switch (chosen)
    {
        case resetItem:
            // The undo point is recorded before the ticks change, so Undo brings back the matrix
            // as it was.
            processor.recordUndo (false, -1, -1, true, nullptr);

            for (int tick = 0; tick < EngineLimits::ticksPerBar; ++tick)
                ticks[tick] = tick % defaultTickSpacing == 0;

            break;

        case undoItem: processor.applyUndo (false); break;
        case redoItem: processor.applyUndo (true); break;
        default: break;
    }
}
