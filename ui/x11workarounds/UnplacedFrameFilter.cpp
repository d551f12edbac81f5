#include "ui/x11workarounds/UnplacedFrameFilter.h"

#if JUCE_LINUX || JUCE_BSD
// The framework's X display and its table of X library functions (the library is loaded at run time).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#endif

#if JUCE_LINUX || JUCE_BSD
namespace
{
    // The table's own entry, called for every event.
    juce::X11Symbols::XNextEvent frameworkNextEvent = nullptr;

    bool isFrameworkWindow (::Window window)
    {
        for (int index = 0; index < juce::ComponentPeer::getNumPeers(); ++index)
            if ((::Window) reinterpret_cast<juce::pointer_sized_uint> (juce::ComponentPeer::getPeer (index)->getNativeHandle())
                == window)
                return true;

        return false;
    }

    // The notices on which the framework reads its window's place from the server: moved, put into another window,
    // moved with its parent.
    bool isNoticeOfAPlace (int eventType)
    {
        return eventType == ConfigureNotify || eventType == ReparentNotify || eventType == GravityNotify;
    }

    // A manager maps the window it frames once it has placed the frame, so a mapped window's place is the one it
    // shows at (whether or not the frame itself is mapped yet). The server is asked now: the place the framework
    // reads is the one the window has now, not the one it had when the notice was sent.
    bool isMapped (::Display* display, ::Window window)
    {
        XWindowAttributes attributes {};
        return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0
               && attributes.map_state != IsUnmapped;
    }

    int nextEventWithoutUnplacedFrames (::Display* display, XEvent* event)
    {
        const auto result = frameworkNextEvent (display, event);

        // Each of these notices is sent to the window itself, the one the framework reads the place of.
        if (isNoticeOfAPlace (event->type) && isFrameworkWindow (event->xany.window)
            && ! isMapped (display, event->xany.window))
            event->type = CirculateNotify; // a notice the framework's windows ignore

        return result;
    }
} // namespace
#endif

UnplacedFrameFilter::UnplacedFrameFilter()
{
#if JUCE_LINUX || JUCE_BSD
    // The window system loads the table when it is made; an entry changed before that would be loaded over.
    auto* windowSystem = juce::XWindowSystem::getInstance();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr || frameworkNextEvent != nullptr)
        return;

    auto* table = juce::X11Symbols::getInstance();
    frameworkNextEvent = table->xNextEvent;
    table->xNextEvent = nextEventWithoutUnplacedFrames;
    active = true;
#endif
}

UnplacedFrameFilter::~UnplacedFrameFilter()
{
#if JUCE_LINUX || JUCE_BSD
    if (! active)
        return;

    if (auto* table = juce::X11Symbols::getInstanceWithoutCreating())
        table->xNextEvent = frameworkNextEvent;

    frameworkNextEvent = nullptr;
#endif
}
