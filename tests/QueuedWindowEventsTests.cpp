// A window uncovered by another one that closed is painted again without any other event: the framework's
// window takes the server's exposure of it from the X library's queue (QueuedWindowEventsDisplay, run under Xvfb
// by EditorWithDisplay).

#include "ScriptedModalSeam.h"

#include "ui/windows/DisplayFrameRate.h"
#include "ui/windows/QueuedWindowEvents.h"

#include <gtest/gtest.h>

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

    /** Runs the message loop until done() holds or the time is up; whether it holds. */
    template <typename Condition> bool runUntil (Condition done, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! done() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        return done();
    }

    constexpr int firstPaintTimeoutMs = 5000; // a loaded machine's X server and message loop
    constexpr int settleMs = 300;             // well past the last paint's completion event
    constexpr int repaintTimeoutMs = 1000;    // some sixty frames of the pump
    constexpr int findWindowTimeoutMs = 4 * QueuedWindowEvents::findWindowIntervalMs;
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
