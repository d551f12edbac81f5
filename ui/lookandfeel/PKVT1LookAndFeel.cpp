/*
 * Draws the editor's buttons, tick boxes, menus, alert boxes, combo boxes and sliders in one of
 * two ways, chosen per call by drawsFromImages. When the processor's skin is version 2 it draws
 * them from the loaded skin's images; otherwise it uses the framework's V4 drawing, with dark
 * rings added over slider thumbs. Buttons are told apart by component id: "HIDE", "=<track>" for
 * track controls read from the sequencer, and "IMAGE{key}" for skin image buttons. Box and fader
 * pieces go through paintCache when it is enabled and are drawn directly otherwise. The knob frame
 * count is shared state, fixed by the first version-2 knob draw until forgetKnobFrameCount clears
 * it.
 */
#include "ui/lookandfeel/PKVT1LookAndFeel.h"

#include "engine/processor/PluginProcessor.h"

#include <cmath>

namespace
{
    // Built once on first use; the lookup ignores case.
    bool isInstalled (const juce::String& typefaceName)
    {
        // The list of installed typefaces does not change while the program runs.
        static const auto installed = juce::Font::findAllTypefaceNames();
        return installed.contains (typefaceName, true);
    }

    /** The text font of every draw of this look and feel. */
    juce::Font buttonFont (float height)
    {
        // Verdana when it is installed; getTypefaceForFont falls back to the default sans-serif
        // otherwise.
        return juce::Font ("Verdana", "Normal", height);
    }

    /** Draws source area (sx, sy, sw, sh) of image stretched into (dx, dy, dw, dh); an image without pixels or
        an area without size draws nothing. */
    void drawImagePart (juce::Graphics& g, const juce::Image& image, int dx, int dy, int dw, int dh, int sx, int sy,
                        int sw, int sh)
    {
        // Guards every image draw: invalid images and empty or negative areas are skipped, so
        // callers need no checks of their own.
        if (! image.isValid() || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
            return;

        g.drawImage (image, dx, dy, dw, dh, sx, sy, sw, sh);
    }

    /** One frame of a button image whose frames (each the button's size) are stacked vertically. */
    void drawButtonFrame (juce::Graphics& g, const juce::Image& image, int frame, int width, int height)
    {
        // For example, frame 1 of a 40-pixel-high button is read from source rows 40..79.
        drawImagePart (g, image, 0, 0, width, height, 0, frame * height, width, height);
    }

    void drawUnscaled (juce::Graphics& g, const juce::Image& image, int x, int y)
    {
        // Drawn at the image's own size, whatever the button's size.
        drawImagePart (g, image, x, y, image.getWidth(), image.getHeight(), 0, 0, image.getWidth(), image.getHeight());
    }

    /** The last frame index of the knob strip, fixed by the first version-2 knob drawn (-1: not yet). */
    int knobLastFrame = -1;

    // Version-2 layout of the variation and pattern buttons (pixels of their images).
    constexpr int letterRowHeight = 22;    // one letter per row of the letters image
    constexpr int unplayedLetterRows = 88; // the rows of a variation that is not playing follow the first four
    constexpr int letterX = 36, letterY = 16;
    constexpr int digitRowHeight = 31; // one digit per row of the digit strip
    constexpr int digitHeight = 26;    // drawn height of a digit
    constexpr int tensX = 180, unitsX = 198, digitY = 20;

    // Dark rings drawn over the thumbs of non-version-2 sliders: alpha and how much smaller than the thumb.
    struct ThumbRing
    {
        float alpha;
        float shrink;
    };
    // Drawn in this order, each a filled disc centred on the thumb; a 20-pixel thumb gets discs of
    // 16, 15, 17 and 19 pixels.
    constexpr ThumbRing thumbRings[] = { { 0.88f, 4.0f }, { 0.62f, 5.0f }, { 0.92f, 3.0f }, { 0.22f, 1.0f } };
    constexpr float outerRingAlpha = 0.08f;
} // namespace

juce::Typeface::Ptr PKVT1LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The default sans-serif name is swapped for sansSerifName only for the installed check.
    // Bracketed placeholder names and installed names reach the base lookup with the font
    // unchanged.
    auto name = font.getTypefaceName();

