// The editor operations whose full behaviour comes with the layout, refresh, command, key and full-screen
// code. Each does the least the timer, the builder and the tests rely on.

#include "ui/editor/PluginEditor.h"

#include "ui/windows/FullScreenWindow.h"

// Puts the slider values and the name and output texts of every track row back from the engine.
void PeloxKvt1AudioProcessorEditor::refreshInterface()
{
    for (int track = 0; track < EngineLimits::numTracks; ++track)
    {
        const auto& source = ownerProcessor->sequencer.tracks[track];
        auto& row = trackControls[track];
        row.volumeSlider.setValue (source.volume, juce::dontSendNotification);
        row.panSlider.setValue (source.pan, juce::dontSendNotification);
        row.attackSlider.setValue (source.attack, juce::dontSendNotification);
        row.decaySlider.setValue (source.decay, juce::dontSendNotification);
        row.speedSlider.setValue (source.speed, juce::dontSendNotification);
        row.rndVelMinSlider.setValue (source.rndVelMin, juce::dontSendNotification);
        row.rndVelMaxSlider.setValue (source.rndVelMax, juce::dontSendNotification);
        row.euclideanOffsetSlider.setValue (source.euclideanOffset, juce::dontSendNotification);
        row.euclideanBeatsSlider.setValue (source.euclideanBeats, juce::dontSendNotification);
        row.probabilitySlider.setValue (source.probability, juce::dontSendNotification);
    }
}

// Shows the current pattern's number on the pattern button.
void PeloxKvt1AudioProcessorEditor::updatePatternLabel()
{
    if (patternButton != nullptr)
        patternButton->setButtonText ("Pattern " +
                                      juce::String (ownerProcessor->sequencer.currentPattern + 1).paddedLeft ('0', 2));
}

// Places the step cells in a plain grid under the top bar; the controls stay unplaced.
void PeloxKvt1AudioProcessorEditor::layoutInterface (juce::Component& area)
{
    constexpr int topBar = 62, margin = 22, rows = EngineLimits::numTracks + 1;
    const int cellWidth = juce::jmax (0, (area.getWidth() - 2 * margin) / EngineLimits::numSteps);
    const int cellHeight = juce::jmax (0, (area.getHeight() - topBar - margin) / rows);

    for (auto* cell : stepButtons)
        cell->setBounds (margin + cell->column * cellWidth, topBar + cell->row * cellHeight, cellWidth, cellHeight);

    if (resizer != nullptr)
        resizer->setBounds (area.getWidth() - 16, area.getHeight() - 16, 16, 16);
}

// Nothing yet: the variation buttons keep their colours.
void PeloxKvt1AudioProcessorEditor::refreshVariationButtons() {}

// The button's fill, text and outline colours for on or off.
void PeloxKvt1AudioProcessorEditor::setToggleColours (juce::Button& button, bool on)
{
    const auto& skin = ownerProcessor->skin;
    button.setColour (juce::TextButton::buttonColourId, on ? skin.menuButtonColourOn : skin.menuButtonColour);
    button.setColour (juce::TextButton::textColourOffId, on ? skin.buttonTextColourOn : skin.buttonTextColourOff);
    button.setColour (juce::ComboBox::outlineColourId, on ? skin.buttonoutlineColourOn : skin.buttonoutlineColourOff);
}

// Builds the interface into a new full-screen window's content (not put on the desktop yet); the editor
// becomes the 400 x 200 panel.
void PeloxKvt1AudioProcessorEditor::openFullScreenInterface()
{
    auto& processor = *ownerProcessor;
    processor.fullScreenWindow.reset (new FullScreenWindow());
    fullScreenContent = processor.fullScreenWindow->getContentComponent();
    buildInterface (*fullScreenContent);
    setSize (400, 200);
}

// No keys are handled yet.
bool PeloxKvt1AudioProcessorEditor::handleKeyPress (const juce::KeyPress&, juce::Component&)
{
    return false;
}

// No commands yet.
void PeloxKvt1AudioProcessorEditor::buttonClicked (juce::Button*) {}
