// Step cells painted into images with synthetic skins of both versions, checked on pixels: the bars of the two
// halves, the display floors, the chance dice, the divider, the playing column, the keyboard cursor, hover and
// click zones, and the cache of the colour-drawn skins (each cell's, and the pictures cells share).

#include "DirtyRegionRecorder.h"
#include "StepCellFixture.h"

#include "ui/stepgrid/CellPictureCache.h"

namespace
{
    // Short names for the fixture's 60 x 127 cell, used as the default size of the solid images
    // and as the bound of every probe.
    constexpr int w = StepCellFixture::cellWidth;
    constexpr int h = StepCellFixture::cellHeight;

    // Each skin picture gets its own pure colour, so the colour of a probed pixel tells which
    // layer was drawn last at that point.
    const juce::Colour background (0xff0000ffu); // "ButtonTexture.png"
    const juce::Colour barTexture (0xff00ff00u); // "ButtonTexture2.png"
    const juce::Colour dice (0xffff00ffu);
    const juce::Colour zoneColour (0xff808080u);

    /** The colour of "ButtonTexture<index + 3>.png". */
    juce::Colour extraTexture (int index)
    {
        // The red channel tells the eight pictures apart and green and blue stay fixed; for
        // example, index 2 gives (60, 200, 17) and index 7 gives (160, 200, 17).
        return juce::Colour::fromRGB ((juce::uint8) (20 + 20 * index), 200, 17);
    }

    juce::Image solidImage (juce::Colour colour, int width = w, int height = h)
    {
        // The image is created without clearing and then filled with the colour, so no
        // uninitialised pixel is left.
        juce::Image image (juce::Image::ARGB, width, height, false);
        image.clear (image.getBounds(), colour);
        return image;
    }

    /** A version-2 skin whose images are solid colours of the cell's size, so nothing is scaled. */
    void makeVersionTwoSkin (SkinData& skin)
    {
        // All pictures are the cell's size, so each one lands pixel for pixel and a probe reads
        // the picture's colour unchanged.
        skin.version = 2;
        skin.buttonTexture = solidImage (background);
        skin.buttonTexture2 = solidImage (barTexture);
        skin.diceImage = solidImage (dice);
        skin.cornerAreasColour = zoneColour;
        skin.buttonOffsets1 = 2;

        // Fills all eight entries, which the comment on extraTexture ties to ButtonTexture3 to
        // ButtonTexture10.
        for (int i = 0; i < 8; ++i)
            skin.buttonTextures[(size_t) i] = solidImage (extraTexture (i));
    }

    // The fill, the bar colours and the mark colours below are all different, so the
    // cached-picture tests can tell each layer from a single pixel.
    const juce::Colour cellFill = juce::Colours::red;
    const juce::Colour outerBar (0xff101010u);
    const juce::Colour innerBar (0xff20e020u);

    /** A colour-drawn skin without images (their layers are left out) and without a shadow. */
    void makeVersionOneSkin (StepCellFixture& fixture)
    {
        auto& skin = fixture.harness->skin;
        // Mark colours: hover is cyan, a press is white, hover on an accent is orange and the
        // divider is blue; the playing column shares the hover's cyan, so those two cases are told
        // apart by their setup only.
        skin.version = 1;
        skin.buttonOffsets1 = 2;
        skin.buttonOffsets2 = 3;
        skin.buttonOffsets3 = 4;
        skin.buttonOffsets4 = 6;
        skin.buttonOffsets5 = 2;
        skin.buttonColour1 = outerBar;
        skin.buttonColour2 = innerBar;
        skin.buttonOverColour = juce::Colour (0xff00ffffu);
        skin.buttonDragginColour = juce::Colour (0xffffffffu);
        skin.buttonAccentOverColour = juce::Colour (0xffff8000u);
        skin.horizontalDividerColour = juce::Colour (0xff0000ffu);
        skin.stepPlayingColour = juce::Colour (0xff00ffffu);
        skin.cornerAreasColour = zoneColour;
        fixture.cell.cellColour = cellFill;
        // A radius of 0 is the "no shadow" case; ShadowOnlyWithARadius checks that it leaves the
        // fill untouched beside the bar.
        fixture.cell.dropShadow = juce::DropShadow (juce::Colours::black, 0, {});
    }

