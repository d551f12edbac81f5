#include "engine/datafolder/SkinSlicer.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour magenta (0xffff00ff);

    /** Content pixel (x, y) is opaque with red = x and green = y, so a piece shows where each pixel came from.
        The frame is transparent except for magenta runs of the given lengths; a run length of -1 marks the
        whole line. */
    struct MarkedImage
    {
        int width, height;
        int topFromStart = 0, leftFromStart = 0, bottomFromEnd = 0, rightFromEnd = 0;

        juce::Image make() const
        {
            juce::Image image (juce::Image::ARGB, width, height, true);

            for (int y = 1; y < height - 1; ++y)
                for (int x = 1; x < width - 1; ++x)
                    image.setPixelAt (x, y, juce::Colour ((juce::uint8) x, (juce::uint8) y, (juce::uint8) 0x40));

            auto run = [] (int length, int lineLength) { return length < 0 ? lineLength : length; };

            for (int i = 0; i < run (topFromStart, width); ++i)
                image.setPixelAt (i, 0, magenta);
            for (int i = 0; i < run (leftFromStart, height); ++i)
                image.setPixelAt (0, i, magenta);
            for (int i = 0; i < run (bottomFromEnd, width); ++i)
                image.setPixelAt (width - 1 - i, height - 1, magenta);
            for (int i = 0; i < run (rightFromEnd, height); ++i)
                image.setPixelAt (width - 1, height - 1 - i, magenta);

            return image;
        }
    };

    /** Checks a piece's size and that each of its pixels is the source pixel at origin + (x, y). */
    void expectPiece (const SkinPiece& piece, int width, int height, int originX, int originY)
    {
        EXPECT_EQ (piece.getWidth(), width);
        EXPECT_EQ (piece.getHeight(), height);

        if (width <= 0 || height <= 0)
        {
            EXPECT_FALSE (piece.hasPixels());
            return;
        }

        ASSERT_TRUE (piece.hasPixels());
        ASSERT_EQ (piece.image.getWidth(), width);
        ASSERT_EQ (piece.image.getHeight(), height);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto pixel = piece.image.getPixelAt (x, y);
                ASSERT_EQ (pixel.getRed(), originX + x) << "at " << x << "," << y;
                ASSERT_EQ (pixel.getGreen(), originY + y) << "at " << x << "," << y;
                ASSERT_EQ (pixel.getAlpha(), 255);
            }
    }

    void expectNine (const NineSlices& pieces, const int (&widths)[3], const int (&heights)[3], const int (&ox)[3],
                     const int (&oy)[3])
    {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
            {
                SCOPED_TRACE ("piece " + std::to_string (row * 3 + column));
                expectPiece (pieces[(size_t) (row * 3 + column)], widths[column], heights[row], ox[column], oy[row]);
            }
    }
} // namespace

TEST (SkinSlicer, ScansFindTheCutOnePixelBeforeTheRunBoundary)
{
    struct Case
    {
        const char* marks; // 'm' = magenta
        int fromStart, fromEnd;
    };

    const Case cases[] = {
        { "mmmm......mmm", 2, 8 }, // start run of 4 cuts at 2; end run's first unmarked index 9 cuts at 8
        { ".............", 0, 0 }, { "mmmmmmmmmmmmm", 11, -2 }, { "m...........m", -1, 10 }, { "", 0, 0 },
    };

    for (auto& c : cases)
    {
        const std::string marks = c.marks;
        auto isMarked = [&] (int i) { return marks[(size_t) i] == 'm'; };
        EXPECT_EQ (SkinSlicer::scanFromStart ((int) marks.size(), isMarked), c.fromStart) << marks;
        EXPECT_EQ (SkinSlicer::scanFromEnd ((int) marks.size(), isMarked), c.fromEnd) << marks;
    }
}

TEST (SkinSlicer, NineSliceOfTheButtonExample)
{
    // Top run x 0..11, left run y 0..9, bottom run x 101..90, right run y 51..42.
    const auto image = MarkedImage { 102, 52, 12, 10, 12, 10 }.make();
    NineSlices pieces;
    SkinSlicer::sliceNine (image, pieces);

    expectNine (pieces, { 10, 78, 12 }, { 8, 32, 10 }, { 1, 11, 89 }, { 1, 9, 41 });
}

