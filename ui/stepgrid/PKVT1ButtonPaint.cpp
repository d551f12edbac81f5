// How a step cell paints itself: for version-2 skins from the skin's images, stretched to the cell's size once
// per size in the editor's SkinPaintCache; for the others from two cached images of its own. [message thread]

#include "ui/stepgrid/PKVT1Button.h"

#include "engine/processor/PluginProcessor.h"
#include "ui/painters/SkinPaintCache.h"
#include "ui/stepgrid/CellPictureCache.h"

namespace
{
    constexpr int skinVersionWithImages = 2;
    constexpr float maxLevel = 127.0f;

    // Display floors: a low level still shows a bar a finger can find.
    constexpr int versionTwoMinimumBar = 6;
    constexpr int cachedMinimumBar = 30;

    // Positions in SkinData::buttonTextures ("ButtonTexture3.png" is index 0).
    constexpr int playingTexture = 0;
    constexpr int cursorAndHoverTexture = 2;

    // The divider styles "A" to "F": which texture each draws, and whether under the cell background.
    struct DividerTexture
    {
        int textureIndex;
        bool underBackground;
    };

    constexpr DividerTexture dividerTextures[] = {
        { 1, false }, // "A": "ButtonTexture4.png"
        { 3, true },  // "B": "ButtonTexture6.png"
        { 4, false }, // "C": "ButtonTexture7.png"
        { 5, false }, // "D": "ButtonTexture8.png"
        { 6, true },  // "E": "ButtonTexture9.png"
        { 7, false }, // "F": "ButtonTexture10.png"
    };

    constexpr int dividerStyleCount = (int) (sizeof (dividerTextures) / sizeof (dividerTextures[0]));

    constexpr float zoneCornerSize = 1.2f;
    constexpr float cellCornerSize = 2.0f;
    constexpr float barCornerSize = 4.0f;
    constexpr juce::uint32 cursorColour = 0xffffff00;
    constexpr float cursorAlpha = 0.24f;
    constexpr int cursorInset = 4;

    /** The level a bar shows: a track's low levels are raised to the floor (0 stays 0), the accent row always
        shows at least the floor; a damaged byte above 127 shows as 127. */
    int displayLevel (int value, bool accentRow, int floor)
    {
        value = juce::jmin (value, (int) maxLevel);

        if (accentRow || value != 0)
            return juce::jmax (value, floor);

        return 0;
    }

    int barHeight (int level, int height)
    {
        return (int) ((float) level * ((float) height / maxLevel));
    }

    /** Draws the whole image stretched over (0, 0, w, h); an image without pixels draws nothing. */
    void drawOverCell (juce::Graphics& g, const juce::Image& image, int w, int h)
    {
        if (image.isValid())
            g.drawImage (image, 0, 0, w, h, 0, 0, image.getWidth(), image.getHeight());
    }

    void fillRounded (juce::Graphics& g, int x, int y, int w, int h, float corner)
    {
        if (w > 0 && h > 0)
            g.fillRoundedRectangle ((float) x, (float) y, (float) w, (float) h, corner);
    }

    /** Draws a part of an image into a rectangle, at the skin's texture opacity; empty rectangles draw nothing. */
    void drawTexturePart (juce::Graphics& g, const juce::Image& image, float opacity, juce::Rectangle<int> target,
                          juce::Rectangle<int> source)
    {
        if (! image.isValid() || target.isEmpty() || source.isEmpty())
            return;

        g.setOpacity (opacity);
        g.drawImage (image, target.getX(), target.getY(), target.getWidth(), target.getHeight(), source.getX(),
                     source.getY(), source.getWidth(), source.getHeight());
        g.setOpacity (1.0f);
    }

    /** Makes an image of this size anew when missing, of another size or shared, else clears it to transparent. */
    void prepareImage (juce::Image& image, int w, int h)
    {
        if (! image.isValid() || image.getWidth() != w || image.getHeight() != h || image.getReferenceCount() > 1)
            image = juce::Image (juce::Image::ARGB, w, h, true);
        else
            image.clear (image.getBounds());
    }
} // namespace

PKVT1Button::~PKVT1Button() = default;

PKVT1Button::PointerState PKVT1Button::getPointerState() const
{
    return { isMouseOverOrDragging(), isMouseOver(), isMouseButtonDown(), getMouseXYRelative() };
}

void PKVT1Button::invalidateAndRepaint()
{
    paintedValues[0] = paintedValues[1] = 0xFF;
    repaint();
}

void PKVT1Button::mouseMove (const juce::MouseEvent&)
{
    invalidateAndRepaint();
}

void PKVT1Button::repaintIfPointerLeft()
{
    if (! pointerShown)
        return;

    const auto pointer = getPointerState();

    if (pointer.overOrDragging || pointer.over)
        return;

    pointerShown = false;
    invalidateAndRepaint();
}

