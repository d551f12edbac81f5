#include "ui/painters/SkinSlicePainters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
    /** Each piece is one opaque colour named by a letter, so a map of letters shows which piece landed where.
        '.' is the canvas background. */
    const std::map<char, juce::Colour> pieceColours {
        { 'a', juce::Colour (0xffe6194b) }, { 'b', juce::Colour (0xff3cb44b) }, { 'c', juce::Colour (0xffffe119) },
        { 'd', juce::Colour (0xff4363d8) }, { 'e', juce::Colour (0xfff58231) }, { 'f', juce::Colour (0xff911eb4) },
        { 'g', juce::Colour (0xff46f0f0) }, { 'h', juce::Colour (0xfff032e6) }, { 'i', juce::Colour (0xffbcf60c) },
        { 'l', juce::Colour (0xff008080) }, { 'm', juce::Colour (0xff9a6324) }, { 'n', juce::Colour (0xff800000) },
        { 'r', juce::Colour (0xff000075) },
    };

    const juce::Colour canvasColour (0xff202020);

    using PixelMap = std::vector<std::string>;

    /** A piece as the slicer leaves it: its computed size, and pixels of one colour only if both sides are
        above 0. */
    SkinPiece makePiece (char letter, int width, int height)
    {
        SkinPiece piece;
        piece.width = width;
        piece.height = height;

        if (width > 0 && height > 0)
        {
            piece.image = juce::Image (juce::Image::ARGB, width, height, false);
            piece.image.clear (piece.image.getBounds(), pieceColours.at (letter));
        }

        return piece;
    }

    /** Pieces 'a' to 'i' in row-major order on a grid of the given column widths and row heights. */
    NineSlices makeNine (std::array<int, 3> columns, std::array<int, 3> rows)
    {
        NineSlices pieces;

        for (size_t i = 0; i < pieces.size(); ++i)
            pieces[i] = makePiece ((char) ('a' + i), columns[i % 3], rows[i / 3]);

        return pieces;
    }

    juce::Image makeCanvas (int width, int height, juce::Colour colour = canvasColour)
    {
        juce::Image canvas (juce::Image::ARGB, width, height, false);
        canvas.clear (canvas.getBounds(), colour);
        return canvas;
    }

    /** Whether a pixel shows a colour. The framework's renderer leaves a stretched image that ends at the
        right-hand edge of its target image a shade short of opaque in its last column (alpha 0xfd), so each
        channel may differ by a few steps; every other difference these tests look for is far larger. */
    bool shows (juce::Colour pixel, juce::Colour colour)
    {
        constexpr int renderTolerance = 4;
        auto near = [] (int a, int b) { return std::abs (a - b) <= renderTolerance; };
        return near (pixel.getAlpha(), colour.getAlpha()) && near (pixel.getRed(), colour.getRed()) &&
               near (pixel.getGreen(), colour.getGreen()) && near (pixel.getBlue(), colour.getBlue());
    }

    /** The canvas as letters: the piece whose colour a pixel shows, '.' for the background, '?' else. */
    PixelMap toMap (const juce::Image& canvas)
    {
        PixelMap map;

        for (int y = 0; y < canvas.getHeight(); ++y)
        {
            std::string row;

            for (int x = 0; x < canvas.getWidth(); ++x)
            {
                const auto pixel = canvas.getPixelAt (x, y);
                char letter = shows (pixel, canvasColour) ? '.' : '?';

                for (const auto& [name, colour] : pieceColours)
                    if (shows (pixel, colour))
                        letter = name;

                row += letter;
            }

            map.push_back (row);
        }

        return map;
    }

    std::string joined (const PixelMap& map)
    {
        std::string text = "\n";

        for (const auto& row : map)
            text += row + "\n";

        return text;
    }

    PixelMap transposed (const PixelMap& map)
    {
        PixelMap result (map.empty() ? 0 : map[0].size(), std::string (map.size(), ' '));

        for (size_t y = 0; y < map.size(); ++y)
            for (size_t x = 0; x < map[y].size(); ++x)
                result[x][y] = map[y][x];

        return result;
    }

    struct NineSliceCase
    {
        const char* name;
        std::array<int, 3> columns, rows;
        int x, y, width, height;
        PixelMap buffered;
        PixelMap direct; // empty: the same as buffered
    };

    const std::array<int, 3> columns { 3, 1, 2 }, rows { 2, 1, 3 };

    const NineSliceCase nineSliceCases[] = {
        { "exact fit: every piece at scale 1, without gaps or overlaps",
          columns,
          rows,
          1,
          1,
          6,
          6,
          { "........", ".aaabcc.", ".aaabcc.", ".dddeff.", ".ggghii.", ".ggghii.", ".ggghii.", "........" } },
        { "larger: edges stretch along, the centre both ways, corners keep their size",
          columns,
          rows,
          1,
          1,
          9,
          7,
          { "...........", ".aaabbbbcc.", ".aaabbbbcc.", ".dddeeeeff.", ".dddeeeeff.", ".ggghhhhii.", ".ggghhhhii.",
            ".ggghhhhii.", "..........." } },
        { "narrower than the corners: no top, bottom or centre; right edge and corners cover the left ones",
          columns,
          rows,
          2,
          1,
          4,
          8,
          { "........", "..aacc..", "..aacc..", "..ddff..", "..ddff..", "..ddff..", "..ggii..", "..ggii..", "..ggii..",
            "........" } },
        { "smaller than the corners both ways: bottom-right on top; buffered cuts at the area, direct reaches past",
          columns,
          rows,
          3,
          3,
          2,
          2,
          { "........", "........", "........", "...ii...", "...ii...", "........" },
          { "........", "........", "...iig..", "...iig..", "...iig..", "........" } },
        { "zero width: buffered draws nothing, direct still places the corners",
          columns,
          rows,
          3,
          3,
          0,
          4,
          { "........", "........", "........", "........", "........", "........", "........", "........" },
          { "........", "........", "........", ".ccaaa..", ".iiggg..", ".iiggg..", ".iiggg..", "........" } },
        { "negative size: buffered draws nothing, direct places the corners by the formulas",
          columns,
          rows,
          3,
          3,
          -1,
          -1,
          { "........", "........", "........", "........", "........", "........" },
          { "ii.ggg..", "ii.ggg..", "........", "cc.aaa..", "cc.aaa..", "........" } },
        { "frame without marks: only the bottom-right piece has pixels, unscaled in the far corner",
          { 0, 0, 2 },
          { 0, 0, 3 },
          1,
          1,
          5,
          5,
          { ".......", ".......", ".......", "....ii.", "....ii.", "....ii.", "......." } },
        { "missing image (sizes 0, 0, -2): nothing drawn",
          { 0, 0, -2 },
          { 0, 0, -2 },
          1,
          1,
          5,
          5,
          { ".......", ".......", ".......", ".......", ".......", ".......", "......." } },
    };

    PixelMap paintNine (const NineSliceCase& testCase, bool buffered, int canvasWidth, int canvasHeight)
    {
        auto canvas = makeCanvas (canvasWidth, canvasHeight);
        juce::Graphics g (canvas);
        SkinSlicePainters::drawNineSlice (g, makeNine (testCase.columns, testCase.rows), testCase.x, testCase.y,
                                          testCase.width, testCase.height, buffered);
        return toMap (canvas);
    }
} // namespace

TEST (PainterNineSlice, PlacesEachPieceAsTheAreaRequires)
{
    for (const auto& testCase : nineSliceCases)
    {
        SCOPED_TRACE (testCase.name);
        const auto canvasWidth = (int) testCase.buffered[0].size(), canvasHeight = (int) testCase.buffered.size();
        const auto& direct = testCase.direct.empty() ? testCase.buffered : testCase.direct;

        EXPECT_EQ (joined (paintNine (testCase, true, canvasWidth, canvasHeight)), joined (testCase.buffered));
        EXPECT_EQ (joined (paintNine (testCase, false, canvasWidth, canvasHeight)), joined (direct));
    }
}
