#pragma once

#include "ui/standalone/app/WindowManagerFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/**
    Keeps every window of the program where it was put, under window managers that take the place a window asks
    for as the place of their frame (twm): each time the framework sets a window's bounds, which it also does
    unasked (when it paints a window again after a few seconds without painting, as a change of focus makes it do),
    such a manager puts the window one title bar lower, and a dialog walked down the screen with each click.

    Each window's place is the last one the program asked for, or where the user moved it. When the manager
    reports the window lower and further right than that place by exactly its frame's offset, the keeper asks for
    that place less the offset, which puts the window back where it belongs.

    The manager does not always tell the program that it moved a window (twm says nothing when it follows a
    request that only repeats the window's bounds), so the keeper also reads the windows' places a few times a
    second.

    Windows are watched from the moment they are given here (the main window, before it shows) or take the
    keyboard focus (every dialog takes it as it shows, before the manager has placed it). [message thread]
*/
class WindowPlaceKeeper final : private juce::FocusChangeListener, private juce::ComponentListener, private juce::Timer
{
public:
    WindowPlaceKeeper();
    ~WindowPlaceKeeper() override;

    /** Watches a top-level window; its place is where it is now. */
    void watch (juce::Component& window);

    /** Where the window was put (where it is, once the manager has placed it); its position when not watched. */
    juce::Point<int> placeOf (juce::Component& window) const;

private:
    struct Watched
    {
        std::optional<juce::Point<int>> place;
        std::optional<juce::Point<int>> correctionAsked; // the position asked for to put it back, until it is back
        int correctionsInARow = 0;
    };

    void globalFocusChanged (juce::Component* focused) override;
    void componentMovedOrResized (juce::Component& window, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& window) override;
    void timerCallback() override;

    /** Puts the window back when the manager has it lower than its place by a frame's offset; tells whether it did. */
    bool putBackIfShifted (juce::Component& window, Watched& watched, juce::Point<int> actual);

    WindowManagerFrame frame;
    std::map<juce::Component*, Watched> windows;
    juce::Component* correcting = nullptr;

    JUCE_DECLARE_NON_COPYABLE (WindowPlaceKeeper)
};
