// Combo box lists: the close item in front of every list the program's combo boxes open, on a plain box, and
// then every combo box of every window and panel the program builds, in both skins (those need a display:
// ComboBoxListsDisplay, run under Xvfb by EditorWithDisplay).

#include "EditorFixture.h"
#include "MouseEventBuilder.h"
#include "ScriptedModalSeam.h"
#include "SoundTestHelpers.h"

#include "ui/controls/ComboBoxCloseItem.h"
#include "ui/sounds/SoundMapCommands.h"
#include "ui/windows/FullScreenFlashWindow.h"

#include <gtest/gtest.h>

namespace
{
    juce::StringArray linesOf (const juce::PopupMenu& menu)
    {
        juce::StringArray lines;

        for (juce::PopupMenu::MenuItemIterator iterator (menu); iterator.next();)
            lines.add (iterator.getItem().isSeparator ? juce::String ("---") : iterator.getItem().text);

        return lines;
    }

    /** Lets the message loop run what an event posted (a list opens after the click that asked for it). */
    void runPostedMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    /** A press where the framework's box opens its list: its arrow, at the right end. */
    juce::Point<int> arrowOf (const juce::ComboBox& box)
    {
        return { box.getWidth() - 8, box.getHeight() / 2 };
    }

    /** Clicks box as the pointer does: the press goes to whatever component is under it. */
    void pressOn (juce::ComboBox& box, juce::Point<int> where)
    {
        if (auto* target = box.getComponentAt (where))
        {
            const auto position = target->getLocalPoint (&box, where).toFloat();
            target->mouseDown (makeMouseEvent (*target, position, position));
        }

        runPostedMessages();
    }

    struct LowHighBox
    {
        LowHighBox()
        {
            box.addItem ("Low", 10);
            box.addItem ("High", 20);
            box.setSelectedId (20, juce::dontSendNotification);
            box.setBounds (0, 0, 200, 24);
            parent.setSize (300, 100);
            parent.addAndMakeVisible (box);
            ComboBoxCloseItem::attach (box);
        }

        juce::Component parent;
        juce::ComboBox box;
    };
} // namespace

//==============================================================================
TEST (ComboBoxLists, ListOpensWithTheCloseItemAndKeepsItsSelectionOnClose)
{
    LowHighBox fixture;
    auto& box = fixture.box;
    const auto list = ComboBoxCloseItem::listOf (box);
    EXPECT_EQ (linesOf (list), juce::StringArray ({ "[X] Close", "---", "Low", "High" }));

    juce::Array<bool> ticks;

    for (juce::PopupMenu::MenuItemIterator it (list); it.next();)
        ticks.add (it.getItem().isTicked);

    EXPECT_EQ (ticks, juce::Array<bool> ({ false, false, false, true }));

    // The close item and a dismissed list keep the selection; an item changes it.
    ScriptedModalSeam seam;
    Notifier::ScopedSeam scoped (seam);

    struct Case
    {
        const char* choice;
        int selectedAfter;
    };

    for (const auto& c : { Case { "[X] Close", 20 }, Case { "", 20 }, Case { "Low", 10 } })
    {
        SCOPED_TRACE (c.choice);
        seam.chooseFromMenu (c.choice);
        ComboBoxCloseItem::showList (box);
        EXPECT_EQ (box.getSelectedId(), c.selectedAfter);
    }

    // A box without items lists the framework's disabled "(no choices)" line after the close item.
    juce::ComboBox emptyBox;
    EXPECT_EQ (linesOf (ComboBoxCloseItem::listOf (emptyBox)),
               juce::StringArray ({ "[X] Close", "---", "(no choices)" }));
}

TEST (ComboBoxLists, ClicksAndReturnOpenTheListWithTheCloseItemOnlyOnce)
{
    LowHighBox fixture;
    auto& box = fixture.box;
    ScriptedModalSeam seam;
    Notifier::ScopedSeam scoped (seam);
    auto* opener = ComboBoxCloseItem::openerOf (box);
    ASSERT_NE (opener, nullptr);

    // Attached twice, the box still has one opener: one list per click.
    ComboBoxCloseItem::attach (box);
    EXPECT_EQ (ComboBoxCloseItem::openerOf (box), opener);

    // The opener lies over the whole box, over the text label too, also once a new look has made the label anew.
    juce::LookAndFeel_V4 otherLook;
    box.setLookAndFeel (&otherLook);
    EXPECT_EQ (box.getComponentAt (arrowOf (box)), opener);
    EXPECT_EQ (box.getComponentAt (juce::Point<int> (20, 12)), opener);
    box.setSize (260, 30);
    EXPECT_EQ (opener->getBounds(), box.getLocalBounds());

    pressOn (box, { 20, 12 });
    ASSERT_EQ (seam.menus.size(), 1u);
    EXPECT_EQ (seam.menus[0].lines, juce::StringArray ({ "[X] Close", "---", "Low", "High" }));

    // Return, which the box's key listeners hear before the box, opens it too.
    auto* keys = dynamic_cast<juce::KeyListener*> (opener);
    ASSERT_NE (keys, nullptr);
    EXPECT_TRUE (keys->keyPressed (juce::KeyPress (juce::KeyPress::returnKey), &box));
    EXPECT_FALSE (keys->keyPressed (juce::KeyPress (juce::KeyPress::downKey), &box)) << "the box's own key";
    runPostedMessages();
    EXPECT_EQ (seam.menus.size(), 2u);

    // Two presses before the list opens ask for one list; a right click and a disabled box for none.
    const auto arrow = arrowOf (box).toFloat();
    opener->mouseDown (makeMouseEvent (*opener, arrow, arrow));
    opener->mouseDown (makeMouseEvent (*opener, arrow, arrow));
    runPostedMessages();
    EXPECT_EQ (seam.menus.size(), 3u);
    opener->mouseDown (makeMouseEvent (*opener, arrow, arrow, juce::ModifierKeys::rightButtonModifier));
    box.setEnabled (false);
    pressOn (box, arrowOf (box));
    EXPECT_EQ (seam.menus.size(), 3u);
    box.setLookAndFeel (nullptr);
}

