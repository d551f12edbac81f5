#include "ui/windows/QueuedWindowEvents.h"

#if JUCE_LINUX || JUCE_BSD
// The framework's X display and its table of X library functions (the library is loaded at run time).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

QueuedWindowEvents::QueuedWindowEvents()
{
    startTimer (intervalMs);
}

QueuedWindowEvents::~QueuedWindowEvents()
{
    stopTimer();
}

bool QueuedWindowEvents::handleNow()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return false;

    int queued = 0;
    int connection = -1;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* x11 = juce::X11Symbols::getInstance();
        // QueuedAlready only counts what the library holds: no reading, no round trip to the server.
        queued = x11->xEventsQueued (display, QueuedAlready);
        connection = x11->xConnectionNumber (display);
    }

    if (queued <= 0)
        return false;

    // The framework's own handler for the connection: it handles events until the library holds none.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
#else
    return false;
#endif
}

void QueuedWindowEvents::timerCallback()
{
    handleNow();
}
