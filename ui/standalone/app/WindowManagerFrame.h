#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/**
    Keeps a top-level window without a native title bar where it was put, under window managers that frame it
    anyway (twm, which ignores the request for no decorations).

    The framework places such a window as if it had no frame: each time it sets the window's bounds (and it does
    so unasked when it paints the window after a few seconds without painting), the manager takes the position
    for its frame's corner, so the window lands one frame offset (the title bar's height) lower, again and again.
    When the window moves by exactly that offset from where it was, this moves it back: it asks for the old
    position less the offset, which puts the frame where the window's own corner belongs. [message thread]
*/
class WindowManagerFrame
{
public:
    WindowManagerFrame() = default;
    ~WindowManagerFrame();

    /** Called from the window's moved(). */
    void moved (juce::Component& window);

private:
    /** The window's own corner less its frame's corner, or nothing when it is not framed. */
    std::optional<juce::Point<int>> measureFrameOffset (juce::Component& window);

    void* display = nullptr;
    std::optional<juce::Point<int>> lastPosition;
    std::optional<juce::Point<int>> correctingTo;

    JUCE_DECLARE_NON_COPYABLE (WindowManagerFrame)
};
