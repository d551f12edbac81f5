#pragma once

#include <juce_events/juce_events.h>

/**
    Keeps the framework from taking, as one of its windows' places, the place of a window-manager frame that the
    manager has not placed yet.

    A manager that frames windows (openbox and the desktops' managers) makes each frame at the screen's corner,
    puts the program's window into it, moves the frame to where the window asked to be and only then maps the
    window. The framework reads its window's place from the server each time it hears that the window was moved or
    put into another window, so a notice it takes in between reads the corner, 0,0. Shortly after a window is
    shown the framework paints it for the first time and, as it does after every first paint, asks for the place
    it holds once more: the manager, which by then manages the window, moved it to the corner. Whether the paint
    came before the manager had moved the frame was a matter of timing, so a window opened now and then at 0,0
    instead of its saved place or centred on the window that opened it.

    While this object lives, the framework's table of X library functions has, for taking the next event off the
    queue, an entry that passes such a notice (moved, put into another window, moved with its parent) for one of
    the framework's windows on as an event the framework ignores while that window is not mapped: the framework
    keeps the place it asked for until the window is mapped, and from then on takes the place from the notices as
    before (the manager sends one once it has placed and mapped the window). Every other event is passed on
    unchanged. Without an X display it does nothing. Make at most one, after the framework has opened its display
    and before any window shows. [message thread]
*/
class UnplacedFrameFilter final
{
public:
    UnplacedFrameFilter();
    ~UnplacedFrameFilter();

    /** Whether the framework's events go through this (false without an X display). */
    bool isActive() const { return active; }

private:
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (UnplacedFrameFilter)
};