    // Calls paint straight into a transparent image, so any pixel the cell leaves unpainted reads
    // alpha 0. Each side is kept at least 1, so the zero-sized cell in the cache test still has an
    // image to paint into.
    juce::Image paintCell (PKVT1Button& cell)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, cell.getWidth()), juce::jmax (1, cell.getHeight()), true);
        juce::Graphics g (image);
        cell.paint (g);
        return image;
    }

    void setStep (StepCellFixture& fixture, uint8_t first, uint8_t second, bool chance = false)
    {
        // Writes both halves of the cell's column at pattern 0, variation 0; the chance flag is
        // ORed into the first-half byte only.
        fixture.steps().at (0, 0, 0, fixture.cell.column) = (uint8_t) (first | (chance ? TrackSteps::chanceFlag : 0));
        fixture.steps().at (0, 0, 1, fixture.cell.column) = second;
    }

    bool isBar (juce::Colour c)
    {
        // True only for a strong green with weak red and blue: barTexture (0, 255, 0) passes,
        // while the blue background and the magenta dice fail.
        return c.getGreen() > 128 && c.getBlue() < 128 && c.getRed() < 128;
    }

    // One pixel to check and whether the bar picture is expected there.
    struct Probe
    {
        int x, y;
        bool bar;
    };

    // One step value pair on one row, painted at one cell width, with the probes that describe the
    // result.
    struct BarCase
    {
        const char* name;
        int row;
        uint8_t first, second;
        int width;
        std::vector<Probe> probes;
    };
} // namespace

//==============================================================================
TEST (StepCellPaintVersionTwo, BarsFollowTheHalves)
{
    // The cell is 127 high, so a level of v fills the rows from 127 - v down to 126; for example,
    // first = 64 starts at row 63 and second = 100 starts at row 27. The first half covers the
    // left side, the second the right, with an empty gap at columns 29 and 30. Level 1 is raised
    // to a floor 6 rows high (rows 121 to 126). A full first half on its own covers the whole
    // width.
    const BarCase cases[] = {
        { "empty track step", 0, 0, 0, w, { { 5, 126, false }, { 55, 126, false } } },
        { "first half full: the whole texture", 0, 127, 0, w, { { 5, 0, true }, { 55, 0, true }, { 30, 0, true } } },
        { "first half only: one bar across",
          0,
          64,
          0,
          w,
          { { 5, 63, true }, { 5, 62, false }, { 30, 63, true }, { 55, 63, true } } },
        { "both halves: two bars and a gap",
          0,
          64,
          100,
          w,
          { { 5, 63, true },
            { 5, 62, false },
            { 55, 27, true },
            { 55, 26, false },
            { 29, 126, false },
            { 30, 126, false },
            { 28, 126, true },
            { 31, 126, true } } },
        { "second half only", 0, 0, 50, w, { { 5, 126, false }, { 55, 77, true }, { 55, 76, false } } },
        { "track level 1 shows 6", 0, 1, 0, w, { { 5, 121, true }, { 5, 120, false } } },
        { "empty accent step shows both floors",
          8,
          0,
          0,
          w,
          { { 5, 121, true }, { 55, 121, true }, { 5, 120, false }, { 55, 120, false } } },
        { "odd width clears the whole right half",
          0,
          64,
          100,
          w + 1,
          { { w, 26, false }, { w, 40, true }, { w - 3, 26, false } } },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh fixture, so the skin, size and step values of one case never
        // carry over into the next.
        StepCellFixture fixture (c.row, 2);
        makeVersionTwoSkin (fixture.harness->skin);
        // The "odd width" case uses 61 columns: column 60 must still belong to the right half, and
        // it must be cleared above that half's bar.
        fixture.cell.setSize (c.width, h);
        setStep (fixture, c.first, c.second);
        const auto image = paintCell (fixture.cell);

        // A failure names the case and the probed point.
        for (const auto& probe : c.probes)
            EXPECT_EQ (isBar (image.getPixelAt (probe.x, probe.y)), probe.bar)
                << c.name << " at " << probe.x << "," << probe.y;
    }
}