    if (name == juce::Font::getDefaultSansSerifFontName())
        name = sansSerifName;

    // Only a named typeface missing from the installed list takes the fallback.
    if (name.isNotEmpty() && ! name.startsWith ("<") && ! isInstalled (name))
    {
        // A missing typeface would draw nothing: draw with the framework's default sans-serif instead.
        auto fallback = font;
        fallback.setTypefaceName (juce::Font::getDefaultSansSerifFontName());
        return juce::Font::getDefaultTypefaceForFont (fallback);
    }

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

bool PKVT1LookAndFeel::drawsFromImages() const noexcept
{
    // Without a processor, the framework drawing is used.
    return processor != nullptr && processor->skin.version == 2;
}

void PKVT1LookAndFeel::forgetKnobFrameCount() noexcept
{
    // The next version-2 knob draw then takes its frame count from the current strip.
    knobLastFrame = -1;
}

//==============================================================================
void PKVT1LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& backgroundColour, bool isMouseOverButton,
                                             bool isButtonDown)
{
    if (drawsFromImages())
    {
        drawVersion2ButtonBackground (g, button);
        return;
    }

    auto colour = backgroundColour;

    // Contrasted by 0.2 when pressed and by 0.05 under the mouse.
    if (isButtonDown)
        colour = colour.contrasting (0.2f);
    else if (isMouseOverButton)
        colour = colour.contrasting (0.05f);

    constexpr float cornerSize = 8.0f;
    constexpr float halfPixel = 0.5f;
    auto area = button.getLocalBounds().toFloat();
    // Inset by half a pixel so the 1-pixel outline lands on pixel centres; jmax keeps a button
    // under one pixel from getting a negative size.
    area = { area.getX() + halfPixel, area.getY() + halfPixel, juce::jmax (0.0f, area.getWidth() - 2 * halfPixel),
             juce::jmax (0.0f, area.getHeight() - 2 * halfPixel) };
    const auto outline = button.findColour (juce::ComboBox::outlineColourId);

    // A button connected on no side is a fully rounded box.
    if (! (button.isConnectedOnLeft() || button.isConnectedOnRight() || button.isConnectedOnTop() ||
           button.isConnectedOnBottom()))
    {
        g.setColour (colour);
        g.fillRoundedRectangle (area, cornerSize);
        g.setColour (outline);
        g.drawRoundedRectangle (area, cornerSize, 1.0f);
        return;
    }

    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
    juce::Path path;
    // A corner is rounded only when neither side meeting there is connected; a button connected on
    // its left has square top-left and bottom-left corners.
    path.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerSize, cornerSize,
                              ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
    g.setColour (colour);
    g.fillPath (path);
    g.setColour (outline);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

void PKVT1LookAndFeel::drawVersion2ButtonBackground (juce::Graphics& g, juce::Button& button)
{
    const auto& skin = processor->skin;
    const auto componentId = button.getComponentID();
    const int width = button.getWidth(), height = button.getHeight();

    // The opacity is set before any other check, so all of a disabled button's later drawing is
    // faded, the box included.
    if (! button.isEnabled())
        g.setOpacity (disabledOpacity);

    // Hidden buttons draw nothing.
    if (componentId.contains ("HIDE"))
        return;

    // A track command draws itself; an "=" id that drawTrackButton does not know falls through to
    // the checks below.
    if (componentId.contains ("=") && drawTrackButton (g, button, componentId))
        return;

    if (componentId.contains ("IMAGE{"))
    {
        // The key is the text between the braces, so "IMAGE{Play}" gives "Play".
        drawSkinImageButton (
            g, button, componentId.fromFirstOccurrenceOf ("{", false, false).upToFirstOccurrenceOf ("}", false, false));
        return;
    }

    drawBoxSlices (g, skin.buttonOffSlices, width, height);

    const auto text = button.getButtonText();

    // Buttons with the text "up" show the box only.
    if (text == "up")
        return;

    // Covers the box with black before the text is drawn.
    if (text == "Close Help")
        g.fillAll (juce::Colours::black);

    constexpr float plainTextMaximum = 20.0f;
    g.setColour (juce::Colour (textArgb));

    // setColour replaces the fill with the colour's own alpha, so the faded opacity has to be
    // applied again.
    if (! button.isEnabled())
        g.setOpacity (disabledOpacity);

    // The font is 0.6 of the height, at most 20: a 24-pixel button gets 14.4, and a 40-pixel one
    // gets 20.
    g.setFont (buttonFont (juce::jmin ((float) height * 0.6f, plainTextMaximum)));
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1);
}

