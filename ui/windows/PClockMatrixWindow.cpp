#include "ui/windows/PClockMatrixWindow.h"

#include "engine/processor/PluginProcessor.h"

PClockMatrixWindow::PClockMatrixWindow (PeloxKvt1AudioProcessor& processorToEdit)
    : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton, false),
      processor (processorToEdit)
{
    lookAndFeel.processor = &processor;
    lookAndFeel.useSansSerifTypeface ("Verdana");
    setLookAndFeel (&lookAndFeel);

    matrix = new PClockMatrix (processor, lookAndFeel);
    setUsingNativeTitleBar (true);
    setContentOwned (matrix, true);
    setResizable (false, false);

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
    {
        addToDesktop();
        setVisible (true);
        toFront (true);
        centreWithSize (getWidth(), getHeight());
    }
}

PClockMatrixWindow::~PClockMatrixWindow()
{
    // The content goes before the look and feel it draws with.
    clearContentComponent();
    setLookAndFeel (nullptr);
}

PClockMatrixWindow& PClockMatrixWindow::open (PeloxKvt1AudioProcessor& processor)
{
    processor.clockMatrixWindow.reset (new PClockMatrixWindow (processor));
    auto& window = *processor.clockMatrixWindow;

    for (int tick = 0; tick < EngineLimits::ticksPerBar; ++tick)
        window.openingTicks[(size_t) tick] = processor.sequencer.clockMatrix[tick];

    return window;
}

void PClockMatrixWindow::closeButtonPressed()
{
    // One entry whose undo copy is the matrix as it was when the window opened; the edits stay in place. The
    // entry is recorded from the live matrix and its copy then replaced, so the audio thread never hears the
    // opening matrix again on the way.
    processor.recordUndo (false, -1, -1, true, nullptr);

    if (! processor.undoHistory.empty() && processor.undoHistory.back()->kind == UndoKind::clockMatrix)
    {
        auto& undoCopy = processor.undoHistory.back()->copies[0];

        for (int tick = 0; tick < EngineLimits::ticksPerBar; ++tick)
            undoCopy[(size_t) tick] = openingTicks[(size_t) tick] ? 1 : 0;
    }

    processor.clockMatrixWindow.reset(); // deletes this window: nothing of it is touched after
}
