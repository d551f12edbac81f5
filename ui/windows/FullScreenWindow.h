#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The window that holds the interface in full-screen mode. */
class FullScreenWindow : public juce::Component
{
};