// All cases probe (30, 10), above any bar of an empty step, so the only thing that can cover it is
// the mark under test or the background.
TEST (StepCellPaintVersionTwo, MarksDrawTheirTextures)
{
    // What covers a point above the bars (30, 10) of an empty step at column 4, by the view state.
    const struct
    {
        const char* name;
        std::function<void (StepCellFixture&)> setUp;
        juce::Colour expected;
    } cases[] = {
        { "plain", [] (StepCellFixture&) {}, background },
        { "chance step with value 0 shows the dice",
          [] (StepCellFixture& f) { f.steps().at (0, 0, 0, 4) = TrackSteps::chanceFlag; }, dice },
        { "divider style A over the bars",
          [] (StepCellFixture& f)
          {
              // Column 4 lies on a divider of 4 or of 2 but not of 3. Styles 0 and 5 draw extra
              // textures 1 and 7, style 4 is drawn underneath the background, and styles 6 and -4
              // draw nothing.
              f.harness->horizontalDivider = 4;
              f.harness->dividerStyle = 0;
          },
          extraTexture (1) },
        { "divider style F over the bars",
          [] (StepCellFixture& f)
          {
              f.harness->horizontalDivider = 2;
              f.harness->dividerStyle = 5;
          },
          extraTexture (7) },
        { "divider style E under the background",
          [] (StepCellFixture& f)
          {
              f.harness->horizontalDivider = 4;
              f.harness->dividerStyle = 4;
          },
          background },
        { "column not on the divider",
          [] (StepCellFixture& f)
          {
              f.harness->horizontalDivider = 3;
              f.harness->dividerStyle = 0;
          },
          background },
        { "damaged divider style draws none",
          [] (StepCellFixture& f)
          {
              f.harness->horizontalDivider = 4;
              f.harness->dividerStyle = 6;
          },
          background },
        { "negative divider draws none",
          [] (StepCellFixture& f)
          {
              f.harness->horizontalDivider = -4;
              f.harness->dividerStyle = 0;
          },
          background },
        { "playing column",
          [] (StepCellFixture& f)
          {
              // The playing column shows when the current step matches the cell's column 4 and
              // editVariation is 4; with editVariation 1 the same position leaves the background.
              f.harness->playAnimation = true;
              f.harness->sequencer.playing = true;
              f.harness->sequencer.currentStep = 4;
              f.harness->sequencer.editVariation = 4;
          },
          extraTexture (0) },
        { "playing column while another variation is edited",
          [] (StepCellFixture& f)
          {
              f.harness->playAnimation = true;
              f.harness->sequencer.playing = true;
              f.harness->sequencer.currentStep = 4;
              f.harness->sequencer.editVariation = 1;
          },
          background },
        { "keyboard cursor replaces the background",
          [] (StepCellFixture& f)
          {
              f.harness->pcKeyEditing = true;
              f.harness->keyCursorTrack = 0;
              f.harness->keyCursorStep = 4;
          },
          extraTexture (2) },
        { "hover",
          [] (StepCellFixture& f)
          {
              // The pointer sits in the middle, away from the 18-pixel corner areas, so the hover
              // texture is drawn and no click zone is.
              f.cell.pointer.overOrDragging = true;
              f.cell.pointer.position = { 30, 60 };
          },
          extraTexture (2) },
    };

    for (const auto& c : cases)
    {
        // Column 4 is used, so the divider and playing-column cases can reach this cell.
        StepCellFixture fixture (0, 4);
        makeVersionTwoSkin (fixture.harness->skin);
        c.setUp (fixture);
        EXPECT_EQ (paintCell (fixture.cell).getPixelAt (30, 10), c.expected) << c.name;
    }
}

