/*
 * Checks a look and feel that draws controls from skin images, by drawing each control into a
 * transparent canvas and reading single pixels. SkinnedLookAndFeel builds a version-2 skin in
 * which every piece and every frame is one distinct opaque colour, so a pixel's colour tells which
 * piece or frame was chosen. It points the look and feel at a processor harness whose engine state
 * (playing, views, mute, solo, patterns, variations) decides which frame a button shows. Knob
 * frames are picked from a strip by value, using a frame count PKVT1LookAndFeel keeps across
 * instances, so the fixture resets it first. Version-1 skins are checked for drawn button colours,
 * corners, text alignment and thumbs.
 */
#include "ProcessorHarness.h"

#include "ui/lookandfeel/PKVT1LookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
    // Every skin piece is one opaque colour, so the colour of a pixel tells which piece or frame was drawn.
    const juce::Colour offBoxColour (0xff1040a0), onBoxColour (0xffe0c020);
    // Eight distinct frame colours. makeFrames cycles through them modulo 8, so frame d of a strip
    // starting at 0 is frameColours[d].
    const juce::Colour frameColours[] = { juce::Colour (0xffd02020), juce::Colour (0xff20b040),
                                          juce::Colour (0xff8030c0), juce::Colour (0xff30c0c0),
                                          juce::Colour (0xffc08030), juce::Colour (0xff606060),
                                          juce::Colour (0xffa0a0ff), juce::Colour (0xff402010) };
    const juce::Colour trackColour (0xff506070), overlayColour (0xff00ff00);
    // Transparent black, which is what an untouched pixel of a cleared canvas reads.
    const juce::Colour transparent (0x00000000);

    // Compares every channel, alpha included, within the tolerance, which absorbs rounding from
    // scaling and blending. A transparent expectation therefore needs alpha and RGB both near 0.
    bool shows (juce::Colour pixel, juce::Colour colour, int tolerance = 4)
    {
        auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
        return near (pixel.getAlpha(), colour.getAlpha()) && near (pixel.getRed(), colour.getRed()) &&
               near (pixel.getGreen(), colour.getGreen()) && near (pixel.getBlue(), colour.getBlue());
    }

    std::string describe (juce::Colour colour)
    {
        return colour.toDisplayString (true).toStdString();
    }

    /** An image of frames stacked vertically, frame i of frameColours[first + i]. */
    juce::Image makeFrames (int width, int frameHeight, int frames, int first = 0)
    {
        // The image is created cleared to transparent, then each frame is filled opaque. Frames
        // past the eighth reuse colours.
        juce::Image image (juce::Image::ARGB, width, frameHeight * frames, true);

        for (int i = 0; i < frames; ++i)
            image.clear ({ 0, i * frameHeight, width, frameHeight }, frameColours[(first + i) % 8]);

        return image;
    }

    juce::Image makeSolid (int width, int height, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, width, height, false);
        image.clear (image.getBounds(), colour);
        return image;
    }

    /** Pieces of the given sizes, all of one colour; a piece with a side of 0 has no pixels. */
    template <size_t count> std::array<SkinPiece, count> makePieces (int width, int height, juce::Colour colour)
    {
        // Width and height are set even where no image is made. Pieces with a side of 0 or below
        // carry their sizes but leave image at SkinPiece's default.
        std::array<SkinPiece, count> pieces;

        for (auto& piece : pieces)
        {
            piece.width = width;
            piece.height = height;

            if (width > 0 && height > 0)
                piece.image = makeSolid (width, height, colour);
        }

        return pieces;
    }

    /** A version-2 skin whose every image is solid-coloured, and a look and feel that reads it. */
    struct SkinnedLookAndFeel
    {
        // Points the look and feel at the harness so it reads the skin and engine state. It also
        // resets the knob frame count, which PKVT1LookAndFeel keeps statically across instances,
        // so each fixture starts from its own strip.
        SkinnedLookAndFeel()
        {
            lookAndFeel.processor = &*harness;
            PKVT1LookAndFeel::forgetKnobFrameCount();

            auto& skin = harness->skin;
            skin.version = 2;
            // Nine 3 x 3 slices of one colour each, so a drawn box shows offBoxColour or
            // onBoxColour wherever its pieces reach, including pixel (1, 1).
            skin.buttonOffSlices = makePieces<9> (3, 3, offBoxColour);
            skin.buttonOnSlices = makePieces<9> (3, 3, onBoxColour);

            // Two-frame and three-frame button images, one frame the size of a 40 x 20 button.
            for (auto* image : { &skin.playButtonImage, &skin.editButtonImage, &skin.mirrorButtonImage,
                                 &skin.randomButtonImage, &skin.muteSoloButtonImage })
                *image = makeFrames (buttonWidth, buttonHeight, 2);

            // The two-frame images above read frameColours[0] when off and frameColours[1] when
            // on. This three-frame image holds frameColours[0] to [2], one per selector page.
            skin.showAllButtonImage = makeFrames (buttonWidth, buttonHeight, 3);
            skin.settingsButtonImage = makeSolid (10, 10, frameColours[3]);
            skin.muteButtonImage = makeFrames (12, 7, 2); // scaled into the button: 12 x 7 frames
            // Starting at colour 2, the solo frames are frameColours[2] (off) and frameColours[3]
            // (on).
            skin.soloButtonImage = makeFrames (12, 7, 2, 2);

            // Every engine flag starts off and the selector at 0, so each case's setUp changes
            // only the state under test.
            auto& sequencer = harness->sequencer;
            sequencer.playing = false;
            sequencer.showEditColumn = false;
            sequencer.editAllVariations = false;
            sequencer.showMuteSoloColumn = false;
            harness->showRandomColumn = false;
            harness->trackSelector = 0;
        }

        /** Draws a button's background into a transparent canvas of its size. */
        juce::Image drawButton (const juce::String& componentId, bool mouseOver = false, bool down = false,
                                bool enabled = true, const juce::String& text = "Text")
        {
            // Calls drawButtonBackground directly. With a version-2 skin that call also draws the
            // text, which the letter-colour test counts. The component ID alone tells the look and
            // feel which piece to use.
            juce::TextButton button (text);
            button.setComponentID (componentId);
            button.setBounds (0, 0, buttonWidth, buttonHeight);
            button.setEnabled (enabled);

            juce::Image canvas (juce::Image::ARGB, buttonWidth, buttonHeight, true);
            juce::Graphics g (canvas);
            lookAndFeel.drawButtonBackground (g, button, juce::Colours::grey, mouseOver, down);
            return canvas;
        }

        // The size of every drawn button and of one frame of the top-bar images.
        static constexpr int buttonWidth = 40, buttonHeight = 20;
        // Declared before lookAndFeel, so it is built first and destroyed last, outliving the
        // pointer that lookAndFeel.processor keeps into it.
        ProcessorHarness harness;
        PKVT1LookAndFeel lookAndFeel;
    };

    struct LookAndFeelFixture : SkinnedLookAndFeel, ::testing::Test
    {
    };

    //==============================================================================
    struct ButtonCase
    {
        // The "IMAGE{...}" form names a top-bar image, and "Key=n" names a control of track n.
        const char* componentId;
        // Changes the engine state of a fresh harness before the button is drawn.
        std::function<void (PeloxKvt1AudioProcessor&)> setUp;
        bool mouseOver, down;
        juce::Colour expected; // at pixel (1, 1), clear of any text
    };

    TEST_F (LookAndFeelFixture, Version2ButtonsShowTheImageOrBoxTheirIdAndEngineStateChoose)
    {
        const auto nothing = [] (PeloxKvt1AudioProcessor&) {};
        // Track indices run from 0 to 7, so "Mute=8" and "Mute=-1" draw nothing. "Mute=2" ignores
        // track 3's mute. Selector 7 has no frame in the three-frame image, so it draws nothing.
        // Name, Filename and Output show the on box in the default state.
        const std::vector<ButtonCase> cases {
            { "IMAGE{Play}", nothing, false, false, frameColours[0] },
            { "IMAGE{Play}", [] (auto& p) { p.sequencer.playing = true; }, false, false, frameColours[1] },
            // Mouse states are not shown.
            { "IMAGE{Play}", nothing, true, true, frameColours[0] },
            { "IMAGE{Edit}", [] (auto& p) { p.sequencer.showEditColumn = true; }, false, false, frameColours[1] },
            { "IMAGE{Mirror}", [] (auto& p) { p.sequencer.editAllVariations = true; }, false, false, frameColours[1] },
            { "IMAGE{Rnd}", [] (auto& p) { p.showRandomColumn = true; }, false, false, frameColours[1] },
            { "IMAGE{MS}", nothing, false, false, frameColours[0] },
            { "IMAGE{TSelector}", [] (auto& p) { p.trackSelector = 2; }, false, false, frameColours[2] },
            { "IMAGE{TSelector}", [] (auto& p) { p.trackSelector = 7; }, false, false, transparent },
            { "IMAGE{Settings}", nothing, false, false, frameColours[3] },
            { "IMAGE{Unknown}", nothing, false, false, transparent },
            { "IMAGE{Help}", nothing, false, false, transparent }, // the skin has no help image
            { "HIDE", nothing, false, false, transparent },
            { "Mute=3", nothing, false, false, frameColours[0] },
            { "Mute=3", [] (auto& p) { p.sequencer.tracks[3].mute = true; }, false, false, frameColours[1] },
            { "Mute=2", [] (auto& p) { p.sequencer.tracks[3].mute = true; }, false, false, frameColours[0] },
            { "Solo=5", [] (auto& p) { p.sequencer.tracks[5].solo = true; }, false, false, frameColours[3] },
            { "Mute=8", nothing, false, false, transparent }, // no such track
            { "Mute=-1", nothing, false, false, transparent },
            { "UseAccent=1", [] (auto& p) { p.sequencer.tracks[1].useAccent = true; }, false, false, onBoxColour },
            { "UseAccent=1", [] (auto& p) { p.sequencer.tracks[1].useAccent = false; }, true, true, offBoxColour },
            { "Reverse=6", [] (auto& p) { p.sequencer.tracks[6].reverse = true; }, false, false, onBoxColour },
            { "Reverse=6", nothing, false, false, offBoxColour },
            { "Name=0", nothing, false, false, onBoxColour },
            { "Filename=0", nothing, false, false, onBoxColour },
            { "Output=4", nothing, false, false, onBoxColour },
            { "Random Steps=2", nothing, false, false, offBoxColour }, // no track key: a plain button
            { "", nothing, true, true, offBoxColour },
        };

        // Each case builds its own harness and look and feel, so state set by one case's setUp
        // cannot reach the next. The fixture's own instance is unused here.
        for (const auto& c : cases)
        {
            SkinnedLookAndFeel fresh;
            c.setUp (*fresh.harness);
            const auto canvas = fresh.drawButton (c.componentId, c.mouseOver, c.down);
            const auto pixel = canvas.getPixelAt (1, 1);
            EXPECT_TRUE (shows (pixel, c.expected))
                << c.componentId << " over " << c.mouseOver << " down " << c.down << ": got " << describe (pixel)
                << ", expected " << describe (c.expected);
        }
    }

    TEST_F (LookAndFeelFixture, DisabledVersion2ButtonsDrawAtReducedOpacity)
    {
        // One image button, one track toggle and one plain box.
        for (const char* componentId : { "IMAGE{Play}", "UseAccent=0", "Plain" })
        {
            const auto enabled = drawButton (componentId, false, false, true).getPixelAt (1, 1);
            const auto disabled = drawButton (componentId, false, false, false).getPixelAt (1, 1);
            EXPECT_EQ (enabled.getAlpha(), 255) << componentId;
            // The disabled alpha must lie within 3 of 255 × disabledOpacity. Made opaque again,
            // its colour must lie within 8 of the enabled pixel, so disabling changes opacity
            // only.
            EXPECT_NEAR (disabled.getAlpha(), 255 * PKVT1LookAndFeel::disabledOpacity, 3) << componentId;
            EXPECT_TRUE (shows (disabled.withAlpha ((juce::uint8) 255), enabled, 8)) << componentId;
        }
    }

    /** How many pixels of the canvas show the colour (glyph interiors are fully covered). */
    int countPixels (const juce::Image& canvas, juce::Colour colour, int tolerance = 12)
    {
        int count = 0;

        for (int y = 0; y < canvas.getHeight(); ++y)
            for (int x = 0; x < canvas.getWidth(); ++x)
                count += shows (canvas.getPixelAt (x, y), colour, tolerance) ? 1 : 0;

        return count;
    }

    TEST_F (LookAndFeelFixture, Version2TrackTogglesColourTheirLetterByState)
    {
        const juce::Colour onText (PKVT1LookAndFeel::textArgb), offText (PKVT1LookAndFeel::toggleOffTextArgb);

        harness->sequencer.tracks[2].reverse = true;
        // With reverse on, the letters appear only in textArgb. With it off, below, they appear
        // only in toggleOffTextArgb.
        const auto on = drawButton ("Reverse=2");
        EXPECT_GT (countPixels (on, onText), 0);
        EXPECT_EQ (countPixels (on, offText), 0);

        harness->sequencer.tracks[2].reverse = false;
        const auto off = drawButton ("Reverse=2");
        EXPECT_GT (countPixels (off, offText), 0);
        EXPECT_EQ (countPixels (off, onText), 0);

        // The up button of the file browser shows its box without text.
        EXPECT_EQ (countPixels (drawButton ("Plain", false, false, true, "up"), onText), 0);
        // The same plain button with other text does draw it, so the empty count above comes from
        // the text "up" alone.
        EXPECT_GT (countPixels (drawButton ("Plain", false, false, true, "Save"), onText), 0);
    }

    //==============================================================================
    TEST_F (LookAndFeelFixture, VariationButtonsShowSelectionAndPlayingLetterRows)
    {
        constexpr int width = 60, height = 40, letterWidth = 10;
        auto& skin = harness->skin;
        // Frame 0 of the back image is frameColours[6] (unselected) and frame 1 is frameColours[7]
        // (selected).
        skin.variationBackImage = makeFrames (width, height, 2, 6);   // unselected, selected
        // Eight 10 x 22 letter rows, coloured frameColours[0] to [7]. A variation's row is its
        // index, plus 4 when it is not playing.
        skin.variationLettersImage = makeFrames (letterWidth, 22, 8); // rows 0-3 playing, 4-7 not playing
        // Variation 1 (B) is being edited while variation 0 (A) plays.
        harness->sequencer.editVariation = 1;
        harness->sequencer.currentVariation = 0;

        const auto draw = [&] (int variation)
        {
            juce::TextButton button;
            button.setComponentID ("IMAGE{VARIATION" + juce::String (variation) + "}");
            button.setBounds (0, 0, width, height);
            juce::Image canvas (juce::Image::ARGB, width, height, true);
            juce::Graphics g (canvas);
            lookAndFeel.drawButtonBackground (g, button, juce::Colours::grey, false, false);
            return canvas;
        };

        // Traced: A is not edited, so its back is frame 0 (colour 6); it plays, so its letter
        // comes from row 0. B is edited, so its back is frame 1 (colour 7); it is not playing, so
        // its letter comes from row 1 + 4 = 5.
        const auto a = draw (0), b = draw (1);
        EXPECT_TRUE (shows (a.getPixelAt (1, 1), frameColours[6])) << "A is not the edited variation";
        EXPECT_TRUE (shows (a.getPixelAt (40, 25), frameColours[0])) << "A plays: its letter from row 0";
        EXPECT_TRUE (shows (b.getPixelAt (1, 1), frameColours[7])) << "B is edited";
        EXPECT_TRUE (shows (b.getPixelAt (40, 25), frameColours[5])) << "B does not play: row 1 + 4";

        harness->sequencer.editVariation = 4; // following the playing variation selects every button
        EXPECT_TRUE (shows (draw (0).getPixelAt (1, 1), frameColours[7]));
    }

    TEST_F (LookAndFeelFixture, PatternButtonShowsTheQueuedPatternInTheNextBox)
    {
        constexpr int width = 220, height = 50, digitWidth = 10;
        auto& skin = harness->skin;
        skin.patternBoxImage = makeSolid (width, height, offBoxColour);
        skin.patternBoxNextImage = makeSolid (width, height, onBoxColour);
        // Ten 31-high digit frames, all trackColour, so a plain digit only shows that the plain
        // image was used.
        skin.patternNumbersImage = makeSolid (digitWidth, 10 * 31, trackColour);
        skin.patternNumbersNextImage = makeFrames (digitWidth, 31, 8); // digit d in frameColours[d]

        const auto draw = [&]
        {
            juce::TextButton button;
            button.setComponentID ("IMAGE{Pattern}");
            button.setBounds (0, 0, width, height);
            juce::Image canvas (juce::Image::ARGB, width, height, true);
            juce::Graphics g (canvas);
            lookAndFeel.drawButtonBackground (g, button, juce::Colours::grey, false, false);
            return canvas;
        };

        // Queued pattern 3 is drawn as "04", so the number shown is the queued index plus 1, tens
        // digit first. A queued pattern also switches the box to the "next" image.
        harness->sequencer.currentPattern = 2;
        harness->sequencer.queuedPattern = 3;
        auto canvas = draw();
        EXPECT_TRUE (shows (canvas.getPixelAt (1, 1), onBoxColour));
        EXPECT_TRUE (shows (canvas.getPixelAt (185, 33), frameColours[0])) << "tens digit 0";
        EXPECT_TRUE (shows (canvas.getPixelAt (203, 33), frameColours[4])) << "units digit 4";
        EXPECT_TRUE (shows (canvas.getPixelAt (214, 33), onBoxColour)) << "digits keep their width";

        // With no queued pattern (-1), the plain box and the plain digits return.
        harness->sequencer.queuedPattern = -1;
        canvas = draw();
        EXPECT_TRUE (shows (canvas.getPixelAt (1, 1), offBoxColour));
        EXPECT_TRUE (shows (canvas.getPixelAt (203, 33), trackColour));
    }

    //==============================================================================
    juce::Image drawKnob (PKVT1LookAndFeel& lookAndFeel, float value, int width = 20, int height = 20)
    {
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setBounds (0, 0, width, height);
        juce::Image canvas (juce::Image::ARGB, width, height, true);
        juce::Graphics g (canvas);
        // The value goes in as the proportional slider position; 0 and 5 are the rotary start and
        // end angles. The tests check only which frame is drawn.
        lookAndFeel.drawRotarySlider (g, 0, 0, width, height, value, 0.0f, 5.0f, slider);
        return canvas;
    }

    TEST_F (LookAndFeelFixture, KnobShowsTheStripFrameOfItsValue)
    {
        // Frames are square: here a frame's height equals the strip's width of 4, so the 4 x 20
        // strip holds five frames.
        harness->skin.knobImage = makeFrames (4, 4, 5); // last frame 4
        const float notANumber = std::numeric_limits<float>::quiet_NaN();

        // The frame is value × the last index (4), truncated and clamped to the strip. So 0.49
        // gives 1.96, frame 1; 0.99 gives 3.96, frame 3; 1.5 gives frame 4; -0.5 gives frame 0.
        // NaN gives frame 0.
        const struct
        {
            float value;
            int frame;
        } cases[] = { { 0.0f, 0 }, { 0.49f, 1 }, { 0.5f, 2 },  { 0.99f, 3 },
                      { 1.0f, 4 }, { 1.5f, 4 },  { -0.5f, 0 }, { notANumber, 0 } };

        for (const auto& c : cases)
            EXPECT_TRUE (shows (drawKnob (lookAndFeel, c.value).getPixelAt (10, 10), frameColours[c.frame]))
                << "value " << c.value;
    }

    TEST_F (LookAndFeelFixture, KnobDrawsASquareCentredInItsArea)
    {
        harness->skin.knobImage = makeFrames (4, 4, 5);

        // In a 40 x 20 area the knob is a 20 x 20 square from x 10 to 29. In a 20 x 40 area it
        // runs from y 10 to 29.
        const auto wide = drawKnob (lookAndFeel, 0.0f, 40, 20);
        EXPECT_TRUE (shows (wide.getPixelAt (9, 10), transparent));
        EXPECT_TRUE (shows (wide.getPixelAt (10, 10), frameColours[0]));
        EXPECT_TRUE (shows (wide.getPixelAt (29, 10), frameColours[0]));
        EXPECT_TRUE (shows (wide.getPixelAt (30, 10), transparent));

        const auto tall = drawKnob (lookAndFeel, 0.0f, 20, 40);
        EXPECT_TRUE (shows (tall.getPixelAt (10, 9), transparent));
        EXPECT_TRUE (shows (tall.getPixelAt (10, 10), frameColours[0]));
        EXPECT_TRUE (shows (tall.getPixelAt (10, 30), transparent));
    }

    TEST_F (LookAndFeelFixture, KnobFrameCountOfTheFirstStripIsKept)
    {
        // 154 x 19712: 128 frames, last index 127; frame f is red f.
        juce::Image strip (juce::Image::ARGB, 154, 19712, true);

        // Frame f gets red component f, so the red value read back names the frame.
        for (int frame = 0; frame < 128; ++frame)
            strip.clear ({ 0, frame * 154, 154, 154 }, juce::Colour ((juce::uint8) frame, 0, 0));

        harness->skin.knobImage = strip;
        // 0.5 × 127 = 63.5, truncated to frame 63.
        EXPECT_EQ (drawKnob (lookAndFeel, 0.5f).getPixelAt (10, 10).getRed(), 63);

        // A strip of 3 frames loaded later still counts 127 frames, kept within its own last frame.
        harness->skin.knobImage = makeFrames (4, 4, 3);
        // 0.01 × 127 = 1.27 selects frame 1. 0.5 × 127 = 63.5 lands on frame 2, the last this
        // strip holds.
        EXPECT_TRUE (shows (drawKnob (lookAndFeel, 0.01f).getPixelAt (10, 10), frameColours[1]));
        EXPECT_TRUE (shows (drawKnob (lookAndFeel, 0.5f).getPixelAt (10, 10), frameColours[2]));
    }

    TEST_F (LookAndFeelFixture, KnobStripWithoutAWholeFrameDrawsNothing)
    {
        // Neither the 8 x 5 strip nor the 30 x 29 strip is tall enough for one square frame of its
        // width, and the empty image has none at all.
        const struct
        {
            const char* what;
            juce::Image strip;
        } cases[] = { { "empty", juce::Image() },
                      { "shorter than wide", makeSolid (8, 5, frameColours[0]) },
                      { "wider than tall", makeSolid (30, 29, frameColours[0]) } };

        for (const auto& c : cases)
        {
            harness->skin.knobImage = c.strip;

            // All 20 × 20 = 400 pixels must stay exactly transparent (tolerance 0) at both ends of
            // the range.
            for (float value : { 0.0f, 1.0f })
                EXPECT_EQ (countPixels (drawKnob (lookAndFeel, value), transparent, 0), 400)
                    << c.what << " at " << value;
        }

        // A leftover shorter than a frame is not a frame: 4 x 10 holds frames 0 and 1.
        PKVT1LookAndFeel::forgetKnobFrameCount();
        // Cut from a 4 x 4 strip, a 4 x 10 image gives 10 / 4 = 2 whole frames and 2 leftover
        // rows, so value 1 maps to frame 1. The count was reset first, so this strip's own count
        // applies.
        harness->skin.knobImage = makeFrames (4, 4, 3).getClippedImage ({ 0, 0, 4, 10 });
        EXPECT_TRUE (shows (drawKnob (lookAndFeel, 1.0f).getPixelAt (10, 10), frameColours[1]));
    }

    //==============================================================================
    juce::Image drawFader (PKVT1LookAndFeel& lookAndFeel, bool horizontal, float sliderPos)
    {
        // A horizontal fader is 40 x 12 and a vertical one 12 x 40.
        const int width = horizontal ? 40 : 12, height = horizontal ? 12 : 40;
        juce::Slider slider (horizontal ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical,
                             juce::Slider::NoTextBox);
        slider.setBounds (0, 0, width, height);
        juce::Image canvas (juce::Image::ARGB, width, height, true);
        juce::Graphics g (canvas);
        // sliderPos is a pixel position; 20 is halfway along either fader.
        lookAndFeel.drawLinearSlider (g, 0, 0, width, height, sliderPos, 0.0f, 0.0f, slider.getSliderStyle(), slider);
        return canvas;
    }

    TEST_F (LookAndFeelFixture, FaderDrawsTrackFillAndOverlayInOrder)
    {
        auto& skin = harness->skin;
        // In these tests the fader2 pieces serve the horizontal fader and the fader1 pieces the
        // vertical one.
        skin.fader2Slices = makePieces<3> (3, 6, trackColour);
        skin.fader1Slices = makePieces<3> (6, 3, trackColour);
        skin.fader2TSlices = makePieces<3> (0, 0, overlayColour); // no overlay pixels
        skin.fader1TSlices = makePieces<3> (0, 0, overlayColour);

        // The fill is blended over the track, so where it reaches, a pixel shows the track colour
        // overlaid with faderFillArgb.
        const auto filled = trackColour.overlaidWith (juce::Colour (PKVT1LookAndFeel::faderFillArgb));

        // The horizontal fader fills from the left up to x 20, so x 10 is filled and x 30 shows
        // the track only. The vertical fader fills from the bottom, so y 30 is filled and y 10 is
        // not.
        const auto horizontal = drawFader (lookAndFeel, true, 20.0f);
        EXPECT_TRUE (shows (horizontal.getPixelAt (10, 6), filled)) << describe (horizontal.getPixelAt (10, 6));
        EXPECT_TRUE (shows (horizontal.getPixelAt (30, 6), trackColour));

        const auto vertical = drawFader (lookAndFeel, false, 20.0f);
        EXPECT_TRUE (shows (vertical.getPixelAt (6, 30), filled));
        EXPECT_TRUE (shows (vertical.getPixelAt (6, 10), trackColour));

        // The overlay goes on top of the fill.
        skin.fader2TSlices = makePieces<3> (3, 6, overlayColour);
        EXPECT_TRUE (shows (drawFader (lookAndFeel, true, 20.0f).getPixelAt (10, 6), overlayColour));
    }

    TEST_F (LookAndFeelFixture, FaderWithoutImagesDrawsOnlyTheFill)
    {
        auto& skin = harness->skin;

        // Sides of 0 and -3 make no images, so only the fill is drawn over the transparent canvas.
        for (int side : { 0, -3 })
        {
            skin.fader2Slices = makePieces<3> (side, side, trackColour);
            skin.fader2TSlices = makePieces<3> (side, side, overlayColour);

            const auto canvas = drawFader (lookAndFeel, true, 20.0f);
            EXPECT_TRUE (shows (canvas.getPixelAt (10, 6), juce::Colour (PKVT1LookAndFeel::faderFillArgb)));
            EXPECT_TRUE (shows (canvas.getPixelAt (30, 6), transparent));
        }
    }

    //==============================================================================
    TEST_F (LookAndFeelFixture, Version1ButtonColourFollowsMouseStateAndCornersFollowConnectedEdges)
    {
        harness->skin.version = 1;
        const auto background = juce::Colour (0xff406080);

        // Mouse over shifts the centre colour by contrasting(0.05), and pressing by
        // contrasting(0.2). A top corner is square, and so filled at (1, 1) or (58, 1), only on a
        // side connected to a neighbour; otherwise it is rounded and left empty.
        const struct
        {
            int edges;
            bool over, down;
            juce::Colour centre;
            bool topLeftFilled, topRightFilled;
        } cases[] = {
            { 0, false, false, background, false, false },
            { 0, true, false, background.contrasting (0.05f), false, false },
            { 0, true, true, background.contrasting (0.2f), false, false },
            { juce::Button::ConnectedOnLeft, false, false, background, true, false },
            { juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom, false, false, background, false, true },
        };

        for (const auto& c : cases)
        {
            juce::TextButton button ("x");
            button.setBounds (0, 0, 60, 30);
            button.setConnectedEdges (c.edges);
            // The outline is made transparent so the corner pixels show only whether the fill
            // reaches them.
            button.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
            juce::Image canvas (juce::Image::ARGB, 60, 30, true);
            juce::Graphics g (canvas);
            lookAndFeel.drawButtonBackground (g, button, background, c.over, c.down);

            EXPECT_TRUE (shows (canvas.getPixelAt (30, 15), c.centre)) << "edges " << c.edges;
            EXPECT_EQ (shows (canvas.getPixelAt (1, 1), c.centre), c.topLeftFilled) << "edges " << c.edges;
            EXPECT_EQ (shows (canvas.getPixelAt (58, 1), c.centre), c.topRightFilled) << "edges " << c.edges;
        }
    }

    /** The leftmost and rightmost columns that any text pixel reaches. */
    std::pair<int, int> inkColumns (const juce::Image& canvas)
    {
        // Starts at (width, -1), which a canvas without ink returns unchanged.
        int first = canvas.getWidth(), last = -1;

        for (int y = 0; y < canvas.getHeight(); ++y)
            for (int x = 0; x < canvas.getWidth(); ++x)
                if (canvas.getPixelAt (x, y).getAlpha() > 0)
                {
                    first = juce::jmin (first, x);
                    last = juce::jmax (last, x);
                }

        return { first, last };
    }

    TEST_F (LookAndFeelFixture, ButtonTextIsJustifiedByConnectedEdgesOnlyWithVersion1Skins)
    {
        constexpr int width = 200;

        const auto drawText = [&] (int edges)
        {
            juce::TextButton button ("Hi");
            button.setBounds (0, 0, width, 30);
            button.setConnectedEdges (edges);
            button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
            juce::Image canvas (juce::Image::ARGB, width, 30, true);
            juce::Graphics g (canvas);
            lookAndFeel.drawButtonText (g, button, false, false);
            return inkColumns (canvas);
        };

        EXPECT_EQ (drawText (0).second, -1) << "version 2: the background draws the text";

        // Version 1 justifies by connected edges. Connected on the left puts the text past 150 of
        // 200. Connected on the right ends it before 50. Connected on both centres its midpoint
        // within 10 of 100.
        harness->skin.version = 1;
        const auto rightAligned = drawText (juce::Button::ConnectedOnLeft);
        const auto leftAligned = drawText (juce::Button::ConnectedOnRight);
        const auto centred = drawText (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

        EXPECT_GT (rightAligned.first, width * 3 / 4);
        EXPECT_LT (leftAligned.second, width / 4);
        EXPECT_NEAR ((centred.first + centred.second) / 2, width / 2, 10);
    }

    TEST_F (LookAndFeelFixture, Version1ThumbsAreDarkened)
    {
        harness->skin.version = 1;
        // The reference: the stock JUCE look and feel drawing the same white thumb.
        juce::LookAndFeel_V4 framework;

        const auto thumbCentre = [] (juce::LookAndFeel& look)
        {
            juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
            slider.setBounds (0, 0, 100, 30);
            slider.setColour (juce::Slider::thumbColourId, juce::Colours::white);
            juce::Image canvas (juce::Image::ARGB, 100, 30, true);
            juce::Graphics g (canvas);
            look.drawLinearSlider (g, 0, 0, 100, 30, 50.0f, 0.0f, 0.0f, slider.getSliderStyle(), slider);
            return canvas.getPixelAt (50, 15);
        };

        EXPECT_GT (thumbCentre (framework).getBrightness(), 0.9f);
        EXPECT_LT (thumbCentre (lookAndFeel).getBrightness(), 0.2f);
    }

    //==============================================================================
    TEST_F (LookAndFeelFixture, FontsHaveTheirFixedHeights)
    {
        for (int height : { 10, 30, 100 })
        {
            juce::TextButton button;
            // The text-button font is 18 high and Verdana, whatever button height is passed.
            EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, height).getHeight(), 18.0f) << height;
            EXPECT_EQ (lookAndFeel.getTextButtonFont (button, height).getTypefaceName(), "Verdana");
        }

        const struct
        {
            int boxHeight;
            float fontHeight;
        } comboCases[] = { { 30, 16.0f }, { 15, 12.6f } };

        // A 30-high box gets a 16-high font, and a 15-high box a 12.6-high one.
        for (const auto& c : comboCases)
        {
            juce::ComboBox box;
            box.setBounds (0, 0, 100, c.boxHeight);
            EXPECT_NEAR (lookAndFeel.getComboBoxFont (box).getHeight(), c.fontHeight, 1e-4) << c.boxHeight;
        }
    }

    TEST_F (LookAndFeelFixture, Version2MenuShowsItsBoxOverTheDarkBackground)
    {
        harness->skin.buttonOffSlices[4] = {}; // a box with an empty middle shows the dark background there
        harness->skin.buttonOffSlices[4].width = harness->skin.buttonOffSlices[4].height = 3;
        const juce::Colour dark (PKVT1LookAndFeel::darkBackgroundArgb);

        juce::Image menu (juce::Image::ARGB, 50, 40, true);
        {
            juce::Graphics g (menu);
            lookAndFeel.drawPopupMenuBackground (g, 50, 40);
        }
        // The corner slice still draws the off box at (1, 1). The middle slice has no image, so
        // the dark background shows at the centre.
        EXPECT_TRUE (shows (menu.getPixelAt (1, 1), offBoxColour));
        EXPECT_TRUE (shows (menu.getPixelAt (25, 20), dark));
    }
} // namespace
