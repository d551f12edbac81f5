// A window uncovered by another one that closed is painted again without any other event: the framework's
// window takes the server's exposure of it from the X library's queue; and a close request or a key that the X
// library read while the framework waited for the server is handled without any other event
// (QueuedWindowEventsDisplay, run under Xvfb by EditorWithDisplay).

// Before the X headers, whose macros (None, Bool) clash with the test framework's names.
#include <gtest/gtest.h>

#if defined(__linux__) || defined(__FreeBSD__)
// The framework's X display and its table of X library functions, to hand the window its events as the server does.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#endif

#include "RunMessageLoopUntil.h"
#include "ScriptedModalSeam.h"

#include "ui/x11workarounds/DisplayFrameRate.h"
#include "ui/x11workarounds/QueuedWindowEvents.h"

#include <functional>
#include <memory>

namespace
{
    /** A window that counts its paints; the window manager leaves it alone (as it leaves a menu), so no event of
        its comes to wake the event loop. */
    class CountedWindow final : public juce::Component
    {
    public:
        CountedWindow (juce::Rectangle<int> bounds, juce::Colour colourToFill) : colour (colourToFill)
        {
            setOpaque (true);
            setBounds (bounds);
            addToDesktop (juce::ComponentPeer::windowIsTemporary);
            setVisible (true);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (colour);
            ++paints;
        }

        int paints = 0;

    private:
        juce::Colour colour;
    };

    constexpr int firstPaintTimeoutMs = 5000; // a loaded machine's X server and message loop
    constexpr int settleMs = 300;             // well past the last paint's completion event
    constexpr int repaintTimeoutMs = 1000;    // some sixty frames of the pump
    constexpr int findWindowTimeoutMs = 4 * QueuedWindowEvents::findWindowIntervalMs;
    constexpr int heldEventTimeoutMs = 10000; // a loaded machine's message loop; only a held event waits this long
} // namespace

TEST (QueuedWindowEventsDisplay, AWindowUncoveredByAClosedOneIsPaintedAgain)
{
    SKIP_WITHOUT_DISPLAY();

    // A list's window over a part of a dialog's window, then closed as a chosen item closes it. The framework
    // waits for the server while it takes a window away, and the exposure of the window below arrives then: the
    // X library keeps it, and the connection has nothing more to read.
    QueuedWindowEvents queuedEvents;
    EXPECT_FALSE (queuedEvents.isListening()) << "no window to listen to yet";
    CountedWindow below ({ 200, 200, 300, 200 }, juce::Colours::darkslategrey);
    ASSERT_TRUE (runUntil ([&] { return below.paints > 0; }, firstPaintTimeoutMs)) << "the window was never painted";
    ASSERT_TRUE (runUntil ([&] { return queuedEvents.isListening(); }, findWindowTimeoutMs))
        << "the look never found the window's frame callback";

    for (int closing = 0; closing < 3; ++closing)
    {
        SCOPED_TRACE ("window closed: " + juce::String (closing + 1));
        auto cover = std::make_unique<CountedWindow> (juce::Rectangle<int> { 260, 240, 120, 90 }, juce::Colours::gold);
        ASSERT_TRUE (runUntil ([&] { return cover->paints > 0; }, firstPaintTimeoutMs));
        runUntil ([] { return false; }, settleMs);

        below.paints = 0;
        cover.reset();

        EXPECT_TRUE (runUntil ([&] { return below.paints > 0; }, repaintTimeoutMs))
            << "the uncovered window was not painted again";
    }
}

