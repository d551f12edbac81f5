// Export targets the import choosers find again: the starting folder created, the extension added, and the
// overwrite question for a name the chooser did not ask about. [message thread]

#include "ui/editor/ExportTarget.h"

#include "engine/platform/Notifier.h"
#include "ui/controls/DialogTitle.h"

namespace
{
    constexpr int overwriteResult = 1;
    constexpr const char* overwriteTitle = "File already exists";
} // namespace

juce::File ExportTarget::withExtension (const juce::File& chosen, const juce::String& extension, ExtensionMatch match)
{
    const auto name = chosen.getFileName();

    if (name.endsWith (extension))
        return chosen;

    if (name.endsWithIgnoreCase (extension))
        return match == ExtensionMatch::anyCase
                   ? chosen
                   : chosen.getSiblingFile (name.dropLastCharacters (extension.length()) + extension);

    return chosen.getSiblingFile (name + extension);
}

bool ExportTarget::createFolder (const juce::File& folder, const juce::String& title)
{
    if (folder == juce::File() || folder.isDirectory())
        return folder != juce::File();

    const auto result = folder.createDirectory();

    if (result.wasOk())
        return true;

    Notifier::showMessageBox (Notifier::Icon::warning, title,
                              "The folder for exports could not be created:\n" + folder.getFullPathName() + "\n\n" +
                                  result.getErrorMessage());
    return false;
}

juce::File ExportTarget::fileToWrite (const juce::File& chosen, const juce::String& extension, ExtensionMatch match,
                                      juce::LookAndFeel* lookAndFeel)
{
    if (chosen == juce::File())
        return {};

    const auto target = withExtension (chosen, extension, match);

    if (target == chosen || ! target.exists())
        return target;

    // The question the framework chooser asks, titled for the window manager, its text in a text block: the version-2
    // skin's look and feel draws no alert text of its own. The look and feel comes first, so the block is measured in
    // the font it is drawn in.
    juce::AlertWindow question ({}, {}, juce::MessageBoxIconType::NoIcon);
    question.setLookAndFeel (lookAndFeel);
    DialogTitle::addTitledText (question, overwriteTitle, target.getFileName() + "\n\nOverwrite it?", lookAndFeel);
    question.addButton ("Overwrite", overwriteResult, juce::KeyPress (juce::KeyPress::returnKey));
    question.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    return Notifier::runDialogOnTop (question, lookAndFeel) == overwriteResult ? target : juce::File();
}
