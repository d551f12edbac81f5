#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/**
    The size of a window manager's frame around a top-level window without a native title bar, under managers that
    frame it anyway (twm, which ignores the request for no decorations) without saying so. The framework takes such
    a window for unframed and gives an empty border for it, so whoever keeps the whole window on its display asks
    this instead, which measures the frame from the window tree. (Such a manager keeps the window's place:
    StaticGravityHints.)
    [message thread]
*/
class WindowManagerFrame
{
public:
    WindowManagerFrame() = default;
    ~WindowManagerFrame();

    /** The frame's thickness on each side of the window (the title bar in its top), or nothing when the window
        has a native title bar (the framework knows that frame), is not framed, or there is no X display. */
    std::optional<juce::BorderSize<int>> measureFrame (juce::Component& window);

private:
    struct Framed
    {
        juce::Rectangle<int> outer, window; // the frame's and the window's, borders included, in physical pixels
        double scale = 1.0;
    };

    /** Where the manager's frame and the window lie, when the window has a frame and no native title bar. */
    std::optional<Framed> findFrame (juce::Component& window);

    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (WindowManagerFrame)
};
