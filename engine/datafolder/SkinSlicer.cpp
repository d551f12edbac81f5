/*
 * Cuts skin images that carry a one-pixel frame of marker pixels into nine or three pieces. Each
 * slice function opens one PixelReader on the source and takes the marker positions that
 * scanFromStart and scanFromEnd give along the frame's rows or columns. It turns those positions
 * into piece sizes and origins, and cutPiece copies each piece's pixels into a new image, starting
 * one pixel inside the frame. Reads outside the source come back transparent, so no size the
 * markers produce reads past the image.
 */
#include "engine/datafolder/SkinSlicer.h"

namespace
{
    const juce::Colour markerColour (0xffff00ff);

    /** Reads a source image pixel by pixel, as getPixelAt would, with everything outside it transparent.
        One bitmap lock for the whole slice instead of one per pixel. */
    class PixelReader
    {
    public:
        explicit PixelReader (const juce::Image& source)
        {
            if (source.isValid())
                bitmap = std::make_unique<juce::Image::BitmapData> (source, juce::Image::BitmapData::readOnly);
        }

        juce::Colour at (int x, int y) const
        {
            if (bitmap == nullptr || ! juce::isPositiveAndBelow (x, bitmap->width) ||
                ! juce::isPositiveAndBelow (y, bitmap->height))
                return juce::Colours::transparentBlack;

            return bitmap->getPixelColour (x, y);
        }

        // Exact equality with markerColour: a pixel of any other colour, or any position outside
        // the image, is not a marker.
        bool isMarked (int x, int y) const { return at (x, y) == markerColour; }

    private:
        std::unique_ptr<juce::Image::BitmapData> bitmap;
    };

    /** A piece of the computed size whose pixel (x, y) is source pixel (originX + x, originY + y). */
    SkinPiece cutPiece (const PixelReader& reader, int width, int height, int originX, int originY)
    {
        // Width and height are recorded even when one of them is zero or negative, and in that
        // case the piece has no image.
        SkinPiece piece;
        piece.width = width;
        piece.height = height;

        if (width <= 0 || height <= 0)
            return piece;

        piece.image = juce::Image (juce::Image::ARGB, width, height, true);
        juce::Image::BitmapData pixels (piece.image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.setPixelColour (x, y, reader.at (originX + x, originY + y));

        return piece;
    }
} // namespace

namespace SkinSlicer
{
    // The top marker row r gives a, the bottom row r + h - 1 gives c, the left column gives b and
    // the right column gives d. Example with w 10, a 3, c 6: the widths 3, 3 and 2 add up to w -
    // 2, and the pieces start at source x 1, 4 and 7, so frame columns 0 and 9 are left out.
    // pieces is filled row by row, top-left first.
    void sliceNine (juce::Image source, NineSlices& pieces, int extent, int markerLine)
    {
        const PixelReader reader (source);
        const int w = source.getWidth();
        const int h = extent != 0 ? extent : source.getHeight();
        const int r = markerLine;

        const int a = scanFromStart (w, [&] (int i) { return reader.isMarked (i, r); });
        const int b = scanFromStart (h, [&] (int i) { return reader.isMarked (0, r + i); });
        const int c = scanFromEnd (w, [&] (int i) { return reader.isMarked (i, r + h - 1); });
        const int d = scanFromEnd (h, [&] (int i) { return reader.isMarked (w - 1, r + i); });

        const int widths[] = { a, c - a, w - 2 - c };
        const int heights[] = { b, d - b, h - 2 - d };
        const int originsX[] = { 0, a, c };
        const int originsY[] = { 0, b, d };

        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                pieces[(size_t) (row * 3 + column)] =
                    cutPiece (reader, widths[column], heights[row], originsX[column] + 1, r + 1 + originsY[row]);
    }

    // Both markers come from row r, and every piece is h - 2 high, starting at row r + 1, inside
    // the top and bottom frame rows.
    void sliceThreeHorizontal (juce::Image source, ThreeSlices& pieces, int extent, int markerLine)
    {
        const PixelReader reader (source);
        const int w = source.getWidth();
        const int h = extent != 0 ? extent : source.getHeight();
        const int r = markerLine;

        const int a = scanFromStart (w, [&] (int i) { return reader.isMarked (i, r); });
        const int c = scanFromEnd (w, [&] (int i) { return reader.isMarked (i, r); });

        const int widths[] = { a, c - a, w - 2 - c };
        const int originsX[] = { 0, a, c };

        for (size_t i = 0; i < 3; ++i)
            pieces[i] = cutPiece (reader, widths[i], h - 2, originsX[i] + 1, r + 1);
    }

    // Here markerLine is a column: both markers are read down column r, and extent (or the width
    // when extent is 0) sets each piece's width to e - 2, starting at x r + 1.
    void sliceThreeVertical (juce::Image source, ThreeSlices& pieces, int extent, int markerLine)
    {
        const PixelReader reader (source);
        const int sourceHeight = source.getHeight();
        const int e = extent != 0 ? extent : source.getWidth();
        const int r = markerLine;

        const int a = scanFromStart (sourceHeight, [&] (int i) { return reader.isMarked (r, i); });
        const int c = scanFromEnd (sourceHeight, [&] (int i) { return reader.isMarked (r, i); });

        const int heights[] = { a, c - a, sourceHeight - 2 - c };
        const int originsY[] = { 0, a, c };

        for (size_t i = 0; i < 3; ++i)
            pieces[i] = cutPiece (reader, e - 2, heights[i], r + 1, originsY[i] + 1);
    }
} // namespace SkinSlicer