TEST (StepCellPaintVersionTwo, ClickZonesFollowTheMouseOnTrackRowsOnly)
{
    // The fixture sets cornerAreas to 18, so a mouse within 18 pixels of an edge lights that
    // edge's zone. For example, x = 5 lights the left zone and x = 55 (60 - 5) the right, while y
    // = 120 lies within 18 of the 127-high bottom edge.
    const struct
    {
        int row;
        juce::Point<int> mouse;
        bool pressed;
        juce::Point<int> probe;
        bool zone;
    } cases[] = {
        { 0, { 5, 60 }, false, { 10, 60 }, true },                                                // left
        { 0, { 5, 60 }, false, { 50, 60 }, false },   { 0, { 55, 60 }, false, { 50, 60 }, true }, // right
        { 0, { 30, 120 }, false, { 30, 115 }, true },                                             // bottom
        { 0, { 30, 5 }, false, { 30, 10 }, true },                                                // top
        { 0, { 30, 60 }, false, { 30, 10 }, false },                                              // middle: none
        { 0, { 5, 60 }, true, { 10, 60 }, false },                                                // pressed: none
        { 8, { 5, 60 }, false, { 10, 60 }, false },                                               // accent row: none
    };

    for (const auto& c : cases)
    {
        // Column 3 stays off the dividers and the cursor, so the probe sees only the background or
        // the zone colour.
        StepCellFixture fixture (c.row, 3);
        makeVersionTwoSkin (fixture.harness->skin);
        fixture.harness->showRedSections = true;
        // Both leading flags are set; the third flag is the case's press, and a press hides every
        // zone.
        fixture.cell.pointer = { true, true, c.pressed, c.mouse };
        const auto pixel = paintCell (fixture.cell).getPixelAt (c.probe.x, c.probe.y);
        EXPECT_EQ (pixel == zoneColour, c.zone)
            << "row " << c.row << " mouse " << c.mouse.toString() << " probe " << c.probe.toString();
    }

    // With showRedSections off, the mouse position that lit the left zone above leaves that zone
    // undrawn.
    StepCellFixture hidden (0, 3);
    makeVersionTwoSkin (hidden.harness->skin);
    hidden.harness->showRedSections = false;
    hidden.cell.pointer = { true, true, false, { 5, 60 } };
    EXPECT_NE (paintCell (hidden.cell).getPixelAt (10, 60), zoneColour);
}

TEST (StepCellPaintVersionTwo, MissingImagesAndDamagedIndicesDrawNothing)
{
    // A version-2 skin with no pictures at all: bars, a chance step, a divider that divides column
    // 0 and key editing are all set, yet the pixel stays transparent.
    StepCellFixture fixture (0, 0);
    fixture.harness->skin.version = 2; // no images at all
    fixture.harness->horizontalDivider = 4;
    fixture.harness->pcKeyEditing = true;
    setStep (fixture, 64, 100, true);
    const auto image = paintCell (fixture.cell);
    EXPECT_EQ (image.getPixelAt (30, 100).getAlpha(), 0);

    // A pattern or variation out of range shows an empty step instead of indexing past the bytes.
    StepCellFixture damaged (0, 0);
    makeVersionTwoSkin (damaged.harness->skin);
    setStep (damaged, 127, 127);
    damaged.harness->sequencer.currentPattern = 9;
    EXPECT_FALSE (isBar (paintCell (damaged.cell).getPixelAt (5, 120)));
    damaged.harness->sequencer.currentPattern = 0;
    damaged.harness->sequencer.editVariation = 7;
    EXPECT_FALSE (isBar (paintCell (damaged.cell).getPixelAt (5, 120)));
}

