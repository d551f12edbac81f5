/*
 * Records an undo entry before the framework handles each press, so the entry holds the value from
 * before the gesture.
 */
#include "ui/controls/PSlider.h"

#include "engine/processor/PluginProcessor.h"

void PSlider::mouseDown (const juce::MouseEvent& event)
{
    if (processor != nullptr)
    {
        const auto id = getComponentID();
        // An ID without "=" gives an empty string and so track 0.
        const SliderReference reference { id.fromFirstOccurrenceOf ("=", false, false).getIntValue(), id };
        processor->recordUndo (false, 0, 0, false, &reference);
    }

    juce::Slider::mouseDown (event);

    if (event.mods.isRightButtonDown())
        setValue (1.0, juce::sendNotificationAsync);
}
