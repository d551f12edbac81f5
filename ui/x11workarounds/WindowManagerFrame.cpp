#include "ui/x11workarounds/WindowManagerFrame.h"

#include <X11/Xlib.h>

namespace
{
    // The child of the root window that holds this window: the manager's frame, or the window itself when it
    // is not framed.
    Window findTopLevel (Display* display, Window window)
    {
        for (int depth = 0; depth < 16; ++depth)
        {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int numChildren = 0;

            if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
                return 0;

            if (children != nullptr)
                XFree (children);

            if (parent == root || parent == 0)
                return window;

            window = parent;
        }

        return 0;
    }

    // The area a window takes on the root window, its border included.
    bool readOuterArea (Display* display, Window window, juce::Rectangle<int>& area)
    {
        Window root = 0, child = 0;
        int localX = 0, localY = 0, x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;

        if (XGetGeometry (display, window, &root, &localX, &localY, &width, &height, &border, &depth) == 0 ||
            XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child) == 0)
            return false;

        area = juce::Rectangle<int> (x, y, (int) width, (int) height).expanded ((int) border);
        return true;
    }

    // X measures in physical pixels, the framework places windows in logical ones.
    int toLogical (int physical, double scale)
    {
        return juce::roundToInt (physical / scale);
    }
} // namespace

WindowManagerFrame::~WindowManagerFrame()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

std::optional<WindowManagerFrame::Framed> WindowManagerFrame::findFrame (juce::Component& window)
{
    auto* peer = window.getPeer();

    if (peer == nullptr || (peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) != 0)
        return {}; // a native title bar: the framework knows its frame

    if (display == nullptr)
        display = XOpenDisplay (nullptr);

    auto* x = static_cast<Display*> (display);

    if (x == nullptr)
        return {};

    const auto native = (Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    const auto frame = findTopLevel (x, native);
    Framed framed;

    if (frame == 0 || frame == native || ! readOuterArea (x, frame, framed.outer) ||
        ! readOuterArea (x, native, framed.window))
        return {};

    if (const auto scale = peer->getPlatformScaleFactor(); scale > 0.0)
        framed.scale = scale;

    return framed;
}

std::optional<juce::BorderSize<int>> WindowManagerFrame::measureFrame (juce::Component& window)
{
    const auto framed = findFrame (window);

    if (! framed.has_value())
        return {};

    const auto& outer = framed->outer;
    const auto& own = framed->window;
    const auto top = own.getY() - outer.getY(), left = own.getX() - outer.getX();

    if (top < 0 || left < 0)
        return {};

    // A frame that has not yet followed the window's growth is taken as thick on its far sides as on its left.
    const auto right = outer.getRight() >= own.getRight() ? outer.getRight() - own.getRight() : left;
    const auto bottom = outer.getBottom() >= own.getBottom() ? outer.getBottom() - own.getBottom() : left;

    return juce::BorderSize<int> (toLogical (top, framed->scale), toLogical (left, framed->scale),
                                  toLogical (bottom, framed->scale), toLogical (right, framed->scale));
}
