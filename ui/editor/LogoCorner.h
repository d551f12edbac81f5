#pragma once

#include <juce_graphics/juce_graphics.h>

/** True for a point in the corner of the interface whose logo opens the About box: with a version-1 skin the
    top-left 100 x 40, with a version-2 skin the top-left 250 x 96; other versions have no such corner. */
inline bool isInLogoCorner (int skinVersion, juce::Point<int> position) noexcept
{
    constexpr int widthV1 = 100, heightV1 = 40;
    constexpr int widthV2 = 250, heightV2 = 96;

    if (skinVersion == 1)
        return position.x < widthV1 && position.y < heightV1;

    if (skinVersion == 2)
        return position.x < widthV2 && position.y < heightV2;

    return false;
}