TEST (ComboBoxLists, TextThatCanBeTypedKeepsItsClicks)
{
    // As in a file browser's folder box: a click on the text edits it, a click on the arrow opens the list.
    LowHighBox fixture;
    auto& box = fixture.box;
    box.setEditableText (true);
    auto* opener = ComboBoxCloseItem::openerOf (box);
    EXPECT_NE (box.getComponentAt (juce::Point<int> (20, 12)), opener);
    EXPECT_NE (dynamic_cast<juce::Label*> (box.getComponentAt (juce::Point<int> (20, 12))), nullptr);
    EXPECT_EQ (box.getComponentAt (arrowOf (box)), opener);
}

//==============================================================================
namespace
{
    /** Answers every window of a command with Cancel, after opening each combo box in it as the pointer does and
        keeping the first lines of the list it showed. */
    struct ComboCollectingSeam : ScriptedModalSeam
    {
        struct Found
        {
            juce::String window;
            bool attached = false;
            juce::StringArray firstLines;
        };

        void collect (const juce::String& window, juce::Component& component)
        {
            if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
            {
                Found found { window, ComboBoxCloseItem::openerOf (*box) != nullptr, {} };
                const auto shownBefore = menus.size();
                pressOn (*box, arrowOf (*box));

                if (menus.size() > shownBefore)
                    for (int i = 0; i < 2 && i < menus.back().lines.size(); ++i)
                        found.firstLines.add (menus.back().lines[i]);

                boxes.push_back (found);
            }

            for (auto* child : component.getChildren())
                collect (window, *child);
        }

        int runDialog (juce::AlertWindow& dialog) override
        {
            collect (dialog.getName(), dialog);
            return 0;
        }

        juce::File runFileBrowser (juce::FileChooserDialogBox& dialog, juce::FileBrowserComponent&, const juce::String&,
                                   int, int) override
        {
            collect (dialog.getName(), dialog);
            return {};
        }

        std::vector<Found> boxes;
    };
} // namespace

TEST (ComboBoxListsDisplay, EveryComboBoxOfTheProgramOpensWithTheCloseItem)
{
    SKIP_WITHOUT_DISPLAY();

    struct Case
    {
        const char* window;
        int boxes;
        std::function<void (LoadedEditor&, ComboCollectingSeam&)> open;
    };

    const Case cases[] = {
        { "Global Settings", 4,
          [] (LoadedEditor& loaded, ComboCollectingSeam&) { loaded.editor->openSettingsWindow(); } },
        { "Sound Settings", 2,
          [] (LoadedEditor& loaded, ComboCollectingSeam&)
          { loaded.editor->buttonClicked (&loaded.editor->trackControls[0].soundButton); } },
        { "Export Pattern Options", 1,
          [] (LoadedEditor& loaded, ComboCollectingSeam& seam)
          {
              seam.chooseFromMenu ("Export");
              loaded.editor->buttonClicked (loaded.editor->patternButton.get());
          } },
        { "Export Sound Map Options", 1,
          [] (LoadedEditor& loaded, ComboCollectingSeam&)
          { SoundMapCommands::exportSoundMap (*loaded.harness, 0, loaded.editor->lookAndFeel.get()); } },
        { "Flash Window Options", 1,
          [] (LoadedEditor& loaded, ComboCollectingSeam&)
          {
              // A right click on a flash window whose help text has gone.
              FullScreenFlashWindow window (*loaded.harness);
              window.helpText = {};
              const juce::Point<float> centre (10.0f, 10.0f);
              window.mouseUp (makeMouseEvent (window, centre, centre, juce::ModifierKeys::rightButtonModifier));
          } },
        { "Insert Sound", 1,
          [] (LoadedEditor& loaded, ComboCollectingSeam&) { loaded.editor->browseForSound (0, true); } },
    };

    for (const int version : { 1, 2 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.window) + ", skin version " + juce::String (version));
            LoadedEditor loaded (version);
            ScratchFolder scratch;
            loaded.harness->dataPath = juce::File::addTrailingSeparator (scratch.folder.getFullPathName());
            loaded.harness->requestWaitIntervalMs = 1; // no audio thread runs: its waits give up at once
            ComboCollectingSeam seam;
            Notifier::ScopedSeam scoped (seam);

            c.open (loaded, seam);

            ASSERT_EQ ((int) seam.boxes.size(), c.boxes);

            for (const auto& found : seam.boxes)
            {
                EXPECT_EQ (found.window, c.window);
                EXPECT_TRUE (found.attached);
                EXPECT_EQ (found.firstLines, juce::StringArray ({ "[X] Close", "---" }));
            }
        }
    }
}
