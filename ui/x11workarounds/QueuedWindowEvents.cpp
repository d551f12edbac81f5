// The framework's X display and its table of X library functions (the library is loaded at run time), declared
// by its module header only when asked before its first inclusion.
#if defined(__linux__) || defined(__FreeBSD__)
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "ui/x11workarounds/QueuedWindowEvents.h"

QueuedWindowEvents::QueuedWindowEvents()
{
    listenToALastingWindow();
    startTimer (findWindowIntervalMs);
}

QueuedWindowEvents::~QueuedWindowEvents()
{
    stopTimer();
    stopListening();
}

void QueuedWindowEvents::listenToALastingWindow()
{
    // Its window went, and its listeners with it; a window made since at the same address would be taken for it,
    // but that one never calls: after a look without a frame between, the best window is listened to anew.
    if (listenedPeer != nullptr && (! juce::ComponentPeer::isValidPeer (listenedPeer) || ! heardAFrame))
        stopListening();

    heardAFrame = false;

    const auto lasting = [] (const juce::ComponentPeer& peer)
    { return (peer.getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0; };

    if (listenedPeer != nullptr && lasting (*listenedPeer))
        return;

    juce::ComponentPeer* best = listenedPeer;

    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto* peer = juce::ComponentPeer::getPeer (i);

        if (best == nullptr || (lasting (*peer) && ! lasting (*best)))
            best = peer;
    }

    if (best == listenedPeer)
        return;

    stopListening();
    listenedPeer = best;

    if (listenedPeer != nullptr)
        listenedPeer->addVBlankListener (this); // a second add of the same listener is ignored
}

void QueuedWindowEvents::stopListening()
{
    if (listenedPeer != nullptr && juce::ComponentPeer::isValidPeer (listenedPeer))
        listenedPeer->removeVBlankListener (this);

    listenedPeer = nullptr;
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

bool QueuedWindowEvents::wakeReaderForQueuedEvents()
{
#if JUCE_LINUX || JUCE_BSD
    if (! anyQueued() || juce::ComponentPeer::getNumPeers() == 0)
        return false;

    auto* display = frameworkDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    const auto window = (::Window) juce::ComponentPeer::getPeer (0)->getNativeHandle();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // A message type the framework does not know: its reader takes the event and does nothing with it.
    static const auto wakeType = x11->xInternAtom (display, "PELOX_KVT0_WAKE_READER", False);

    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = window;
    wake.xclient.message_type = wakeType;
    wake.xclient.format = 32;
    x11->xSendEvent (display, window, False, NoEventMask, &wake);
    x11->xFlush (display);
    return true;
#else
    return false;
#endif
}

void QueuedWindowEvents::onVBlank()
{
    heardAFrame = true;
    repaintQueuedExposures();
    wakeReaderForQueuedEvents();
}

void QueuedWindowEvents::timerCallback()
{
    listenToALastingWindow();
}
