/*
 * Decides from the look and feel whether an alert draws its own heading, and puts the title in the
 * text block only when it does not.
 */
#include "ui/controls/DialogTitle.h"

#include "ui/lookandfeel/PKVT1LookAndFeel.h"

bool DialogTitle::isDrawnBy (const juce::LookAndFeel* lookAndFeel)
{
    const auto* programLook = dynamic_cast<const PKVT1LookAndFeel*> (lookAndFeel);
    // A null or non-program look counts as drawing it.
    return programLook == nullptr || programLook->drawsAlertText();
}

void DialogTitle::addTitledText (juce::AlertWindow& window, const juce::String& title, const juce::String& message,
                                 const juce::LookAndFeel* lookAndFeel)
{
    window.setName (title);
    window.addTextBlock (isDrawnBy (lookAndFeel) ? message : title + "\n\n" + message);
}
