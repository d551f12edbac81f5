#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/**
    What a window manager's frame does to a top-level window whose frame the framework does not know: a window
    without a native title bar under a manager that frames it anyway (twm, which ignores the request for no
    decorations), or any window under a manager that does not publish its frame sizes.

    - The frame's size, measured from the window tree: the framework takes such a window for unframed and gives
      an empty border for it, so whoever keeps the whole window on its display asks this instead.
    - How far from the place asked for the manager puts the window: such a manager takes the position a client
      asks for as its frame's place, so the window lands lower by the title bar (and, when it is first shown,
      further by the frame's own border). WindowPlaceKeeper puts it back.
    [message thread]
*/
class WindowManagerFrame
{
public:
    WindowManagerFrame() = default;
    ~WindowManagerFrame();

    /** How much lower and further right than asked the manager puts a window of this frame: when it moves the
        window (inner: its frame's inside goes where the window was asked to be) and when it first shows it
        (outer: its frame's outer corner goes there). Nothing when the window is not framed that way. */
    struct Offsets
    {
        juce::Point<int> inner, outer;
    };

    std::optional<Offsets> measureOffsets (juce::Component& window);

    /** Where the window's own corner is on the screen now, as the display server has it (the framework's idea of it
        lags behind the requests it sends). */
    std::optional<juce::Point<int>> measurePosition (juce::Component& window);

    /** The frame's thickness on each side of the window (the title bar in its top), or nothing when the window
        has a native title bar (the framework knows that frame), is not framed, or there is no X display. */
    std::optional<juce::BorderSize<int>> measureFrame (juce::Component& window);

private:
    struct Framed
    {
        juce::Rectangle<int> outer, window; // the frame's and the window's, borders included, in physical pixels
        juce::Point<int> innerOffset;       // the window's inside corner less the frame's, in physical pixels
        juce::Point<int> outerOffset;       // the window's inside corner less the frame's outer one
        double scale = 1.0;
    };

    /** Where the manager's frame and the window lie, when the window has a frame the framework does not know. */
    std::optional<Framed> findFrame (juce::Component& window);

    void* openDisplay();

    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (WindowManagerFrame)
};
