#pragma once

#include "engine/platform/Notifier.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>

/** An alert window measures itself against a display when it is made; tests that make one run under Xvfb. */
#define SKIP_WITHOUT_DISPLAY()                                                                                   \
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)                               \
    GTEST_SKIP() << "an alert window needs a display"

/** The files a file chooser lists in folder under its patterns, by name: the framework's own chooser filters
    with a WildcardFileFilter of the patterns it was given. */
inline juce::StringArray namesAChooserLists (const juce::File& folder, const juce::String& patterns)
{
    const juce::WildcardFileFilter filter (patterns, {}, {});
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        if (filter.isFileSuitable (file))
            names.add (file.getFileName());

    names.sort (false);
    return names;
}

/**
    A modal seam that answers menus and dialogs from a script and keeps what it was shown. Menus are answered
    by the text of the item to choose ("" = dismissed); dialogs by a result and, optionally, the text typed
    into their "Value" editor first. An unscripted menu or dialog is dismissed (0).
*/
struct ScriptedModalSeam : Notifier::ModalSeam
{
    struct DialogAnswer
    {
        int result = 0;
        juce::String typedValue; // replaces the "Value" editor's text when not empty
        bool typeValue = false;
    };

    /** What a shown menu held, one line per item (separators as "---"). */
    struct ShownMenu
    {
        juce::StringArray lines;
        juce::Array<int> ids;
        juce::Array<bool> enabled, ticked;
    };

    struct ShownDialog
    {
        juce::String title, value, textBlocks; // the window keeps its message to itself
        juce::StringArray buttons;
    };

    void showMessageBox (Notifier::Icon, const juce::String& title, const juce::String& text) override
    {
        messages.add (title + "|" + text);
    }

    int runDialog (juce::AlertWindow& dialog) override
    {
        ShownDialog shown;
        shown.title = dialog.getName();

        for (auto* child : dialog.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child))
                shown.buttons.add (button->getButtonText());
            else if (auto* textEditor = dynamic_cast<juce::TextEditor*> (child))
                (textEditor->getName() == "Value" ? shown.value : shown.textBlocks) += textEditor->getText();
        }

        dialogs.push_back (shown);

        if (dialogAnswers.empty())
            return 0;

        const auto answer = dialogAnswers.front();
        dialogAnswers.pop_front();

        if (answer.typeValue)
            if (auto* valueEditor = dialog.getTextEditor ("Value"))
                valueEditor->setText (answer.typedValue);

        return answer.result;
    }

    int showMenu (juce::PopupMenu& menu) override
    {
        ShownMenu shown;
        int chosen = 0;
        const juce::String choice = menuAnswers.empty() ? juce::String() : menuAnswers.front();

        if (! menuAnswers.empty())
            menuAnswers.pop_front();

        for (juce::PopupMenu::MenuItemIterator iterator (menu); iterator.next();)
        {
            const auto& item = iterator.getItem();
            shown.lines.add (item.isSeparator ? juce::String ("---") : item.text);
            shown.ids.add (item.itemID);
            shown.enabled.add (item.isEnabled);
            shown.ticked.add (item.isTicked);
        }

        // The chosen item may sit in a sub-menu, as a user reaches it through the open window.
        for (juce::PopupMenu::MenuItemIterator iterator (menu, true); iterator.next();)
        {
            const auto& item = iterator.getItem();

            if (choice.isNotEmpty() && item.text == choice && item.subMenu == nullptr)
            {
                // A user can choose only what the framework lets be chosen.
                chosen = item.isEnabled && item.itemID != 0 ? item.itemID : 0;
                break;
            }
        }

        menus.push_back (shown);
        return chosen;
    }

    juce::File chooseFolder (const juce::String&, const juce::File&) override { return {}; }
    juce::File chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&,
                                 juce::FilePreviewComponent*) override
    {
        return {};
    }
    juce::File chooseFileToSave (const juce::String&, const juce::File&, const juce::String&) override { return {}; }

    void answerDialog (int result) { dialogAnswers.push_back ({ result, {}, false }); }
    void answerDialog (int result, const juce::String& typed) { dialogAnswers.push_back ({ result, typed, true }); }
    void chooseFromMenu (const juce::String& itemText) { menuAnswers.push_back (itemText); }

    std::deque<DialogAnswer> dialogAnswers;
    std::deque<juce::String> menuAnswers;
    std::vector<ShownMenu> menus;
    std::vector<ShownDialog> dialogs;
    juce::StringArray messages;
};