//==============================================================================
TEST (StepCellPaintCached, BarsFollowTheHalves)
{
    // Version-1 bars are judged by an exact match with the inner bar colour.
    const auto inner = [] (juce::Colour c) { return c == innerBar; };

    // Same halves as the version-2 test, drawn with colours and the offsets set by
    // makeVersionOneSkin. Here level 1 is raised to 30 rows instead of 6, and the bars and the gap
    // sit at positions set by those offsets.
    const struct
    {
        const char* name;
        int row;
        uint8_t first, second;
        std::vector<std::pair<juce::Point<int>, bool>> probes; // point, inner bar colour expected
    } cases[] = {
        { "empty track step", 0, 0, 0, { { { 30, 120 }, false }, { { 10, 120 }, false }, { { 50, 120 }, false } } },
        { "track level 1 shows 30", 0, 1, 0, { { { 30, 110 }, true }, { { 30, 95 }, false } } },
        { "first half only: one bar across",
          0,
          64,
          0,
          { { { 10, 100 }, true }, { { 30, 100 }, true }, { { 50, 100 }, true }, { { 30, 60 }, false } } },
        { "both halves: two bars",
          0,
          64,
          100,
          { { { 45, 40 }, true }, { { 15, 40 }, false }, { { 15, 80 }, true }, { { 31, 100 }, false } } },
        { "empty accent step shows both floors",
          8,
          0,
          0,
          { { { 15, 110 }, true }, { { 45, 110 }, true }, { { 15, 90 }, false } } },
    };

    for (const auto& c : cases)
    {
        StepCellFixture fixture (c.row, 1);
        makeVersionOneSkin (fixture);
        setStep (fixture, c.first, c.second);
        const auto image = paintCell (fixture.cell);

        for (const auto& [point, expected] : c.probes)
            EXPECT_EQ (inner (image.getPixelAt (point.x, point.y)), expected) << c.name << " at " << point.toString();

        // The corner at (1, 60) lies outside the rounded fill and stays transparent; (30, 3) near
        // the top is the plain fill in every case.
        EXPECT_EQ (image.getPixelAt (1, 60).getAlpha(), 0) << c.name; // outside the cell's rounded fill
        EXPECT_EQ (image.getPixelAt (30, 3), cellFill) << c.name;
    }
}

TEST (StepCellPaintCached, RendersOncePerChangeAndKeepsItsSizeUntilInvalidated)
{
    // paintedValues records the two step values the cached picture was made from; cellImage takes
    // the cell's width.
    StepCellFixture fixture (0, 1);
    makeVersionOneSkin (fixture);
    setStep (fixture, 64, 0);
    paintCell (fixture.cell);
    EXPECT_EQ (fixture.cell.paintedValues[0], 64);
    EXPECT_EQ (fixture.cell.paintedValues[1], 0);
    ASSERT_TRUE (fixture.cell.cellImage.isValid());
    EXPECT_EQ (fixture.cell.cellImage.getWidth(), w);

    // The hover is part of the cached picture: without an invalidation it does not show.
    fixture.cell.pointer = { true, true, false, { 30, 60 } };
    // The pointer change alone reuses the old picture; invalidateAndRepaint makes the next paint
    // render the hover cyan, and a pressed button renders white.
    EXPECT_EQ (paintCell (fixture.cell).getPixelAt (30, 10), cellFill);
    fixture.cell.invalidateAndRepaint();
    EXPECT_EQ (paintCell (fixture.cell).getPixelAt (30, 10), juce::Colour (0xff00ffffu));
    fixture.cell.pointer.buttonDown = true;
    fixture.cell.invalidateAndRepaint();
    EXPECT_EQ (paintCell (fixture.cell).getPixelAt (30, 10), juce::Colours::white);
    fixture.cell.pointer = {};

    // A change of the step's values renders anew by itself.
    setStep (fixture, 110, 0);
    EXPECT_EQ (paintCell (fixture.cell).getPixelAt (30, 40), innerBar);

    // A resize alone keeps the cached picture; the invalidation renders at the new size.
    fixture.cell.setSize (80, h);
    paintCell (fixture.cell);
    EXPECT_EQ (fixture.cell.cellImage.getWidth(), w);
    fixture.cell.invalidateAndRepaint();
    paintCell (fixture.cell);
    EXPECT_EQ (fixture.cell.cellImage.getWidth(), 80);
    EXPECT_EQ (fixture.cell.barImage.getWidth(), 80);

    // A zero-sized cell makes no image.
    StepCellFixture empty (0, 1);
    makeVersionOneSkin (empty);
    empty.cell.setSize (0, 0);
    paintCell (empty.cell);
    EXPECT_FALSE (empty.cell.cellImage.isValid());
    EXPECT_FALSE (empty.cell.barImage.isValid());
}

