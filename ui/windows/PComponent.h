#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the full-screen window: the interface is built into it in full-screen mode. For now a plain
    component. [message thread] */
class PComponent : public juce::Component
{
};
