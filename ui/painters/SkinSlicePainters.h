#pragma once

#include "engine/datafolder/SkinSlicer.h"

#include <juce_graphics/juce_graphics.h>

/**
    Draws the sliced images of a version-2 skin over a rectangle of any size: corners (or ends) at their natural
    size, edges and the middle stretched to fill the rest. Pieces are placed by the sizes they report, read anew
    at every call; a piece without pixels draws nothing. Stretched pieces use the target context's current
    resampling quality.

    Direct: every piece is drawn into g at (x, y), each at g's current opacity, and corners of an area smaller
    than them reach past its edges. Buffered: the pieces are composed at full opacity into a transparent ARGB
    image the size of the area, which is then drawn into g at (x, y) at g's opacity, so nothing reaches outside
    the area. A buffered call over an area with no width or no height draws nothing (no image is made).

    The look and feel derives from this so the painters are its static members. Nothing is cached here: a
    buffered call allocates and frees one image of the area's size (SkinPaintCache keeps the composed images
    for reuse). [message thread only, inside component painting]
*/
struct SkinSlicePainters
{
    /** Nine pieces (TL, T, TR, L, C, R, BL, B, BR) over (x, y, width, height). */
    static void drawNineSlice (juce::Graphics& g, const NineSlices& pieces, int x, int y, int width, int height,
                               bool buffered);

    /** What a buffered drawNineSlice draws at (x, y): the pieces composed at full opacity into a transparent
        width x height image. A null image when width or height is 0 or less. */
    static juce::Image composeNineSlice (const NineSlices& pieces, int width, int height);

    /** What a buffered drawThreeSliceHorizontal (horizontal) or drawThreeSliceVertical draws: length long and as
        thick as the start piece. A null image when a side is 0 or less. */
    static juce::Image composeThreeSlice (const ThreeSlices& pieces, bool horizontal, int length);

    /** Left, middle and right across width from (x, y), as high as the pieces. Sets g's opacity to opacity
        first; it stays set after the call. */
    static void drawThreeSliceHorizontal (juce::Graphics& g, const ThreeSlices& pieces, int x, int y, int width,
                                          bool buffered, float opacity);

    /** Top, middle and bottom down height from (x, y), as wide as the pieces. Sets g's opacity to opacity
        first; it stays set after the call. */
    static void drawThreeSliceVertical (juce::Graphics& g, const ThreeSlices& pieces, int x, int y, int height,
                                        bool buffered, float opacity);
};