TEST (StepCellPaintCached, MarksOverTheCachedPicture)
{
    // The key cursor's tint is yellow at 24% over the red fill: red stays 255, green rises to
    // about 61 (0.24 x 255) and blue stays 0.
    const auto tinted = cellFill.overlaidWith (juce::Colour (0xffffff00u).withAlpha (0.24f));

    const struct
    {
        const char* name;
        int row;
        std::function<void (StepCellFixture&)> setUp;
        juce::Point<int> probe;
        juce::Colour expected;
    } cases[] = {
        { "plain", 0, [] (StepCellFixture&) {}, { 30, 10 }, cellFill },
        { "divider fills the cell",
          0,
          [] (StepCellFixture& f) { f.harness->horizontalDivider = 4; },
          { 30, 10 },
          juce::Colour (0xff0000ffu) },
        { "damaged divider style draws none",
          0,
          [] (StepCellFixture& f)
          {
              f.harness->horizontalDivider = 4;
              f.harness->dividerStyle = -1;
          },
          { 30, 10 },
          cellFill },
        { "playing column",
          0,
          [] (StepCellFixture& f)
          {
              f.harness->playAnimation = true;
              f.harness->sequencer.playing = true;
              f.harness->sequencer.currentStep = 4;
              f.harness->sequencer.editVariation = 4;
          },
          { 30, 10 },
          juce::Colour (0xff00ffffu) },
        { "keyboard cursor on a track row",
          0,
          [] (StepCellFixture& f)
          {
              f.harness->pcKeyEditing = true;
              f.harness->keyCursorTrack = 0;
              f.harness->keyCursorStep = 4;
          },
          { 30, 10 },
          tinted },
        { "keyboard cursor on the accent row's second half leaves the first",
          8,
          [] (StepCellFixture& f)
          {
              f.harness->pcKeyEditing = true;
              f.harness->keyCursorTrack = 8;
              f.harness->keyCursorStep = 4;
              f.harness->keyCursorHalf = 1;
          },
          { 10, 10 },
          cellFill },
        { "keyboard cursor on the accent row's second half",
          8,
          [] (StepCellFixture& f)
          {
              f.harness->pcKeyEditing = true;
              f.harness->keyCursorTrack = 8;
              f.harness->keyCursorStep = 4;
              f.harness->keyCursorHalf = 1;
          },
          { 45, 10 },
          tinted },
        { "accent bar under the mouse",
          8,
          [] (StepCellFixture& f) {
              // A mouse low on the accent row's left half shows that half's bar in
              // buttonAccentOverColour, checked at (15, 110).
              f.cell.pointer = { true, true, false, { 10, 120 } };
          },
          { 15, 110 },
          juce::Colour (0xffff8000u) },
        { "chance dice",
          0,
          [] (StepCellFixture& f)
          {
              // The version-1 skin has no dice picture, so this case adds one before marking the
              // step as a chance step.
              f.harness->skin.diceImage = solidImage (dice);
              f.steps().at (0, 0, 0, 4) = TrackSteps::chanceFlag;
          },
          { 30, 10 },
          dice },
    };

    for (const auto& c : cases)
    {
        StepCellFixture fixture (c.row, 4);
        makeVersionOneSkin (fixture);
        // Every step is zeroed first, so the accent row starts empty like the track rows.
        setStep (fixture, 0, 0); // the accent row starts full
        c.setUp (fixture);
        const auto pixel = paintCell (fixture.cell).getPixelAt (c.probe.x, c.probe.y);
        // The sum of the channel differences may be at most 3, which absorbs rounding in blends
        // such as the tinted colour.
        EXPECT_LE (std::abs (pixel.getRed() - c.expected.getRed()) +
                       std::abs (pixel.getGreen() - c.expected.getGreen()) +
                       std::abs (pixel.getBlue() - c.expected.getBlue()),
                   3)
            << c.name << ": " << pixel.toString() << " vs " << c.expected.toString();
    }
}

