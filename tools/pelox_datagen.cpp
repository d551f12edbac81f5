// Draws and synthesises the program's bundled files: the two images carried inside the program (resources/),
// the two skins, the drum kit, its sound map and the default MIDI controller map of the bundled data folder (data/).
// Everything here is made by this code; the output is committed, so the program builds without running it.
//
//   pelox_datagen <source folder>      writes <source folder>/resources and <source folder>/data
//
// Output is deterministic: every random source has a fixed seed.

#include "tools/KitSoundMap.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace
{
    using juce::Colour;
    using juce::Image;
    using juce::Rectangle;

    // Skin marker colour: opaque magenta in the one-pixel frame of a sliceable image.
    const Colour markerColour (0xffff00ff);

    // The version-2 skin's palette.
    const Colour charcoal (0xff292928);
    // Each palette constant also appears as an AARRGGBB hex string among the values
    // writeVersionTwoSkin stores. labelColour and buttonTextColourOn FF9DD9FF match iceBlue,
    // buttonTextColourOff FF96959A matches slateGrey, and backgroundColour FF292928 matches
    // charcoal. Changing a colour here leaves those strings as they are, so both places have to be
    // edited together.
    const Colour charcoalLight (0xff3a3a3c);
    const Colour charcoalDark (0xff1c1c1d);
    const Colour iceBlue (0xff9dd9ff);
    const Colour slateGrey (0xff96959a);
    const Colour emberRed (0xffff6a5c);
    const Colour amber (0xffffc24a);

    // The percentage becomes the 0 to 1 quality that JUCE's JPEG writer takes, so 86 becomes 0.86
    // in saveJpeg. It affects only the version-1 backdrop, which is the one JPEG written.
    constexpr int jpegQualityPercent = 86;

    // Set by check and by writeKitSoundMap whenever a write fails, and nothing clears it. One
    // failure anywhere makes main return 1, while every later file is still attempted.
    bool failed = false;

    // Reports a failed write without stopping the run. The message goes to standard error and the
    // global flag is raised, so the files after it are still written.
    void check (bool ok, const juce::File& file)
    {
        if (! ok)
        {
            std::cerr << "could not write " << file.getFullPathName() << std::endl;
            failed = true;
        }
    }

    void savePng (const Image& image, const juce::File& file)
    {
        // The old file is removed first because a JUCE FileOutputStream opened on an existing file
        // writes after its current end. Without the delete, a regenerated image would follow the
        // previous bytes.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        // The && skips the encoder when the stream did not open, and an unopenable path still
        // counts as a failure.
        check (out.openedOk() && png.writeImageToStream (image, out), file);
    }

    void saveJpeg (const Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality ((float) jpegQualityPercent / 100.0f);
        check (out.openedOk() && jpeg.writeImageToStream (image, out), file);
    }

    // Makes a transparent ARGB canvas and hands the callback a Graphics on it, along with the
    // whole image area as floats (for example 0, 0, 40, 40 for a 40 by 40 canvas). The callback
    // paints everything, then the image is returned.
    Image makeImage (int width, int height, const std::function<void (juce::Graphics&, Rectangle<float>)>& draw)
    {
        // The true argument clears the pixels, so whatever the callback leaves unpainted stays
        // fully transparent. The one-pixel frame and the sliced pieces depend on that.
        Image image (Image::ARGB, width, height, true);
        juce::Graphics g (image);
        draw (g, image.getBounds().toFloat());
        return image;
    }

    // Every piece of text drawn in both skins and the carried images goes through this face. Bold
    // is the default, so callers pass false only for the plain second word of a logo.
    juce::Font uiFont (float height, bool bold = true)
    {
        return juce::Font ("DejaVu Sans", height, bold ? juce::Font::bold : juce::Font::plain);
    }

    //==============================================================================
    // Sliceable images: the content sits inside a transparent one-pixel frame whose magenta runs tell the
    // slicer where to cut. A run of k marker pixels from a line's start cuts k - 2 pixels of content off that
    // end; a run from the line's end cuts so that the end piece keeps the given size.

    void markRunFromStart (Image& image, int pieceSize, bool alongRow, int line)
    {
        // Marks index 0, which is the frame's own pixel, through pieceSize + 1, so pieceSize + 2
        // pixels in all; by the rule above that cuts exactly pieceSize content pixels. With
        // pieceSize 10 on a 42-pixel framed button, indices 0 to 11 are marked. alongRow decides
        // whether line is a row (x varies) or a column (y varies).
        for (int i = 0; i < pieceSize + 2; ++i)
            alongRow ? image.setPixelAt (i, line, markerColour) : image.setPixelAt (line, i, markerColour);
    }

    // Marks exactly pieceSize pixels, counted back from the last frame pixel. For the 40-pixel
    // button box, length is 42 and content is 40. With pieceSize 10 the loop marks 41 down to 32,
    // and the end piece is content offsets 30 to 39.
    void markRunFromEnd (Image& image, int pieceSize, bool alongRow, int line)
    {
        const int length = alongRow ? image.getWidth() : image.getHeight();
        const int content = length - 2;

        // The end piece starts at content offset c = content - pieceSize; the marks run from the end down to
        // index c + 2, so the first unmarked index from the end is c + 1.
        for (int i = length - 1; i >= content - pieceSize + 2; --i)
            alongRow ? image.setPixelAt (i, line, markerColour) : image.setPixelAt (line, i, markerColour);
    }

    // Draws the content one pixel in from every edge of a transparent image two pixels larger each
    // way, leaving the empty border where the marker runs go. drawPanelBackground draws its
    // content two pixels smaller so that its framed result has the requested size.
    Image framed (const Image& content)
    {
        Image image (Image::ARGB, content.getWidth() + 2, content.getHeight() + 2, true);
        juce::Graphics g (image);
        g.drawImageAt (content, 1, 1);
        return image;
    }

    // Start runs go along the top row and down the left column; end runs go along the bottom row
    // and down the right column. Both start runs include pixel 0,0 and both end runs include the
    // far corner, so a corner pixel says nothing on its own.
    Image withNineSliceMarks (const Image& content, int left, int top, int right, int bottom)
    {
        auto image = framed (content);
        markRunFromStart (image, left, true, 0);
        markRunFromStart (image, top, false, 0);
        markRunFromEnd (image, right, true, image.getHeight() - 1);
        markRunFromEnd (image, bottom, false, image.getWidth() - 1);
        return image;
    }

    Image withThreeSliceMarks (const Image& content, int startPiece, int endPiece, bool horizontal)
    {
        auto image = framed (content);
        markRunFromStart (image, startPiece, horizontal, 0);
        markRunFromEnd (image, endPiece, horizontal, 0);
        return image;
    }

    //==============================================================================
    // Version-2 pieces.

    /** The interface background: a header band across the top row of pieces, a bevelled border, a plain
        centre that stretches to any size. */
    constexpr int backgroundHeaderHeight = 104;
    // Together with the header height this sets the top slice: 104 + 40 = 144 content pixels. The
    // header band and the strip below it therefore never stretch vertically, and only the centre
    // grows.
    constexpr int backgroundBorder = 40;

    // The result is exactly width by height, because the content is drawn two pixels smaller and
    // framed adds them back; 600 by 420 draws 598 by 418. withLogo also widens the left column so
    // the logo stays inside an unstretched corner piece.
    Image drawPanelBackground (int width, int height, bool withLogo)
    {
        auto content = makeImage (width - 2, height - 2,
                                  [&] (juce::Graphics& g, Rectangle<float> area)
                                  {
                                      g.fillAll (charcoal);

                                      // removeFromTop also shrinks area to the part below the
                                      // header, so the rounded inner box drawn later sits beneath
                                      // the header band rather than over it.
                                      auto header = area.removeFromTop ((float) backgroundHeaderHeight);
                                      g.setGradientFill (juce::ColourGradient (charcoalLight, 0.0f, 0.0f, charcoalDark,
                                                                               0.0f, header.getBottom(), false));
                                      g.fillRect (header);
                                      g.setColour (iceBlue.withAlpha (0.35f));
                                      // The header's last two pixels become a faint ice-blue line
                                      // that divides it from the body.
                                      g.fillRect (header.removeFromBottom (2.0f));

                                      // Inset 14 pixels from the sides and 12 from the header line
                                      // and the bottom.
                                      auto inner = area.reduced (14.0f, 12.0f);
                                      g.setColour (charcoalDark);
                                      g.fillRoundedRectangle (inner, 10.0f);
                                      g.setColour (slateGrey.withAlpha (0.35f));
                                      g.drawRoundedRectangle (inner, 10.0f, 1.5f);

                                      if (withLogo)
                                      {
                                          g.setColour (iceBlue);
                                          g.setFont (uiFont (30.0f));
                                          // The two words span x 22 to 224 and y 26 to 66, all
                                          // inside the 104-pixel header and inside the 240-pixel
                                          // left column chosen below.
                                          g.drawText ("PELOX", Rectangle<float> (22.0f, 26.0f, 120.0f, 40.0f),
                                                      juce::Justification::centredLeft);
                                          g.setColour (slateGrey);
                                          g.setFont (uiFont (30.0f, false));
                                          g.drawText ("KVT0", Rectangle<float> (134.0f, 26.0f, 90.0f, 40.0f),
                                                      juce::Justification::centredLeft);
                                      }
                                  });

        // Left corner pieces hold the logo, so the left column is as wide as it.
        const int leftColumn = withLogo ? 240 : backgroundBorder;
        // With the logo the slices are left 240, top 144, right 40 and bottom 40 content pixels;
        // without it, the left slice drops to 40.
        return withNineSliceMarks (content, leftColumn, backgroundHeaderHeight + backgroundBorder, backgroundBorder,
                                   backgroundBorder);
    }

    // A 40 by 40 rounded box with a 10-pixel corner piece on each side, which gives a 42 by 42
    // image in which only the middle 20 pixels stretch. on swaps the charcoal gradient and grey
    // outline for a blue gradient and an ice-blue outline.
    Image drawButtonBox (bool on)
    {
        constexpr int size = 40;
        constexpr int corner = 10;
        auto content = makeImage (size, size,
                                  [&] (juce::Graphics& g, Rectangle<float> area)
                                  {
                                      // The 1.5-pixel inset keeps the outline stroke inside the
                                      // canvas, so its outer half is not clipped.
                                      auto box = area.reduced (1.5f);
                                      g.setGradientFill (juce::ColourGradient (
                                          on ? Colour (0xff24506b) : charcoalLight, 0.0f, 0.0f,
                                          on ? Colour (0xff163246) : charcoalDark, 0.0f, (float) size, false));
                                      g.fillRoundedRectangle (box, 6.0f);
                                      g.setColour (on ? iceBlue.withAlpha (0.9f) : slateGrey.withAlpha (0.6f));
                                      g.drawRoundedRectangle (box, 6.0f, 1.5f);
                                  });
        return withNineSliceMarks (content, corner, corner, corner, corner);
    }

    /** A button image of frames stacked vertically: frame i drawn by draw (g, frame area, i). */
    Image drawFrames (int width, int frameHeight, int frames,
                      const std::function<void (juce::Graphics&, Rectangle<float>, int)>& draw)
    {
        // Frames stack top to bottom in one image frameHeight * frames tall, and frame i gets the
        // rectangle starting at y = i * frameHeight. The play button's two 44-pixel frames give
        // 120 by 88, with frame 1 at y 44. makeImage's whole-area argument is ignored here.
        return makeImage (
            width, frameHeight * frames,
            [&] (juce::Graphics& g, Rectangle<float>)
            {
                for (int i = 0; i < frames; ++i)
                    draw (g, Rectangle<float> (0.0f, (float) (i * frameHeight), (float) width, (float) frameHeight), i);
            });
    }

    // Draws the rounded body shared by toggles and icon buttons, inset 2 pixels. When lit, it uses
    // a top-to-bottom gradient of litColour at 35 then 15 percent alpha with a solid litColour
    // outline; unlit, it uses the charcoal gradient and a faint grey outline. The outline colour
    // is left current, so callers set their own text colour afterwards.
    void drawPill (juce::Graphics& g, Rectangle<float> area, bool lit, Colour litColour = iceBlue)
    {
        auto box = area.reduced (2.0f);
        g.setGradientFill (juce::ColourGradient (lit ? litColour.withAlpha (0.35f) : charcoalLight, box.getX(),
                                                 box.getY(), lit ? litColour.withAlpha (0.15f) : charcoalDark,
                                                 box.getX(), box.getBottom(), false));
        g.fillRoundedRectangle (box, 7.0f);
        g.setColour (lit ? litColour : slateGrey.withAlpha (0.55f));
        g.drawRoundedRectangle (box, 7.0f, 1.5f);
    }

    // Frame 0 is off and frame 1 is on; frame 1 lights the pill and turns the label ice-blue. The
    // output is width by 2 * frameHeight, for example 84 by 80 for the view buttons.
    Image drawTextToggle (int width, int frameHeight, const juce::String& text, float fontHeight)
    {
        return drawFrames (width, frameHeight, 2,
                           [&] (juce::Graphics& g, Rectangle<float> area, int frame)
                           {
                               drawPill (g, area, frame == 1);
                               g.setColour (frame == 1 ? iceBlue : slateGrey);
                               g.setFont (uiFont (fontHeight));
                               g.drawText (text, area, juce::Justification::centred);
                           });
    }

    Image drawPlayButton()
    {
        constexpr int width = 120;
        constexpr int frameHeight = 44;
        return drawFrames (width, frameHeight, 2,
                           [&] (juce::Graphics& g, Rectangle<float> area, int frame)
                           {
                               // Frame 1 is the playing state: a lit pill, an ice-blue triangle
                               // and PLAYING in place of PLAY.
                               const bool playing = frame == 1;
                               drawPill (g, area, playing);
                               juce::Path triangle;
                               const float cx = area.getX() + 24.0f;
                               const float cy = area.getCentreY();
                               // A right-pointing triangle 16 wide and 18 tall spanning x 17 to 33
                               // of the frame, left of the text, which starts 36 pixels in.
                               triangle.addTriangle (cx - 7.0f, cy - 9.0f, cx - 7.0f, cy + 9.0f, cx + 9.0f, cy);
                               g.setColour (playing ? iceBlue : slateGrey);
                               g.fillPath (triangle);
                               g.setFont (uiFont (18.0f));
                               g.drawText (playing ? "PLAYING" : "PLAY", area.withTrimmedLeft (36.0f),
                                           juce::Justification::centredLeft);
                           });
    }

    // Icon buttons have a single, always unlit frame. The icon callback draws in ice-blue and gets
    // the whole image area to centre itself in.
    Image drawIconButton (int width, int height, const std::function<void (juce::Graphics&, Rectangle<float>)>& icon)
    {
        return makeImage (width, height,
                          [&] (juce::Graphics& g, Rectangle<float> area)
                          {
                              drawPill (g, area, false);
                              g.setColour (iceBlue);
                              icon (g, area);
                          });
    }

    // Fills with whatever colour is current, which drawIconButton has set to ice-blue before
    // calling.
    void drawGear (juce::Graphics& g, Rectangle<float> area)
    {
        constexpr int teeth = 8;
        const auto centre = area.getCentre();
        juce::Path gear;

        for (int i = 0; i < teeth; ++i)
        {
            // Eight teeth, each rotated by i * 45 degrees about the origin and then moved to the
            // centre.
            const float angle = juce::MathConstants<float>::twoPi * (float) i / (float) teeth;
            juce::Path tooth;
            // Each tooth runs from 14 to 6 pixels above the origin, so its inner end lies inside
            // the 10-pixel hub added next, and the teeth and hub fill as one shape.
            tooth.addRoundedRectangle (-2.5f, -14.0f, 5.0f, 8.0f, 1.5f);
            gear.addPath (tooth, juce::AffineTransform::rotation (angle).translated (centre));
        }

        gear.addEllipse (centre.x - 10.0f, centre.y - 10.0f, 20.0f, 20.0f);
        g.fillPath (gear);
        g.setColour (charcoalDark);
        // The hole is a 4.5-pixel disc painted in the background colour over the hub, not cut out
        // of the path.
        g.fillEllipse (centre.x - 4.5f, centre.y - 4.5f, 9.0f, 9.0f);
    }

    // The 270 by 66 pattern display comes in two looks: ice-blue with the label PATTERN, or, with
    // next set, amber with the label NEXT. No digits are drawn here; they come from the digit
    // strips.
    Image drawPatternBox (bool next)
    {
        constexpr int width = 270;
        constexpr int height = 66;
        constexpr float arrowZone = 46.0f;
        return makeImage (width, height,
                          [&] (juce::Graphics& g, Rectangle<float> area)
                          {
                              const auto tint = next ? amber : iceBlue;
                              auto box = area.reduced (2.0f);
                              g.setColour (charcoalDark);
                              g.fillRoundedRectangle (box, 9.0f);
                              g.setColour (tint.withAlpha (0.7f));
                              g.drawRoundedRectangle (box, 9.0f, 1.5f);

                              for (auto side : { 0, 1 })
                              {
                                  // Arrow centres sit in the middle of each 46-pixel end zone, at
                                  // x 23 and 247. dir turns the left arrow to point left, with its
                                  // tip at x 16 and its base at x 28, and the right arrow is its
                                  // mirror.
                                  const float x = side == 0 ? arrowZone * 0.5f : (float) width - arrowZone * 0.5f;
                                  const float dir = side == 0 ? -1.0f : 1.0f;
                                  juce::Path arrow;
                                  arrow.addTriangle (x + 7.0f * dir, area.getCentreY(), x - 5.0f * dir,
                                                     area.getCentreY() - 9.0f, x - 5.0f * dir,
                                                     area.getCentreY() + 9.0f);
                                  g.setColour (tint);
                                  g.fillPath (arrow);
                                  g.setColour (slateGrey.withAlpha (0.4f));
                                  // Separators at x 46 and 224 close each arrow zone off from the
                                  // middle.
                                  const float lineX = side == 0 ? arrowZone : (float) width - arrowZone;
                                  g.drawVerticalLine ((int) lineX, 10.0f, (float) height - 10.0f);
                              }

                              g.setColour (next ? amber : slateGrey);
                              g.setFont (uiFont (15.0f));
                              // The label starts 8 pixels past the left zone, at x 54.
                              g.drawText (next ? "NEXT" : "PATTERN",
                                          Rectangle<float> (arrowZone + 8.0f, 0.0f, 120.0f, (float) height),
                                          juce::Justification::centredLeft);
                          });
    }

    /** The panel behind the Undo and Redo buttons. The buttons themselves draw nothing with this skin, so the
        panel carries their labels, each over the part of the panel its button covers: the editor draws the panel
        at the undo button's left edge, the undo button 60 pixels wide and the redo button 72 pixels in from the
        panel's left edge, 78 pixels wide. */
    Image drawUndoRedoPanel()
    {
        constexpr int width = 150;
        constexpr int height = 36;
        constexpr float undoWidth = 60.0f;
        constexpr float redoX = 72.0f;
        return makeImage (width, height,
                          [&] (juce::Graphics& g, Rectangle<float> area)
                          {
                              g.setColour (charcoalDark);
                              g.fillRoundedRectangle (area.reduced (1.0f), 8.0f);
                              // This colour also draws the divider, at x (60 + 72) / 2 = 66,
                              // halfway across the 12-pixel gap between the undo button's right
                              // edge and the redo button's left edge.
                              g.setColour (slateGrey.withAlpha (0.4f));
                              g.drawRoundedRectangle (area.reduced (1.0f), 8.0f, 1.0f);

                              // A divider in the gap between the two buttons.
                              g.drawVerticalLine ((int) ((undoWidth + redoX) * 0.5f), 8.0f, (float) height - 8.0f);

                              g.setColour (iceBlue);
                              g.setFont (uiFont (14.0f));
                              // UNDO is centred in the first 60 pixels and REDO in x 72 to 150,
                              // the 78 pixels the redo button covers.
                              g.drawText ("UNDO", area.withWidth (undoWidth), juce::Justification::centred);
                              g.drawText ("REDO", area.withTrimmedLeft (redoX), juce::Justification::centred);
                          });
    }

    // Ten 31-pixel rows make an 18 by 310 strip, and row d holds digit d, so the picture for d
    // starts at y = 31 * d. The current and next strips differ only in colour.
    Image drawDigitStrip (Colour colour)
    {
        constexpr int width = 18;
        constexpr int rowHeight = 31; // one digit per 31-pixel row, 0 to 9
        return drawFrames (width, rowHeight, 10,
                           [&] (juce::Graphics& g, Rectangle<float> area, int digit)
                           {
                               g.setColour (colour);
                               g.setFont (uiFont (28.0f));
                               g.drawText (juce::String (digit), area, juce::Justification::centred);
                           });
    }

    // Eight 22-pixel rows make a 20 by 176 strip, with row % 4 choosing the letter. Rows 0 to 3
    // are A to D lit in ice-blue and rows 4 to 7 repeat them dimmed, so row 5 is a dim B.
    Image drawVariationLetters()
    {
        constexpr int width = 20;
        constexpr int rowHeight = 22; // A-D lit, then A-D dimmed
        return drawFrames (width, rowHeight, 8,
                           [&] (juce::Graphics& g, Rectangle<float> area, int row)
                           {
                               g.setColour (row < 4 ? iceBlue : slateGrey.withAlpha (0.7f));
                               g.setFont (uiFont (19.0f));
                               g.drawText (juce::String::charToString ((juce::juce_wchar) ('A' + row % 4)), area,
                                           juce::Justification::centred);
                           });
    }

    // A 38 by 48 two-frame toggle whose lit frame uses litColour for both pill and letter, so solo
    // and mute share the drawing but not the colour.
    Image drawTrackToggle (const juce::String& letter, Colour litColour)
    {
        constexpr int width = 38;
        constexpr int frameHeight = 24;
        return drawFrames (width, frameHeight, 2,
                           [&] (juce::Graphics& g, Rectangle<float> area, int frame)
                           {
                               drawPill (g, area, frame == 1, litColour);
                               g.setColour (frame == 1 ? litColour : slateGrey);
                               g.setFont (uiFont (15.0f));
                               g.drawText (letter, area, juce::Justification::centred);
                           });
    }

    // Draws a fader groove, 12 by 60 upright or 60 by 12 flat, three-sliced so only the middle
    // stretches along its length while the 6-pixel rounded ends keep their size. With top set it
    // draws the overlay that goes over the fill; otherwise it draws the groove beneath.
    Image drawFader (bool vertical, bool top)
    {
        constexpr int length = 60;
        constexpr int thickness = 12;
        constexpr int endPiece = 6;
        const int width = vertical ? thickness : length;
        const int height = vertical ? length : thickness;
        auto content = makeImage (width, height,
                                  [&] (juce::Graphics& g, Rectangle<float> area)
                                  {
                                      auto groove = area.reduced (1.0f);

                                      if (top)
                                      {
                                          // The overlay: a thin highlight along the groove's edge and a frame over the
                                          // fill.
                                          g.setColour (juce::Colours::white.withAlpha (0.10f));
                                          // withWidth and withHeight keep the groove's origin, so
                                          // the 3-pixel highlight runs down the left edge of an
                                          // upright groove and along the top edge of a flat one.
                                          g.fillRoundedRectangle (
                                              vertical ? groove.withWidth (3.0f) : groove.withHeight (3.0f), 1.5f);
                                          g.setColour (slateGrey.withAlpha (0.8f));
                                          g.drawRoundedRectangle (groove, 4.0f, 1.0f);
                                      }
                                      else
                                      {
                                          g.setColour (charcoalDark);
                                          g.fillRoundedRectangle (groove, 4.0f);
                                          g.setColour (juce::Colours::black.withAlpha (0.6f));
                                          g.drawRoundedRectangle (groove.reduced (1.0f), 3.0f, 1.0f);
                                      }
                                  });
        // ! vertical puts an upright fader's marks down the left column and a flat one's along the
        // top row, 6 pixels at each end.
        return withThreeSliceMarks (content, endPiece, endPiece, ! vertical);
    }

    // A filmstrip of 128 square frames stacked vertically, side by 128 * side, for example 64 by
    // 8192 for the skin's knob. Frame n shows the value n / 127, swept through 270 degrees from
    // startAngle.
    Image drawKnobStrip (int side)
    {
        constexpr int frames = 128;
        // JUCE measures these angles clockwise from twelve o'clock, so -0.75 pi is lower left
        // (-135 degrees), and adding the 1.5 pi sweep ends at lower right (+135 degrees).
        constexpr float startAngle = -0.75f * juce::MathConstants<float>::pi;
        constexpr float sweep = 1.5f * juce::MathConstants<float>::pi;

        return drawFrames (
            side, side, frames,
            [&] (juce::Graphics& g, Rectangle<float> area, int frame)
            {
                const float s = (float) side;
                const auto centre = area.getCentre();
                const float radius = s * 0.34f;
                // Dividing by frames - 1 puts frame 0 exactly at the start and frame 127 exactly
                // at the end; frame 64 lands at about +1 degree, just past twelve o'clock.
                const float angle = startAngle + sweep * (float) frame / (float) (frames - 1);

                juce::Path track;
                // The dark full-range track and the ice-blue value arc over it share radius 0.44 *
                // side and stroke 0.05 * side, which for side 64 is 28.16 and 3.2 pixels. At frame
                // 0 the value arc has no length.
                track.addCentredArc (centre.x, centre.y, s * 0.44f, s * 0.44f, 0.0f, startAngle, startAngle + sweep,
                                     true);
                g.setColour (charcoalDark);
                g.strokePath (track, juce::PathStrokeType (s * 0.05f, juce::PathStrokeType::curved,
                                                           juce::PathStrokeType::rounded));

                juce::Path value;
                value.addCentredArc (centre.x, centre.y, s * 0.44f, s * 0.44f, 0.0f, startAngle, angle, true);
                g.setColour (iceBlue);
                g.strokePath (value, juce::PathStrokeType (s * 0.05f, juce::PathStrokeType::curved,
                                                           juce::PathStrokeType::rounded));

                g.setGradientFill (juce::ColourGradient (Colour (0xff4a4a4d), centre.x, centre.y - radius, charcoalDark,
                                                         centre.x, centre.y + radius, false));
                // The body, with radius 0.34 * side, sits inside the arcs, and its gradient runs
                // from lighter at the top to dark at the bottom.
                g.fillEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
                g.setColour (slateGrey.withAlpha (0.5f));
                g.drawEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f, s * 0.012f);

                // The pointer uses the value arc's angle and runs from 30 to 80 percent of the
                // body radius.
                const auto tip = centre.getPointOnCircumference (radius * 0.8f, angle);
                const auto base = centre.getPointOnCircumference (radius * 0.3f, angle);
                g.setColour (iceBlue);
                g.drawLine ({ base, tip }, s * 0.04f);
            });
    }

    // One square face with five pips, fitted to the smaller side less 2 and centred: 32 by 32
    // gives a 30-pixel face, and 18 by 20 gives 16. The corner radius and pip diameter scale with
    // the face, at 0.2 and 0.18 of its side.
    Image drawDice (int width, int height, Colour face, Colour pips)
    {
        return makeImage (width, height,
                          [&] (juce::Graphics& g, Rectangle<float> area)
                          {
                              const float side = juce::jmin (area.getWidth(), area.getHeight()) - 2.0f;
                              auto box = area.withSizeKeepingCentre (side, side);
                              g.setColour (face);
                              g.fillRoundedRectangle (box, side * 0.2f);
                              g.setColour (pips);
                              const float pip = side * 0.18f;

                              for (auto [px, py] : { std::pair { 0.25f, 0.25f },
                                                     { 0.75f, 0.25f },
                                                     { 0.5f, 0.5f },
                                                     { 0.25f, 0.75f },
                                                     { 0.75f, 0.75f } })
                                  g.fillEllipse (box.getX() + box.getWidth() * px - pip * 0.5f,
                                                 box.getY() + box.getHeight() * py - pip * 0.5f, pip, pip);
                          });
    }

    // A 64 by 64 cell with a top-to-bottom gradient, inset 2 pixels. A fully transparent outline
    // colour skips the outline altogether, which is how the plain bright textures are drawn.
    Image drawCellTexture (Colour top, Colour bottom, Colour outline)
    {
        constexpr int size = 64;
        return makeImage (size, size,
                          [&] (juce::Graphics& g, Rectangle<float> area)
                          {
                              g.setGradientFill (
                                  juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) size, false));
                              g.fillRoundedRectangle (area.reduced (2.0f), 5.0f);

                              if (! outline.isTransparent())
                              {
                                  g.setColour (outline);
                                  g.drawRoundedRectangle (area.reduced (2.5f), 5.0f, 1.0f);
                              }
                          });
    }

    /** Divider textures: lines that mark groups of steps, in a few looks. */
    Image drawDividerTexture (int style)
    {
        constexpr int size = 64;
        return makeImage (size, size,
                          [&] (juce::Graphics& g, Rectangle<float> area)
                          {
                              // Styles 0, 2 and 5 are left-edge bars 3, 2 and 3 pixels wide; style
                              // 3 is a 3-pixel top bar; styles 1 and 4 are faint whole-cell tints.
                              // Any style other than 0 to 4 falls to the default, not only 5.
                              switch (style)
                              {
                                  case 0:
                                      g.setColour (iceBlue.withAlpha (0.55f));
                                      g.fillRect (area.removeFromLeft (3.0f));
                                      break;
                                  case 1:
                                      g.setColour (iceBlue.withAlpha (0.12f));
                                      g.fillRoundedRectangle (area.reduced (1.0f), 5.0f);
                                      break;
                                  case 2:
                                      g.setColour (amber.withAlpha (0.5f));
                                      g.fillRect (area.removeFromLeft (2.0f));
                                      break;
                                  case 3:
                                      g.setColour (iceBlue.withAlpha (0.35f));
                                      g.fillRect (area.removeFromTop (3.0f));
                                      break;
                                  case 4:
                                      g.setColour (slateGrey.withAlpha (0.16f));
                                      g.fillRoundedRectangle (area.reduced (1.0f), 5.0f);
                                      break;
                                  default:
                                      g.setColour (emberRed.withAlpha (0.45f));
                                      g.fillRect (area.removeFromLeft (3.0f));
                                      break;
                              }
                          });
    }

    //==============================================================================
    void writeProperties (const juce::File& file, const juce::StringPairArray& values)
    {
        // Deleted first so the PropertiesFile below starts empty instead of picking up the old
        // file's contents, and keys no longer in values do not survive.
        file.deleteFile();
        juce::PropertiesFile::Options options;
        options.applicationName = "Pelox KVT0";
        // A negative delay means the file is never saved on its own. The single write is the
        // explicit save at the end, whose result check records.
        options.millisecondsBeforeSaving = -1;
        juce::PropertiesFile properties (file, options);

        // A StringPairArray holds each key once, so a key set twice keeps its last value.
        for (auto& key : values.getAllKeys())
            properties.setValue (key, values[key]);

        check (properties.save(), file);
    }

    void writeVersionTwoSkin (const juce::File& folder)
    {
        // If the folder cannot be made, each save below fails to open and check reports that file.
        folder.createDirectory();
        auto file = [&] (const char* name) { return folder.getChildFile (name); };

        // Drawn at 600 by 420 with the logo, which makes it the one nine-sliced panel in this
        // skin.
        savePng (drawPanelBackground (600, 420, true), file ("background.png"));
        savePng (drawButtonBox (false), file ("Button9P_Off.png"));
        savePng (drawButtonBox (true), file ("Button9P_On.png"));
        savePng (drawPlayButton(), file ("Button_Play.png"));
        // Settings, help and close all go through drawIconButton and differ only in their icon
        // callbacks and widths (48, 48 and 44).
        savePng (drawIconButton (48, 44, drawGear), file ("Button_Settings.png"));
        savePng (drawIconButton (48, 44,
                                 [] (juce::Graphics& g, Rectangle<float> a)
                                 {
                                     g.setFont (uiFont (24.0f));
                                     g.drawText ("?", a, juce::Justification::centred);
                                 }),
                 file ("Button_Help.png"));
        savePng (drawIconButton (44, 44,
                                 [] (juce::Graphics& g, Rectangle<float> a)
                                 {
                                     const auto c = a.getCentre();
                                     g.drawLine (c.x - 7.0f, c.y - 7.0f, c.x + 7.0f, c.y + 7.0f, 2.5f);
                                     g.drawLine (c.x - 7.0f, c.y + 7.0f, c.x + 7.0f, c.y - 7.0f, 2.5f);
                                 }),
                 file ("Button_Close.png"));

        constexpr int viewButtonWidth = 84; // the undo panel sits right of four of these
        constexpr int viewButtonFrame = 40;
        savePng (drawTextToggle (viewButtonWidth, viewButtonFrame, "EDIT", 15.0f), file ("Button_Edit.png"));
        savePng (drawTextToggle (viewButtonWidth, viewButtonFrame, "M/S", 15.0f), file ("Button_MS.png"));
        savePng (drawTextToggle (viewButtonWidth, viewButtonFrame, "RND", 15.0f), file ("Button_Random.png"));
        // Three frames, 1-8 unlit and then 1-4 and 5-8 lit, so one 84 by 120 image covers a button
        // with three states.
        savePng (drawFrames (viewButtonWidth, viewButtonFrame, 3,
                             [] (juce::Graphics& g, Rectangle<float> area, int frame)
                             {
                                 drawPill (g, area, frame != 0);
                                 g.setColour (frame != 0 ? iceBlue : slateGrey);
                                 g.setFont (uiFont (15.0f));
                                 g.drawText (frame == 0 ? "1-8" : (frame == 1 ? "1-4" : "5-8"), area,
                                             juce::Justification::centred);
                             }),
                 file ("Button_ShowAll.png"));

        constexpr int variationWidth = 90;
        constexpr int variationFrame = 50;
        // Each 90 by 50 frame is just a pill inset a further 4 pixels, with no label; the letters
        // come from the separate strip drawn over it.
        savePng (drawFrames (variationWidth, variationFrame, 2,
                             [] (juce::Graphics& g, Rectangle<float> area, int frame)
                             { drawPill (g, area.reduced (4.0f), frame == 1); }),
                 file ("Button_ABCD_Back.png"));
        savePng (drawVariationLetters(), file ("Button_ABCD_Letters.png"));
        savePng (drawTextToggle (variationWidth, variationFrame, "MIRROR", 13.0f), file ("Button_Mirror.png"));

        savePng (drawPatternBox (false), file ("PatternBox.png"));
        savePng (drawPatternBox (true), file ("PatternBoxNext.png"));
        savePng (drawDigitStrip (iceBlue), file ("PatternNumbers.png"));
        savePng (drawDigitStrip (amber), file ("PatternNumbersNext.png"));

        savePng (drawUndoRedoPanel(), file ("Undo_Background.png"));

        // Textures 1, 2, 3 and 5 are gradient cells; textures 4 and 6 to 10 are divider styles 0
        // to 5 in order.
        savePng (drawCellTexture (Colour (0xff343436), Colour (0xff242425), Colour (0x40000000)),
                 file ("ButtonTexture.png"));
        savePng (drawCellTexture (Colour (0xffb8e4ff), Colour (0xff5fa9d6), juce::Colours::transparentBlack),
                 file ("ButtonTexture2.png"));
        savePng (drawCellTexture (iceBlue.withAlpha (0.30f), iceBlue.withAlpha (0.12f), iceBlue.withAlpha (0.6f)),
                 file ("ButtonTexture3.png"));
        savePng (drawDividerTexture (0), file ("ButtonTexture4.png"));
        savePng (drawCellTexture (juce::Colours::white.withAlpha (0.18f), juce::Colours::white.withAlpha (0.08f),
                                  iceBlue.withAlpha (0.8f)),
                 file ("ButtonTexture5.png"));
        savePng (drawDividerTexture (1), file ("ButtonTexture6.png"));
        savePng (drawDividerTexture (2), file ("ButtonTexture7.png"));
        savePng (drawDividerTexture (3), file ("ButtonTexture8.png"));
        savePng (drawDividerTexture (4), file ("ButtonTexture9.png"));
        savePng (drawDividerTexture (5), file ("ButtonTexture10.png"));

        // Solo lights in amber and mute in ember red.
        savePng (drawTrackToggle ("S", amber), file ("Button_Solo.png"));
        savePng (drawTrackToggle ("M", emberRed), file ("Button_Mute.png"));
        // The large dice is near-white with dark pips; the small one is grey at 18 by 20.
        savePng (drawDice (32, 32, juce::Colours::white.withAlpha (0.85f), charcoalDark), file ("ButtonDice.png"));
        savePng (drawDice (18, 20, slateGrey, charcoalDark), file ("DiceSmall.png"));
        savePng (makeImage (260, 40,
                            [] (juce::Graphics& g, Rectangle<float> area)
                            {
                                g.setColour (iceBlue);
                                g.setFont (uiFont (26.0f));
                                g.drawText ("PELOX KVT0", area, juce::Justification::centredLeft);
                            }),
                 file ("Logo.png"));

        constexpr int skinKnobSide = 64;
        // 64-pixel frames give a 64 by 8192 strip.
        savePng (drawKnobStrip (skinKnobSide), file ("Knob.png"));
        savePng (drawFader (true, false), file ("Fader1.png"));
        savePng (drawFader (false, false), file ("Fader2.png"));
        savePng (drawFader (true, true), file ("Fader1T.png"));
        savePng (drawFader (false, true), file ("Fader2T.png"));

        // stepPlayingColour 339DD9FF is iceBlue with a lower alpha, and playVariationButtonColour
        // FFFFC24A is amber; the other colour strings follow the same AARRGGBB form.
        juce::StringPairArray values;
        values.set ("Version", "2");
        values.set ("Offsets", "36,178,36,30");
        values.set ("backgroundColour", "FF292928");
        values.set ("labelColour", "FF9DD9FF");
        values.set ("buttonTextColourOff", "FF96959A");
        values.set ("buttonTextColourOn", "FF9DD9FF");
        values.set ("buttonColour1", "FF5FA9D6");
        values.set ("buttonColour2", "FFB8E4FF");
        values.set ("stepPlayingColour", "339DD9FF");
        values.set ("playVariationButtonColour", "FFFFC24A");
        values.set ("mouseOverTrackNameBackColour", "C01C1C1D");
        values.set ("mouseOverTrackNameColour", "FF9DD9FF");
        values.set ("fileBrowserColour", "F0292928");
        values.set ("buttonRowBackColour1", "FF2E2E30");
        values.set ("buttonRowBackColour2", "FF262628");
        values.set ("buttonBackOpacity", "1.0");
        values.set ("buttonTexture2Opacity", "0.9");
        values.set ("shadowOffset", "2,3");
        values.set ("shadowRadius", "5");
        writeProperties (file ("Pelox KVT0 Skin.xml"), values);
    }

    // Writes a version-1 skin: no slice marks or multi-frame strips, only a stretched JPEG
    // backdrop, two cell textures, two dice, a logo and a longer list of colours.
    void writeVersionOneSkin (const juce::File& folder)
    {
        folder.createDirectory();
        auto file = [&] (const char* name) { return folder.getChildFile (name); };

        // A soft backdrop drawn stretched over the whole interface at the skin's background opacity.
        constexpr int backdropWidth = 1280;
        constexpr int backdropHeight = 720;
        // The diagonal gradient covers every pixel before anything else is drawn, so the backdrop
        // is fully opaque, which suits JPEG, since it stores no alpha.
        saveJpeg (makeImage (backdropWidth, backdropHeight,
                             [] (juce::Graphics& g, Rectangle<float> area)
                             {
                                 g.setGradientFill (juce::ColourGradient (Colour (0xff10163a), 0.0f, 0.0f,
                                                                          Colour (0xff04050f), area.getWidth(),
                                                                          area.getHeight(), false));
                                 g.fillAll();
                                 // Seed 7 fixes the fourteen glows, so every run draws the same
                                 // backdrop.
                                 juce::Random random (7);

                                 for (int i = 0; i < 14; ++i)
                                 {
                                     // Each glow has a radius between 60 and 280 pixels and a
                                     // centre anywhere on the canvas. Its radial gradient fades
                                     // from a faint tint at the centre to full transparency at
                                     // radius r.
                                     const float r = 60.0f + random.nextFloat() * 220.0f;
                                     const float x = random.nextFloat() * area.getWidth();
                                     const float y = random.nextFloat() * area.getHeight();
                                     g.setGradientFill (juce::ColourGradient (Colour (0x303a5cff), x, y,
                                                                              Colour (0x003a5cff), x + r, y, true));
                                     g.fillEllipse (x - r, y - r, r * 2.0f, r * 2.0f);
                                 }
                             }),
                  file ("background.jpg"));

        savePng (drawCellTexture (Colour (0xff262c55), Colour (0xff151a38), Colour (0x60000000)),
                 file ("ButtonTexture.png"));
        savePng (drawCellTexture (Colour (0xffd9dcff), Colour (0xff8c93e6), juce::Colours::transparentBlack),
                 file ("ButtonTexture2.png"));
        savePng (drawDice (32, 32, Colour (0xffeef0ff), Colour (0xff10163a)), file ("ButtonDice.png"));
        savePng (drawDice (18, 20, Colour (0xffaab0ee), Colour (0xff10163a)), file ("DiceSmall.png"));
        savePng (makeImage (300, 40,
                            [] (juce::Graphics& g, Rectangle<float> area)
                            {
                                g.setColour (Colour (0xffcfd3ff));
                                g.setFont (uiFont (26.0f));
                                // PELOX starts 12 pixels in and KVT0 starts at 112; the second
                                // word is in plain weight and a second colour.
                                g.drawText ("PELOX", area.withTrimmedLeft (12.0f), juce::Justification::centredLeft);
                                g.setColour (Colour (0xff8c93e6));
                                g.setFont (uiFont (26.0f, false));
                                g.drawText ("KVT0", area.withTrimmedLeft (112.0f), juce::Justification::centredLeft);
                            }),
                 file ("Logo.png"));

        juce::StringPairArray values;
        values.set ("Version", "1");
        values.set ("backgroundColour", "FF0B0F26");
        values.set ("lineHColour", "5A5C6BFF");
        values.set ("lineVColour", "3A5C6BFF");
        values.set ("frameColour", "40161C48");
        values.set ("menuButtonColour", "FF262C55");
        values.set ("menuButtonColourOn", "FF3D4690");
        values.set ("buttonTextColourOn", "FFFFFFFF");
        values.set ("buttonTextColourOff", "FFB4B9E8");
        values.set ("buttonoutlineColourOn", "FF8C93E6");
        values.set ("buttonoutlineColourOff", "FF3A4170");
        values.set ("labelColour", "FFCFD3FF");
        values.set ("sliderColour", "FF8C93E6");
        values.set ("sliderColourFill", "C08C93E6");
        values.set ("sliderColourBack", "30FFFFFF");
        values.set ("buttonColour1", "FF3D4690");
        values.set ("buttonColour2", "FFD9DCFF");
        values.set ("accentTrackColour", "40FF8A5C");
        values.set ("stepPlayingColour", "30FFFFFF");
        values.set ("playVariationButtonColour", "FFFF8A5C");
        values.set ("buttonRowBackColour1", "FF1A2048");
        values.set ("buttonRowBackColour2", "FF141939");
        values.set ("fileBrowserColour", "F00B0F26");
        values.set ("backgroundOpacity", "0.55");
        values.set ("buttonBackOpacity", "0.8");
        values.set ("shadowOffset", "3,3");
        writeProperties (file ("Pelox KVT0 Skin.xml"), values);
    }

    //==============================================================================
    // The drum kit: short mono sounds synthesised from sines, noise and simple filters.

    constexpr double kitSampleRate = 44100.0;

    // A one-pole smoother that keeps its memory in state. Each lowPass call moves state by the
    // fraction coefficient toward x, and highPass returns what the smoother left out. With
    // coefficient 0.6 and a step from 0 to 1, the first low-pass output is 0.6 and the high-pass
    // output is 0.4, so a larger coefficient leaves less in the high-pass.
    struct OnePole
    {
        float state = 0.0f;
        // Has no default value; every OnePole in this file is brace-initialised with state 0 and a
        // coefficient.
        float coefficient;
        float lowPass (float x) { return state += coefficient * (x - state); }
        float highPass (float x) { return x - lowPass (x); }
    };

    // exp (-t / seconds) is 1 at t = 0, about 0.37 after seconds, and about 0.05 after three times
    // seconds.
    float decayEnvelope (double t, double seconds)
    {
        return (float) std::exp (-t / seconds);
    }

    // Renders voice at 44.1 kHz into one mono channel lasting seconds, fades and normalises it,
    // and writes a 16-bit WAV. voice is called once per sample in time order, which the OnePole
    // filters captured by the voices depend on. A 0.45-second kick is 19845 samples.
    void writeSound (const juce::File& file, double seconds, const std::function<float (double, juce::Random&)>& voice)
    {
        const int length = (int) (seconds * kitSampleRate);
        juce::AudioBuffer<float> buffer (1, length);
        // Seeding from the hash of the file name makes each sound's noise repeat exactly on every
        // run while differing between sounds.
        juce::Random random (file.getFileName().hashCode());

        for (int i = 0; i < length; ++i)
            buffer.setSample (0, i, voice ((double) i / kitSampleRate, random));

        // A short fade at the end so no sound ends on a click, then a peak level just under full scale.
        const int fade = juce::jmin (length, (int) (0.005 * kitSampleRate));
        // Five milliseconds is 220 samples at 44.1 kHz, and jmin keeps the fade inside a sound
        // shorter than that. The gain ramps from 1 to 0 over the last fade samples.
        buffer.applyGainRamp (length - fade, fade, 1.0f, 0.0f);
        const float peak = buffer.getMagnitude (0, length);

        // A silent buffer is left as it is rather than divided by zero. 0.89 is about -1 dB, since
        // 20 * log10 (0.89) ≈ -1.01.
        if (peak > 0.0f)
            buffer.applyGain (0.89f / peak); // -1 dBFS

        // Deleted first for the same append reason as the images.
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (! stream->openedOk())
        {
            check (false, file);
            return;
        }

        juce::WavAudioFormat wav;
        constexpr int bitsPerSample = 16;
        // The arguments are rate 44100, one channel, 16 bits, no metadata and quality index 0.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), kitSampleRate, 1, bitsPerSample, {}, 0));

        if (writer == nullptr)
        {
            check (false, file);
            return;
        }

        // Ownership passes to the writer only once it exists; on the earlier failure paths the
        // unique_ptr still held the stream.
        stream.release(); // the writer owns it now
        check (writer->writeFromAudioSampleBuffer (buffer, 0, length), file);
    }

    // phase is counted in cycles, not radians, so sine (f * t) is an f Hz sine at time t seconds.
    float sine (double phase)
    {
        return (float) std::sin (juce::MathConstants<double>::twoPi * phase);
    }

    // Writes thirteen WAV files into folder; KitSoundMap's track list uses eight of them by name,
    // so renaming one of those needs the same change there.
    void writeDrumKit (const juce::File& folder)
    {
        folder.createDirectory();
        auto file = [&] (const char* name) { return folder.getChildFile (name); };

        writeSound (file ("Kick.wav"), 0.45,
                    [] (double t, juce::Random&)
                    {
                        // Pitch falls from 150 Hz to 48 Hz; the phase is the integral of that sweep.
                        const double phase = 48.0 * t + (150.0 - 48.0) * 0.035 * (1.0 - std::exp (-t / 0.035));
                        // The body decays with a 0.16-second time constant. On top of it, a second
                        // harmonic at 30 percent dies within about 10 ms and gives the attack.
                        return sine (phase) * decayEnvelope (t, 0.16) +
                               0.3f * sine (phase * 2.0) * decayEnvelope (t, 0.01);
                    });

        // Each filtered voice has its own OnePole, declared just before it and captured by
        // reference. The filter's memory therefore carries across that sound's samples and never
        // into another sound.
        OnePole snareTone { 0.0f, 0.35f };
        writeSound (file ("Snare.wav"), 0.3,
                    [&] (double t, juce::Random& r)
                    {
                        // A 185 Hz body decaying over 50 ms sits under high-passed white noise
                        // decaying over 75 ms.
                        const float body = 0.6f * sine (185.0 * t) * decayEnvelope (t, 0.05);
                        // r.nextFloat () * 2 - 1 maps 0..1 to noise in -1..1.
                        const float noise = snareTone.highPass (r.nextFloat() * 2.0f - 1.0f) * decayEnvelope (t, 0.075);
                        return body + noise;
                    });

        // Callers scale t to shift the pitch: the crash passes t * 1.3 and the ride t * 0.9, which
        // moves every partial by that factor.
        auto metallic = [] (double t)
        {
            // Six square-ish partials at inharmonic ratios make a metallic noise.
            static const double partials[] = { 205.3, 304.4, 369.6, 522.7, 540.0, 800.0 };
            float sum = 0.0f;
            for (auto f : partials)
                sum += sine (f * 4.0 * t) > 0.0f ? 1.0f : -1.0f;
            return sum / 6.0f;
        };

        // Both hats use the same half-metallic, half-noise mix and the same coefficient, each with
        // its own filter instance. They differ in decay (22 ms against 160 ms) and in length.
        OnePole closedHat { 0.0f, 0.6f };
        writeSound (file ("Hat Closed.wav"), 0.12,
                    [&] (double t, juce::Random& r) {
                        return closedHat.highPass (0.5f * metallic (t) + 0.5f * (r.nextFloat() * 2.0f - 1.0f)) *
                               decayEnvelope (t, 0.022);
                    });

        OnePole openHat { 0.0f, 0.6f };
        writeSound (file ("Hat Open.wav"), 0.5,
                    [&] (double t, juce::Random& r) {
                        return openHat.highPass (0.5f * metallic (t) + 0.5f * (r.nextFloat() * 2.0f - 1.0f)) *
                               decayEnvelope (t, 0.16);
                    });

        OnePole clapBand { 0.0f, 0.25f };
        writeSound (file ("Clap.wav"), 0.35,
                    [&] (double t, juce::Random& r)
                    {
                        // Three quick bursts, then a longer tail.
                        constexpr double burstSpacing = 0.011;
                        // fmod restarts the burst envelope every 11 ms, so bursts begin at 0, 11
                        // and 22 ms and each decays with a 3 ms time constant. From 33 ms on only
                        // the tail sounds, starting at full level and decaying over 70 ms.
                        const double local = std::fmod (t, burstSpacing);
                        const float bursts = t < 3.0 * burstSpacing ? decayEnvelope (local, 0.003) : 0.0f;
                        const float tail =
                            t >= 3.0 * burstSpacing ? decayEnvelope (t - 3.0 * burstSpacing, 0.07) : 0.0f;
                        return clapBand.highPass (r.nextFloat() * 2.0f - 1.0f) * (bursts + tail);
                    });

        // Each call returns a new voice that holds its own start and end frequencies by value, so
        // the three toms differ only in pitch and length. As with the kick, the phase is the
        // integral of a pitch falling from startHz to endHz, here with an 80 ms time constant.
        auto tom = [] (double startHz, double endHz)
        {
            return [=] (double t, juce::Random& r)
            {
                const double phase = endHz * t + (startHz - endHz) * 0.08 * (1.0 - std::exp (-t / 0.08));
                return sine (phase) * decayEnvelope (t, 0.18) +
                       0.08f * (r.nextFloat() * 2.0f - 1.0f) * decayEnvelope (t, 0.01);
            };
        };

        writeSound (file ("Tom Low.wav"), 0.6, tom (130.0, 85.0));
        writeSound (file ("Tom Mid.wav"), 0.5, tom (190.0, 125.0));
        writeSound (file ("Tom High.wav"), 0.45, tom (260.0, 175.0));

        OnePole crashBright { 0.0f, 0.5f };
        writeSound (file ("Cymbal Crash.wav"), 1.2,
                    [&] (double t, juce::Random& r)
                    {
                        // metallic (t * 1.3) raises the partials by 30 percent, with noise
                        // outweighing them 0.65 to 0.35. The trailing jmin factor ramps the start
                        // from 0 to full over 2 ms.
                        return crashBright.highPass (0.35f * metallic (t * 1.3) +
                                                     0.65f * (r.nextFloat() * 2.0f - 1.0f)) *
                               decayEnvelope (t, 0.45) * (float) juce::jmin (1.0, t / 0.002);
                    });

        OnePole rideBright { 0.0f, 0.55f };
        writeSound (file ("Cymbal Ride.wav"), 0.9,
                    [&] (double t, juce::Random& r)
                    {
                        // The ride leans the other way, 0.7 metallic at 0.9 of the pitch. It also
                        // adds a 2450 Hz sine decaying over 250 ms outside the filter.
                        return rideBright.highPass (0.7f * metallic (t * 0.9) + 0.3f * (r.nextFloat() * 2.0f - 1.0f)) *
                                   decayEnvelope (t, 0.35) +
                               0.2f * sine (2450.0 * t) * decayEnvelope (t, 0.25);
                    });

        writeSound (file ("Rim.wav"), 0.08,
                    [] (double t, juce::Random& r)
                    {
                        // Two sines at 1700 and 450 Hz die with a 9 ms time constant, over a noise
                        // click of about 2 ms.
                        return (sine (1700.0 * t) + 0.5f * sine (450.0 * t)) * decayEnvelope (t, 0.009) +
                               0.2f * (r.nextFloat() * 2.0f - 1.0f) * decayEnvelope (t, 0.002);
                    });

        writeSound (file ("Cowbell.wav"), 0.35,
                    [] (double t, juce::Random&)
                    {
                        // Two square waves at 540 and 800 Hz. The envelope blends a fast 30 ms
                        // decay and a 120 ms tail, 70 to 30.
                        auto square = [] (double phase) { return sine (phase) > 0.0f ? 1.0f : -1.0f; };
                        return 0.5f * (square (540.0 * t) + square (800.0 * t)) *
                               (0.7f * decayEnvelope (t, 0.03) + 0.3f * decayEnvelope (t, 0.12));
                    });

        OnePole shakerTone { 0.0f, 0.7f };
        writeSound (file ("Shaker.wav"), 0.16,
                    [&] (double t, juce::Random& r)
                    {
                        // The level rises linearly over the first 30 ms while the 40 ms decay
                        // works against it; normalisation still brings the peak to -1 dB.
                        const float swell = (float) juce::jmin (1.0, t / 0.03);
                        return shakerTone.highPass (r.nextFloat() * 2.0f - 1.0f) * swell * decayEnvelope (t, 0.04);
                    });
    }

    //==============================================================================
    void writeControllerMap (const juce::File& file)
    {
        // Controllers from ranges that carry no fixed meaning: mute 14-21, solo 22-29, volume 102-109,
        // pan 110-117, start/stop 85. Everything else is listed but left off (-1).
        juce::StringPairArray values;
        values.set ("Start Stop", "85");

        // For track n the numbers are 13 + n, 21 + n, 101 + n and 109 + n, so track 1 gets 14, 22,
        // 102 and 110, and track 8 gets 21, 29, 109 and 117, matching the ranges above.
        for (int n = 1; n <= 8; ++n)
        {
            // "Track 0" plus n gives the two-digit names Track 01 to Track 08, so keys read like
            // "Track 01 Mute".
            const auto prefix = "Track 0" + juce::String (n);
            auto set = [&] (const char* suffix, int value) { values.set (prefix + suffix, juce::String (value)); };
            set (" Mute", 13 + n);
            set (" Solo", 21 + n);
            set (" Volume", 101 + n);
            set (" Pan", 109 + n);

            // These nine entries per track are stored as -1.
            for (auto* suffix : { " Attack", " Decay", " Reverse", " Speed", " Euclidean Offset", " Euclidean Beats",
                                  " Sounds Looped", " Loop Decay", " Probability" })
                set (suffix, -1);

            // These four toggle entries per track are stored as 1.
            for (auto* suffix : { " Reverse Toggle", " Mute Toggle", " Solo Toggle", " Loop Toggle" })
                set (suffix, 1);
        }

        // Each of the eight tracks adds 4 + 9 + 4 = 17 keys, so with Start Stop the file holds 137
        // entries.
        writeProperties (file, values);
    }
    //==============================================================================
    /** The kit as one multi sound map in "Sound Maps", made from the kit files just written. */
    void writeKitSoundMap (const juce::File& data)
    {
        // KitSoundMap::write reads the WAV files that writeDrumKit has just written, so this must
        // run after it; it also makes "Sound Maps" if that folder is missing. Its error is
        // prefixed and raises the same flag that check uses.
        if (const auto error = KitSoundMap::write (data); error.isNotEmpty())
        {
            std::cerr << "sound map: " << error << std::endl;
            failed = true;
        }
    }
} // namespace

