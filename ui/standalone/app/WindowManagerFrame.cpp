#include "ui/standalone/app/WindowManagerFrame.h"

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

    // The corner of a window's inside (its border left out) on the root window. A manager takes the position
    // a client asks for as the place of its frame's inside.
    bool readInnerCorner (Display* display, Window window, int& x, int& y)
    {
        Window child = 0;
        return XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child) != 0;
    }
} // namespace

WindowManagerFrame::~WindowManagerFrame()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

std::optional<juce::Point<int>> WindowManagerFrame::measureFrameOffset (juce::Component& window)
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

    if (frame == 0 || frame == native)
        return {};

    int frameX = 0, frameY = 0, ownX = 0, ownY = 0;

    if (! readInnerCorner (x, frame, frameX, frameY) || ! readInnerCorner (x, native, ownX, ownY))
        return {};

    const juce::Point<int> offset (ownX - frameX, ownY - frameY);

    if (offset.x < 0 || offset.y < 0 || offset.isOrigin())
        return {};

    return offset;
}

void WindowManagerFrame::moved (juce::Component& window)
{
    const auto position = window.getPosition();

    if (correctingTo.has_value())
    {
        // The framework reports the position asked for at once, and the one the manager gives later.
        if (position == *correctingTo)
        {
            lastPosition = position;
            correctingTo.reset();
        }

        return;
    }

    if (lastPosition.has_value() && position != *lastPosition)
    {
        if (const auto offset = measureFrameOffset (window); offset.has_value() && position - *lastPosition == *offset)
        {
            correctingTo = *lastPosition;
            window.setTopLeftPosition (*lastPosition - *offset);
            return;
        }
    }

    lastPosition = position;
}
