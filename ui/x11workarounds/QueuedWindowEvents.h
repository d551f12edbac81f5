#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Paints again at once what the X server reported uncovered while the X library held the report back, and has
    the framework handle every other event the library holds.

    The framework's Linux event loop handles X events when the connection to the X server has bytes to read. The
    X library, however, reads every byte there is whenever it waits for a reply, and keeps the events among them in
    its own queue: the connection then has nothing to read, and those events wait for the next one that arrives,
    often the pointer's next move over a window. The framework waits so for the server each time it takes a window
    away (a closed list, menu, dialog or chooser), right when the server reports the windows below as uncovered:
    they kept showing the closed window until the pointer moved. A close request or a key that arrived while the
    framework waited so (while it painted, say) went unheard as long as nothing else happened: a window that did
    not close on Escape, a program that did not quit on its close button.

    While this object lives, about once a frame: the uncovered areas held in the queue are taken out of it and
    painted again, and when events are still held, one event of no meaning is sent through the server to one of
    the program's windows, so the connection has bytes to read and the framework's own reader takes the whole
    queue, in its order, as a pointer move would have made it do. Without an X display it does nothing.

    The look costs no wake-up of its own: it rides on the display-frame callback that the framework already runs
    for every window (its repaint pump), listening to one lasting window of the program (a window that is not a
    menu or a list, when there is one). A slow timer only finds that window again when the one listened to
    goes. [message thread]
*/
class QueuedWindowEvents final : private juce::ComponentPeer::VBlankListener, private juce::Timer
{
public:
    QueuedWindowEvents();
    ~QueuedWindowEvents() override;

    /** Whether the X library holds events that nobody has handled (false without a display). */
    static bool anyQueued();

    /** Takes the uncovered areas of the program's windows out of the queue and has them painted again; false when
        there were none (or no display). */
    static bool repaintQueuedExposures();

    /** When the X library holds events, sends the event that wakes the framework's reader for them; false when it
        holds none (or there is no display or no window). */
    static bool wakeReaderForQueuedEvents();

    /** Whether a window's frame callback drives the look now (false until the program has a window). */
    bool isListening() const noexcept { return listenedPeer != nullptr; }

    /** How often a window to listen to is looked for. */
    static constexpr int findWindowIntervalMs = 500;

private:
    void onVBlank() override;
    void timerCallback() override;

    /** Listens to the frame callback of the best window there is now, if not already. */
    void listenToALastingWindow();
    void stopListening();

    juce::ComponentPeer* listenedPeer = nullptr;
    bool heardAFrame = false; // a frame callback came since the last look for a window

    JUCE_DECLARE_NON_COPYABLE (QueuedWindowEvents)
};
