#pragma once

#include <juce_events/juce_events.h>

/**
    Gives every window of the program the window manager protocols (WM_PROTOCOLS: WM_DELETE_WINDOW, WM_TAKE_FOCUS,
    _NET_WM_PING), whether a window manager ran when the program started or starts later.

    The framework looks the protocols' atoms up once, when it opens its display, only if they exist already, and
    writes a window's protocols only with the atoms it found. An atom exists once any client has named it; on a
    display where no window manager has run yet (a session that starts the manager and the program at once, a
    manager restarted or replaced), none has, so the program's windows got no protocols at all: a manager started
    later could not ask the program to close (twm ignored its close button, others kill such a client unsaved).
    Made before any window, this object names the atoms (which makes them) and gives the framework the ones it did
    not find. Without an X display it does nothing. [message thread]
*/
class WindowManagerProtocols final
{
public:
    WindowManagerProtocols();

    /** How many of the protocols' atoms the framework had not found and now has. */
    int getNumSupplied() const { return numSupplied; }

private:
    int numSupplied = 0;

    JUCE_DECLARE_NON_COPYABLE (WindowManagerProtocols)
};
