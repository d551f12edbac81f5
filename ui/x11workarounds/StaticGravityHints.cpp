#include "ui/x11workarounds/StaticGravityHints.h"

#include <optional>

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

    // The gravity the framework means when it places this window: static when it places the window by its own
    // corner, north-west when it knows the frame's size and asks for the frame's corner; nothing for a window
    // that is not the framework's.
    std::optional<int> placingGravity (::Window window)
    {
        for (int index = 0; index < juce::ComponentPeer::getNumPeers(); ++index)
        {
            auto* peer = juce::ComponentPeer::getPeer (index);

            if ((::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) != window)
                continue;

            const auto frame = peer->getFrameSizeIfPresent();
            const bool byOwnCorner = ! frame || (frame->getTopAndBottom() == 0 && frame->getLeftAndRight() == 0);
            return byOwnCorner ? StaticGravity : NorthWestGravity;
        }

        return std::nullopt;
    }

    void setSizeHintsWithGravity (::Display* display, ::Window window, XSizeHints* hints)
    {
        const auto gravity = hints != nullptr ? placingGravity (window) : std::nullopt;

        if (! gravity)
        {
            frameworkSetSizeHints (display, window, hints);
            return;
        }

        // North-west gravity is named too, though a manager takes it when none is named: a manager keeps the last
        // gravity a window named (openbox does), and a window with a native title bar is placed by its own corner
        // until the manager says how large its frame is, by the frame's corner after that. Left at static
        // gravity, the frame's corner asked for was taken for the window's own: up and left by the frame.
        auto withGravity = *hints;
        withGravity.flags |= PWinGravity;
        withGravity.win_gravity = *gravity;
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
