#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A window that lights up when its tracks fire. */
class FullScreenFlashWindow : public juce::Component
{
};
