// The program's menus and confirmations: the close item in front of every menu, an empty menu that shows
// nothing, and the confirmation's text and answers, all answered through a scripted seam (combo box lists:
// ComboBoxListTests.cpp).

#include "EditorFixture.h"
#include "ScriptedModalSeam.h"

#include "ui/controls/MenuCloseItem.h"

#include <gtest/gtest.h>

namespace
{
    juce::PopupMenu threeItems()
    {
        juce::PopupMenu menu;
        menu.addItem (1, "One");
        menu.addItem (2, "Two");
        menu.addItem (3, "Three");
        return menu;
    }

    juce::StringArray linesOf (const juce::PopupMenu& menu)
    {
        juce::StringArray lines;

        for (juce::PopupMenu::MenuItemIterator iterator (menu); iterator.next();)
            lines.add (iterator.getItem().isSeparator ? juce::String ("---") : iterator.getItem().text);

        return lines;
    }

    const juce::StringArray closeThenThree { "[X] Close", "---", "One", "Two", "Three" };
} // namespace

TEST (EditorMenus, ShowTheCloseItemAndASeparatorBeforeTheirItems)
{
    LoadedEditor loaded;
    ScriptedModalSeam seam;
    Notifier::ScopedSeam scoped (seam);

    struct Case
    {
        const char* choice;
        int expected;
    };

    // Choosing an item gives its id; the close item and a dismissal give 0.
    for (const auto& c : { Case { "Two", 2 }, Case { "[X] Close", 0 }, Case { "", 0 } })
    {
        SCOPED_TRACE (c.choice);
        seam.menus.clear();
        seam.chooseFromMenu (c.choice);
        auto menu = threeItems();

        EXPECT_EQ (loaded.editor->showMenu (menu), c.expected);
        ASSERT_EQ (seam.menus.size(), 1u);
        EXPECT_EQ (seam.menus[0].lines, closeThenThree);
        EXPECT_TRUE (seam.menus[0].enabled[0]);
        EXPECT_FALSE (seam.menus[0].ticked[0]);
    }

    // The caller's menu is left as it was, so showing it again shows one close item, not two.
    auto menu = threeItems();
    loaded.editor->showMenu (menu);
    loaded.editor->showMenu (menu);
    EXPECT_EQ (seam.menus.back().lines, closeThenThree);
    EXPECT_EQ (linesOf (menu), juce::StringArray ({ "One", "Two", "Three" }));
}

TEST (EditorMenus, AnEmptyMenuShowsNothingAndGivesZero)
{
    LoadedEditor loaded;
    ScriptedModalSeam seam;
    Notifier::ScopedSeam scoped (seam);
    seam.chooseFromMenu ("[X] Close");

    juce::PopupMenu empty;
    EXPECT_EQ (loaded.editor->showMenu (empty), 0);
    EXPECT_TRUE (seam.menus.empty());
}

TEST (EditorMenus, SubMenusCarryNoCloseItem)
{
    juce::PopupMenu sub;
    sub.addItem (7, "Inner");
    juce::PopupMenu menu;
    menu.addSubMenu ("Sub", sub);

    const auto shown = MenuCloseItem::withCloseItem (menu);
    int closeItems = 0;

    for (juce::PopupMenu::MenuItemIterator all (shown, true); all.next();)
        closeItems += all.getItem().text == MenuCloseItem::text ? 1 : 0;

    EXPECT_EQ (closeItems, 1);
    EXPECT_EQ (linesOf (shown), juce::StringArray ({ "[X] Close", "---", "Sub" }));
}

//==============================================================================
// An alert window measures itself against a display when it is made: the dialog tests run under Xvfb (the
// EditorWithDisplay test) and are skipped in the headless run.
TEST (EditorDialogs, ConfirmationCarriesItsTitleAndAnswersOkOnly)
{
    SKIP_WITHOUT_DISPLAY();
    ScriptedModalSeam seam;
    Notifier::ScopedSeam scoped (seam);
    LoadedEditor versionTwo (2), versionOne (1);

    // The window is named after the title in every look. A look that draws alert text shows that name as the
    // heading, so the text block holds the message; the version-2 skin's draws none, so the block starts with
    // the title.
    struct Case
    {
        const char* look;
        juce::LookAndFeel* lookAndFeel;
        const char* textBlock;
    };

    const Case cases[] = {
        { "default", nullptr, "Sure?" },
        { "version 1", versionOne.editor->lookAndFeel.get(), "Sure?" },
        { "version 2", versionTwo.editor->lookAndFeel.get(), "Clear All Patterns!\n\nSure?" },
    };

    for (const auto& c : cases)
    {
        for (const auto& [result, expected] : { std::pair { 1, true }, std::pair { 0, false } })
        {
            SCOPED_TRACE (juce::String (c.look) + ", result " + juce::String (result));
            seam.dialogs.clear();
            seam.answerDialog (result);
            EXPECT_EQ (PeloxKvt1AudioProcessorEditor::askConfirmation ("Clear All Patterns!", "Sure?", c.lookAndFeel),
                       expected);
            ASSERT_EQ (seam.dialogs.size(), 1u);
            const auto& shown = seam.dialogs[0];
            EXPECT_EQ (shown.title, "Clear All Patterns!");
            EXPECT_EQ (shown.textBlocks, c.textBlock);
            EXPECT_EQ (shown.buttons, juce::StringArray ({ "OK", "Cancel" }));
        }
    }
}

TEST (EditorDialogs, PromptGivesTheTypedTextOnOkOnly)
{
    SKIP_WITHOUT_DISPLAY();
    ScriptedModalSeam seam;
    Notifier::ScopedSeam scoped (seam);

    seam.answerDialog (1, "Kick");
    EXPECT_EQ (PeloxKvt1AudioProcessorEditor::promptForValue ("Track Name", {}, "Old"), "Kick");
    EXPECT_EQ (seam.dialogs[0].title, "Track Name");
    EXPECT_EQ (seam.dialogs[0].value, "Old"); // shown with the current value
    EXPECT_EQ (seam.dialogs[0].buttons, juce::StringArray ({ "Ok", "Cancel" }));

    seam.answerDialog (0, "Kick");
    EXPECT_EQ (PeloxKvt1AudioProcessorEditor::promptForValue ("Track Name", {}, "Old"), "");
}
