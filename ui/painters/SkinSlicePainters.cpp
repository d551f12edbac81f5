#include "ui/painters/SkinSlicePainters.h"

namespace
{
    /** The whole piece into (x, y, width, height); nothing when the piece or the destination is empty. */
    void drawStretched (juce::Graphics& g, const SkinPiece& piece, int x, int y, int width, int height)
    {
        if (! piece.hasPixels() || width <= 0 || height <= 0)
            return;

        g.drawImage (piece.image, x, y, width, height, 0, 0, piece.image.getWidth(), piece.image.getHeight(), false);
    }

    /** The piece at its natural size with its top-left corner at (x, y). */
    void drawUnscaled (juce::Graphics& g, const SkinPiece& piece, int x, int y)
    {
        if (piece.hasPixels())
            g.drawImageAt (piece.image, x, y, false);
    }

    /** A transparent width x height image with drawPieces (target, 0, 0) drawn into it at full opacity; a null
        image when the area is empty or negative, as everything drawn into it would be clipped away. */
    template <typename DrawPieces> juce::Image composeBuffer (int width, int height, DrawPieces drawPieces)
    {
        if (width <= 0 || height <= 0)
            return {};

        juce::Image buffer (juce::Image::ARGB, width, height, true);

        {
            juce::Graphics bufferGraphics (buffer); // opacity 1: g's opacity applies once, to the result
            drawPieces (bufferGraphics, 0, 0);
        }

        return buffer;
    }

    /** Runs drawPieces (target, originX, originY) either straight into g at (x, y), or into a composed buffer
        that then goes into g at (x, y). */
    template <typename DrawPieces>
    void drawComposed (juce::Graphics& g, int x, int y, int width, int height, bool buffered, DrawPieces drawPieces)
    {
        if (! buffered)
        {
            drawPieces (g, x, y);
            return;
        }

        const auto buffer = composeBuffer (width, height, drawPieces);

        if (buffer.isValid())
            g.drawImageAt (buffer, x, y, false);
    }

    enum NinePiece
    {
        topLeft,
        top,
        topRight,
        left,
        centre,
        right,
        bottomLeft,
        bottom,
        bottomRight
    };

    enum ThreePiece
    {
        start,
        middle,
        end
    };

    // The pieces at (ox, oy) into target, at target's opacity.
    void drawNinePieces (juce::Graphics& target, const NineSlices& pieces, int ox, int oy, int width, int height)
    {
        auto w = [&] (NinePiece p) { return pieces[(size_t) p].getWidth(); };
        auto h = [&] (NinePiece p) { return pieces[(size_t) p].getHeight(); };

        // Edges and centre first, so the unscaled corners end on top; each stretched piece keeps its own
        // extent across the direction it does not stretch in.
        drawStretched (target, pieces[centre], ox + w (left), oy + h (top), width - w (left) - w (right),
                       height - h (top) - h (bottom));
        drawStretched (target, pieces[top], ox + w (topLeft), oy, width - w (topLeft) - w (topRight), h (top));
        drawStretched (target, pieces[bottom], ox + w (topLeft), oy + height - h (bottom),
                       width - w (bottomLeft) - w (bottomRight), h (bottom));
        drawStretched (target, pieces[left], ox, oy + h (topLeft), w (left), height - h (topLeft) - h (bottomLeft));
        drawStretched (target, pieces[right], ox + width - w (right), oy + h (topRight), w (right),
                       height - h (topRight) - h (bottomRight));

        // Right-hand corners after left-hand ones and bottom after top: where an undersized area makes them
        // overlap, the later one covers the earlier and the bottom-right corner ends on top.
        drawUnscaled (target, pieces[topLeft], ox, oy);
        drawUnscaled (target, pieces[topRight], ox + width - w (topRight), oy);
        drawUnscaled (target, pieces[bottomLeft], ox, oy + height - h (bottomLeft));
        drawUnscaled (target, pieces[bottomRight], ox + width - w (bottomRight), oy + height - h (bottomRight));
    }

    void drawThreePiecesHorizontal (juce::Graphics& target, const ThreeSlices& pieces, int ox, int oy, int width)
    {
        const auto startWidth = pieces[start].getWidth();
        const auto endWidth = pieces[end].getWidth();

        drawStretched (target, pieces[middle], ox + startWidth, oy, width - startWidth - endWidth,
                       pieces[middle].getHeight());
        drawUnscaled (target, pieces[start], ox, oy);
        drawUnscaled (target, pieces[end], ox + width - endWidth, oy);
    }

    void drawThreePiecesVertical (juce::Graphics& target, const ThreeSlices& pieces, int ox, int oy, int height)
    {
        const auto startHeight = pieces[start].getHeight();
        const auto endHeight = pieces[end].getHeight();

        drawStretched (target, pieces[middle], ox, oy + startHeight, pieces[middle].getWidth(),
                       height - startHeight - endHeight);
        drawUnscaled (target, pieces[start], ox, oy);
        drawUnscaled (target, pieces[end], ox, oy + height - endHeight);
    }
} // namespace

juce::Image SkinSlicePainters::composeNineSlice (const NineSlices& pieces, int width, int height)
{
    return composeBuffer (width, height,
                          [&] (juce::Graphics& target, int ox, int oy)
                          { drawNinePieces (target, pieces, ox, oy, width, height); });
}

juce::Image SkinSlicePainters::composeThreeSlice (const ThreeSlices& pieces, bool horizontal, int length)
{
    if (horizontal)
        return composeBuffer (length, pieces[start].getHeight(),
                              [&] (juce::Graphics& target, int ox, int oy)
                              { drawThreePiecesHorizontal (target, pieces, ox, oy, length); });

    return composeBuffer (pieces[start].getWidth(), length,
                          [&] (juce::Graphics& target, int ox, int oy)
                          { drawThreePiecesVertical (target, pieces, ox, oy, length); });
}

void SkinSlicePainters::drawNineSlice (juce::Graphics& g, const NineSlices& pieces, int x, int y, int width, int height,
                                       bool buffered)
{
    drawComposed (g, x, y, width, height, buffered,
                  [&] (juce::Graphics& target, int ox, int oy)
                  { drawNinePieces (target, pieces, ox, oy, width, height); });
}

void SkinSlicePainters::drawThreeSliceHorizontal (juce::Graphics& g, const ThreeSlices& pieces, int x, int y, int width,
                                                  bool buffered, float opacity)
{
    g.setOpacity (opacity);

    drawComposed (g, x, y, width, pieces[start].getHeight(), buffered,
                  [&] (juce::Graphics& target, int ox, int oy)
                  { drawThreePiecesHorizontal (target, pieces, ox, oy, width); });
}

void SkinSlicePainters::drawThreeSliceVertical (juce::Graphics& g, const ThreeSlices& pieces, int x, int y, int height,
                                                bool buffered, float opacity)
{
    g.setOpacity (opacity);

    drawComposed (g, x, y, pieces[start].getWidth(), height, buffered,
                  [&] (juce::Graphics& target, int ox, int oy)
                  { drawThreePiecesVertical (target, pieces, ox, oy, height); });
}