// Returns true for any known track command, drawing nothing when the track number is out of range.
// It returns false for other ids, so the caller draws them itself.
bool PKVT1LookAndFeel::drawTrackButton (juce::Graphics& g, juce::Button& button, const juce::String& componentId)
{
    const auto& skin = processor->skin;
    const int width = button.getWidth(), height = button.getHeight();
    const int track = componentId.fromFirstOccurrenceOf ("=", false, false).getIntValue();
    const bool trackExists = track >= 0 && track < EngineLimits::numTracks;
    const SequencerTrack* sequencerTrack = trackExists ? &processor->sequencer.tracks[track] : nullptr;

    constexpr float trackTextMaximum = 22.0f;
    const auto drawText = [&] (const juce::String& text, juce::Colour colour)
    {
        g.setColour (colour);
        g.setFont (buttonFont (juce::jmin ((float) height * 0.6f, trackTextMaximum)));
        g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1);
    };

    // Two frames stacked vertically: the upper one when the flag is off, the lower one when it is on.
    const auto drawTwoFrames = [&] (const juce::Image& image, bool on)
    {
        // Each half of the image is one frame, stretched over the whole button.
        const int frameHeight = image.getHeight() / 2;
        drawImagePart (g, image, 0, 0, width, height, 0, on ? frameHeight : 0, image.getWidth(), frameHeight);
    };

    const auto drawToggle = [&] (bool on, const char* letter)
    {
        // When on, the toggle uses the on box and the normal text colour; when off, it uses the
        // off box and toggleOffTextArgb.
        drawBoxSlices (g, on ? skin.buttonOnSlices : skin.buttonOffSlices, width, height);
        drawText (letter, juce::Colour (on ? textArgb : toggleOffTextArgb));
    };

    if (componentId.contains ("Mute"))
    {
        if (sequencerTrack != nullptr)
            drawTwoFrames (skin.muteButtonImage, sequencerTrack->mute);
    }
    else if (componentId.contains ("Solo"))
    {
        if (sequencerTrack != nullptr)
            drawTwoFrames (skin.soloButtonImage, sequencerTrack->solo);
    }
    else if (componentId.contains ("UseAccent"))
    {
        if (sequencerTrack != nullptr)
            drawToggle (sequencerTrack->useAccent, "A");
    }
    else if (componentId.contains ("Reverse"))
    {
        if (sequencerTrack != nullptr)
            drawToggle (sequencerTrack->reverse, "R");
    }
    else if (componentId.contains ("Name"))
    {
        if (sequencerTrack != nullptr)
        {
            drawBoxSlices (g, skin.buttonOnSlices, width, height);
            drawText (sequencerTrack->name, juce::Colour (textArgb));
        }
    }
    else if (componentId.contains ("Filename") || componentId.contains ("Output"))
    {
        // Filename and Output buttons draw their own button text and need no track.
        drawBoxSlices (g, skin.buttonOnSlices, width, height);
        drawText (button.getButtonText(), juce::Colour (textArgb));
    }
    else
    {
        return false;
    }

    return true;
}

