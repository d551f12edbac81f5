#include "ui/x11workarounds/BehindRestackOrder.h"

#if JUCE_LINUX || JUCE_BSD
// The framework's X display and its table of X library functions (the library is loaded at run time).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>
#endif

#if JUCE_LINUX || JUCE_BSD
namespace
{
    // The table's own entry, called for every restacking.
    juce::X11Symbols::XRestackWindows frameworkRestack = nullptr;

    // The framework lists the window to go behind first; the server keeps the first in place and puts the rest
    // below it, so the list goes on reversed.
    void restackBehind (::Display* display, ::Window* windows, int count)
    {
        if (windows == nullptr || count < 2)
        {
            frameworkRestack (display, windows, count);
            return;
        }

        std::vector<::Window> reversed (windows, windows + count);
        std::reverse (reversed.begin(), reversed.end());
        frameworkRestack (display, reversed.data(), count);
    }
} // namespace
#endif

BehindRestackOrder::BehindRestackOrder()
{
#if JUCE_LINUX || JUCE_BSD
    // The window system loads the table when it is made; an entry changed before that would be loaded over.
    auto* windowSystem = juce::XWindowSystem::getInstance();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr || frameworkRestack != nullptr)
        return;

    auto* table = juce::X11Symbols::getInstance();
    frameworkRestack = table->xRestackWindows;
    table->xRestackWindows = restackBehind;
    active = true;
#endif
}

BehindRestackOrder::~BehindRestackOrder()
{
#if JUCE_LINUX || JUCE_BSD
    if (! active)
        return;

    if (auto* table = juce::X11Symbols::getInstanceWithoutCreating())
        table->xRestackWindows = frameworkRestack;

    frameworkRestack = nullptr;
#endif
}
