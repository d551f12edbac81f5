#include "ui/windows/QueuedWindowEvents.h"

#if JUCE_LINUX || JUCE_BSD
// The framework's X display and its table of X library functions (the library is loaded at run time).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#endif

QueuedWindowEvents::QueuedWindowEvents()
{
    startTimer (intervalMs);
}

QueuedWindowEvents::~QueuedWindowEvents()
{
    stopTimer();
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

bool QueuedWindowEvents::repaintQueuedExposures()
{
#if JUCE_LINUX || JUCE_BSD
    if (! anyQueued())
        return false;

    auto* display = frameworkDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    bool repainted = false;

    // As the framework handles an exposure: the area, in the window's own pixels, repainted.
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto* peer = juce::ComponentPeer::getPeer (i);
        const auto window = (::Window) peer->getNativeHandle();
        const auto scale = peer->getPlatformScaleFactor();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XEvent event;

        while (x11->xCheckTypedWindowEvent (display, window, Expose, &event))
        {
            const auto& exposed = event.xexpose;
            peer->repaint (juce::Rectangle<int> (exposed.x, exposed.y, exposed.width, exposed.height) / scale);
            repainted = true;
        }
    }

    return repainted;
#else
    return false;
#endif
}

void QueuedWindowEvents::timerCallback()
{
    repaintQueuedExposures();
}