TEST (QueuedWindowEventsDisplay, ADisplayWithoutARefreshRateIsTakenAtTheCommonRate)
{
    SKIP_WITHOUT_DISPLAY();

    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    ASSERT_FALSE (displays.displays.isEmpty());
    const auto reported = displays.displays;

    // One display without a rate, as a virtual display has; any other keeps the rate it reports.
    displays.displays.getReference (0).verticalFrequencyHz.reset();

    if (displays.displays.size() > 1)
        displays.displays.getReference (1).verticalFrequencyHz = 75.0;

    DisplayFrameRate::assumeWhereUnreported();

    EXPECT_EQ (displays.displays[0].verticalFrequencyHz, std::optional<double> (DisplayFrameRate::assumedHz));

    if (displays.displays.size() > 1)
        EXPECT_EQ (displays.displays[1].verticalFrequencyHz, std::optional<double> (75.0));

    displays.displays = reported;
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
    /** A window that counts the close requests and keys that reach it (it takes the keyboard focus). */
    class ListeningWindow final : public juce::Component
    {
    public:
        ListeningWindow()
        {
            setWantsKeyboardFocus (true);
            setOpaque (true);
            setBounds (300, 260, 240, 160);
            addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton);
            setVisible (true);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkslateblue);
            ++paints;
        }

        void userTriedToCloseWindow() override { ++closeRequests; }

        bool keyPressed (const juce::KeyPress& key) override
        {
            if (key == juce::KeyPress::escapeKey)
                ++escapes;

            return true;
        }

        int paints = 0, closeRequests = 0, escapes = 0;
    };

    /** Sends the event to the window through the X server, then waits for the server's answer to a request of the
        framework's own connection: the X library reads the event while it waits and keeps it in its queue, as it
        does while the framework paints, and the connection is left with nothing to read. */
    void sendAndLeaveQueued (XEvent& event)
    {
        auto* x11 = juce::X11Symbols::getInstance();
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        x11->xSendEvent (display, event.xany.window, False, NoEventMask, &event);
        x11->xSync (display, False);
    }

    constexpr int keyPressEventType = 2;   // KeyPress in the X headers, which the framework's headers take back
    constexpr int keyReleaseEventType = 3; // KeyRelease, likewise

    struct HeldEventCase
    {
        const char* name;
        std::function<XEvent (::Display*, ::Window)> make;
        int ListeningWindow::*count;
    };
} // namespace

TEST (QueuedWindowEventsDisplay, ACloseRequestOrKeyHeldInTheQueueIsHandled)
{
    SKIP_WITHOUT_DISPLAY();

    const HeldEventCase cases[] = {
        { "the window manager's close request",
          [] (::Display* display, ::Window window)
          {
              auto* x11 = juce::X11Symbols::getInstance();
              XEvent event {};
              event.xclient.type = ClientMessage;
              event.xclient.window = window;
              event.xclient.message_type = x11->xInternAtom (display, "WM_PROTOCOLS", False);
              event.xclient.format = 32;
              event.xclient.data.l[0] = (long) x11->xInternAtom (display, "WM_DELETE_WINDOW", False);
              event.xclient.data.l[1] = CurrentTime;
              return event;
          },
          &ListeningWindow::closeRequests },
        { "Escape",
          [] (::Display* display, ::Window window)
          {
              XEvent event {};
              event.xkey.type = keyPressEventType;
              event.xkey.display = display;
              event.xkey.window = window;
              event.xkey.root = DefaultRootWindow (display);
              event.xkey.time = CurrentTime;
              event.xkey.same_screen = True;
              event.xkey.keycode = juce::X11Symbols::getInstance()->xKeysymToKeycode (display, XK_Escape);
              return event;
          },
          &ListeningWindow::escapes },
    };

    QueuedWindowEvents queuedEvents;
    ListeningWindow window;
    ASSERT_TRUE (runUntil ([&] { return window.paints > 0; }, firstPaintTimeoutMs)) << "the window was never painted";

    // Keys go to the component with the focus, wherever it is: the window takes it once the server has given its
    // window the keyboard.
    ASSERT_TRUE (runUntil (
        [&]
        {
            window.grabKeyboardFocus();
            return window.hasKeyboardFocus (false);
        },
        firstPaintTimeoutMs))
        << "the window did not get the keyboard focus";

    for (const auto& heldCase : cases)
    {
        SCOPED_TRACE (heldCase.name);
        runUntil ([] { return false; }, settleMs);
        window.*heldCase.count = 0;

        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        auto event = heldCase.make (display, (::Window) window.getWindowHandle());
        sendAndLeaveQueued (event);

        EXPECT_TRUE (runUntil ([&] { return window.*heldCase.count > 0; }, heldEventTimeoutMs))
            << "an event held in the X library's queue was not handled";
    }

    // The key is let go, as a keyboard does. A key the framework still takes for held makes a button whose shortcut
    // it is swallow the next press of it as the shortcut held down: an Escape handed to a later test's dialog
    // would then never cancel it.
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto release = cases[1].make (display, (::Window) window.getWindowHandle());
    release.xkey.type = keyReleaseEventType;
    sendAndLeaveQueued (release);

    EXPECT_TRUE (runUntil ([] { return ! juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::escapeKey); },
                           heldEventTimeoutMs))
        << "the framework still takes Escape for held down";
}
#endif
