#pragma once

#include "engine/processor/EngineTypes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The window of the clock tick matrix editor. For now a plain component that keeps the ticks it was opened
    with (for a later cancel); it is not put on the desktop. [message thread] */
class PClockMatrixWindow : public juce::Component
{
public:
    std::array<bool, EngineLimits::ticksPerBar> openingTicks {};
};
