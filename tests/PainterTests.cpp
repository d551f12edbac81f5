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

namespace
{
    /** A three-piece case, written for the horizontal painter; the vertical one is checked on the same case
        turned on its side. Each piece is (length along the strip, thickness across it). */
    struct ThreeSliceCase
    {
        const char* name;
        std::array<std::pair<int, int>, 3> pieceSizes;
        int x, width;
        std::string buffered;
        std::string direct; // empty: the same as buffered
    };

    constexpr int stripY = 1; // one background row above and below the strip

    const std::array<std::pair<int, int>, 3> ends { { { 2, 2 }, { 1, 2 }, { 3, 2 } } };

    const ThreeSliceCase threeSliceCases[] = {
        { "exact fit", ends, 1, 6, ".llmrrr." },
        { "longer: only the middle stretches", ends, 1, 9, ".llmmmmrrr." },
        { "shorter than the ends: no middle, the end covers the start", ends, 2, 4, "..lrrr.." },
        { "shorter than one end: buffered cuts at the area, direct reaches past", ends, 2, 2, "..rr....", ".rrr...." },
        { "zero length: buffered draws nothing, direct still places the ends", ends, 3, 0, "........", "rrrll..." },
        { "middle without pixels (negative length): the ends still placed",
          { { { 4, 2 }, { -2, 2 }, { 2, 2 } } },
          1,
          8,
          ".llll..rr." },
        { "start piece missing: buffered has no thickness and draws nothing",
          { { { 0, 0 }, { 1, 2 }, { 3, 2 } } },
          1,
          6,
          "........",
          ".mmmrrr." },
    };

    ThreeSlices makeThree (const std::array<std::pair<int, int>, 3>& sizes, bool vertical)
    {
        const char letters[] = { 'l', 'm', 'r' };
        ThreeSlices pieces;

        for (size_t i = 0; i < pieces.size(); ++i)
        {
            const auto [length, thickness] = sizes[i];
            pieces[i] =
                vertical ? makePiece (letters[i], thickness, length) : makePiece (letters[i], length, thickness);
        }

        return pieces;
    }

    /** The strip row between background rows, as the horizontal painter gives it. */
    PixelMap stripMap (const std::string& row)
    {
        const std::string background (row.size(), '.');
        return { background, row, row, background };
    }

    /** Paints a case with either painter at the given strip position; the vertical result is turned back, so
        both compare with the same map. */
    PixelMap paintThree (const ThreeSlices& pieces, int x, int length, bool vertical, bool buffered, int canvasLength,
                         float opacity = 1.0f, juce::Image* painted = nullptr)
    {
        const auto thicknessWithBorders = 4;
        auto canvas = vertical ? makeCanvas (thicknessWithBorders, canvasLength)
                               : makeCanvas (canvasLength, thicknessWithBorders);
        {
            juce::Graphics g (canvas);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

            if (vertical)
                SkinSlicePainters::drawThreeSliceVertical (g, pieces, stripY, x, length, buffered, opacity);
            else
                SkinSlicePainters::drawThreeSliceHorizontal (g, pieces, x, stripY, length, buffered, opacity);
        }

        if (painted != nullptr)
            *painted = canvas;

        const auto map = toMap (canvas);
        return vertical ? transposed (map) : map;
    }
} // namespace

TEST (PainterThreeSlice, PlacesEachPieceAlongTheStrip)
{
    for (const bool vertical : { false, true })
        for (const auto& testCase : threeSliceCases)
        {
            SCOPED_TRACE (std::string (vertical ? "vertical: " : "horizontal: ") + testCase.name);
            const auto pieces = makeThree (testCase.pieceSizes, vertical);
            const auto canvasLength = (int) testCase.buffered.size();
            const auto& direct = testCase.direct.empty() ? testCase.buffered : testCase.direct;

            EXPECT_EQ (joined (paintThree (pieces, testCase.x, testCase.width, vertical, true, canvasLength)),
                       joined (stripMap (testCase.buffered)));
            EXPECT_EQ (joined (paintThree (pieces, testCase.x, testCase.width, vertical, false, canvasLength)),
                       joined (stripMap (direct)));
        }
}

TEST (PainterThreeSlice, StretchesTheWholeMiddlePieceAtTheContextsResamplingQuality)
{
    // A two-colour middle piece shows that its whole length maps onto the destination; nearest-neighbour
    // resampling, set on the context by the caller, keeps the halves apart (any smoothing would blend them).
    for (const bool vertical : { false, true })
    {
        SCOPED_TRACE (vertical ? "vertical" : "horizontal");
        auto pieces = makeThree (ends, vertical);
        auto& middle = pieces[1];
        middle = makePiece ('m', 2, 2);
        const auto secondHalf = vertical ? juce::Rectangle<int> (0, 1, 2, 1) : juce::Rectangle<int> (1, 0, 1, 2);
        middle.image.clear (secondHalf, pieceColours.at ('n'));

        EXPECT_EQ (joined (paintThree (pieces, 1, 9, vertical, false, 11)), joined (stripMap (".llmmnnrrr.")));
    }
}

