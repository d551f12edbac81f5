#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <vector>

struct SkinData;

/**
    The pictures of version-1 step cells (background, frame and level bars, the shadow under the bars) shared by
    every cell that would render the same one: a grid of 144 cells shows a handful of different pictures, and
    rendering each cell's own is most of the first paint of a version-1 skin.

    A picture is found by everything its rendering reads: the cell's size, its two step values, whether it is the
    accent row, its colour and shadow, and the skin's cell images, opacities, offsets and bar colours (the images
    are held, so a skin loaded later never matches). A cell that shows the pointer renders its own picture and
    never asks. At most maximumPictures are kept; the next one drops them all.

    The pictures are shared: nothing may draw into one (a cell that renders its own picture makes a new image).
    [message thread only]
*/
class CellPictureCache
{
public:
    struct Key
    {
        int width = 0, height = 0;
        uint8_t values[2] {};
        bool accentRow = false;
        juce::Colour cellColour;
        juce::DropShadow shadow;
        juce::Image texture, barTexture;
        float textureOpacity = 1.0f, barTextureOpacity = 1.0f;
        int offsets[5] {};
        juce::Colour barColours[2];

        /** The key of a cell of this size, values and look in this skin. */
        static Key of (const SkinData& skin, int width, int height, const uint8_t (&values)[2], bool accentRow,
                       juce::Colour cellColour, const juce::DropShadow& shadow);

        bool operator== (const Key& other) const noexcept;
    };

    /** The picture of this key: the kept one, or the one render makes (then kept). */
    juce::Image find (const Key& key, const std::function<juce::Image()>& render);

    void clear() { pictures.clear(); }

    size_t pictureCount() const noexcept { return pictures.size(); }

    /** How often a picture was rendered because none was kept. */
    int picturesMade() const noexcept { return made; }

    static constexpr size_t maximumPictures = 256; // a grid shows 144 cells, in far fewer different pictures

private:
    struct Picture
    {
        Key key;
        juce::Image image;
    };

    std::vector<Picture> pictures;
    int made = 0;
};
