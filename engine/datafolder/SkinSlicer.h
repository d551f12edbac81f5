#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/**
    One piece of a sliced skin image. The slicer's computed size is kept even when it is 0 or less (malformed
    or missing marks): such a piece holds no pixels and draws nothing, while painters still place the other
    pieces by its width and height.
*/
struct SkinPiece
{
    juce::Image image; // empty unless width and height are both above 0
    int width = 0;
    int height = 0;

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    bool hasPixels() const noexcept { return image.isValid(); }
};

/** Nine pieces in row-major order: TL, T, TR, L, C, R, BL, B, BR. */
using NineSlices = std::array<SkinPiece, 9>;

/** Three pieces: start, middle, end (left to right, or top to bottom). */
using ThreeSlices = std::array<SkinPiece, 3>;

/**
    The slicers cut an image that carries a one-pixel frame with opaque magenta marks into pieces that stretch.
    The top frame row marks the left cut from its start, the bottom row the right cut from its end, the left
    column the top cut from its start and the right column the bottom cut from its end. A run of k marks from a
    line's start cuts at k - 2; a run from its end whose first unmarked pixel is m cuts at m - 1. Pixels outside
    the source read as transparent. [message thread]
*/
namespace SkinSlicer
{
    /** Nine pieces; extent is the height used (0 = the source's), markerLine the row the frame starts at. */
    void sliceNine (juce::Image source, NineSlices& pieces, int extent = 0, int markerLine = 0);

    /** Left, middle, right along marker row markerLine; extent is the height used (0 = the source's). */
    void sliceThreeHorizontal (juce::Image source, ThreeSlices& pieces, int extent = 0, int markerLine = 0);

    /** Top, middle, bottom along marker column markerLine; extent is the width used (0 = the source's). */
    void sliceThreeVertical (juce::Image source, ThreeSlices& pieces, int extent = 0, int markerLine = 0);

    /** The cut that a scan from a line's start finds, for a line of length pixels. */
    template <typename IsMarked> int scanFromStart (int length, IsMarked isMarked)
    {
        if (length <= 0 || ! isMarked (0))
            return 0;

        int index = 1;

        while (index < length && isMarked (index))
            ++index;

        return index - 2; // all marked gives length - 2
    }

    /** The cut that a scan from a line's end finds, for a line of length pixels. */
    template <typename IsMarked> int scanFromEnd (int length, IsMarked isMarked)
    {
        if (length <= 0 || ! isMarked (length - 1))
            return 0;

        int index = length - 2;

        while (index >= 0 && isMarked (index))
            --index;

        return index - 1; // all marked gives -2
    }
} // namespace SkinSlicer
