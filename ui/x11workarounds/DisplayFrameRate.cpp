#include "ui/x11workarounds/DisplayFrameRate.h"

#include <juce_gui_basics/juce_gui_basics.h>

void DisplayFrameRate::assumeWhereUnreported()
{
    // The framework's list of displays is its own, made once and read again each time a window is made; it is
    // refreshed only when the display's scale settings change, which finds the same displays without a rate.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());

    for (auto& display : displays.displays)
        if (display.verticalFrequencyHz.value_or (0.0) <= 0.0)
            display.verticalFrequencyHz = assumedHz;
}