void PKVT1LookAndFeel::drawSkinImageButton (juce::Graphics& g, juce::Button& button, const juce::String& key)
{
    const auto& skin = processor->skin;
    const auto& sequencer = processor->sequencer;
    const int width = button.getWidth(), height = button.getHeight();

    // Settings, Help and Close are drawn at their image size from the top-left corner.
    if (key == "Settings")
        drawUnscaled (g, skin.settingsButtonImage, 0, 0);
    else if (key == "Help")
        drawUnscaled (g, skin.helpButtonImage, 0, 0);
    else if (key == "Close")
        drawUnscaled (g, skin.closeButtonImage, 0, 0);
    else if (key == "Play")
        drawButtonFrame (g, skin.playButtonImage, sequencer.playing ? 1 : 0, width, height);
    else if (key == "Edit")
        drawButtonFrame (g, skin.editButtonImage, sequencer.showEditColumn ? 1 : 0, width, height);
    else if (key == "Mirror")
        drawButtonFrame (g, skin.mirrorButtonImage, sequencer.editAllVariations ? 1 : 0, width, height);
    else if (key == "Rnd")
        drawButtonFrame (g, skin.randomButtonImage, processor->showRandomColumn ? 1 : 0, width, height);
    else if (key == "MS")
        drawButtonFrame (g, skin.muteSoloButtonImage, sequencer.showMuteSoloColumn ? 1 : 0, width, height);
    else if (key == "TSelector")
    {
        constexpr int selectorFrames = 3;

        // Frames 0..2 follow trackSelector; any other value draws nothing.
        if (processor->trackSelector >= 0 && processor->trackSelector < selectorFrames)
            drawButtonFrame (g, skin.showAllButtonImage, processor->trackSelector, width, height);
    }
    else if (key.contains ("VARIATION"))
    {
        const int variation = key.fromFirstOccurrenceOf ("VARIATION", false, false).getIntValue();

        if (variation < 0 || variation >= EngineLimits::numVariations)
            return;

        // An editVariation of 4 lights every variation's back frame.
        const bool selected = sequencer.editVariation == 4 || sequencer.editVariation == variation;
        drawButtonFrame (g, skin.variationBackImage, selected ? 1 : 0, width, height);

        const auto& letters = skin.variationLettersImage;
        // Variation 2 reads its letter from row 44 when it is playing and from row 132 when it is
        // not.
        const int letterY0 =
            variation * letterRowHeight + (variation == sequencer.currentVariation ? 0 : unplayedLetterRows);
        // The letter is drawn at 36, 16, as wide as the letters image and one row high.
        drawImagePart (g, letters, letterX, letterY, letters.getWidth(), letterRowHeight, 0, letterY0,
                       letters.getWidth(), letterRowHeight);
    }
    else if (key == "Pattern")
    {
        const int queued = sequencer.queuedPattern;
        const bool next = queued != -1;
        // A queued pattern takes precedence over the current one and is drawn with the "next"
        // images; the shown number is one-based.
        const int number = (next ? queued : (int) sequencer.currentPattern) + 1;
        const auto& box = next ? skin.patternBoxNextImage : skin.patternBoxImage;
        const auto& digits = next ? skin.patternNumbersNextImage : skin.patternNumbersImage;

        if (number < 0)
            return;

        drawUnscaled (g, box, 0, 0);
        const int digitWidth = digits.getWidth();
        // Each digit comes from a 31-pixel row and is drawn 26 pixels high. Pattern index 11 shows
        // 12, with the tens digit from row 31 and the units from row 62; from 100 up, only the
        // last two digits show.
        drawImagePart (g, digits, tensX, digitY, digitWidth, digitHeight, 0, (number / 10 % 10) * digitRowHeight,
                       digitWidth, digitRowHeight);
        drawImagePart (g, digits, unitsX, digitY, digitWidth, digitHeight, 0, (number % 10) * digitRowHeight,
                       digitWidth, digitRowHeight);
    }
}

juce::Font PKVT1LookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    constexpr float textButtonHeight = 18.0f;
    // A fixed height, whatever the button's height.
    return buttonFont (textButtonHeight);
}