bool PKVT1Button::isPlayingColumn() const
{
    const auto& sequencer = processor->sequencer;
    return processor->playAnimation && sequencer.playing && column == sequencer.currentStep &&
           (sequencer.editVariation == sequencer.currentVariation ||
            sequencer.editVariation == EngineLimits::numVariations);
}

bool PKVT1Button::isKeyCursor() const
{
    return processor->pcKeyEditing && row == processor->keyCursorTrack && column == processor->keyCursorStep;
}

bool PKVT1Button::isDividerColumn() const
{
    // A divider below 1 or a style outside "A".."F" comes only from a damaged state: no divider then.
    const int every = processor->horizontalDivider;
    return every > 0 && column % every == 0 && juce::isPositiveAndBelow (processor->dividerStyle, dividerStyleCount);
}

void PKVT1Button::drawClickZone (juce::Graphics& g, const PointerState& pointer) const
{
    if (row == EngineLimits::accentRow || ! pointer.overOrDragging || pointer.buttonDown ||
        ! processor->showRedSections)
        return;

    const auto& skin = processor->skin;
    const int w = getWidth(), h = getHeight();
    const int zone = skin.cornerAreas, inset = skin.buttonOffsets1;
    const int mx = pointer.position.x, my = pointer.position.y;
    g.setColour (skin.cornerAreasColour);

    if (mx < zone)
        fillRounded (g, inset, inset, zone, h - 2 * inset, zoneCornerSize);
    else if (mx > w - zone)
        fillRounded (g, w - zone, inset, zone, h - 2 * inset, zoneCornerSize);
    else if (my > h - zone)
        fillRounded (g, inset, h - zone, w - 2 * inset, zone, zoneCornerSize);
    else if (my < zone)
        fillRounded (g, inset, 0, w - 2 * inset, zone, zoneCornerSize);
}

