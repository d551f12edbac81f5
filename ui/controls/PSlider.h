#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PeloxKvt1AudioProcessor;

/**
    A track slider: records an undo entry of its value before every mouse gesture, and a right-click sets it
    to 1.0 (clamped to its range). [message thread]
*/
class PSlider : public juce::Slider
{
public:
    ~PSlider() override = default;

    void mouseDown (const juce::MouseEvent& event) override;

    PeloxKvt1AudioProcessor* processor = nullptr;
};
