#pragma once

#include "engine/processor/EngineTypes.h"
#include "ui/lookandfeel/PKVT1LookAndFeel.h"
#include "ui/windows/PClockMatrix.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class PeloxKvt1AudioProcessor;

/**
    The "Clock Tick Matrix" window: a non-modal window around one PClockMatrix, owned by the processor
    (clockMatrixWindow) so it stays open beside the editor. Closing it records everything done while it was
    open as one undo entry.

    It owns the look and feel it draws with (a PKVT1LookAndFeel on the processor's skin), so it may outlive the
    editor that opened it. Without a display (tools, headless tests) it is built but never put on the desktop.
    [message thread]
*/
class PClockMatrixWindow : public juce::DocumentWindow
{
public:
    explicit PClockMatrixWindow (PeloxKvt1AudioProcessor& processorToEdit);
    ~PClockMatrixWindow() override;

    /** Records one undo entry that takes the matrix back to where it was when the window opened, then clears
        the processor's clockMatrixWindow, which deletes this window. */
    void closeButtonPressed() override;

    /** Opens a new window into the processor's clockMatrixWindow (deleting one already open, whose edits stay
        in the matrix without an undo entry of their own) and keeps a copy of the matrix as it opens. */
    static PClockMatrixWindow& open (PeloxKvt1AudioProcessor& processor);

    PClockMatrix& getMatrix() noexcept { return *matrix; }

    std::array<bool, EngineLimits::ticksPerBar> openingTicks {};
    PeloxKvt1AudioProcessor& processor;

    static constexpr const char* title = "Clock Tick Matrix";

private:
    PKVT1LookAndFeel lookAndFeel;
    PClockMatrix* matrix; // the content component, owned by the window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PClockMatrixWindow)
};