TEST (StepCellPaintCached, ShadowOnlyWithARadius)
{
    // The shadow darkens the cell just left of the bar; a radius of 0 leaves the cell's colour there.
    for (const int radius : { 0, 4 })
    {
        StepCellFixture fixture (0, 1);
        makeVersionOneSkin (fixture);
        // The shadow's radius is the only change between the two runs, so a change in the pixel at
        // (3, 100) comes from the shadow alone.
        fixture.cell.dropShadow = juce::DropShadow (juce::Colours::black, radius, {});
        setStep (fixture, 100, 0);
        const auto pixel = paintCell (fixture.cell).getPixelAt (3, 100);
        EXPECT_EQ (pixel == cellFill, radius == 0) << "radius " << radius << ": " << pixel.toString();
    }
}

//==============================================================================
TEST (StepCellHover, APointerGoneWithoutAnExitIsPaintedAwayOnTheCheck)
{
    // A modal window keeps the cell's mouseExit from it; the editor's timer asks every cell to check instead.
    // Both skins: the cached picture must be rendered again, the version-2 one at least repainted.
    for (const int version : { 1, 2 })
    {
        SCOPED_TRACE (version);
        StepCellFixture fixture (0, 3);

        if (version == 2)
            makeVersionTwoSkin (fixture.harness->skin);
        else
            makeVersionOneSkin (fixture);

        setStep (fixture, 0, 0);
        const auto hovered = version == 2 ? extraTexture (2) : juce::Colour (0xff00ffffu);
        // The recorder gathers the areas the cell repaints; setCachedComponentImage gives it to
        // the cell, which deletes it, so the raw pointer is used only while the fixture lives.
        auto* recorder = new DirtyRegionRecorder (fixture.cell);
        fixture.cell.setCachedComponentImage (recorder); // owned by the cell from here

        // The pointer enters: the cell shows it.
        fixture.cell.pointer = { true, true, false, { 30, 60 } };
        fixture.cell.invalidateAndRepaint();
        // Hover at (30, 60) shows extra texture 2 on version 2 and the hover cyan on version 1;
        // ASSERT stops this version's run if it fails, because later steps depend on it.
        ASSERT_EQ (paintCell (fixture.cell).getPixelAt (30, 60), hovered);

        // While the pointer stays, the check leaves the cell alone.
        recorder->region.clear();
        // The pointer still reports hover, so the check must request no repaint.
        fixture.cell.repaintIfPointerLeft();
        EXPECT_TRUE (recorder->region.isEmpty());

        // Gone without an exit: the check repaints the cell, and the picture no longer shows the pointer.
        fixture.cell.pointer = {};
        // With the pointer state cleared, one check must repaint the whole cell, and the next
        // paint must drop the hover.
        fixture.cell.repaintIfPointerLeft();
        EXPECT_TRUE (recorder->region.containsRectangle (fixture.cell.getLocalBounds()));
        EXPECT_NE (paintCell (fixture.cell).getPixelAt (30, 60), hovered);

        // Once: a cell that shows no pointer is not repainted again.
        recorder->region.clear();
        // A third check finds no hover shown and leaves the recorded region empty.
        fixture.cell.repaintIfPointerLeft();
        EXPECT_TRUE (recorder->region.isEmpty());
    }
}

