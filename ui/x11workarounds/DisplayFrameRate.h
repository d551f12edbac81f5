#pragma once

/**
    The framework paints what changed in a window, and calls its frame listeners, on a timer of the window at its
    display's refresh rate, and at 100 Hz where the display reports no rate (virtual displays, some remote ones).
    Each of those frames wakes the message thread, also when nothing is to be painted: at rest, they are most of
    what the program costs. A display that reports no rate is taken at the rate most displays have instead.
    Applies to the windows made afterwards; a display that reports its rate keeps it. [message thread]
*/
namespace DisplayFrameRate
{
    /** The rate taken for a display that reports none: the common refresh rate of monitors. */
    constexpr double assumedHz = 60.0;

    /** Gives every display the framework knows of without a refresh rate assumedHz. */
    void assumeWhereUnreported();
} // namespace DisplayFrameRate
