#pragma once

#include "engine/processor/EngineTypes.h"
#include "engine/processor/RelaxedAtomic.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

class PeloxKvt1AudioProcessor;

/**
    The clock tick matrix editor: the 512 ticks of the sequencer's clock matrix as 8 rows of 64 cells, of which
    the set ones (32 by default, every 16th) fire the 1/32 steps. A set tick is dragged to another cell; a left
    release keeps the result only when exactly 32 ticks are set; a right or middle release opens the menu
    (Reset, Undo, Redo). Every release restarts the transport, so the sequencer plays from step 0.

    It edits the live matrix in place (relaxed atomic bytes, read by the audio thread meanwhile), so every
    intermediate position of a drag is heard. A help text covers it until the first mouse release.
    [message thread]
*/
class PClockMatrix : public juce::Component
{
public:
    PClockMatrix (PeloxKvt1AudioProcessor& processorToEdit, juce::LookAndFeel& menuLookAndFeel);

    void mouseMove (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** Paints as paint() does, with the pointer hovering at hoverPosition (none: not over the component, or a
        button is down). A hovered set tick becomes the tick the next drag moves. */
    void paintWithHover (juce::Graphics& g, std::optional<juce::Point<float>> hoverPosition);

    /** The rectangle of a tick's cell (left and top edges inside, right and bottom outside). */
    static juce::Rectangle<float> cellBounds (int tick) noexcept;

    /** The tick whose cell holds position, or -1 when none does (gaps and margins). */
    static int tickAt (juce::Point<float> position) noexcept;

    int countSetTicks() const noexcept;

    static constexpr int componentWidth = 924;
    static constexpr int componentHeight = 332;
    static constexpr int columns = 64; // a row holds four 1/32 steps of 16 ticks
    static constexpr int rows = EngineLimits::ticksPerBar / columns;
    static constexpr int gridOrigin = 14;
    static constexpr int columnPitch = 14;
    static constexpr int rowPitch = 38;
    static constexpr int cellWidth = 12;
    static constexpr int cellHeight = 36;
    static constexpr int stepsPerBar = 32; // a release keeps a drag only with this many set ticks
    static constexpr int defaultTickSpacing = EngineLimits::ticksPerBar / stepsPerBar;

    // Menu item ids.
    static constexpr int resetItem = 2;
    static constexpr int undoItem = 4;
    static constexpr int redoItem = 6;

    static constexpr const char* initialHelpText =
        "The sequencer clock consists of 32 x 1/32 ticks.\nIn the matrix you have a selection of 512 ticks where "
        "you\ncan assign a 1/32 step to trigger.\nBlue selected squares are 1/16 steps and\nred selected squares "
        "are 1/32 steps.\n\nClick To Continue...";

    juce::String helpText { initialHelpText };
    PeloxKvt1AudioProcessor& processor;
    juce::LookAndFeel& lookAndFeel; // the pop-up menu's
    RelaxedAtomic<bool>* ticks;     // the sequencer's clock matrix, edited in place
    int dragIndex = -1;             // the set tick a drag moves; -1 = none
    std::array<bool, EngineLimits::ticksPerBar> dragSnapshot {};

private:
    void showMenu();
    void restoreSnapshot() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PClockMatrix)
};
