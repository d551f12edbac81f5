// The editor's menus, confirmations and prompts. Each goes through the modal seam, so tests answer them.

#include "ui/editor/PluginEditor.h"

#include "engine/platform/Notifier.h"
#include "ui/controls/DialogTitle.h"
#include "ui/controls/MenuCloseItem.h"

int PeloxKvt1AudioProcessorEditor::showMenu (juce::PopupMenu& menu)
{
    if (menu.getNumItems() == 0)
        return 0;

    auto shown = MenuCloseItem::withCloseItem (menu);
    shown.setLookAndFeel (lookAndFeel.get());
    const int chosenId = Notifier::seam().showMenu (shown);
    shown.setLookAndFeel (nullptr);
    return MenuCloseItem::resultOf (chosenId);
}

bool PeloxKvt1AudioProcessorEditor::askConfirmation (const juce::String& title, const juce::String& message,
                                                     juce::LookAndFeel* lookAndFeelToUse)
{
    juce::AlertWindow window ({}, {}, juce::MessageBoxIconType::NoIcon);
    window.setLookAndFeel (lookAndFeelToUse);

    // The message goes into a text block rather than the window's own message: the version-2 skin's look and
    // feel draws no alert text of its own, and there the block carries the title as well.
    DialogTitle::addTitledText (window, title, message, lookAndFeelToUse);
    window.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    const int result = Notifier::seam().runDialog (window);
    window.setLookAndFeel (nullptr);
    return result == 1;
}

juce::String PeloxKvt1AudioProcessorEditor::promptForValue (const juce::String& title, const juce::String& message,
                                                            const juce::String& initialText,
                                                            const juce::String& valueLabel)
{
    juce::AlertWindow window (title, message, juce::MessageBoxIconType::NoIcon);
    window.addTextEditor ("Value", initialText, valueLabel, false);
    window.addButton ("Ok", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    if (Notifier::seam().runDialog (window) != 1)
        return {};

    return window.getTextEditorContents ("Value");
}
