#pragma once

#include "engine/datafolder/SkinSlicer.h"

#include <juce_graphics/juce_graphics.h>

/**
    Draws a version-2 skin's nine background pieces over (0, 0, width, height): corners at their natural size,
    edges and the middle stretched. The editor paints its background only through this function, so it can
    hand the work to the skin image painters of the look and feel. [message thread]
*/
void drawBackgroundSlices (juce::Graphics& g, const NineSlices& pieces, int width, int height);
