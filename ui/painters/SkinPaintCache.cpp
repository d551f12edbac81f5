/*
 * Keeps composed skin pictures in three lists and hands back a kept one when a request's key
 * matches, composing it with SkinSlicePainters otherwise. Each request builds a Key from pieces,
 * source part, kind and size, then calls find, which honours the enabled flag, searches its list
 * in order and empties the list once it reaches its limit. The background list holds one picture,
 * cell textures are dropped whenever the cell size changes, and nine- and three-slice control
 * pictures share one list.
 */
#include "ui/painters/SkinPaintCache.h"

#include "ui/painters/SkinSlicePainters.h"

#include <algorithm>

namespace
{
    // What a picture is: the kinds never share a key.
    enum PictureKind
    {
        backgroundKind,
        cellTextureKind,
        nineSliceKind,
        horizontalThreeSliceKind,
        verticalThreeSliceKind
    };

    // Image equality compares the shared pixel data, not the pixels, so pieces from a newly loaded
    // skin never match an older picture even when they look the same.
    bool samePiece (const SkinPiece& a, const SkinPiece& b) noexcept
    {
        return a.image == b.image && a.width == b.width && a.height == b.height;
    }

    template <size_t count> std::vector<SkinPiece> copyPieces (const std::array<SkinPiece, count>& pieces)
    {
        return { pieces.begin(), pieces.end() };
    }

    size_t bytesOf (const juce::Image& image) noexcept
    {
        constexpr size_t bytesPerPixel = 4; // every picture is ARGB
        // Example: a 100 x 20 picture counts 8000 bytes; a null image counts 0.
        return image.isValid() ? (size_t) image.getWidth() * (size_t) image.getHeight() * bytesPerPixel : 0;
    }
} // namespace

bool SkinPaintCache::Key::operator== (const Key& other) const noexcept
{
    // The four-iterator std::equal also requires equal lengths, so keys with different piece
    // counts never match.
    return kind == other.kind && width == other.width && height == other.height && sourceArea == other.sourceArea &&
           std::equal (pieces.begin(), pieces.end(), other.pieces.begin(), other.pieces.end(), samePiece);
}

template <typename Make>
juce::Image SkinPaintCache::find (std::vector<Picture>& pictures, Key key, size_t limit, Make make)
{
    // Disabled: compose and count every time, keeping nothing, so picturesMade still reflects the
    // work done.
    if (! enabled)
    {
        ++made;
        return make();
    }

    for (auto& picture : pictures)
        if (picture.key == key)
            return picture.image;

    // At the limit the whole list goes rather than the oldest picture: the 65th distinct control
    // box empties controlPictures and the list restarts at one.
    if (pictures.size() >= limit)
        pictures.clear();

    ++made;
    pictures.push_back ({ std::move (key), make() });
    return pictures.back().image;
}

juce::Image SkinPaintCache::background (const NineSlices& pieces, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};

    // One window size at a time: a new size or new pieces replace the picture.
    return find (backgroundPicture, { copyPieces (pieces), {}, backgroundKind, width, height }, 1,
                 [&] { return SkinSlicePainters::composeNineSlice (pieces, width, height); });
}

juce::Image SkinPaintCache::cellTexture (const juce::Image& source, juce::Rectangle<int> sourceArea, int width,
                                         int height)
{
    if (! source.isValid() || width <= 0 || height <= 0)
        return {};

    // One cell size at a time.
    if (! cellTextures.empty() &&
        (cellTextures.front().key.width != width || cellTextures.front().key.height != height))
        cellTextures.clear();

    // The whole source image stands as the key's single piece, so two parts of one image differ
    // only by sourceArea.
    SkinPiece piece;
    piece.image = source;
    piece.width = source.getWidth();
    piece.height = source.getHeight();

    return find (cellTextures, { { piece }, sourceArea, cellTextureKind, width, height }, maximumCellTextures,
                 [&]
                 {
                     juce::Image picture (juce::Image::ARGB, width, height, true);
                     juce::Graphics (picture).drawImage (source, 0, 0, width, height, sourceArea.getX(),
                                                         sourceArea.getY(), sourceArea.getWidth(),
                                                         sourceArea.getHeight());
                     return picture;
                 });
}

juce::Image SkinPaintCache::controlNineSlice (const NineSlices& pieces, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};

    return find (controlPictures, { copyPieces (pieces), {}, nineSliceKind, width, height }, maximumControlPictures,
                 [&] { return SkinSlicePainters::composeNineSlice (pieces, width, height); });
}

juce::Image SkinPaintCache::controlThreeSlice (const ThreeSlices& pieces, bool horizontal, int length)
{
    if (length <= 0)
        return {};

    // The length goes in width with height 0, and the kind keeps a horizontal and a vertical fader
    // of equal length apart.
    return find (controlPictures,
                 { copyPieces (pieces), {}, horizontal ? horizontalThreeSliceKind : verticalThreeSliceKind, length, 0 },
                 maximumControlPictures,
                 [&] { return SkinSlicePainters::composeThreeSlice (pieces, horizontal, length); });
}

void SkinPaintCache::clear()
{
    backgroundPicture.clear();
    cellTextures.clear();
    controlPictures.clear();
}

void SkinPaintCache::setEnabled (bool shouldCache)
{
    enabled = shouldCache;

    // Clearing on disable means re-enabling starts empty, with every picture composed anew.
    if (! enabled)
        clear();
}

size_t SkinPaintCache::pictureCount() const noexcept
{
    return backgroundPicture.size() + cellTextures.size() + controlPictures.size();
}

size_t SkinPaintCache::bytesHeld() const noexcept
{
    size_t bytes = 0;

    for (const auto* pictures : { &backgroundPicture, &cellTextures, &controlPictures })
        for (const auto& picture : *pictures)
            bytes += bytesOf (picture.image);

    return bytes;
}
