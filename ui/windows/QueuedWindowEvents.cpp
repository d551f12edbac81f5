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
    cancelPendingUpdate();
}

namespace
{
#if JUCE_LINUX || JUCE_BSD
    ::Display* frameworkDisplay()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    }
#endif
} // namespace

bool QueuedWindowEvents::anyQueued()
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = frameworkDisplay();

    if (display == nullptr)
        return false;

    // QueuedAlready only counts what the library holds: no reading, no round trip to the server.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0;
#else
    return false;
#endif
}

bool QueuedWindowEvents::handleNow()
{
#if JUCE_LINUX || JUCE_BSD
    if (! anyQueued())
        return false;

    // The framework's own handler for the connection: it handles events until the library holds none.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (
        juce::X11Symbols::getInstance()->xConnectionNumber (frameworkDisplay()));
    return true;
#else
    return false;
#endif
}

void QueuedWindowEvents::timerCallback()
{
    if (anyQueued())
        triggerAsyncUpdate();
}

void QueuedWindowEvents::handleAsyncUpdate()
{
    handleNow();
}
