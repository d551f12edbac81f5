#pragma once

#include <juce_events/juce_events.h>

/**
    Makes the framework's request to put one of its windows behind another one put it behind.

    The framework asks the X server to restack the two windows' top-level windows (the window manager's frames)
    with the window that should go behind listed first; the server keeps the first window of such a list where it
    is and puts the others below it, in order: the window meant to go behind stays in front and the other goes
    below it. The framework asks so while a dialog opened from another dialog is showing and a window of the
    program comes to the front (the pointer moving onto another window under a manager whose focus follows the
    pointer): it raises the newest dialog and then puts the older one behind it, which under a manager that honours
    the request (twm) covered the newest dialog with the older one.

    While this object lives, the framework's table of X library functions has, for restacking, an entry that passes
    the windows on in the reverse order: the window meant to go behind then goes below the other. It is the only
    restacking the framework asks for. Without an X display it does nothing. Make at most one, after the framework
    has opened its display. [message thread]
*/
class BehindRestackOrder final
{
public:
    BehindRestackOrder();
    ~BehindRestackOrder();

    /** Whether the framework's restacking goes through this (false without an X display). */
    bool isActive() const { return active; }

private:
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (BehindRestackOrder)
};