TEST (PainterThreeSlice, OpacityIsLeftOnTheContextAndAppliedPerPieceOrOnce)
{
    // Transparent canvas, the end (3 long) covering the start (2 long) at position 1 of a strip 4 long.
    const auto overlap = 1, startOnly = 0, endOnly = 2;
    constexpr float halfOpacity = 0.5f;
    constexpr int halfAlpha = 128, alphaTolerance = 2;

    for (const bool vertical : { false, true })
        for (const bool buffered : { false, true })
        {
            SCOPED_TRACE (std::string (vertical ? "vertical" : "horizontal") + (buffered ? ", buffered" : ", direct"));
            auto canvas = vertical ? makeCanvas (4, 8, juce::Colours::transparentBlack)
                                   : makeCanvas (8, 4, juce::Colours::transparentBlack);
            juce::Graphics g (canvas);
            const auto pieces = makeThree (ends, vertical);

            if (vertical)
                SkinSlicePainters::drawThreeSliceVertical (g, pieces, stripY, 0, 4, buffered, halfOpacity);
            else
                SkinSlicePainters::drawThreeSliceHorizontal (g, pieces, 0, stripY, 4, buffered, halfOpacity);

            // A point along the strip's row (or column), and one past its end for drawing after the call.
            auto at = [&] (int along)
            { return vertical ? juce::Point<int> (stripY, along) : juce::Point<int> (along, stripY); };
            auto pixel = [&] (int along) { return canvas.getPixelAt (at (along).x, at (along).y); };
            const auto laterAlong = 6;
            // The framework keeps the opacity with the fill, so a later setColour would replace it; a later
            // image shows it.
            juce::Image later (juce::Image::ARGB, 1, 1, false);
            later.clear (later.getBounds(), juce::Colours::white);
            g.drawImageAt (later, at (laterAlong).x, at (laterAlong).y);

            auto halfOf = [&] (char letter) { return pieceColours.at (letter).withAlpha ((juce::uint8) halfAlpha); };

            EXPECT_TRUE (shows (pixel (startOnly), halfOf ('l'))) << pixel (startOnly).toString();
            EXPECT_TRUE (shows (pixel (endOnly), halfOf ('r'))) << pixel (endOnly).toString();

            // Buffered: the end replaced the start inside the buffer before the half opacity applied once.
            // Direct: the end went at half opacity over the start at half opacity, so both show and the
            // pixel is more opaque.
            if (buffered)
                EXPECT_TRUE (shows (pixel (overlap), halfOf ('r'))) << pixel (overlap).toString();
            else
                EXPECT_GT (pixel (overlap).getAlpha(), halfAlpha + 32) << pixel (overlap).toString();

            EXPECT_NEAR (pixel (laterAlong).getAlpha(), halfAlpha, alphaTolerance)
                << "later drawing keeps the passed opacity";
        }
}

TEST (PainterNineSlice, AppliesTheContextsOpacityPerPieceOrOnce)
{
    // At half opacity over a transparent canvas the two forms agree where pieces lie side by side, and differ
    // where an undersized area makes corners overlap: only the direct form lets the covered corners show.
    auto paint = [] (int width, int height, bool buffered)
    {
        auto canvas = makeCanvas (8, 8, juce::Colours::transparentBlack);
        juce::Graphics g (canvas);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.setOpacity (0.5f);
        SkinSlicePainters::drawNineSlice (g, makeNine (columns, rows), 1, 1, width, height, buffered);
        return canvas;
    };

    const auto bufferedFit = paint (6, 6, true), directFit = paint (6, 6, false);

    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_TRUE (shows (bufferedFit.getPixelAt (x, y), directFit.getPixelAt (x, y)))
                << x << "," << y << ": " << bufferedFit.getPixelAt (x, y).toString() << " vs "
                << directFit.getPixelAt (x, y).toString();

    // 2 x 2 at (1, 1): every corner covers (1, 1); bottom-right is drawn last.
    const auto bufferedSmall = paint (2, 2, true), directSmall = paint (2, 2, false);
    EXPECT_TRUE (shows (bufferedSmall.getPixelAt (1, 1), pieceColours.at ('i').withAlpha ((juce::uint8) 128)))
        << bufferedSmall.getPixelAt (1, 1).toString();
    EXPECT_GT (directSmall.getPixelAt (1, 1).getAlpha(), 128 + 32) << directSmall.getPixelAt (1, 1).toString();
}
