#pragma once

#include "engine/state/FlashWindowRecord.h"
#include "engine/state/UndoEntry.h"

#include <functional>
#include <memory>
#include <optional>

class FullScreenFlashWindow;

/**
    What the engine asks of the interface without knowing its components: the interface fills these in when it
    is built; the engine checks each one before calling it, so it runs headless with none installed.
    [message thread]
*/
struct InterfaceHooks
{
    /** The current value of the slider, or nothing when the slider no longer exists. */
    std::function<std::optional<float> (const SliderReference&)> readSliderValue;

    /** Puts a value back into the slider without notification, repaints it and runs the editor's slider
        handler for it (which writes the track field). Nothing happens when the slider no longer exists. */
    std::function<void (const SliderReference&, float)> restoreSliderValue;

    /** Builds a flash window from a stored record (at its bounds, full screen when the record says so); the
        caller appends it to the processor's flash windows. May return nullptr. */
    std::function<FullScreenFlashWindow*(const FlashWindowRecord&)> createFlashWindow;

    /** The record of an open flash window. */
    std::function<FlashWindowRecord (const FullScreenFlashWindow&)> describeFlashWindow;

    /** The areas of the displays, for putting stored flash-window bounds back on a screen. */
    std::function<juce::Array<juce::Rectangle<int>>()> getDisplayAreas;
};
