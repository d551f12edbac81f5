// Asks the X11 window of a given title to close, as a window manager's close button does (WM_DELETE_WINDOW).
//   pelox_close_window "<title>"   exit 0 when a window of that title was found and asked
//   pelox_close_window --intern    only makes the window-manager atoms exist, as a window manager would; a
//                                  program started on a server without them ignores close requests

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <iostream>

namespace
{
    Window findWindow (Display* display, Window window, const char* title)
    {
        // The title may be stored as UTF-8 text, which XFetchName does not return: compare the raw bytes.
        XTextProperty name {};

        if (XGetWMName (display, window, &name) != 0 && name.value != nullptr)
        {
            const bool matches =
                name.nitems == std::strlen (title) && std::memcmp (name.value, title, name.nitems) == 0;
            XFree (name.value);

            if (matches)
                return window;
        }

        Window root, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count && found == 0; ++i)
                found = findWindow (display, children[i], title);

            if (children != nullptr)
                XFree (children);
        }

        return found;
    }
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: pelox_close_window <title> | --intern" << std::endl;
        return 2;
    }

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::cerr << "no display" << std::endl;
        return 1;
    }

    const Atom protocols = XInternAtom (display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);

    if (std::strcmp (argv[1], "--intern") == 0)
    {
        XCloseDisplay (display);
        return 0;
    }

    const Window window = findWindow (display, DefaultRootWindow (display), argv[1]);

    if (window == 0)
    {
        XCloseDisplay (display);
        return 1;
    }

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) deleteWindow;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
    XCloseDisplay (display);
    return 0;
}