int main (int argc, char* argv[])
{
    // Exit status is 2 for wrong usage, 1 when any write failed, and 0 when everything was
    // written.
    if (argc != 2)
    {
        std::cerr << "usage: pelox_datagen <source folder>" << std::endl;
        return 2;
    }

    // Set up before any image, font or graphics work, and kept alive until main returns.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is taken from the current directory, while an absolute one is used as it
    // is.
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto resources = root.getChildFile ("resources");
    const auto data = root.getChildFile ("data");

    // The carried fall-backs of version-2 skins.
    constexpr int carriedBackgroundWidth = 1802;
    constexpr int carriedBackgroundHeight = 1351;
    constexpr int carriedKnobSide = 154;
    // The same drawing as the Graphite skin's 600 by 420 background, made larger at 1802 by 1351,
    // with the same slice sizes in pixels: left 240, top 144, right and bottom 40.
    savePng (drawPanelBackground (carriedBackgroundWidth, carriedBackgroundHeight, true),
             resources.getChildFile ("background_zero.png"));
    // 154-pixel frames give a 154 by 19712 strip.
    savePng (drawKnobStrip (carriedKnobSide), resources.getChildFile ("knob.png"));

    // Default receives the version-1 skin and Graphite the version-2 skin.
    writeVersionOneSkin (data.getChildFile ("Skins").getChildFile ("Default"));
    writeVersionTwoSkin (data.getChildFile ("Skins").getChildFile ("Graphite"));
    // Must come before writeKitSoundMap, which reads these files back.
    writeDrumKit (data.getChildFile ("Sounds").getChildFile ("Pelox Kit"));
    writeControllerMap (data.getChildFile ("Pelox KVT0 MIDI CC.xml"));

    // Makes sure these folders exist in data even when nothing is written into them;
    // createDirectory leaves an existing folder as it is.
    for (auto* name : { "Patterns", "Sound Maps", "Help" })
        data.getChildFile (name).createDirectory();

    // Runs last, once the kit files and the folders above exist.
    writeKitSoundMap (data);

    // failed is only ever set, so any single failed file or sound map error during the run gives
    // exit status 1.
    return failed ? 1 : 0;
}
