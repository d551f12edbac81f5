// The pictures that version-2 paints keep between paints (SkinPaintCache): the editor painted with them shows the
// pixels it shows without them, with both bundled skins, after a resize and after cells change their state; and
// what the cache holds stays bounded.

#include "DataFolderFixture.h"

#include "ui/editor/PluginEditor.h"

#include <optional>

namespace
{
    /** The bundled data folder loaded with a skin and a window size, an editor over it, and a pattern whose cells
        show every kind of bar (empty, one half, both halves, a full first half, chance flags). */
    struct BundledEditor
    {
        BundledEditor (const char* skinName, int width, int height)
        {
            TempDataFolder::writeProperties (data.folder.file ("Pelox KVT0 Settings.xml"),
                                             { { "Skin", skinName },
                                               { "WindowSizeW", juce::String (width) },
                                               { "WindowSizeH", juce::String (height) } });
            dataPath.emplace (data.folder.path());
            processor = std::make_unique<PeloxKvt1AudioProcessor>();
            EXPECT_TRUE (processor->isLoaded()) << processor->dataFolderMessage;

            for (int row = 0; row <= EngineLimits::accentRow; ++row)
            {
                auto* steps = processor->sequencer.rowSteps (row);

                for (int step = 0; step < EngineLimits::numSteps; ++step)
                {
                    const int kind = (row + step) % 5;
                    const uint8_t first = kind == 0 ? 0 : kind == 1 ? 127 : (uint8_t) (20 + 7 * step);
                    const uint8_t second = kind >= 3 ? (uint8_t) (110 - 5 * row) : 0;
                    const bool chance = row < EngineLimits::numTracks && step % 3 == 0;
                    steps->at (0, 0, 0, step) = (uint8_t) (first | (chance ? TrackSteps::chanceFlag : 0));
                    steps->at (0, 0, 1, step) = second;
                }
            }

            editor = std::make_unique<PeloxKvt1AudioProcessorEditor> (*processor);
            editor->timerCallback(); // places the controls
        }

        ~BundledEditor()
        {
            processor->editorBeingDeleted (editor.get());
            editor.reset();
            processor.reset();
        }

        /** The step cell of a row (8 = the accent row) and step. */
        PKVT1Button& cell (int row, int step) { return *editor->stepButtons[row * EngineLimits::numSteps + step]; }

        /** The editor and its children painted into a picture of its size, clipped to region as a window's
            repaint is, over an opaque ground that the region's outside keeps. */
        juce::Image paint (const juce::RectangleList<int>& region, bool cached)
        {
            editor->paintCache.setEnabled (cached);
            juce::Image picture (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), false);
            picture.clear (picture.getBounds(), juce::Colour (0xff204060));

            {
                juce::Graphics g (picture);

                if (g.reduceClipRegion (region))
                    editor->paintEntireComponent (g, true);
            }

            editor->paintCache.setEnabled (true);
            return picture;
        }

        juce::Image paintAll (bool cached)
        {
            return paint (juce::RectangleList<int> (editor->getLocalBounds()), cached);
        }

        /** The region of the cells of one step column, as the editor's timer invalidates it. */
        juce::RectangleList<int> column (int step)
        {
            juce::RectangleList<int> region;

            for (int row = 0; row <= EngineLimits::accentRow; ++row)
                if (cell (row, step).isVisible())
                    region.add (cell (row, step).getBounds());

            return region;
        }

        BundledDataCopy data;
        std::optional<ScopedDataPath> dataPath;
        std::unique_ptr<PeloxKvt1AudioProcessor> processor;
        std::unique_ptr<PeloxKvt1AudioProcessorEditor> editor;
    };

    /** Where two pictures of one size differ: how many pixels, the first one, the largest difference of a
        channel. */
    struct Difference
    {
        int pixels = 0;
        int largest = 0;
        juce::Point<int> first;

        std::string describe() const
        {
            return std::to_string (pixels) + " pixels differ, the first at " + first.toString().toStdString() +
                   ", by up to " + std::to_string (largest);
        }
    };

    Difference compare (const juce::Image& expected, const juce::Image& actual)
    {
        EXPECT_EQ (expected.getBounds(), actual.getBounds());
        const juce::Image::BitmapData a (expected, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (actual, juce::Image::BitmapData::readOnly);
        Difference difference;

        for (int y = 0; y < juce::jmin (a.height, b.height); ++y)
        {
            for (int x = 0; x < juce::jmin (a.width, b.width); ++x)
            {
                const auto p = a.getPixelColour (x, y).getARGB(), q = b.getPixelColour (x, y).getARGB();

                if (p == q)
                    continue;

                if (difference.pixels++ == 0)
                    difference.first = { x, y };

                for (int shift = 0; shift < 32; shift += 8)
                    difference.largest = juce::jmax (
                        difference.largest, std::abs ((int) ((p >> shift) & 0xff) - (int) ((q >> shift) & 0xff)));
            }
        }

        return difference;
    }

    /** The same pixels, with a message that says where they are not. */
    void expectSamePixels (const juce::Image& expected, const juce::Image& actual, const char* what)
    {
        const auto difference = compare (expected, actual);
        EXPECT_EQ (difference.pixels, 0) << what << ": " << difference.describe();
    }

    struct SkinAndSize
    {
        const char* skin;
        int width, height;
    };

    constexpr SkinAndSize skinsAndSizes[] = {
        { "Default", 1280, 688 },
        { "Default", 1920, 1080 },
        { "Graphite", 1280, 688 },
        { "Graphite", 1920, 1080 },
    };
} // namespace