TEST (SkinSlicer, NineSliceOfMalformedAndMissingMarks)
{
    {
        SCOPED_TRACE ("no magenta: the last pieces hold everything");
        NineSlices pieces;
        SkinSlicer::sliceNine (MarkedImage { 20, 14 }.make(), pieces);
        expectNine (pieces, { 0, 0, 18 }, { 0, 0, 12 }, { 1, 1, 1 }, { 1, 1, 1 });
    }
    {
        SCOPED_TRACE ("top and bottom rows magenta along their whole length");
        NineSlices pieces;
        SkinSlicer::sliceNine (MarkedImage { 20, 14, -1, 0, -1, 0 }.make(), pieces);
        // a = 18, c = -2: the left pieces hold the content, the middle ones are negative, the right ones
        // 20 wide and starting left of the source, where pixels read as transparent.
        EXPECT_EQ (pieces[3].getWidth(), 18);
        EXPECT_EQ (pieces[4].getWidth(), -20);
        EXPECT_FALSE (pieces[4].hasPixels());
        ASSERT_EQ (pieces[5].getWidth(), 20);
        ASSERT_TRUE (pieces[5].hasPixels());
        EXPECT_EQ (pieces[5].image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (pieces[5].image.getPixelAt (2, 1).getRed(), 1);
    }
    {
        SCOPED_TRACE ("empty source: no scan, sizes 0, 0, -2");
        NineSlices pieces;
        SkinSlicer::sliceNine ({}, pieces);

        for (size_t i = 0; i < 9; ++i)
        {
            EXPECT_EQ (pieces[i].getWidth(), i % 3 == 2 ? -2 : 0);
            EXPECT_EQ (pieces[i].getHeight(), i / 3 == 2 ? -2 : 0);
            EXPECT_FALSE (pieces[i].hasPixels());
        }
    }
    {
        SCOPED_TRACE ("one pixel");
        NineSlices pieces;
        juce::Image dot (juce::Image::ARGB, 1, 1, true);
        dot.setPixelAt (0, 0, magenta);
        SkinSlicer::sliceNine (dot, pieces);
        // Every cut runs past the image: the corner piece reads only from outside it.
        EXPECT_EQ (pieces[0].getWidth(), -1);
        ASSERT_EQ (pieces[8].getWidth(), 1);
        ASSERT_EQ (pieces[8].getHeight(), 1);
        EXPECT_EQ (pieces[8].image.getPixelAt (0, 0).getAlpha(), 0);
    }
}

TEST (SkinSlicer, ThreeSlicesCutAlongTheirOneMarkerLine)
{
    {
        SCOPED_TRACE ("horizontal: marks in the top row from both ends");
        // Top row: run of 8 from the start (a = 6), run of 5 from the end (first unmarked 34, c = 33).
        auto image = MarkedImage { 40, 12, 8 }.make();
        for (int x = 35; x < 40; ++x)
            image.setPixelAt (x, 0, magenta);

        ThreeSlices pieces;
        SkinSlicer::sliceThreeHorizontal (image, pieces);
        expectPiece (pieces[0], 6, 10, 1, 1);
        expectPiece (pieces[1], 27, 10, 7, 1);
        expectPiece (pieces[2], 5, 10, 34, 1);
    }
    {
        SCOPED_TRACE ("vertical: marks in the left column from both ends");
        auto image = MarkedImage { 12, 40, 0, 8 }.make();
        for (int y = 35; y < 40; ++y)
            image.setPixelAt (0, y, magenta);

        ThreeSlices pieces;
        SkinSlicer::sliceThreeVertical (image, pieces);
        expectPiece (pieces[0], 10, 6, 1, 1);
        expectPiece (pieces[1], 10, 27, 1, 7);
        expectPiece (pieces[2], 10, 5, 1, 34);
    }
    {
        SCOPED_TRACE ("empty sources");
        ThreeSlices horizontal, vertical;
        SkinSlicer::sliceThreeHorizontal ({}, horizontal);
        SkinSlicer::sliceThreeVertical ({}, vertical);

        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_FALSE (horizontal[i].hasPixels());
            EXPECT_FALSE (vertical[i].hasPixels());
        }

        EXPECT_EQ (horizontal[2].getWidth(), -2);
        EXPECT_EQ (horizontal[0].getHeight(), -2);
        EXPECT_EQ (vertical[2].getHeight(), -2);
        EXPECT_EQ (vertical[0].getWidth(), -2);
    }
}
