#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Keeps a top-level window where it was put under window managers that frame it without saying how thick the
    frame is (no _NET_FRAME_EXTENTS, as with twm).

    The framework moves its windows by the frame it was told of; told of none, each move it makes on its own
    (the first pointer move, a dialog opening, a resize) puts the frame where the window was and the window a
    title bar lower. Once the window manager has framed the window, this measures the frame from the window tree
    and publishes it on the window, as such managers' more talkative peers do, so the framework's moves land
    where they were meant to. Does nothing when the manager publishes the frame itself, or with no X display.
    [message thread]
*/
class WindowManagerFrame
{
public:
    WindowManagerFrame() = default;
    ~WindowManagerFrame();

    /** Called whenever the window moves or changes size: measures and publishes the frame the first time the
        window is framed. */
    void update (juce::Component& window);

private:
    void* display = nullptr;
    unsigned long publishedFor = 0; // the native window the frame was published on

    JUCE_DECLARE_NON_COPYABLE (WindowManagerFrame)
};
