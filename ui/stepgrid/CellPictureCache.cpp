/*
 * Builds cache keys from a skin and a cell's state, and returns a kept picture whose key equals
 * the one asked for, rendering and keeping a new one only on a miss. Keys are compared field by
 * field in a linear search, and the store is emptied whole once it holds maximumPictures, so the
 * next miss starts it afresh.
 */
#include "ui/stepgrid/CellPictureCache.h"

#include "engine/datafolder/SkinData.h"

#include <algorithm>
#include <iterator>

// Copies into the key every skin value that a version-1 cell's rendering reads, so two cells share
// a picture only when all of them match.
CellPictureCache::Key CellPictureCache::Key::of (const SkinData& skin, int width, int height,
                                                 const uint8_t (&values)[2], bool accentRow, juce::Colour cellColour,
                                                 const juce::DropShadow& shadow)
{
    Key key;
    key.width = width;
    key.height = height;
    key.values[0] = values[0];
    key.values[1] = values[1];
    key.accentRow = accentRow;
    key.cellColour = cellColour;
    key.shadow = shadow;
    key.texture = skin.buttonTexture;
    key.barTexture = skin.buttonTexture2;
    key.textureOpacity = skin.buttonBackOpacity;
    key.barTextureOpacity = skin.buttonTexture2Opacity;
    // The five separate offset fields are gathered into an array so the comparison can run
    // std::equal over them.
    const int offsets[] = { skin.buttonOffsets1, skin.buttonOffsets2, skin.buttonOffsets3, skin.buttonOffsets4,
                            skin.buttonOffsets5 };
    std::copy (std::begin (offsets), std::end (offsets), key.offsets);
    key.barColours[0] = skin.buttonColour1;
    key.barColours[1] = skin.buttonColour2;
    return key;
}

bool CellPictureCache::Key::operator== (const Key& other) const noexcept
{
    // Images compare by their pixel data: the same image object, not equal pixels.
    return width == other.width && height == other.height && values[0] == other.values[0] &&
           values[1] == other.values[1] && accentRow == other.accentRow && cellColour == other.cellColour &&
           shadow.colour == other.shadow.colour && shadow.radius == other.shadow.radius &&
           shadow.offset == other.shadow.offset && texture == other.texture && barTexture == other.barTexture &&
           textureOpacity == other.textureOpacity && barTextureOpacity == other.barTextureOpacity &&
           std::equal (std::begin (offsets), std::end (offsets), std::begin (other.offsets)) &&
           barColours[0] == other.barColours[0] && barColours[1] == other.barColours[1];
}

juce::Image CellPictureCache::find (const Key& key, const std::function<juce::Image()>& render)
{
    // Each miss compares the key against every kept one, at most 256.
    for (const auto& picture : pictures)
        if (picture.key == key)
            return picture.image;

    // Everything is dropped, not just one picture: the 257th distinct key leaves exactly one
    // picture kept.
    if (pictures.size() >= maximumPictures)
        pictures.clear();

    // Counted before rendering, so picturesMade counts every miss, whatever render returns.
    ++made;
    auto image = render();
    pictures.push_back ({ key, image });
    return image;
}
