/*
 * Content that paints and takes keys through its owning full-screen window, and opens the editor's
 * About box for a click released in the logo corner.
 */
#include "ui/windows/PComponent.h"

#include "engine/processor/PluginProcessor.h"
#include "ui/editor/LogoCorner.h"
#include "ui/editor/PluginEditor.h"
#include "ui/windows/FullScreenWindow.h"

PComponent::PComponent (int skinVersionWhenMade, PKVT1LookAndFeel* editorLookAndFeel)
    : skinVersion (skinVersionWhenMade), lookAndFeel (editorLookAndFeel)
{
}

void PComponent::mouseUp (const juce::MouseEvent& event)
{
    // The corner is tested against the skin the content was made with, not the current one.
    if (window == nullptr || window->processor == nullptr || ! isInLogoCorner (skinVersion, event.getPosition()))
        return;

    // Without an active editor of this type, the click does nothing.
    if (auto* editor = dynamic_cast<PeloxKvt1AudioProcessorEditor*> (window->processor->getActiveEditor()))
        editor->showAboutBox (lookAndFeel);
}

void PComponent::paint (juce::Graphics& g)
{
    if (window != nullptr)
        window->paint (g);
}

bool PComponent::keyPressed (const juce::KeyPress& key)
{
    // Keys that no control of the interface used arrive here, and so at the editor's keyboard handler.
    return window != nullptr && window->keyPressed (key);
}