void PKVT1LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    if (drawsFromImages())
        return; // the background draws the text

    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    // Toggled buttons use the on colour, and disabled ones are drawn at half alpha.
    g.setColour (
        button
            .findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
            .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const int width = button.getWidth(), height = button.getHeight();
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (height, width) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    // For an unconnected 100 by 24 button: yIndent 4, cornerSize 12, fontHeight 11, both indents
    // 8, text width 84.
    const int textWidth = width - leftIndent - rightIndent;

    auto justification = juce::Justification::centred;

    // A button connected on one side only pushes its text towards the other side.
    if (button.isConnectedOnLeft() && ! button.isConnectedOnRight())
        justification = juce::Justification::centredRight;
    else if (button.isConnectedOnRight() && ! button.isConnectedOnLeft())
        justification = juce::Justification::centredLeft;

    // Up to two lines, and no text at all when the indents leave no width.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, height - yIndent * 2, justification,
                          2);
}

void PKVT1LookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                    bool ticked, bool, bool, bool)
{
    if (drawsFromImages())
    {
        if (! component.isEnabled())
            g.setOpacity (disabledOpacity);

        // The box reaches 2 pixels past the tick area on the left and top, 3 on the right and bottom.
        drawNineSlice (g, processor->skin.buttonOffSlices, (int) (x - 2), (int) (y - 2), (int) (w + 5), (int) (h + 5),
                       false);
        // The tick below is filled in the skin's text colour.
        g.setColour (juce::Colour (textArgb));
    }
    else
    {
        // Without images, the box is an outline in the disabled tick colour, and the tick then
        // takes the tick colour.
        g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
        g.drawRoundedRectangle (x, y, w, h, 4.0f, 1.0f);
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
    }

    if (ticked)
    {
        const auto tick = getTickShape (0.75f);
        // Inset 4 pixels at the sides and 5 at top and bottom, never negative; a 20 by 20 box
        // gives a 12 by 10 area.
        const juce::Rectangle<float> tickArea (x + 4, y + 5, juce::jmax (0.0f, w - 8), juce::jmax (0.0f, h - 10));
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, false));
    }
}

//==============================================================================
juce::Button* PKVT1LookAndFeel::createFileBrowserGoUpButton()
{
    // A new button is made on each call and handed to the framework, which takes ownership.
    auto* goUpButton = new juce::DrawableButton ({}, juce::DrawableButton::ImageOnButtonBackground);

    juce::Path arrowPath;
    arrowPath.addArrow ({ 50.0f, 100.0f, 50.0f, 0.0f }, 40.0f, 100.0f, 50.0f);

    juce::DrawablePath arrowImage;
    // Filled in the button's off text colour.
    arrowImage.setFill (goUpButton->findColour (juce::TextButton::textColourOffId));
    arrowImage.setPath (arrowPath);

    goUpButton->setImages (&arrowImage);
    return goUpButton;
}

void PKVT1LookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                   juce::DirectoryContentsDisplayComponent* fileList,
                                                   juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
                                                   juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    constexpr int controlsHeight = 22, upButtonWidth = 50, upButtonGap = 6, filenameIndent = 20, listMargin = 10;
    const auto bounds = browser.getLocalBounds();
    // Leaves a 20-pixel margin left and right and 5 at top and bottom. Each slice below is limited
    // to what is left, so a small browser gets no negative sizes.
    auto area = bounds.reduced (20, 5);

    auto topSlice = area.removeFromTop (juce::jmin (controlsHeight, area.getHeight()));
    auto bottomSlice = area.removeFromBottom (juce::jmin (controlsHeight, area.getHeight()));

    // The path box takes all but the right 50 pixels; after a 6-pixel gap, the up button gets the
    // remaining 44.
    const auto pathBoxArea = topSlice.removeFromLeft (juce::jmax (0, topSlice.getWidth() - upButtonWidth));
    topSlice.removeFromLeft (juce::jmin (upButtonGap, topSlice.getWidth()));

    if (currentPathBox != nullptr)
        currentPathBox->setBounds (pathBoxArea);

    if (goUpButton != nullptr)
        goUpButton->setBounds (topSlice);

    // The filename box fills the bottom slice, indented 20 pixels.
    if (filenameBox != nullptr)
        filenameBox->setBounds (bottomSlice.withTrimmedLeft (juce::jmin (filenameIndent, bottomSlice.getWidth())));

    // The list is reached through dynamic_cast because fileList is a display component interface
    // rather than a Component.
    if (auto* listComponent = dynamic_cast<juce::Component*> (fileList))
        listComponent->setBounds (area.reduced (0, juce::jmin (listMargin, area.getHeight() / 2)));

    if (preview != nullptr)
    {
        // With a preview, the preview itself gets empty bounds, the child with id "TheLabel" goes
        // to the bottom-left at 180 by 30, and the filename box is hidden.
        preview->setBounds ({});

        constexpr int labelX = 20, labelWidth = 180, labelHeight = 30;

        if (auto* label = browser.findChildWithID ("TheLabel"))
            label->setBounds (labelX, bounds.getHeight() - labelHeight, labelWidth, labelHeight);

        if (filenameBox != nullptr)
            filenameBox->setVisible (false);
    }
}

