#include "ui/editor/PluginEditor.h"

namespace
{
    constexpr int defaultWidth = 900;
    constexpr int defaultHeight = 600;
    constexpr float messageFontHeight = 18.0f;
} // namespace

PeloxKvt1AudioProcessorEditor::PeloxKvt1AudioProcessorEditor (PeloxKvt1AudioProcessor& owner)
    : juce::AudioProcessorEditor (owner), processor (owner)
{
    processor.setEditorActive (true);
    setSize (defaultWidth, defaultHeight);
}

PeloxKvt1AudioProcessorEditor::~PeloxKvt1AudioProcessorEditor()
{
    processor.setEditorActive (false);
}

void PeloxKvt1AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.setFont (messageFontHeight);

    const auto text = processor.isLoaded() ? juce::String ("Pelox KVT0") : processor.dataFolderMessage;
    g.drawFittedText (text, getLocalBounds().reduced (20), juce::Justification::centred, 4);
}

juce::AudioProcessorEditor* PeloxKvt1AudioProcessor::createEditor()
{
    return new PeloxKvt1AudioProcessorEditor (*this);
}
