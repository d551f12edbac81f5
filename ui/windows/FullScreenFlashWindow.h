#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PeloxKvt1AudioProcessor;
struct FlashWindowRecord;

/**
    A free-floating, always-on-top window that shows its flash colour for flashTime milliseconds whenever the
    track it follows fires, and its back colour otherwise; a left or middle click toggles full screen over its
    display, a right click opens its options. The processor owns it (in flashWindows); its close button only asks
    the editor's timer to delete it. Everything here runs on the message thread.
*/
class FullScreenFlashWindow : public juce::DocumentWindow, private juce::Timer
{
public:
    /** Centred at 480 x 340, visible, always on top, resizable, showing its help text. It goes onto the desktop
        only when there is a display, so it can be built and painted without one. The caller appends it to the
        processor's flashWindows. */
    explicit FullScreenFlashWindow (PeloxKvt1AudioProcessor& owner);
    ~FullScreenFlashWindow() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** Records this window's index in the processor's flashWindowToClose; the editor's timer deletes it. */
    void closeButtonPressed() override;

    /** Shows the flash colour and (re)starts the timer, so hits closer than flashTime keep it lit until flashTime
        after the last one. A time below 1 ms lights it for 1 ms. */
    void startFlash();

    /** Covers the display that holds the window (no corner resizer). The caller has set fullScreen and saved
        normalBounds. */
    void goFullScreen();

    /** What the state stream keeps of this window (normalBounds while full screen, else its bounds). */
    FlashWindowRecord toRecord() const;

    /** A window made from a stored record: its fields, at the stored bounds, full screen when the record says so. */
    static FullScreenFlashWindow* fromRecord (PeloxKvt1AudioProcessor& owner, const FlashWindowRecord& record);

    /** The timer's end of a flash: back colour, help text gone. */
    void timerCallback() override;
    using juce::Timer::getTimerInterval;
    using juce::Timer::isTimerRunning;
    using juce::Timer::stopTimer;

    static constexpr int defaultWidth = 480, defaultHeight = 340;
    static constexpr int defaultFlashTime = 100; // milliseconds

    juce::String helpText { "Right click to set options.\nLeft click to toggle fullscreen on/off.\nClosing the "
                            "window deletes it.\nClick to hide this message." };
    int flashTrack = -1; // the track (0-based) whose hits flash the window; -1 follows none
    int flashTime = defaultFlashTime;
    bool flashOn = false;
    bool fullScreen = false;
    PeloxKvt1AudioProcessor* processor = nullptr;
    juce::Rectangle<int> normalBounds; // the bounds from before full screen, while fullScreen is set
    juce::Colour flashColour { 0xffff0000 };
    juce::Colour backColour { 0xff000000 };

private:
    void showOptions();
    void toggleFullScreen();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FullScreenFlashWindow)
};