//==============================================================================
void PKVT1LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& textArea,
                                     juce::TextLayout& textLayout)
{
    if (! drawsFromImages())
    {
        juce::LookAndFeel_V4::drawAlertBox (g, window, textArea, textLayout);
        return;
    }

    constexpr int boxBottomGap = 6;
    // A dark fill over the whole window, with a box over the text area stopping 6 pixels short of
    // its bottom.
    g.fillAll (juce::Colour (darkBackgroundArgb));
    drawNineSlice (g, processor->skin.buttonOffSlices, textArea.getX(), textArea.getY(), textArea.getWidth(),
                   textArea.getHeight() - boxBottomGap, false);
}

void PKVT1LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    if (drawsFromImages())
    {
        // A dark fill with the off box over the whole menu.
        g.fillAll (juce::Colour (darkBackgroundArgb));
        drawNineSlice (g, processor->skin.buttonOffSlices, 0, 0, width, height, false);
        return;
    }

    // Without images: the menu background colour with an outline in the menu text colour at 0.6
    // alpha.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.6f));
    g.drawRect (0, 0, width, height);
}

void PKVT1LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                          bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                          const juce::String& text, const juce::String& shortcutKeyText,
                                          const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (! drawsFromImages())
    {
        juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                                 text, shortcutKeyText, icon, textColour);
        return;
    }

    // The framework's drawing reads the menu text colour (items without their own colour, inactive items,
    // separators) from this look and feel: lend it the version-2 colour for this one call.
    const auto menuTextColour = findColour (juce::PopupMenu::textColourId);
    setColour (juce::PopupMenu::textColourId, juce::Colour (textArgb));
    juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                             shortcutKeyText, icon, textColour);
    // Put back after drawing, so every other use of textColourId sees the earlier colour.
    setColour (juce::PopupMenu::textColourId, menuTextColour);
}

//==============================================================================
void PKVT1LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                     int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    if (! drawsFromImages())
    {
        juce::LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
        return;
    }

    drawBoxSlices (g, processor->skin.buttonOffSlices, width, height);

    // A down-pointing arrow 14 pixels wide, its right end 13 pixels from the box's right edge.
    const int middle = height / 2;
    juce::Path arrow;
    // For width 100 and height 24, the arrow runs from (73, 10) down to (80, 15) and back up to
    // (87, 10).
    arrow.startNewSubPath ((float) (width - 27), (float) (middle - 2));
    arrow.lineTo ((float) (width - 20), (float) (middle + 3));
    arrow.lineTo ((float) (width - 13), (float) (middle - 2));

    g.setColour (juce::Colour (textArgb));
    g.strokePath (arrow, juce::PathStrokeType (2.0f));
}

juce::Font PKVT1LookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    constexpr float maximumHeight = 16.0f;
    // 0.84 of the box height, at most 16: an 18-pixel box gets 15.12.
    return juce::Font (juce::jmin (maximumHeight, (float) box.getHeight() * 0.84f));
}

