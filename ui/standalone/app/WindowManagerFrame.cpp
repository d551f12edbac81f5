#include "ui/standalone/app/WindowManagerFrame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
    constexpr const char* frameExtentsName = "_NET_FRAME_EXTENTS";

    bool hasFrameExtents (Display* display, Window window, Atom extents)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;

        const bool found = XGetWindowProperty (display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                                               &count, &remaining, &data) == Success &&
                           type == XA_CARDINAL && format == 32 && count == 4;

        if (data != nullptr)
            XFree (data);

        return found;
    }

    // The child of the root window that holds this window: the manager's frame, or the window itself when it
    // is not framed (yet).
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

    struct ScreenRect
    {
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0;
    };

    bool readScreenRect (Display* display, Window window, ScreenRect& rect)
    {
        Window root = 0, child = 0;
        int x = 0, y = 0;
        unsigned int depth = 0;

        if (XGetGeometry (display, window, &root, &x, &y, &rect.width, &rect.height, &rect.border, &depth) == 0)
            return false;

        return XTranslateCoordinates (display, window, root, 0, 0, &rect.x, &rect.y, &child) != 0;
    }
} // namespace

WindowManagerFrame::~WindowManagerFrame()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

void WindowManagerFrame::update (juce::Component& window)
{
    auto* peer = window.getPeer();

    if (peer == nullptr || (peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) == 0)
        return;

    const auto native = (Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());

    if (native == 0 || native == publishedFor)
        return;

    if (display == nullptr)
        display = XOpenDisplay (nullptr);

    auto* x = static_cast<Display*> (display);

    if (x == nullptr)
        return;

    const auto extents = XInternAtom (x, frameExtentsName, False);

    if (hasFrameExtents (x, native, extents))
    {
        publishedFor = native;
        return;
    }

    const auto frame = findTopLevel (x, native);

    if (frame == 0 || frame == native)
        return; // not framed yet

    ScreenRect outer, inner;

    if (! readScreenRect (x, frame, outer) || ! readScreenRect (x, native, inner))
        return;

    // The frame's own border lies outside the position XTranslateCoordinates gives.
    const long left = inner.x - (outer.x - (int) outer.border);
    const long top = inner.y - (outer.y - (int) outer.border);
    const long right = (long) (outer.width + 2 * outer.border) - (long) inner.width - left;
    const long bottom = (long) (outer.height + 2 * outer.border) - (long) inner.height - top;

    if (left < 0 || top < 0 || right < 0 || bottom < 0)
        return;

    const long values[4] = { left, right, top, bottom };
    XChangeProperty (x, native, extents, XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (values), 4);
    XFlush (x);
    publishedFor = native;
}
