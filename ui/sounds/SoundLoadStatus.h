#pragma once

#include "engine/sounds/SoundRateConverter.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A small status box while sounds load in the background (a session's sounds, or all of them again after a
    change of the device's rate): "Loading sounds 12 of 400", the file being read, and a bar of how far the
    loading has come. It sits left of the accent row, where no control is, hides once the loading is done and
    takes no clicks. The editor's timer hands it the converter's progress. [message thread]
*/
class SoundLoadStatus final : public juce::Component
{
public:
    SoundLoadStatus();

    /** Shows the progress (hidden once everything queued is done); repaints only when the text or the bar
        changes. */
    void show (const SoundRateConverter::Progress& progress);

    /** The box's text for this progress: the count, then the file on a line of its own; empty once everything
        queued is done. */
    static juce::String textFor (const SoundRateConverter::Progress& progress);

    /** Where the box goes: in the free space left of the accent row, whose first cell is here. */
    static juce::Rectangle<int> boundsBeside (juce::Rectangle<int> firstAccentCell);

    void paint (juce::Graphics& g) override;

    const juce::String& getText() const noexcept { return text; }

private:
    juce::String text;
    float fraction = 0.0f;
};
