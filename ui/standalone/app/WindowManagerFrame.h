#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/**
    What a window manager's frame does to a top-level window without a native title bar, under managers that
    frame it anyway (twm, which ignores the request for no decorations) without saying so.

    - The frame's size, measured from the window tree: the framework takes such a window for unframed and gives
      an empty border for it, so whoever keeps the whole window on its display asks this instead.
    - The window kept where it was put. The framework places such a window as if it had no frame: each time it
      sets the window's bounds (and it does so unasked when it paints the window after a few seconds without
      painting), the manager takes the position for its frame's corner, so the window lands one frame offset (the
      title bar's height) lower, again and again. When the window moves by exactly that offset from where it was,
      this moves it back: it asks for the old position less the offset, which puts the frame where the window's
      own corner belongs.
    [message thread]
*/
class WindowManagerFrame
{
public:
    WindowManagerFrame() = default;
    ~WindowManagerFrame();

    /** Called from the window's moved(). */
    void moved (juce::Component& window);

    /** The frame's thickness on each side of the window (the title bar in its top), or nothing when the window
        has a native title bar (the framework knows that frame), is not framed, or there is no X display. */
    std::optional<juce::BorderSize<int>> measureFrame (juce::Component& window);

private:
    /** The window's own corner less its frame's corner, or nothing when it is not framed. */
    std::optional<juce::Point<int>> measureFrameOffset (juce::Component& window);

    struct Framed
    {
        juce::Rectangle<int> outer, window; // the frame's and the window's, borders included, in physical pixels
        juce::Point<int> innerOffset;       // the window's inside corner less the frame's, in physical pixels
        double scale = 1.0;
    };

    /** Where the manager's frame and the window lie, when the window has a frame and no native title bar. */
    std::optional<Framed> findFrame (juce::Component& window);

    void* display = nullptr;
    std::optional<juce::Point<int>> lastPosition;
    std::optional<juce::Point<int>> correctingTo;

    JUCE_DECLARE_NON_COPYABLE (WindowManagerFrame)
};
