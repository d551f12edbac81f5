// An error the X server reports ends no test: the display tests pass such reports over, as the program's
// framework does (XErrorsDisplay, run under Xvfb by EditorWithDisplay). With the X library's own handler, the
// first report about a window the window manager had just taken away ended the whole display suite.

// Before the X headers, whose macros (None, Bool) clash with the test framework's names.
#include <gtest/gtest.h>

#if defined(__linux__) || defined(__FreeBSD__)
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include <juce_gui_basics/juce_gui_basics.h>

#include "ScriptedModalSeam.h"

#if JUCE_LINUX || JUCE_BSD
TEST (XErrorsDisplay, AReportAboutAWindowThatIsGoneEndsNothing)
{
    SKIP_WITHOUT_DISPLAY();

    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // A window name of the connection's own that names no window (any more), asked about as the framework asks
    // about a window's parent.
    const auto gone = XAllocID (display);
    ::Window root {}, parent {};
    ::Window* children = nullptr;
    unsigned int numChildren = 0;

    EXPECT_EQ (x11->xQueryTree (display, gone, &root, &parent, &children, &numChildren), 0);
    x11->xSync (display, False);
}
#endif
