#pragma once

#include <juce_events/juce_events.h>

/**
    Hands the framework the X events that the X library has already read from the server but nobody has handled.

    The framework's Linux event loop handles X events when the connection to the X server has bytes to read. The
    X library, however, reads every byte there is whenever it waits for a reply (a window's position, the pointer,
    a finished paint), and keeps the events among them in its own queue: the connection then has nothing to read,
    and those events wait for the next one that arrives, often the pointer's next move over a window. An Expose
    event stranded so leaves a closed list, menu or dialog drawn over the windows it uncovered. While this object
    lives, every queued event is handed to the framework within a frame. Without an X display it does nothing.
    [message thread]
*/
class QueuedWindowEvents final : private juce::Timer, private juce::AsyncUpdater
{
public:
    QueuedWindowEvents();
    ~QueuedWindowEvents() override;

    /** Whether the X library holds events that nobody has handled (false without a display). */
    static bool anyQueued();

    /** Handles the events the X library holds now, if any; false when there were none (or no display). */
    static bool handleNow();

    /** How often the queue is looked at: about once a display frame, as the framework paints. */
    static constexpr int intervalMs = 16;

private:
    // The timer only looks; the events are handled in a message of their own, as the event loop handles them, so an
    // event whose handler runs a modal loop (a click that opens a menu) never holds up the timers.
    void timerCallback() override;
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (QueuedWindowEvents)
};
