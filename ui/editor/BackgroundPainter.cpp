/*
 * Splits the area into a three-by-three grid from the pieces' own sizes: the column widths come
 * from the top-left and top-right pieces, the row heights from the top-left and bottom-left
 * pieces, and each piece is scaled into its cell.
 */
#include "ui/editor/BackgroundPainter.h"

// A plain nine-piece stretch drawn straight into g; to be replaced by the look and feel's nine-slice painter.
void drawBackgroundSlices (juce::Graphics& g, const NineSlices& pieces, int width, int height)
{
    const int left = pieces[0].getWidth(), right = pieces[2].getWidth();
    const int top = pieces[0].getHeight(), bottom = pieces[6].getHeight();
    const int columnX[3] = { 0, left, width - right };
    // With width 30 and 20-pixel corners: columnX {0, 20, 10}, columnW {20, -10, 20}; the middle
    // column is skipped and the right corner overlaps the left one.
    const int columnW[3] = { left, width - left - right, right };
    const int rowY[3] = { 0, top, height - bottom };
    const int rowH[3] = { top, height - top - bottom, bottom };

    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            const auto& piece = pieces[(size_t) (row * 3 + column)];

            if (! piece.hasPixels() || columnW[column] <= 0 || rowH[row] <= 0)
                continue;

            g.drawImage (piece.image, columnX[column], rowY[row], columnW[column], rowH[row], 0, 0,
                         piece.image.getWidth(), piece.image.getHeight());
        }
    }
}
