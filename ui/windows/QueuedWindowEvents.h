#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Paints again at once what the X server reported uncovered while the X library held the report back.

    The framework's Linux event loop handles X events when the connection to the X server has bytes to read. The
    X library, however, reads every byte there is whenever it waits for a reply, and keeps the events among them in
    its own queue: the connection then has nothing to read, and those events wait for the next one that arrives,
    often the pointer's next move over a window. The framework waits so for the server each time it takes a window
    away (a closed list, menu, dialog or chooser), right when the server reports the windows below as uncovered:
    they kept showing the closed window until the pointer moved. While this object lives, the uncovered areas held
    in the queue are taken out of it about once a frame and painted again; every other event is left where it is,
    in its order. Without an X display it does nothing.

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
