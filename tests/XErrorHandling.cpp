#include "XErrorHandling.h"

#if defined(__linux__) || defined(__FreeBSD__)
// The framework's table of X library functions.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <set>
#include <utility>

#if JUCE_LINUX || JUCE_BSD
namespace
{
    /** Prints the first report of each kind of error to each kind of request: without a window manager the
        framework's requests that name its atoms fail by the hundred. */
    int printAndPassOver (::Display* display, XErrorEvent* event)
    {
        static std::set<std::pair<int, int>> printed;

        if (! printed.insert ({ (int) event->error_code, (int) event->request_code }).second)
            return 0;

        char text[128] {};
        juce::X11Symbols::getInstance()->xGetErrorText (display, event->error_code, text, (int) sizeof (text));
        std::cerr << "X error passed over, as in the program: " << text << " (request " << (int) event->request_code
                  << ", resource 0x" << std::hex << event->resourceid << std::dec << ")" << std::endl;
        return 0;
    }
} // namespace

void passOverXErrorsAsTheProgramDoes()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return;

    // Making the window system loads the X library's functions and opens the display.
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return;

    juce::X11Symbols::getInstance()->xSetErrorHandler (printAndPassOver);
}
#else
void passOverXErrorsAsTheProgramDoes() {}
#endif