void PKVT1LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves room for the arrow on the right.
    label.setBounds (6, 2, juce::jmax (0, box.getWidth() - 36), juce::jmax (0, box.getHeight() - 4));
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, juce::Colour (textArgb));
}

//==============================================================================
void PKVT1LookAndFeel::drawBoxSlices (juce::Graphics& g, const NineSlices& pieces, int width, int height)
{
    // Without an enabled cache, the pieces are drawn straight into the graphics.
    if (paintCache == nullptr || ! paintCache->isEnabled())
    {
        drawNineSlice (g, pieces, 0, 0, width, height, true);
        return;
    }

    // The composed box, as the buffered painter draws it.
    const auto box = paintCache->controlNineSlice (pieces, width, height);

    // The composed box is drawn unscaled at 0, 0; an invalid image draws nothing.
    if (box.isValid())
        g.drawImageAt (box, 0, 0, false);
}

void PKVT1LookAndFeel::drawFaderLayer (juce::Graphics& g, const ThreeSlices& pieces, bool horizontal, int x, int y,
                                       int width, int height)
{
    // The pieces are composed at their natural thickness into an image as long as the fader, which is then
    // stretched over the fader's area.
    const int length = horizontal ? width : height;
    // The thickness is the first piece's height for a horizontal fader and its width for a
    // vertical one.
    const int thickness = horizontal ? pieces[0].getHeight() : pieces[0].getWidth();

    if (length <= 0 || thickness <= 0 || width <= 0 || height <= 0)
        return;

    const int imageWidth = horizontal ? length : thickness;
    const int imageHeight = horizontal ? thickness : length;
    juce::Image layer;

    if (paintCache != nullptr && paintCache->isEnabled())
    {
        // The cache supplies the composed layer; without it, a new transparent image is composed
        // on every call.
        layer = paintCache->controlThreeSlice (pieces, horizontal, length);
    }
    else
    {
        layer = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, true);
        juce::Graphics layerGraphics (layer);

        if (horizontal)
            drawThreeSliceHorizontal (layerGraphics, pieces, 0, 0, length, true, 1.0f);
        else
            drawThreeSliceVertical (layerGraphics, pieces, 0, 0, length, true, 1.0f);
    }

    // Images are drawn at the current colour's alpha: the overlay would otherwise take the fill's.
    g.setOpacity (1.0f);
    // Stretched from the layer's own size onto the fader area, such as a 12-pixel-thick layer over
    // a 30-pixel-high horizontal fader.
    g.drawImage (layer, x, y, width, height, 0, 0, imageWidth, imageHeight);
}

void PKVT1LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    if (drawsFromImages())
    {
        const auto& skin = processor->skin;
        const bool horizontal = slider.isHorizontal();
        // Three layers in order: the track pieces, the fill, then the top pieces. Horizontal
        // faders use the fader2 sets and vertical ones the fader1 sets.
        drawFaderLayer (g, horizontal ? skin.fader2Slices : skin.fader1Slices, horizontal, x, y, width, height);

        g.setColour (juce::Colour (faderFillArgb));

        // The horizontal fill runs from x to the thumb position, so x 10 and sliderPos 60 give 50
        // pixels; the vertical fill runs from the thumb down to the bottom. Both are inset half a
        // pixel across.
        if (horizontal)
            g.fillRect (juce::Rectangle<float> ((float) x, (float) y + 0.5f, juce::jmax (0.0f, sliderPos - (float) x),
                                                juce::jmax (0.0f, (float) height - 1.0f)));
        else
            g.fillRect (juce::Rectangle<float> ((float) x + 0.5f, sliderPos, juce::jmax (0.0f, (float) width - 1.0f),
                                                juce::jmax (0.0f, (float) (y + height) - sliderPos)));

        drawFaderLayer (g, horizontal ? skin.fader2TSlices : skin.fader1TSlices, horizontal, x, y, width, height);
        return;
    }

    juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                            slider);

    const bool twoValue = style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;

    if (slider.isBar() || twoValue)
        return; // no thumb disc to darken

    // The thumb's centre as the framework places it.
    const juce::Point<float> centre (slider.isHorizontal() ? sliderPos : (float) x + (float) width * 0.5f,
                                     slider.isHorizontal() ? (float) y + (float) height * 0.5f : sliderPos);
    // The thumb radius value is used as the disc's full diameter.
    const auto diameter = (float) getSliderThumbRadius (slider);

    for (const auto& ring : thumbRings)
    {
        const float ringDiameter = diameter - ring.shrink;

        // Rings that would have no size are skipped.
        if (ringDiameter > 0.0f)
        {
            g.setColour (juce::Colours::black.withAlpha (ring.alpha));
            g.fillEllipse (juce::Rectangle<float> (ringDiameter, ringDiameter).withCentre (centre));
        }
    }

    // A faint outline around the whole thumb, as the rotary knob has.
    if (diameter > 0.0f)
    {
        g.setColour (juce::Colours::black.withAlpha (outerRingAlpha));
        g.drawEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre), 1.0f);
    }
}