void PKVT1Button::paint (juce::Graphics& g)
{
    if (processor == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    // A pattern or variation out of range (a damaged state) shows an empty step.
    uint8_t values[2] { 0, 0 };
    bool chance = false;
    Sequencer::EditScope scope;

    if (processor->sequencer.getEditScope (scope))
        processor->sequencer.getStepHalves (scope, row, column, values, &chance);

    if (processor->skin.version == skinVersionWithImages)
        paintVersionTwo (g, values, chance);
    else
        paintCached (g, values, chance);
}

//==============================================================================
PKVT1Button::VersionTwoTextures::VersionTwoTextures (juce::Graphics& context, SkinPaintCache* cache,
                                                     const SkinData& skin, int width, int height)
    : g (context), skin (skin), w (width), h (height)
{
    // A context that does not draw 1:1 (a scaled display) stretches the images itself, at its own resolution.
    if (cache != nullptr && cache->isEnabled() && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
        paintCache = cache;
}

void PKVT1Button::VersionTwoTextures::draw (const juce::Image& image, juce::Rectangle<int> source)
{
    if (paintCache == nullptr)
    {
        g.drawImage (image, 0, 0, w, h, source.getX(), source.getY(), source.getWidth(), source.getHeight());
        return;
    }

    const auto texture = paintCache->cellTexture (image, source, w, h);

    if (texture.isValid())
        g.drawImageAt (texture, 0, 0);
}

void PKVT1Button::VersionTwoTextures::overCell (const juce::Image& image)
{
    if (image.isValid())
        draw (image, image.getBounds());
}

void PKVT1Button::VersionTwoTextures::withBackgroundSource (const juce::Image& image)
{
    const int sourceWidth = skin.buttonTexture.getWidth();
    const int sourceHeight = skin.buttonTexture.getHeight();

    if (image.isValid() && sourceWidth > 0 && sourceHeight > 0)
        draw (image, { 0, 0, sourceWidth, sourceHeight });
}

void PKVT1Button::VersionTwoTextures::bars (const juce::Image& image, const juce::RectangleList<int>& cleared)
{
    if (paintCache == nullptr)
    {
        // The texture stretched over a cell-sized image, the parts above the bars cleared.
        juce::Image bars (juce::Image::ARGB, w, h, true);

        {
            juce::Graphics barGraphics (bars);
            drawOverCell (barGraphics, image, w, h);
        }

        for (auto& area : cleared)
            bars.clear (area);

        g.drawImageAt (bars, 0, 0);
        return;
    }

    // The kept stretched texture clipped to the bars: the cleared pixels above were transparent, so they left the
    // target as it was.
    if (! image.isValid())
        return;

    juce::RectangleList<int> shown (juce::Rectangle<int> (w, h));
    shown.subtract (cleared);
    const auto texture = paintCache->cellTexture (image, image.getBounds(), w, h);
    juce::Graphics::ScopedSaveState state (g);

    if (texture.isValid() && g.reduceClipRegion (shown))
        g.drawImageAt (texture, 0, 0);
}

void PKVT1Button::paintVersionTwo (juce::Graphics& g, const uint8_t (&values)[2], bool chance)
{
    const auto& skin = processor->skin;
    const auto pointer = getPointerState();
    const int w = getWidth(), h = getHeight();
    const bool accentRow = row == EngineLimits::accentRow;
    const bool divider = isDividerColumn();
    pointerShown = pointer.overOrDragging;
    const auto* dividerTexture = divider ? &dividerTextures[processor->dividerStyle] : nullptr;
    VersionTwoTextures textures (g, paintCache, skin, w, h);

    if (dividerTexture != nullptr && dividerTexture->underBackground)
        textures.withBackgroundSource (skin.buttonTextures[(size_t) dividerTexture->textureIndex]);

    textures.withBackgroundSource (isKeyCursor() ? skin.buttonTextures[cursorAndHoverTexture] : skin.buttonTexture);

    if (pointer.overOrDragging)
        textures.withBackgroundSource (skin.buttonTextures[cursorAndHoverTexture]);

    const int d0 = displayLevel (values[0], accentRow, versionTwoMinimumBar);
    const int d1 = displayLevel (values[1], accentRow, versionTwoMinimumBar);
    const int top0 = h - barHeight (d0, h);
    const int top1 = h - barHeight (d1, h);
    const int half = w / 2;

    if (d0 == 0 || d1 != 0 || d0 < (int) maxLevel)
    {
        // The texture with the part above each bar cleared: two bars with a 2-pixel gap, or one across the
        // cell when only the first half is set. The right half is everything right of w/2, so an odd width
        // leaves no column behind.
        juce::RectangleList<int> cleared;

        if (d0 == 0 || d1 != 0)
        {
            cleared.add ({ 0, 0, half, top0 });
            cleared.add ({ half, 0, w - half, top1 });
            cleared.add ({ half - 1, 0, 2, h });
        }
        else
        {
            cleared.add ({ 0, 0, w, top0 });
        }

        textures.bars (skin.buttonTexture2, cleared);
    }
    else
    {
        textures.overCell (skin.buttonTexture2);
    }

    if (! accentRow && chance)
        textures.overCell (skin.diceImage);

    if (dividerTexture != nullptr && ! dividerTexture->underBackground)
        textures.withBackgroundSource (skin.buttonTextures[(size_t) dividerTexture->textureIndex]);

    if (isPlayingColumn())
        textures.withBackgroundSource (skin.buttonTextures[playingTexture]);

    drawClickZone (g, pointer);
}

//==============================================================================
void PKVT1Button::paintCached (juce::Graphics& g, const uint8_t (&values)[2], bool chance)
{
    const auto& skin = processor->skin;
    const int w = getWidth(), h = getHeight();

    // A missing cell image (first paint, or a damaged accent byte equal to the invalid marker) renders too.
    if (values[0] != paintedValues[0] || values[1] != paintedValues[1] || ! cellImage.isValid())
    {
        paintedValues[0] = values[0];
        paintedValues[1] = values[1];
        const auto pointer = getPointerState();
        pointerShown = pointer.overOrDragging || pointer.over; // the accent row's hover follows isMouseOver()

        if (cellPictures != nullptr && ! pointerShown)
        {
            // The same picture as every other cell of this size, values and look: rendered once for all of them.
            const auto key = CellPictureCache::Key::of (skin, w, h, values, row == EngineLimits::accentRow, cellColour,
                                                        dropShadow);
            cellImage = cellPictures->find (key,
                                            [&]
                                            {
                                                cellImage = {}; // a new image, not the last shared one
                                                renderCache (values, pointer);
                                                return cellImage;
                                            });
        }
        else
        {
            renderCache (values, pointer);
        }
    }

    g.drawImageAt (cellImage, 0, 0);

    if (row != EngineLimits::accentRow && chance)
        drawOverCell (g, skin.diceImage, w, h);

    if (isDividerColumn())
    {
        g.setColour (skin.horizontalDividerColour);
        g.fillRect (0, 0, w, h);
    }

    if (isPlayingColumn())
    {
        g.setColour (skin.stepPlayingColour);
        g.fillRect (0, 0, w, h);
    }

    if (isKeyCursor())
    {
        g.setColour (juce::Colour (cursorColour).withAlpha (cursorAlpha));
        const int innerWidth = w - 2 * cursorInset, innerHeight = h - 2 * cursorInset;

        if (row != EngineLimits::accentRow)
            g.fillRect (cursorInset, cursorInset, innerWidth, innerHeight);
        else if (processor->keyCursorHalf != 0)
            g.fillRect (innerWidth / 2 + cursorInset, cursorInset, innerWidth / 2, innerHeight);
        else
            g.fillRect (cursorInset, cursorInset, innerWidth / 2, innerHeight);
    }
}

void PKVT1Button::renderCache (const uint8_t (&values)[2], const PointerState& pointer)
{
    const auto& skin = processor->skin;
    const int w = getWidth(), h = getHeight();
    const bool accentRow = row == EngineLimits::accentRow;

    prepareImage (cellImage, w, h);
    juce::Graphics cellGraphics (cellImage);

    cellGraphics.setOpacity (skin.buttonBackOpacity);
    drawOverCell (cellGraphics, skin.buttonTexture, w, h);
    cellGraphics.setOpacity (1.0f);
    cellGraphics.setColour (cellColour);
    const int o1 = skin.buttonOffsets1, o2 = skin.buttonOffsets2;
    fillRounded (cellGraphics, o1, o1, w - 2 * o1, h - 2 * o1, cellCornerSize);

    if (pointer.overOrDragging)
    {
        cellGraphics.setColour (skin.buttonOverColour);
        fillRounded (cellGraphics, o2, o2, w - 2 * o2, h - 2 * o2, cellCornerSize);

        if (pointer.buttonDown)
        {
            cellGraphics.setColour (skin.buttonDragginColour);
            fillRounded (cellGraphics, o2, o2, w - 2 * o2, h - 2 * o2, cellCornerSize);
        }

        drawClickZone (cellGraphics, pointer);
    }

    const int d0 = displayLevel (values[0], accentRow, cachedMinimumBar);
    const int d1 = displayLevel (values[1], accentRow, cachedMinimumBar);
    const int h0 = barHeight (d0, h), top0 = h - h0;
    const int h1 = barHeight (d1, h), top1 = h - h1;

    prepareImage (barImage, w, h);

    {
        juce::Graphics barGraphics (barImage);
        const auto& texture = skin.buttonTexture2;
        const int tw = texture.getWidth(), th = texture.getHeight();
        const int o3 = skin.buttonOffsets3, o4 = skin.buttonOffsets4, o5 = skin.buttonOffsets5;
        const float opacity = skin.buttonTexture2Opacity;
        const bool accentHover = accentRow && pointer.over && ! pointer.buttonDown;
        const auto innerColour = [&] (bool highlighted)
        { return highlighted ? skin.buttonAccentOverColour : skin.buttonColour2; };

        if (! accentRow && d0 != 0 && d1 == 0)
        {
            barGraphics.setColour (skin.buttonColour1);
            fillRounded (barGraphics, o3, top0 + o3, w - 2 * o3, h0 - 2 * o3, barCornerSize);
            barGraphics.setColour (skin.buttonColour2);
            fillRounded (barGraphics, o4, top0 + o4, w - 2 * o4, h0 - 2 * o4, barCornerSize);
            drawTexturePart (barGraphics, texture, opacity, { 0, top0, w, h0 }, { 0, 0, tw, th });
        }

        if ((d0 != 0 && d1 != 0) || accentRow)
        {
            barGraphics.setColour (skin.buttonColour1);
            fillRounded (barGraphics, o3, top0 + o3, (w - 2 * o3) / 2, h0 - 2 * o3, barCornerSize);
            barGraphics.setColour (innerColour (accentHover && pointer.position.x < w / 2));
            fillRounded (barGraphics, o4, top0 + o4, (w - 2 * o4) / 2, h0 - 2 * o4, barCornerSize);
            drawTexturePart (barGraphics, texture, opacity, { 0, top0, w / 2, h0 }, { 0, 0, tw / 2, th });
        }

        if (d1 != 0 || accentRow)
        {
            barGraphics.setColour (skin.buttonColour1);
            fillRounded (barGraphics, o3 + (w - 2 * o3) / 2 + o5, top1 + o3, (w - 2 * o3) / 2, h1 - 2 * o3,
                         barCornerSize);
            barGraphics.setColour (innerColour (accentHover && pointer.position.x > w / 2));
            fillRounded (barGraphics, o4 + (w - 2 * o4) / 2 + o5, top1 + o4, (w - 2 * o4) / 2, h1 - 2 * o4,
                         barCornerSize);
            drawTexturePart (barGraphics, texture, opacity, { w / 2, top1, w / 2, h1 }, { tw / 2, 0, tw / 2, th });
        }
    }

    if (dropShadow.radius > 0)
        dropShadow.drawForImage (cellGraphics, barImage);

    cellGraphics.drawImageAt (barImage, 0, 0);
}
