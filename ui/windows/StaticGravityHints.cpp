#include "ui/windows/StaticGravityHints.h"

#if JUCE_LINUX || JUCE_BSD
// The framework's X display and its table of X library functions (the library is loaded at run time).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#endif

#if JUCE_LINUX || JUCE_BSD
namespace
{
    // The table's own entry, called for every write.
    juce::X11Symbols::XSetWMNormalHints frameworkSetSizeHints = nullptr;

    // Whether the framework places this window by its own corner: it takes the frame into account only when it
    // knows the frame's size, and then asks for the frame's corner.
    bool placedByOwnCorner (::Window window)
    {
        for (int index = 0; index < juce::ComponentPeer::getNumPeers(); ++index)
        {
            auto* peer = juce::ComponentPeer::getPeer (index);

            if ((::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) != window)
                continue;

            const auto frame = peer->getFrameSizeIfPresent();
            return ! frame || (frame->getTopAndBottom() == 0 && frame->getLeftAndRight() == 0);
        }

        return false; // not one of the framework's windows
    }

    void setSizeHintsWithGravity (::Display* display, ::Window window, XSizeHints* hints)
    {
        if (hints == nullptr || ! placedByOwnCorner (window))
        {
            frameworkSetSizeHints (display, window, hints);
            return;
        }

        auto withGravity = *hints;
        withGravity.flags |= PWinGravity;
        withGravity.win_gravity = StaticGravity;
        frameworkSetSizeHints (display, window, &withGravity);
    }
} // namespace
#endif

StaticGravityHints::StaticGravityHints()
{
#if JUCE_LINUX || JUCE_BSD
    // The window system loads the table when it is made; an entry changed before that would be loaded over.
    auto* windowSystem = juce::XWindowSystem::getInstance();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr || frameworkSetSizeHints != nullptr)
        return;

    auto* table = juce::X11Symbols::getInstance();
    frameworkSetSizeHints = table->xSetWMNormalHints;
    table->xSetWMNormalHints = setSizeHintsWithGravity;
    active = true;
#endif
}

StaticGravityHints::~StaticGravityHints()
{
#if JUCE_LINUX || JUCE_BSD
    if (! active)
        return;

    if (auto* table = juce::X11Symbols::getInstanceWithoutCreating())
        table->xSetWMNormalHints = frameworkSetSizeHints;

    frameworkSetSizeHints = nullptr;
#endif
}
