#include "ui/x11workarounds/WindowManagerProtocols.h"

#if JUCE_LINUX || JUCE_BSD
// The framework's X display, its atoms and its table of X library functions.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#endif

WindowManagerProtocols::WindowManagerProtocols()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstance();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    auto* display = windowSystem->getDisplay();
    auto* table = juce::X11Symbols::getInstance();

    // The framework's own record of its atoms, which it keeps for its windows and the messages they get.
    auto& atoms = const_cast<juce::XWindowSystemUtilities::Atoms&> (windowSystem->getAtoms());
    using Atoms = juce::XWindowSystemUtilities::Atoms;

    const auto supply = [&] (Atom& atom, const char* name)
    {
        if (atom != None)
            return;

        juce::XWindowSystemUtilities::ScopedXLock xLock;
        atom = table->xInternAtom (display, name, False);
        numSupplied += atom != None ? 1 : 0;
    };

    supply (atoms.protocols, "WM_PROTOCOLS");
    supply (atoms.protocolList[Atoms::TAKE_FOCUS], "WM_TAKE_FOCUS");
    supply (atoms.protocolList[Atoms::DELETE_WINDOW], "WM_DELETE_WINDOW");
    supply (atoms.protocolList[Atoms::PING], "_NET_WM_PING");
#endif
}
