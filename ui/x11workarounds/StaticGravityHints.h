#pragma once

#include <juce_events/juce_events.h>

/**
    Tells the window manager, with every set of size hints the framework gives one of its windows, the gravity the
    framework means when it places that window.

    The framework places a window whose frame it does not know (every window without a native title bar, and one
    with a native title bar under a manager that publishes no frame sizes) by its own corner: it asks for exactly
    the place it wants the window's inside to have. Its size hints name no gravity, and a manager then takes the
    place asked for as the place of its frame's outer corner (north-west gravity, as the desktop conventions say),
    so a manager that frames such a window anyway (twm, which ignores the request for no decorations) put it one
    title bar lower each time the framework placed it. The framework places a window again unasked, with the place
    it already has, when it paints the window after a few seconds without painting (a change of focus, a pointer
    moving over a button): windows walked down the screen a title bar at a time.

    Static gravity says the place asked for is the window's own corner, which the manager then keeps. The framework
    writes the size hints afresh each time it places a window, so the gravity is added to each write, through the
    framework's own table of X library functions: while this object lives, the table's entry for setting a window's
    size hints is one that adds the gravity and passes the rest on unchanged. A window whose frame the framework
    knows gets north-west gravity instead (it asks for the frame's corner then, as north-west gravity means), named
    all the same: a manager keeps the last gravity a window named (openbox does), and a window with a native title
    bar is placed by its own corner until the manager has said how large its frame is. Left at static gravity, such
    a window (a flash window) went up by its title bar the next time the framework placed it. Without an X display
    it does nothing. Make at most one, after the framework has opened its display and before any window shows.
    [message thread]
*/
class StaticGravityHints final
{
public:
    StaticGravityHints();
    ~StaticGravityHints();

    /** Whether the framework's size hints get the gravity (false without an X display). */
    bool isActive() const { return active; }

private:
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (StaticGravityHints)
};
