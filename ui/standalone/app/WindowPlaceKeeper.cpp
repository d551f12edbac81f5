#include "ui/standalone/app/WindowPlaceKeeper.h"

namespace
{
    // A manager that does not put the window where it is asked even after this many corrections in a row does
    // something else than the keeper knows: the window is left where it is.
    constexpr int maxCorrectionsInARow = 3;
    constexpr int checkIntervalMs = 100; // a move the manager did not report is undone within this time
} // namespace

WindowPlaceKeeper::WindowPlaceKeeper()
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

WindowPlaceKeeper::~WindowPlaceKeeper()
{
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    for (auto& [window, watched] : windows)
        window->removeComponentListener (this);
}

void WindowPlaceKeeper::watch (juce::Component& window)
{
    if (windows.count (&window) != 0)
        return;

    windows[&window].place = window.getScreenPosition();
    window.addComponentListener (this);

    if (! isTimerRunning())
        startTimer (checkIntervalMs);
}

juce::Point<int> WindowPlaceKeeper::placeOf (juce::Component& window) const
{
    const auto found = windows.find (&window);

    if (found == windows.end() || ! found->second.place.has_value())
        return window.getScreenPosition();

    return *found->second.place;
}

void WindowPlaceKeeper::globalFocusChanged (juce::Component*)
{
    // Every window on the desktop that the manager frames: pop-up menus and lists are not framed.
    auto& desktop = juce::Desktop::getInstance();

    for (int index = 0; index < desktop.getNumComponents(); ++index)
        if (auto* window = desktop.getComponent (index))
            if (auto* peer = window->getPeer())
                if ((peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0)
                    watch (*window);
}

void WindowPlaceKeeper::componentMovedOrResized (juce::Component& window, bool, bool)
{
    if (correcting == &window)
        return; // the keeper's own request

    auto& watched = windows[&window];
    const auto position = window.getScreenPosition();
    const auto actual = frame.measurePosition (window);

    // The framework takes the bounds it asks for at once: while the display server still has the window
    // elsewhere, this is the program putting the window somewhere.
    if (! actual.has_value() || *actual != position || ! watched.place.has_value())
    {
        // Its size changed while the correction is on its way: the place stays.
        if (watched.correctionAsked.has_value() && position == *watched.correctionAsked)
            return;

        watched.place = position;
        watched.correctionAsked.reset();
        watched.correctionsInARow = 0;
        return;
    }

    // The window is where the server has it: a report of where the manager put it.
    if (position == *watched.place)
    {
        watched.correctionAsked.reset();
        watched.correctionsInARow = 0;
        return;
    }

    if (putBackIfShifted (window, watched, *actual))
        return;

    // Moved by the user, through the manager: that is its place now.
    watched.place = position;
    watched.correctionAsked.reset();
    watched.correctionsInARow = 0;
}

bool WindowPlaceKeeper::putBackIfShifted (juce::Component& window, Watched& watched, juce::Point<int> actual)
{
    if (! watched.place.has_value() || watched.correctionsInARow >= maxCorrectionsInARow)
        return false;

    const auto offsets = frame.measureOffsets (window);
    const auto shift = actual - *watched.place;

    if (! offsets.has_value() || (shift != offsets->inner && shift != offsets->outer))
        return false;

    ++watched.correctionsInARow;
    watched.correctionAsked = *watched.place - offsets->inner;
    correcting = &window;
    window.setTopLeftPosition (*watched.correctionAsked);
    correcting = nullptr;
    return true;
}

void WindowPlaceKeeper::timerCallback()
{
    for (auto& [window, watched] : windows)
    {
        if (! watched.place.has_value() || ! window->isOnDesktop())
            continue;

        const auto actual = frame.measurePosition (*window);
        const auto position = window->getScreenPosition();

        if (actual.has_value() && *actual == *watched.place)
        {
            watched.correctionsInARow = 0;
            continue;
        }

        // Shifted with nothing on its way: the program has not asked for another place since (its idea of the
        // window is the place, or already where the manager put it).
        if (actual.has_value() && *actual != *watched.place && (position == *watched.place || position == *actual))
            putBackIfShifted (*window, watched, *actual);
    }
}

void WindowPlaceKeeper::componentBeingDeleted (juce::Component& window)
{
    window.removeComponentListener (this);
    windows.erase (&window);
}
