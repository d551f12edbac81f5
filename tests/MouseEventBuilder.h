#pragma once

// Hand-made mouse events for components driven without a window.

#include <juce_gui_basics/juce_gui_basics.h>

/** An event on component at position, for a press at downPosition, with these modifiers and clicks. */
inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                        juce::Point<float> downPosition, juce::ModifierKeys modifiers = {},
                                        int numberOfClicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, modifiers, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                             &component, now, downPosition, now, numberOfClicks, position != downPosition);
}
