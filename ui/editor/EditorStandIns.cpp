// The editor operations whose full behaviour comes with the command, key and full-screen code. Each does the
// least the timer, the builder and the tests rely on.

#include "ui/editor/PluginEditor.h"

// No keys are handled yet.
bool PeloxKvt1AudioProcessorEditor::handleKeyPress (const juce::KeyPress&, juce::Component&)
{
    return false;
}