TEST (SkinPaintCache, EditorPaintsWhatItPaintsUncachedColdWarmAndInARepaintedColumn)
{
    for (const auto& c : skinsAndSizes)
    {
        SCOPED_TRACE (std::string (c.skin) + " " + std::to_string (c.width) + " x " + std::to_string (c.height));
        BundledEditor bundled (c.skin, c.width, c.height);
        ASSERT_EQ (bundled.editor->getWidth(), c.width);
        ASSERT_EQ (bundled.editor->getHeight(), c.height);

        const auto uncached = bundled.paintAll (false);
        expectSamePixels (uncached, bundled.paintAll (true), "cold");
        expectSamePixels (uncached, bundled.paintAll (true), "warm");

        // A column repainted alone, as the playing column is: only the kept pictures' clipped parts.
        const auto region = bundled.column (5);
        expectSamePixels (bundled.paint (region, false), bundled.paint (region, true), "column");
    }
}

// Cells change what they show between two cached paints: the playing column moves, the keyboard cursor comes,
// a divider style that draws under the cell background, steps change their halves and chance flags. Each picture
// the change calls for must be the new state's, in a repaint of the changed cells and in a whole paint.
TEST (SkinPaintCache, CellsThatChangeTheirStateBetweenPaintsShowTheNewState)
{
    for (const auto& c : skinsAndSizes)
    {
        SCOPED_TRACE (std::string (c.skin) + " " + std::to_string (c.width) + " x " + std::to_string (c.height));
        BundledEditor bundled (c.skin, c.width, c.height);
        auto& processor = *bundled.processor;
        bundled.paintAll (true); // warms the cache with the first state

        processor.playAnimation = true;
        processor.sequencer.playing = true;
        processor.sequencer.currentStep = 6;
        processor.pcKeyEditing = true;
        processor.keyCursorTrack = 2;
        processor.keyCursorStep = 7;
        processor.dividerStyle = 1; // "B": under the background
        processor.horizontalDivider = 3;

        auto* steps = processor.sequencer.rowSteps (1);
        steps->at (0, 0, 0, 6) = (uint8_t) (90 | TrackSteps::chanceFlag);
        steps->at (0, 0, 1, 6) = 0;
        steps->at (0, 0, 0, 7) = 127;
        steps->at (0, 0, 1, 7) = 45;

        for (auto* cell : bundled.editor->stepButtons)
            cell->invalidateAndRepaint();

        juce::RectangleList<int> changed (bundled.column (6));
        changed.add (bundled.column (7));
        expectSamePixels (bundled.paint (changed, false), bundled.paint (changed, true), "repaint");
        expectSamePixels (bundled.paintAll (false), bundled.paintAll (true), "whole");

        // Back to the first textures: the playing column stops, the cursor goes, another divider style.
        processor.sequencer.playing = false;
        processor.pcKeyEditing = false;
        processor.dividerStyle = 2; // "C": over the bars
        expectSamePixels (bundled.paintAll (false), bundled.paintAll (true), "after");
    }
}

