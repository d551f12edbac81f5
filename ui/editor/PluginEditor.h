#pragma once

#include "engine/processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The processor's editor. Until the data folder has loaded it shows only the processor's message. */
class PeloxKvt1AudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit PeloxKvt1AudioProcessorEditor (PeloxKvt1AudioProcessor&);
    ~PeloxKvt1AudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    PeloxKvt1AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeloxKvt1AudioProcessorEditor)
};
