#pragma once

#include "ui/controls/PSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    The controls of one track row. The editor holds eight and its interface builder sets them up (texts,
    component IDs, colours, listeners) on every build, so a rebuild reuses the same objects. [message thread]
*/
struct TrackControls
{
    juce::TextButton nameButton;
    juce::TextButton soundButton;
    juce::TextButton reverseButton;
    juce::Label volumeLabel;
    PSlider volumeSlider;
    PSlider panSlider;
    PSlider attackSlider;
    PSlider decaySlider;
    PSlider speedSlider;
    juce::Label attackLabel;
    juce::Label decayLabel;
    juce::Label speedLabel;
    juce::TextButton muteButton;
    juce::TextButton soloButton;
    juce::TextButton accentButton;
    juce::TextButton outputButton;
    juce::Label randomLabel;
    juce::TextButton randomStepsButton;
    juce::TextButton randomVelocityButton;
    juce::Label realtimeLabel;
    PSlider rndVelMinSlider;
    PSlider rndVelMaxSlider;
    juce::Label euclideanLabel;
    PSlider euclideanOffsetSlider;
    PSlider euclideanBeatsSlider;
    PSlider probabilitySlider;
    juce::ImageComponent diceImage;

    /** The ten sliders, in member order. */
    std::array<PSlider*, 10> sliders() noexcept
    {
        return {
            &volumeSlider,    &panSlider,       &attackSlider,          &decaySlider,          &speedSlider,
            &rndVelMinSlider, &rndVelMaxSlider, &euclideanOffsetSlider, &euclideanBeatsSlider, &probabilitySlider
        };
    }
};
