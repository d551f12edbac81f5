/*
 * Sends the full-screen window's painting, keys and close button to the processor's active editor
 * when that editor is of the interface's editor class; with no such editor, or no processor, each
 * does nothing and a key is reported unhandled.
 */
#include "ui/windows/FullScreenWindow.h"

#include "engine/processor/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"

namespace
{
    PeloxKvt1AudioProcessorEditor* activeEditorOf (PeloxKvt1AudioProcessor* processor)
    {
        if (processor == nullptr)
            return nullptr;

        return dynamic_cast<PeloxKvt1AudioProcessorEditor*> (processor->getActiveEditor());
    }

    bool hasDisplay()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }
} // namespace

FullScreenWindow::FullScreenWindow (PeloxKvt1AudioProcessor& owner)
    : juce::DocumentWindow (PeloxKvt1AudioProcessorEditor::productName, juce::Colours::black, 0, hasDisplay()),
      processor (&owner)
{
}

std::optional<juce::Rectangle<int>> FullScreenWindow::mainDisplayArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->totalArea;

    // Without a display callers get no area rather than an empty rectangle.
    return std::nullopt;
}

void FullScreenWindow::paint (juce::Graphics& g)
{
    // Nothing is painted until the processor reports isLoaded.
    if (processor == nullptr || ! processor->isLoaded())
        return;

    if (auto* editor = activeEditorOf (processor))
        editor->paintInterface (g, *this);
}

bool FullScreenWindow::keyPressed (const juce::KeyPress& key)
{
    if (auto* editor = activeEditorOf (processor))
        return editor->handleKeyPress (key, *this);

    // Returning false lets the key travel on to other key listeners and parents.
    return false;
}

void FullScreenWindow::closeButtonPressed()
{
    // The editor serves it (and refuses it while the sequencer plays), as it serves its own "X" button.
    if (auto* editor = activeEditorOf (processor))
        editor->closeFullScreenWindow();
}
