#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    What the plug-in state keeps of one flash window: the track it follows, how long a flash lasts, whether it
    covers its display, its bounds (those from before full screen while it is full screen) and its two colours.
    The interface turns a record into a window and a window into a record; the engine only reads and writes it.
*/
struct FlashWindowRecord
{
    static constexpr int defaultWidth = 480;
    static constexpr int defaultHeight = 340;

    /** Coordinates and sizes beyond this are not a place on any display; it keeps arithmetic far from overflow. */
    static constexpr int coordinateLimit = 1 << 16;

    int flashTrack = -1;
    int flashTime = 100; // milliseconds
    bool fullScreen = false;
    juce::Rectangle<int> bounds;
    juce::Colour flashColour { 0xffff0000 };
    juce::Colour backColour { 0xff000000 };

    /** Writes the record's fields in stream order. */
    void write (juce::OutputStream& out) const;

    /** Reads the record's fields in stream order; the bounds come back limited to coordinateLimit. */
    static FlashWindowRecord read (juce::InputStream& in);

    /** Smallest number of bytes a record takes in a stream (every string empty). */
    static constexpr int minimumBytes = 4 + 4 + 1 + 1 + 1 + 1;

    /** Puts the bounds onto the display they overlap most (the first display when none), no larger than it; an
        empty size becomes the default size. No displays: only the empty size is mended. */
    void fitOntoDisplays (const juce::Array<juce::Rectangle<int>>& displayAreas);
};