// The window grows and shrinks between cached paints: the background, the cells and the controls take their new
// sizes, and the cache keeps one background and the textures of one cell size.
//
// At 1280 x 688 and 1920 x 1080 the kept textures give the very pixels. At some other heights (800 among them) they
// do not quite: a direct stretch computes its sample rows in float from the cell's place in the window, so at a
// few rows it lands one 256th of a pixel away from where the same stretch at the origin lands, and a pixel there
// differs by one level (24 pixels at 1500 x 800, at most about 60 in a sweep of window sizes). A stale picture of
// another size or state differs in thousands of pixels by far more.
TEST (SkinPaintCache, AResizedEditorPaintsItsNewSizeAndKeepsOnlyThat)
{
    struct Size
    {
        int width, height;
        bool exact;
    };

    BundledEditor bundled ("Graphite", 1280, 688);
    auto& cache = bundled.editor->paintCache;
    bundled.paintAll (true);

    for (const auto& size : { Size { 1920, 1080, true }, Size { 1500, 800, false }, Size { 1280, 688, true } })
    {
        SCOPED_TRACE (std::to_string (size.width) + " x " + std::to_string (size.height));
        bundled.editor->setSize (size.width, size.height);
        bundled.editor->timerCallback();
        const auto difference = compare (bundled.paintAll (false), bundled.paintAll (true));

        if (size.exact)
        {
            EXPECT_EQ (difference.pixels, 0) << difference.describe();
        }
        else
        {
            EXPECT_LE (difference.largest, 1) << difference.describe();
            EXPECT_LE (difference.pixels, 100) << difference.describe();
        }

        // One background (the window's), one cell size's textures (at most one per skin image), the controls'.
        const auto& cell = bundled.cell (0, 0);
        const auto cellArea = (size_t) cell.getWidth() * (size_t) cell.getHeight();
        const auto windowArea = (size_t) size.width * (size_t) size.height;
        constexpr size_t largestControlArea = 300 * 120;
        EXPECT_LE (cache.bytesHeld(), 4 * (windowArea + SkinPaintCache::maximumCellTextures * cellArea +
                                           SkinPaintCache::maximumControlPictures * largestControlArea));
        EXPECT_LE (cache.pictureCount(),
                   1 + SkinPaintCache::maximumCellTextures + SkinPaintCache::maximumControlPictures);
    }
}

// What the cache keeps and when it makes a picture anew, request by request.
TEST (SkinPaintCache, MakesAPictureOncePerSourceSizeAndStateAndBoundsWhatItKeeps)
{
    const auto makeImage = [] (int width, int height, juce::uint32 argb)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        image.clear (image.getBounds(), juce::Colour (argb));
        return image;
    };

    const auto texture = makeImage (8, 8, 0xff336699);
    const auto otherTexture = makeImage (8, 8, 0xff993366); // another skin's image of the same size
    NineSlices pieces;

    for (auto& piece : pieces)
    {
        piece.image = makeImage (2, 2, 0x80ffffff);
        piece.width = piece.height = 2;
    }

    SkinPaintCache cache;
    const auto made = [&] { return cache.picturesMade(); };

    // Cell textures: one per image, part and size; another size drops the old size's.
    const auto first = cache.cellTexture (texture, { 0, 0, 8, 8 }, 30, 20);
    EXPECT_EQ (made(), 1);
    EXPECT_EQ (first.getWidth(), 30);
    EXPECT_EQ (first.getHeight(), 20);
    EXPECT_EQ (cache.cellTexture (texture, { 0, 0, 8, 8 }, 30, 20), first) << "kept";
    EXPECT_NE (cache.cellTexture (texture, { 0, 0, 4, 4 }, 30, 20), first) << "another part";
    EXPECT_NE (cache.cellTexture (otherTexture, { 0, 0, 8, 8 }, 30, 20), first) << "another image";
    EXPECT_EQ (made(), 3);
    EXPECT_EQ (cache.pictureCount(), 3u);
    EXPECT_EQ (cache.cellTexture (texture, { 0, 0, 8, 8 }, 31, 20).getWidth(), 31);
    EXPECT_EQ (cache.pictureCount(), 1u) << "another cell size drops the old one's";

    // The background: one picture, made again for another size or other pieces.
    const auto background = cache.background (pieces, 100, 50);
    EXPECT_EQ (cache.background (pieces, 100, 50), background);
    EXPECT_EQ (cache.background (pieces, 100, 51).getHeight(), 51);
    auto otherPieces = pieces;
    otherPieces[4].image = makeImage (2, 2, 0xff000000);
    const auto otherBackground = cache.background (otherPieces, 100, 51);
    EXPECT_NE (cache.background (pieces, 100, 51), otherBackground);
    EXPECT_EQ (cache.pictureCount(), 2u) << "one cell texture and one background";
    EXPECT_EQ (made(), 8);

    // Control pictures: never more than the limit; the editor's resize drops them.
    for (int width = 1; width <= (int) SkinPaintCache::maximumControlPictures + 10; ++width)
        cache.controlNineSlice (pieces, width, 10);

    EXPECT_LE (cache.pictureCount(), 2 + SkinPaintCache::maximumControlPictures);
    cache.dropControlPictures();
    EXPECT_EQ (cache.pictureCount(), 2u);

    // Nothing to make: empty sizes and missing images.
    EXPECT_FALSE (cache.cellTexture ({}, { 0, 0, 8, 8 }, 30, 20).isValid());
    EXPECT_FALSE (cache.background (pieces, 0, 50).isValid());
    EXPECT_FALSE (cache.controlThreeSlice ({}, true, 0).isValid());

    // Disabled, it keeps nothing and makes every picture anew.
    cache.setEnabled (false);
    EXPECT_EQ (cache.pictureCount(), 0u);
    const auto before = made();
    cache.background (pieces, 100, 50);
    cache.background (pieces, 100, 50);
    EXPECT_EQ (made(), before + 2);
    EXPECT_EQ (cache.bytesHeld(), 0u);
}
