#pragma once

#include "engine/datafolder/SkinSlicer.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/**
    Everything the processor holds of the current skin: colours, numbers and images. Filled on the message
    thread by the skin loader before the loaded gate opens; the interface only reads it.

    Images are empty (0 x 0) until loaded. Colours are transparent black and numbers hold the values below until
    a skin has loaded; the loader then gives every missing key its default.
*/
struct SkinData
{
    // Images of every skin version.
    juce::Image backgroundImage; // a version-2 skin keeps it only as backgroundSlices
    juce::Image buttonTexture;   // step-cell background
    juce::Image buttonTexture2;  // step bar texture
    juce::Image logoImage;       // drawn by version-1 skins
    juce::Image diceImage;       // over a chance step
    juce::Image smallDiceImage;  // dice of the track rows

    // Colours: each field has the name of the skin key it is read from.
    juce::Colour lineHColour, lineVColour, backgroundColour, menuButtonColour, menuButtonColourOn, buttonTextColourOn,
        horizontalDividerColour, menuLine1Colour, menuLine2Colour, accentTrackColour, sliderColour, labelColour,
        buttonColour1, buttonColour2, sliderColourFill, sliderColourBack, buttonTextColourOff, sliderVHColourBack,
        sliderVHColourTrack, mouseOverTrackNameBackColour, buttonOverColour, buttonDragginColour, cornerAreasColour,
        buttonAccentOverColour, mouseOverTrackNameColour, buttonoutlineColourOn, buttonoutlineColourOff, frameColour,
        stepPlayingColour, playVariationButtonColour;

    // Numbers.
    int buttonOffsets1 = 0, buttonOffsets2 = 0, buttonOffsets3 = 0, buttonOffsets4 = 0, buttonOffsets5 = 0;
    int cornerAreas = 0;
    int buttonMoveYRange = 0;
    int buttonMoveXRange = 0;
    float buttonBackOpacity = 1.0f;
    float backgroundOpacity = 1.0f;
    float buttonTexture2Opacity = 1.0f;
    int shadowOffsetX = 0;
    int shadowOffsetY = 0;
    int version = 1; // 2 draws from the images, any other value with the colours
    int shadowRadius = 1;

    juce::Colour shadowColour;      // step bar drop shadow
    juce::Colour fileBrowserColour; // sound file browser background

    // Version-2 images: empty unless a version-2 skin has loaded.
    juce::Image playButtonImage, settingsButtonImage, helpButtonImage, editButtonImage, muteSoloButtonImage,
        showAllButtonImage, randomButtonImage, variationBackImage, variationLettersImage, mirrorButtonImage,
        patternBoxImage, patternNumbersImage, patternBoxNextImage, patternNumbersNextImage, closeButtonImage,
        undoBackgroundImage;
    NineSlices backgroundSlices;
    std::array<juce::Image, 8> buttonTextures; // "ButtonTexture3.png" .. "ButtonTexture10.png"
    juce::Image soloButtonImage, muteButtonImage;
    NineSlices buttonOffSlices;
    NineSlices buttonOnSlices;
    int offsets[4] {};         // the grid's left, top, right and bottom margins
    juce::Image knobImage;     // square frames stacked vertically
    ThreeSlices fader1Slices;  // top, middle, bottom
    ThreeSlices fader2Slices;  // left, middle, right
    ThreeSlices fader1TSlices; // top, middle, bottom
    ThreeSlices fader2TSlices; // left, middle, right
};