void PKVT1LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    if (drawsFromImages())
    {
        // The knob is a vertical strip of square frames, each as wide as the image.
        const auto& strip = processor->skin.knobImage;
        const int frameSide = strip.getWidth();

        // A strip without one whole square frame draws nothing.
        if (! strip.isValid() || frameSide <= 0 || strip.getHeight() < frameSide)
            return;

        const int framesInStrip = strip.getHeight() / frameSide;

        // Fixed from the first strip drawn; the frame index of each later draw is still clamped to
        // the current strip.
        if (knobLastFrame < 0)
            knobLastFrame = framesInStrip - 1;

        const float position = std::isfinite (sliderPos) ? juce::jlimit (0.0f, 1.0f, sliderPos) : 0.0f;
        // With 64 frames the last frame is 63, and a position of 0.5 selects frame 31; a
        // non-finite position selects frame 0.
        const int frame = juce::jlimit (0, framesInStrip - 1, (int) ((float) knobLastFrame * position));

        const int side = juce::jmin (width, height);

        if (side <= 0)
            return;

        // The square is centred along the longer side.
        const int destX = height < width ? x + (width - height) / 2 : x;
        const int destY = height < width ? y : y + (height - width) / 2;
        g.drawImage (strip, destX, destY, side, side, 0, frame * frameSide, frameSide, frameSide);
        return;
    }

    juce::LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle,
                                            slider);

    // The thumb as the framework places it, ringed with dark outlines.
    constexpr float boundsInset = 10.0f, maximumLineWidth = 8.0f;
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (boundsInset);
    // For a 100 by 100 slider: bounds 80, radius 40, line width 8, arc radius 36, thumb diameter
    // 16.
    const float radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    const float toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const float lineWidth = juce::jmin (maximumLineWidth, radius * 0.5f);
    const float arcRadius = radius - lineWidth * 0.5f;
    const float diameter = lineWidth * 2.0f;
    // A quarter turn is subtracted because the rotary angle counts from the top, while cos and sin
    // count from the right.
    const juce::Point<float> thumb (
        bounds.getCentreX() + arcRadius * std::cos (toAngle - juce::MathConstants<float>::halfPi),
        bounds.getCentreY() + arcRadius * std::sin (toAngle - juce::MathConstants<float>::halfPi));

    const auto drawRing = [&] (float alpha, float ringDiameter)
    {
        if (ringDiameter <= 0.0f)
            return;

        g.setColour (juce::Colours::black.withAlpha (alpha));
        g.drawEllipse (juce::Rectangle<float> (ringDiameter, ringDiameter).withCentre (thumb), 1.0f);
    };

    // With a diameter of 16, the rings are 12, 11, 13 and 15 pixels across, followed by an outer
    // ring of 16.
    for (const auto& ring : thumbRings)
        drawRing (ring.alpha, diameter - ring.shrink);

    drawRing (outerRingAlpha, diameter);
}
