#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Everything the processor holds of the current skin: colours, numbers and images. Filled on the message
    thread by the skin loader before the loaded gate opens; the interface only reads it.
*/
struct SkinData
{
    int version = 1; // 2 draws from the images, any other value with the colours
    float buttonBackOpacity = 1.0f;
    float backgroundOpacity = 1.0f;
    float buttonTexture2Opacity = 1.0f;
    int shadowOffsetX = 0;
    int shadowOffsetY = 0;
    int shadowRadius = 1;
};
