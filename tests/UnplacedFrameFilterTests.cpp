// A window put into a window manager's frame that the manager has not placed yet keeps the place it asked for,
// and takes the place the manager gives it once the frame is placed and the window mapped (UnplacedFrameDisplay,
// run under Xvfb by EditorWithDisplay).

// Before the X headers, whose macros (None, Bool) clash with the test framework's names.
#include <gtest/gtest.h>

#if defined(__linux__) || defined(__FreeBSD__)
// The framework's X display and its table of X library functions, to act as a window manager does.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#endif

#include "RunMessageLoopUntil.h"
#include "ScriptedModalSeam.h"

#include "ui/x11workarounds/UnplacedFrameFilter.h"

#include <vector>

#if defined(__linux__) || defined(__FreeBSD__)
namespace
{
    constexpr int firstPaintTimeoutMs = 5000; // a loaded machine's X server and message loop
    constexpr int settleMs = 300;             // past the notices of the reparenting and the first paint's request
    constexpr int placeTimeoutMs = 5000;      // the same machine, for the place the manager gives

    class PaintCountedWindow final : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkslategrey);
            ++paints;
        }

        int paints = 0;
    };

    /** A window manager of one frame, on a connection of its own as a manager has: the frame made at the screen's
        corner with the program's window put into it; the window's requests to be mapped or moved come to this
        manager (which keeps them) instead of being carried out. The manager the test runs under leaves the frame
        alone (override-redirect). */
    class OneFrameManager final
    {
    public:
        explicit OneFrameManager (::Window windowToFrame) : client (windowToFrame)
        {
            auto* x = juce::X11Symbols::getInstance();
            display = x->xOpenDisplay (nullptr);

            if (display == nullptr)
                return;

            screen = x->xRootWindow (display, x->xDefaultScreen (display));
            XSetWindowAttributes attributes {};
            attributes.override_redirect = True;
            frame = x->xCreateWindow (display, screen, 0, 0, 640, 480, 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWOverrideRedirect, &attributes);
            x->xSelectInput (display, frame, SubstructureRedirectMask);
            x->xReparentWindow (display, client, frame, 0, 0);
            x->xMapWindow (display, frame);
            x->xSync (display, False);
        }

        ~OneFrameManager()
        {
            if (display == nullptr)
                return;

            auto* x = juce::X11Symbols::getInstance();
            x->xUnmapWindow (display, client);
            x->xReparentWindow (display, client, screen, 0, 0);
            x->xDestroyWindow (display, frame);
            x->xCloseDisplay (display);
        }

        bool isRunning() const { return display != nullptr; }

        /** The places the window has asked to be moved to since the last call. */
        std::vector<juce::Point<int>> takeRequestedPlaces()
        {
            std::vector<juce::Point<int>> places;
            auto* x = juce::X11Symbols::getInstance();
            x->xSync (display, False);
            XEvent event {};

            while (x->xCheckTypedWindowEvent (display, frame, ConfigureRequest, &event))
                if ((event.xconfigurerequest.value_mask & (CWX | CWY)) != 0)
                    places.emplace_back (event.xconfigurerequest.x, event.xconfigurerequest.y);

            return places;
        }

        /** Places the frame, with the window at its corner, maps the window and tells it its place (a configure
            notice of the manager's own), in the order a manager does. */
        void placeAndMap (int left, int top, int width, int height)
        {
            auto* x = juce::X11Symbols::getInstance();
            x->xMoveResizeWindow (display, frame, left, top, (unsigned int) width, (unsigned int) height);
            x->xMoveResizeWindow (display, client, 0, 0, (unsigned int) width, (unsigned int) height);
            x->xMapWindow (display, client);

            XEvent notice {};
            notice.xconfigure.type = ConfigureNotify;
            notice.xconfigure.display = display;
            notice.xconfigure.event = client;
            notice.xconfigure.window = client;
            notice.xconfigure.x = left;
            notice.xconfigure.y = top;
            notice.xconfigure.width = width;
            notice.xconfigure.height = height;
            x->xSendEvent (display, client, False, StructureNotifyMask, &notice);
            x->xSync (display, False);
        }

    private:
        ::Display* display = nullptr;
        ::Window client;
        ::Window screen = 0;
        ::Window frame = 0;
    };
} // namespace

TEST (UnplacedFrameDisplay, AWindowKeepsItsPlaceInAFrameNotYetPlacedAndTakesThePlaceTheManagerGives)
{
    SKIP_WITHOUT_DISPLAY();

    UnplacedFrameFilter filter;
    ASSERT_TRUE (filter.isActive());

    // Made and placed but not shown yet, as the program's windows are when a manager frames them.
    PaintCountedWindow window;
    window.setOpaque (true);
    window.setBounds (300, 200, 240, 160);
    window.addToDesktop (0);
    ASSERT_NE (window.getPeer(), nullptr);
    const auto handle = (::Window) reinterpret_cast<juce::pointer_sized_uint> (window.getPeer()->getNativeHandle());

    {
        OneFrameManager manager (handle);
        ASSERT_TRUE (manager.isRunning()) << "the manager's connection to the X server did not open";

        // Shown: the request goes to the manager, which has not placed the frame yet. The window hears of the
        // reparenting meanwhile, and paints for the first time, asking for its place once more.
        window.setVisible (true);
        ASSERT_TRUE (runUntil ([&] { return window.paints > 0; }, firstPaintTimeoutMs)) << "the window was never painted";
        runUntil ([] { return false; }, settleMs);
        EXPECT_EQ (window.getScreenPosition(), juce::Point<int> (300, 200))
            << "the window took its unplaced frame's corner as its place";

        for (const auto place : manager.takeRequestedPlaces())
            EXPECT_EQ (place, juce::Point<int> (300, 200)) << "the window asked its manager to move it elsewhere";

        // The manager places the frame where it likes and maps the window: the window takes that place.
        manager.placeAndMap (310, 230, 240, 160);
        EXPECT_TRUE (runUntil ([&] { return window.getScreenPosition() == juce::Point<int> (310, 230); }, placeTimeoutMs))
            << "the window did not take the place its manager gave it: " << window.getScreenPosition().toString();
        window.setVisible (false);
    }

    window.removeFromDesktop();
}
#endif
