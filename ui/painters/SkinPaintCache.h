#pragma once

#include "engine/datafolder/SkinSlicer.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <vector>

/**
    The pictures a version-2 paint can reuse, so that a paint draws them unscaled instead of composing and
    stretching skin images anew:
     - the window's background: the nine background pieces composed at the window's size (one picture, made
       again when the size or the pieces change);
     - the step cells' textures: a part of a skin image stretched over the cell's size, one picture per image
       and part (the cell's states: background, cursor, playing, divider, bars, dice). Only one cell size is
       kept: a request for another size drops the pictures of the old one;
     - the controls' boxes and fader layers: nine pieces composed at a control's size, three pieces composed
       along a fader's length. At most maximumControlPictures are kept; the next one drops them all, and so
       does dropControlPictures() (the editor's resize).

    Every picture is the one the uncached painter composes: the same framework calls into a transparent image of
    the same size at full opacity. A picture remembers the skin images it was made from (it holds them), so a
    skin loaded later never matches an older picture. A stretched picture is what Graphics::drawImage draws at
    the default resampling quality into a context whose origin is (0, 0). Drawn unscaled at a cell's place it gives
    the pixels of a direct stretch there, except at some cell heights one level in a few pixels of edge rows: the
    framework computes a direct stretch's sample rows in float from the place. Skin images are never drawn into in
    place.

    Disabled, every request still answers (composing anew, keeping nothing): painters ask isEnabled() first
    and paint the uncached way instead, which is how tests and the interface benchmark compare the two.
    [message thread only]
*/
class SkinPaintCache
{
public:
    /** The background composed at width x height; a null image when either is 0 or less. */
    juce::Image background (const NineSlices& pieces, int width, int height);

    /** The part sourceArea of source stretched over width x height (Graphics::drawImage's arithmetic, clipped to
        the source's bounds); a null image when source is null or a side is 0 or less. */
    juce::Image cellTexture (const juce::Image& source, juce::Rectangle<int> sourceArea, int width, int height);

    /** Nine pieces composed at width x height (SkinSlicePainters::composeNineSlice). */
    juce::Image controlNineSlice (const NineSlices& pieces, int width, int height);

    /** Three pieces composed along length at their natural thickness (SkinSlicePainters::composeThreeSlice). */
    juce::Image controlThreeSlice (const ThreeSlices& pieces, bool horizontal, int length);

    /** Forgets the controls' pictures; the background and the cell textures keep their own sizes. */
    void dropControlPictures() { controlPictures.clear(); }

    /** Forgets everything. */
    void clear();

    void setEnabled (bool shouldCache);
    bool isEnabled() const noexcept { return enabled; }

    /** What is held now: pictures, and their pixels in bytes (4 a pixel). */
    size_t pictureCount() const noexcept;
    size_t bytesHeld() const noexcept;

    /** How often a picture was composed or stretched because none was kept (tests watch invalidation). */
    int picturesMade() const noexcept { return made; }

    static constexpr size_t maximumControlPictures = 64; // a window shows about 40 distinct control boxes
    static constexpr size_t maximumCellTextures = 16;    // the cells use 11 skin images

private:
    // What a picture was made from: up to nine pieces (their images and sizes), a source part, and its size.
    struct Key
    {
        std::vector<SkinPiece> pieces;
        juce::Rectangle<int> sourceArea;
        int kind = 0;
        int width = 0, height = 0;

        bool operator== (const Key& other) const noexcept;
    };

    struct Picture
    {
        Key key;
        juce::Image image;
    };

    template <typename Make> juce::Image find (std::vector<Picture>& pictures, Key key, size_t limit, Make make);

    std::vector<Picture> backgroundPicture, cellTextures, controlPictures;
    bool enabled = true;
    int made = 0;
};
