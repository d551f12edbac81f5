#pragma once

#include <juce_events/juce_events.h>

/**
    Paints again at once what the X server reported uncovered while the X library held the report back.

    The framework's Linux event loop handles X events when the connection to the X server has bytes to read. The
    X library, however, reads every byte there is whenever it waits for a reply, and keeps the events among them in
    its own queue: the connection then has nothing to read, and those events wait for the next one that arrives,
    often the pointer's next move over a window. The framework waits so for the server each time it takes a window
    away (a closed list, menu, dialog or chooser), right when the server reports the windows below as uncovered:
    they kept showing the closed window until the pointer moved. While this object lives, the uncovered areas held
    in the queue are taken out of it about once a frame and painted again; every other event is left where it is,
    in its order. Without an X display it does nothing. [message thread]
*/
class QueuedWindowEvents final : private juce::Timer
{
public:
    QueuedWindowEvents();
    ~QueuedWindowEvents() override;

    /** Whether the X library holds events that nobody has handled (false without a display). */
    static bool anyQueued();

    /** Takes the uncovered areas of the program's windows out of the queue and has them painted again; false when
        there were none (or no display). */
    static bool repaintQueuedExposures();

    /** How often the queue is looked at: about once a display frame, as the framework paints. */
    static constexpr int intervalMs = 16;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (QueuedWindowEvents)
};
