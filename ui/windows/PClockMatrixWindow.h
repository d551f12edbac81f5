#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The window of the clock tick matrix editor. */
class PClockMatrixWindow : public juce::Component
{
};
