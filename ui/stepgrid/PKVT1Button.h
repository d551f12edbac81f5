#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class PeloxKvt1AudioProcessor;

/**
    One step cell of the grid (row 0..7 a track, row 8 the accent row; column the step). For now it paints a
    plain fill of its colour; the step picture, the paint cache and the mouse editing come later.
    [message thread]
*/
class PKVT1Button : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (cellColour); }

    PeloxKvt1AudioProcessor* processor = nullptr;
    juce::Colour cellColour;
    int column = 0;
    int row = 0;
    bool gestureActive = false;
    uint8_t downValues[2] { 0, 0 };
    bool downChance = false;

    /** The step values the cached picture shows; 0xFF 0xFF = no cached picture, paint anew. */
    uint8_t paintedValues[2] { 0xFF, 0xFF };
    juce::Image cachedImages[2];
    juce::DropShadow dropShadow;
};
