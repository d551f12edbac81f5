// The pattern menu's "Export" and "Import" items: the current pattern written to a pattern text file, and a
// pattern text file read into the current pattern. Dialogs and choosers go through the modal seam.
// [message thread]

#include "ui/editor/PatternFileCommands.h"

#include "ui/editor/ExportTarget.h"
#include "ui/editor/PluginEditor.h"

#include "engine/patterns/PatternTextFile.h"
#include "engine/platform/Notifier.h"
#include "engine/platform/RegularFile.h"
#include "ui/controls/ComboBoxCloseItem.h"

namespace
{
    constexpr const char* exportTitle = "Export Pattern Track(s)";
    constexpr const char* importTitle = "Import Pattern Track(s)";

    /** The "Tracks" combo box's items (ids 1..6) and the rows each exports. */
    struct ExportChoice
    {
        const char* text;
        int selection;
    };

    constexpr ExportChoice exportChoices[] = { { "Track 1", 0 },
                                               { "Track 2", 1 },
                                               { "Track 3", 2 },
                                               { "Track 4", 3 },
                                               { "Accent Track", EngineLimits::accentRow },
                                               { "All Tracks", PatternTextFile::allRows } };

    constexpr int initialChoiceIndex = 5; // "All Tracks"

    /** Where both choosers start: the data folder's "Patterns" folder (none before a data folder is known). */
    juce::File patternsFolder (const PeloxKvt1AudioProcessor& processor)
    {
        return processor.dataPath.isEmpty() ? juce::File() : juce::File (processor.dataPath + "Patterns");
    }
} // namespace

void PatternFileCommands::exportPattern (PeloxKvt1AudioProcessor& processor, juce::LookAndFeel* lookAndFeel)
{
    int selection = PatternTextFile::allRows;

    {
        juce::AlertWindow window ("Export Pattern Options", {}, juce::MessageBoxIconType::NoIcon);
        juce::StringArray items;

        for (const auto& choice : exportChoices)
            items.add (choice.text);

        window.addComboBox ("Tracks", items, "Export: ");
        window.getComboBoxComponent ("Tracks")->setSelectedItemIndex (initialChoiceIndex, juce::dontSendNotification);
        ComboBoxCloseItem::attachAll (window);
        window.addButton ("Export", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        const int result = Notifier::runDialogOnTop (window, lookAndFeel);

        if (result == 0)
            return;

        const int chosenIndex = window.getComboBoxComponent ("Tracks")->getSelectedItemIndex();

        if (juce::isPositiveAndBelow (chosenIndex, (int) std::size (exportChoices)))
            selection = exportChoices[chosenIndex].selection;
    }

    // The chooser starts in the "Patterns" folder, made when missing, and the file gets the extension the import
    // chooser filters by: an export is found again where the import looks.
    const auto folder = patternsFolder (processor);
    ExportTarget::createFolder (folder, exportTitle);
    const auto file = ExportTarget::fileToWrite (
        Notifier::seam().chooseFileToSave (exportTitle, folder, PatternTextFile::fileWildcard),
        PatternTextFile::fileExtension, ExportTarget::ExtensionMatch::anyCase, lookAndFeel);

    if (file == juce::File())
        return;

    // The whole text is built first and replaces the old file only once every byte of it is written.
    const auto text = PatternTextFile::write (PatternTextFile::currentPatternOf (processor.sequencer, selection));

    if (! PatternTextFile::writeFileReplacing (file, text))
        Notifier::showMessageBox (Notifier::Icon::warning, exportTitle,
                                  "The pattern file could not be written:\n" + file.getFullPathName() +
                                      "\n\nAn existing file of that name was left as it was.");
}

bool PatternFileCommands::importPattern (PeloxKvt1AudioProcessor& processor, const std::function<void()>& stepsChanged)
{
    const auto file = Notifier::seam().chooseFileToOpen (importTitle, patternsFolder (processor),
                                                         PatternTextFile::fileWildcard, nullptr);

    if (file == juce::File())
        return false;

    juce::MemoryBlock bytes;

    if (! RegularFile::readAtMost (file, PatternTextFile::maxFileBytes, bytes))
    {
        const bool tooLarge = RegularFile::isRegular (file) && file.getSize() > PatternTextFile::maxFileBytes;
        Notifier::showMessageBox (Notifier::Icon::warning, importTitle,
                                  (tooLarge ? "This file is too large to be a pattern file (a pattern file holds a "
                                              "few kilobytes):\n"
                                            : "This file cannot be read:\n") +
                                      file.getFullPathName() + "\n\nThe pattern was not changed.");
        return false;
    }

    // One undo entry takes the whole import back.
    processor.recordUndo (false, -1, -1, false, nullptr);

    const int pattern = juce::jlimit (0, EngineLimits::numPatterns - 1, processor.sequencer.currentPattern.load());
    const auto report = PatternTextFile::read (bytes.getData(), bytes.getSize(),
                                               PatternTextFile::rowsOf (processor.sequencer), pattern);

    if (stepsChanged)
        stepsChanged();

    if (! report.isClean())
        Notifier::showMessageBox (Notifier::Icon::warning, importTitle,
                                  "This pattern file is damaged or incomplete (first at line " +
                                      juce::String (report.firstProblemLine) +
                                      "): what could be read was imported.\n\n"
                                      "Undo takes the import back.");

    return true;
}

void PeloxKvt1AudioProcessorEditor::exportPatternFile()
{
    PatternFileCommands::exportPattern (*ownerProcessor, lookAndFeel.get());
}

void PeloxKvt1AudioProcessorEditor::importPatternFile()
{
    PatternFileCommands::importPattern (*ownerProcessor, [this] { repaintStepButtons (false, -1); });
}