TEST (StepCellPaintCached, CellsOfTheSamePictureShareOneThatNoCellDrawsInto)
{
    StepCellFixture fixture (0, 1);
    makeVersionOneSkin (fixture);
    // One cache shared by two cells; picturesMade counts the renders it has performed.
    CellPictureCache pictures;

    // A second cell of the same row, size and look, two columns further.
    ScriptedCell other;
    other.processor = fixture.cell.processor;
    other.row = 0;
    other.column = 3;
    other.cellColour = fixture.cell.cellColour;
    other.dropShadow = fixture.cell.dropShadow;
    other.setBounds (0, 0, w, h);
    fixture.parent.addAndMakeVisible (other);
    // Both cells point at the same cache and differ only in column, so equal step values give the
    // same picture.
    fixture.cell.cellPictures = other.cellPictures = &pictures;

    const auto setColumn = [&] (int column, uint8_t first)
    {
        fixture.steps().at (0, 0, 0, column) = first;
        fixture.steps().at (0, 0, 1, column) = 0;
    };

    setColumn (1, 64);
    setColumn (3, 64);
    paintCell (fixture.cell);
    paintCell (other);
    EXPECT_EQ (pictures.picturesMade(), 1);
    // juce::Image == compares the underlying pixel data, so true means both cells hold one shared
    // picture.
    EXPECT_TRUE (fixture.cell.cellImage == other.cellImage); // the same pixels, not a copy

    // The hover renders the cell's own picture: the shared one, and the other cell, keep theirs.
    fixture.cell.pointer = { true, true, false, { 30, 60 } };
    // A hover makes the cell render a picture of its own, outside the cache: the count stays 1,
    // and the other cell's picture keeps the plain fill.
    fixture.cell.invalidateAndRepaint();
    EXPECT_EQ (paintCell (fixture.cell).getPixelAt (30, 10), juce::Colour (0xff00ffffu));
    EXPECT_EQ (pictures.picturesMade(), 1);
    EXPECT_EQ (other.cellImage.getPixelAt (30, 10), cellFill);
    EXPECT_EQ (paintCell (other).getPixelAt (30, 10), cellFill);

    // A new value renders a picture of its own, once; the other cell still shows the old value.
    fixture.cell.pointer = {};
    // Value 110 needs a new shared picture (count 2), which reaches row 40; the other cell keeps
    // the 64-level picture.
    setColumn (1, 110);
    EXPECT_EQ (paintCell (fixture.cell).getPixelAt (30, 40), innerBar);
    EXPECT_EQ (paintCell (other).getPixelAt (30, 40), cellFill);
    EXPECT_EQ (pictures.picturesMade(), 2);

    // Back to the first value: the kept picture again, not a render.
    setColumn (1, 64);
    paintCell (fixture.cell);
    EXPECT_EQ (pictures.picturesMade(), 2);
    EXPECT_TRUE (fixture.cell.cellImage == other.cellImage);

    // Another colour, or a skin image changed, is another picture.
    other.cellColour = juce::Colours::orange;
    other.invalidateAndRepaint();
    EXPECT_EQ (paintCell (other).getPixelAt (30, 10), juce::Colours::orange);
    fixture.harness->skin.buttonTexture2 = juce::Image (juce::Image::ARGB, 4, 4, true);
    fixture.cell.invalidateAndRepaint();
    paintCell (fixture.cell);
    EXPECT_EQ (pictures.picturesMade(), 4);
    EXPECT_FALSE (fixture.cell.cellImage == other.cellImage);
}
