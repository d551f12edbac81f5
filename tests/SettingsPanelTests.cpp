// The global settings panel: its controls against the processor's fields, the skin list, the help text and
// its painting, without a window; and the whole "Settings" command through a scripted modal seam (the alert
// window it makes needs a display: those tests run in the EditorWithDisplay entry).

#include "DataFolderFixture.h"
#include "EditorFixture.h"
#include "HelpLayout.h"
#include "ScriptedModalSeam.h"

#include "engine/state/StateStreamFormat.h"
#include "ui/settings/PSettings.h"
#include "ui/windows/FullScreenFlashWindow.h"
#include "ui/windows/PClockMatrixWindow.h"

#include <gtest/gtest.h>

namespace
{
    /** A panel as the command fills it, on a loaded editor's processor and look and feel. */
    struct PanelRig
    {
        // Fills the panel the way the Settings command does: the editor's look and feel, so
        // painting and label colours match the editor, the processor it edits, and the processor's
        // data folder for help and skin lookups until a test points dataPath elsewhere.
        PanelRig()
        {
            panel.setLookAndFeel (fixture.editor->lookAndFeel.get());
            panel.processor = &processor();
            panel.dataPath = processor().dataPath;
        }

        // The body runs before any member is destroyed, so the panel lets go of the editor's look
        // and feel while the editor that owns it still exists.
        ~PanelRig() { panel.setLookAndFeel (nullptr); }

        PeloxKvt1AudioProcessor& processor() { return *fixture.harness; }

        // Declared before panel, so the editor and processor are built before the panel's
        // constructor uses them and are destroyed after the panel.
        LoadedEditor fixture { 2 };
        PSettings panel;
    };

    /** Answers the "Global Settings" window with a panel action per opening (clicks, then a result); the
        panel's own end of the loop (Edit Clock Matrix, divider style) wins over the action's result. Prompts,
        menus and messages are scripted as by ScriptedModalSeam. */
    struct SettingsSeam : ScriptedModalSeam
    {
        using PanelAction = std::function<int (PSettings&)>;

        // Only the window named "Global Settings" is handled here; every other dialog goes to the
        // base class's scripted answers. If the dialog holds more than one PSettings child, the
        // last one found is used, and a window with none returns 0.
        int runDialog (juce::AlertWindow& dialog) override
        {
            if (dialog.getName() != "Global Settings")
                return ScriptedModalSeam::runDialog (dialog);

            PSettings* panel = nullptr;

            for (auto* child : dialog.getChildren())
                if (auto* found = dynamic_cast<PSettings*> (child))
                    panel = found;

            if (panel == nullptr)
                return 0;

            ++settingsOpenings;
            // True only if, while the window is running, the processor holds this same dialog as
            // its settings window; the OK test then expects the pointer to be cleared once the
            // command returns.
            windowWasStored = processor != nullptr && processor->settingsWindow.get() == &dialog;
            bpmShownAtOpening.add (panel->bpmButton.getButtonText());
            dividerLetterAtOpening.add (panel->dividerStyleButton.getButtonText());

            // With no action queued the window returns 0, which the tests treat like Cancel.
            if (panelActions.empty())
                return 0;

            const auto action = panelActions.front();
            panelActions.pop_front();
            const int result = action (*panel);
            // A panel button that ends the loop overrides the action's result. For example, a
            // divider style click sets endedWith to dividerStyleResult, so the window asks to
            // reopen even when the action returned 0 or 1.
            return panel->endedWith != PSettings::noResult ? panel->endedWith : result;
        }

        PeloxKvt1AudioProcessor* processor = nullptr;
        std::deque<PanelAction> panelActions;
        int settingsOpenings = 0;
        bool windowWasStored = false;
        juce::StringArray bpmShownAtOpening, dividerLetterAtOpening;
    };

    // The seam gets the processor so it can check the stored settings window. scopedSeam is
    // declared after seam, so it is built from a seam that already exists and is destroyed before
    // it; for the rig's lifetime it sends Notifier's modal calls to the seam.
    struct CommandRig
    {
        CommandRig() { seam.processor = &processor(); }

        PeloxKvt1AudioProcessor& processor() { return *fixture.harness; }

        LoadedEditor fixture { 2 };
        SettingsSeam seam;
        Notifier::ScopedSeam scopedSeam { seam };
    };
} // namespace

// Each value is chosen so its mapping shows up: clock trigger mode 4 selects item id 5 and remote
// pattern mode 2 selects id 3 (id is mode + 1), divider style 3 shows "D" (A is 0), and MIDI
// channel 0 shows "Omni".
TEST (SettingsPanel, ShowsTheProcessorsValuesAndWritesTheDeferredOnesBack)
{
    PanelRig rig;
    auto& p = rig.processor();
    auto& panel = rig.panel;
    p.sequencer.internalBpm = 133;
    p.sequencer.useInternalBpm = true;
    p.sequencer.clockTriggerMode = 4;
    p.sequencer.remotePatternMode = 2;
    p.trackNameShowTime = 0;
    p.trackNameJustification = 1;
    p.midiCcEnabled = true;
    p.embeddedAudio = false;
    p.horizontalDivider = 0;
    p.dividerStyle = 3;
    p.playAnimation = false;
    p.showRedSections = true;
    p.midiChannel = 0;
    p.flashWindows.emplace_back (new FullScreenFlashWindow (p));

    panel.showValues();

    const std::pair<juce::TextButton*, const char*> shown[] = {
        { &panel.bpmButton, "133" },
        { &panel.syncButton, "NO" },
        { &panel.trackNameTimeButton, "OFF" },
        { &panel.midiCcButton, "YES" },
        { &panel.embeddedAudioButton, "NO" },
        { &panel.horizontalDividerButton, "OFF" },
        { &panel.dividerStyleButton, "D" },
        { &panel.playAnimationButton, "OFF" },
        { &panel.showRedSectionsButton, "ON" },
        { &panel.midiChannelButton, "Omni" },
        { &panel.flashWindowsButton, "1 Windows" },
        { &panel.fullscreenButton, "NO" },
    };

    // On failure the message prints the text the button actually shows.
    for (const auto& [button, text] : shown)
        EXPECT_EQ (button->getButtonText(), juce::String (text)) << button->getButtonText();

    EXPECT_EQ (panel.clockTriggerBox.getSelectedId(), 5);
    EXPECT_EQ (panel.remotePatternBox.getSelectedId(), 3);
    EXPECT_EQ (panel.justificationBox.getSelectedItemIndex(), 1);
    EXPECT_FALSE (panel.fullscreenButton.isEnabled());
    EXPECT_TRUE (panel.dividerStyleButton.isVisible());

    // Every label returned by getLabels has the same text colour, PSettings::labelTextArgb.
    for (auto* label : panel.getLabels())
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (PSettings::labelTextArgb));

    // Toggles change only the texts while the window is open; closing with OK stores them.
    panel.buttonClicked (&panel.syncButton);
    // Until writeDeferredSettings runs, the processor still holds its old values, so the checks
    // below see the sync and MIDI CC settings as they were.
    panel.buttonClicked (&panel.midiCcButton);
    panel.buttonClicked (&panel.embeddedAudioButton);
    panel.clockTriggerBox.setSelectedId (2, juce::dontSendNotification);
    panel.justificationBox.setSelectedItemIndex (2, juce::dontSendNotification);
    EXPECT_TRUE (p.sequencer.useInternalBpm);
    EXPECT_TRUE (p.midiCcEnabled);

    // Writes back the shown state: clock trigger id 2 becomes mode 1, justification index 2 is
    // stored as 2, and the three toggles flip. Controls nobody touched write back what showValues
    // read, so bpm stays 133 and remote pattern mode stays 2.
    panel.writeDeferredSettings();
    EXPECT_EQ (p.sequencer.internalBpm.load(), 133);
    EXPECT_FALSE (p.sequencer.useInternalBpm);
    EXPECT_EQ (p.sequencer.clockTriggerMode.load(), 1);
    EXPECT_EQ (p.sequencer.remotePatternMode.load(), 2);
    EXPECT_EQ (p.trackNameShowTime, 0);
    EXPECT_EQ (p.trackNameJustification, 2);
    EXPECT_FALSE (p.midiCcEnabled);
    EXPECT_TRUE (p.embeddedAudio);
    EXPECT_EQ (p.horizontalDivider, 0);
    EXPECT_EQ (p.dividerStyle, 3);
}

// Modes 9 and -4 match no item, so both boxes show id 0. Writing back then leaves those modes as
// they are instead of storing a missing selection.
TEST (SettingsPanel, AModeWithoutAnItemShowsNoSelectionAndKeepsItsValue)
{
    PanelRig rig;
    auto& sequencer = rig.processor().sequencer;
    sequencer.clockTriggerMode = 9;
    sequencer.remotePatternMode = -4;

    rig.panel.showValues();
    EXPECT_EQ (rig.panel.clockTriggerBox.getSelectedId(), 0);
    EXPECT_EQ (rig.panel.remotePatternBox.getSelectedId(), 0);

    rig.panel.writeDeferredSettings();
    EXPECT_EQ (sequencer.clockTriggerMode.load(), 9);
    EXPECT_EQ (sequencer.remotePatternMode.load(), -4);
}

// These buttons write to the processor as soon as they are clicked and do not end the window;
// endedWith stays noResult until the divider style or clock matrix button is clicked.
TEST (SettingsPanel, ImmediateButtonsWriteAtOnceAndEndingButtonsEndTheWindow)
{
    PanelRig rig;
    auto& p = rig.processor();
    auto& panel = rig.panel;
    p.playAnimation = true;
    p.showRedSections = false;
    p.dividerStyle = 5;
    panel.showValues();

    panel.buttonClicked (&panel.playAnimationButton);
    panel.buttonClicked (&panel.showRedSectionsButton);
    EXPECT_FALSE (p.playAnimation);
    EXPECT_TRUE (p.showRedSections);
    EXPECT_EQ (panel.playAnimationButton.getButtonText(), "OFF");
    EXPECT_EQ (panel.showRedSectionsButton.getButtonText(), "ON");
    EXPECT_EQ (panel.endedWith, PSettings::noResult);

    // "F" moves on to "A" (style 0) and asks for the window again.
    EXPECT_EQ (panel.dividerStyleButton.getButtonText(), "F");
    // Style 5 ("F") wraps around to 0 ("A"). Besides storing the new style, the click sets
    // reopenSettings and ends the window so the panel can be rebuilt.
    panel.buttonClicked (&panel.dividerStyleButton);
    EXPECT_EQ (p.dividerStyle, 0);
    EXPECT_EQ (panel.dividerStyleButton.getButtonText(), "A");
    EXPECT_TRUE (p.reopenSettings);
    EXPECT_EQ (panel.endedWith, PSettings::dividerStyleResult);

    panel.buttonClicked (&panel.clockMatrixButton);
    EXPECT_EQ (panel.endedWith, PSettings::clockMatrixResult);
}

// Style 2 is read at showValues while the button is hidden. Writing back stores that 2 again,
// overwriting the 4 set afterwards, so a hidden button still writes its value.
TEST (SettingsPanel, AVersionOneSkinHidesTheDividerStyleButtonButItsLetterIsStillWritten)
{
    PanelRig rig;
    auto& p = rig.processor();
    p.skin.version = 1;
    p.dividerStyle = 2;
    rig.panel.showValues();

    EXPECT_FALSE (rig.panel.dividerStyleButton.isVisible());
    p.dividerStyle = 4;
    rig.panel.writeDeferredSettings();
    EXPECT_EQ (p.dividerStyle, 2);
}

// Only folders under Skins become items, so readme.txt is left out. The test does not assume the
// order of the items, so the two names are sorted before they are compared.
TEST (SettingsPanel, SkinListHoldsEverySkinFolderAndAChoiceIsStoredAndAnnounced)
{
    TempDataFolder folder;
    folder.addSkin ("Default");
    folder.addSkin ("Night.Blue");
    folder.file ("Skins/readme.txt").replaceWithText ("not a skin");

    PanelRig rig;
    auto& p = rig.processor();
    // With a negative delay a JUCE properties file never saves on its own, so reading "Skin" back
    // through a second file object below shows the panel saved it itself.
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    const auto settingsPath = folder.file ("settings.xml");
    p.settingsFile = std::make_unique<juce::PropertiesFile> (settingsPath, options);
    p.skinName = "night.blue";
    rig.panel.dataPath = juce::File::addTrailingSeparator (folder.path());

    juce::StringArray messages;
    const Notifier::ScopedHandler recordMessages (
        [&] (Notifier::Icon, const juce::String& title, const juce::String& text)
        { messages.add (title + "|" + text); });

    // The stored name "night.blue" selects the "Night.Blue" folder; filling the list does not
    // raise a message.
    rig.panel.fillSkinList();
    auto& box = rig.panel.skinBox;
    ASSERT_EQ (box.getNumItems(), 2);
    juce::StringArray items { box.getItemText (0), box.getItemText (1) };
    items.sort (true);
    EXPECT_EQ (items, juce::StringArray ({ "Default", "Night.Blue" }));
    EXPECT_EQ (box.getText(), "Night.Blue"); // found ignoring case, dot and all
    EXPECT_TRUE (messages.isEmpty());        // opening reports no change

    // The Default item is found by its text and its id is read from the box, rather than assuming
    // ids follow the listed order.
    const int defaultId = box.getItemText (0) == "Default" ? box.getItemId (0) : box.getItemId (1);
    box.setSelectedId (defaultId, juce::dontSendNotification);
    rig.panel.comboBoxChanged (&box);

    EXPECT_EQ (p.skinName, "Default");
    EXPECT_EQ (messages, juce::StringArray ("New Skin Selected!|Please, reload to complete the operation."));
    juce::PropertiesFile saved (settingsPath, options);
    EXPECT_EQ (saved.getValue ("Skin"), "Default"); // saved at once

    // The mode boxes' own notifications change nothing.
    rig.panel.comboBoxChanged (&rig.panel.clockTriggerBox);
    // A change from any box other than the skin box stores nothing and announces nothing, so the
    // message count stays at one.
    EXPECT_EQ (messages.size(), 1);

    // No skin folders: an empty box showing "(no choices)"; a name that matches nothing selects nothing.
    TempDataFolder empty;
    // An existing but empty Skins folder gives zero items, and the box then shows its placeholder
    // text instead of a blank.
    empty.file ("Skins").createDirectory();
    rig.panel.dataPath = juce::File::addTrailingSeparator (empty.path());
    rig.panel.fillSkinList();
    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_EQ (box.getTextWhenNoChoicesAvailable(), "(no choices)");
}

TEST (SettingsPanel, HelpListsTheFileTheShownMidiCcStateAndEveryControllerNumber)
{
    TempDataFolder folder;
    folder.file ("Help").createDirectory();
    folder.file ("Help/Settings.txt").replaceWithText ("First help line\nSecond help line");

    PanelRig rig;
    auto& p = rig.processor();
    // Three controllers on different tracks are set so that their lines can be found at computed
    // positions in the help text.
    p.startStopCc = 7;
    p.sequencer.tracks[0].volumeCc = 21;
    p.sequencer.tracks[7].probabilityCc = 99;
    p.midiCcEnabled = true;
    rig.panel.showValues();

    // Without the file the generated lines come first.
    auto lines = juce::StringArray::fromLines (rig.panel.buildHelpText());
    // The processor's data folder has no Help/Settings.txt here, so the generated lines start the
    // text and the MIDI CC line reports the stored ON.
    EXPECT_EQ (lines[0], "MIDI CC Options allow you to change values using MIDI CC. Currently this option is: ON");

    rig.panel.dataPath = juce::File::addTrailingSeparator (folder.path());
    rig.panel.buttonClicked (&rig.panel.midiCcButton); // shown "NO", not yet stored
    // The help describes what the panel shows, not what is stored: the MIDI CC button now shows
    // "NO", so the line reads OFF although midiCcEnabled is still true.
    lines = juce::StringArray::fromLines (rig.panel.buildHelpText());

    constexpr int linesPerTrack = 15; // an empty line, the track's title, 13 controllers
    // 2 lines from the file, 5 generated lines, then 8 tracks of 15 lines each, then a final empty
    // line: 128 lines. Track 08's title is at index 8 + 7 × 15 = 113, and its probability line
    // comes 13 lines later.
    ASSERT_EQ (lines.size(), 2 + 5 + 8 * linesPerTrack + 1);
    EXPECT_EQ (lines[0], "First help line");
    EXPECT_EQ (lines[2], "MIDI CC Options allow you to change values using MIDI CC. Currently this option is: OFF");
    EXPECT_TRUE (lines[4].contains ("'Pelox KVT0 MIDI CC.xml'"));
    EXPECT_EQ (lines[6], "Clock Start/Stop: CC#7");
    EXPECT_EQ (lines[7], "");
    EXPECT_EQ (lines[8], "Track 01");
    EXPECT_EQ (lines[9], "> Volume CC#21");
    // Track 1's pan controller is never set in this test and prints as -1.
    EXPECT_EQ (lines[10], "> Pan CC#-1");
    EXPECT_EQ (lines[8 + 7 * linesPerTrack], "Track 08");
    EXPECT_EQ (lines[8 + 7 * linesPerTrack + 13], "> Probability CC#99");
    EXPECT_EQ (lines[lines.size() - 1], "");

    // "?" covers the panel with the help and its close button; "Close Help" hides both.
    auto& panel = rig.panel;
    // The help fills the whole 320 pixel width of the panel. The close button takes the bottom 44
    // pixels of the 542 pixel height, and the editor takes the rest above it.
    panel.buttonClicked (&panel.helpButton);
    EXPECT_TRUE (panel.helpEditor.isVisible());
    EXPECT_TRUE (panel.closeHelpButton.isVisible());
    EXPECT_EQ (panel.helpEditor.getText(), panel.buildHelpText());
    EXPECT_EQ (panel.helpEditor.getBounds(), juce::Rectangle<int> (0, 0, 320, 542 - 44));
    EXPECT_EQ (panel.closeHelpButton.getBounds(), juce::Rectangle<int> (0, 542 - 44, 320, 44));
    EXPECT_EQ (panel.closeHelpButton.getButtonText(), "Close Help");

    panel.buttonClicked (&panel.closeHelpButton);
    EXPECT_FALSE (panel.helpEditor.isVisible());
    EXPECT_FALSE (panel.closeHelpButton.isVisible());
}

TEST (SettingsPanel, FlashWindowMenuCreatesAndCountsWindows)
{
    PanelRig rig;
    auto& p = rig.processor();
    ScriptedModalSeam seam;
    const Notifier::ScopedSeam scopedSeam (seam);
    rig.panel.showValues();

    // Each scripted choice must be queued before the click that opens the menu, because the click
    // reads the menu's answer from the seam.
    seam.chooseFromMenu ("New Flash Window");
    rig.panel.buttonClicked (&rig.panel.flashWindowsButton);
    EXPECT_EQ (p.flashWindows.size(), 1u);
    EXPECT_EQ (rig.panel.flashWindowsButton.getButtonText(), "1 Windows");

    seam.chooseFromMenu ("New Flash Window");
    rig.panel.buttonClicked (&rig.panel.flashWindowsButton);
    seam.chooseFromMenu ("[X] Close");
    rig.panel.buttonClicked (&rig.panel.flashWindowsButton);
    seam.chooseFromMenu ("Window #2");
    rig.panel.buttonClicked (&rig.panel.flashWindowsButton);

    // The fourth menu still lists two windows, so the "[X] Close" choice before it removed none,
    // and choosing "Window #2" left the count at two.
    EXPECT_EQ (p.flashWindows.size(), 2u);
    EXPECT_EQ (rig.panel.flashWindowsButton.getButtonText(), "2 Windows");
    ASSERT_EQ (seam.menus.size(), 4u);
    EXPECT_EQ (seam.menus[0].lines, juce::StringArray ({ "[X] Close", "---", "New Flash Window" }));
    EXPECT_EQ (seam.menus[3].lines,
               juce::StringArray ({ "[X] Close", "---", "New Flash Window", "---", "Window #1", "Window #2" }));

    // The saved state keeps at most 64 windows, so the menu makes no more.
    while ((int) p.flashWindows.size() < StateStreamFormat::maxFlashWindows)
        p.flashWindows.emplace_back (new FullScreenFlashWindow (p));

    seam.chooseFromMenu ("New Flash Window");
    rig.panel.buttonClicked (&rig.panel.flashWindowsButton);
    EXPECT_EQ ((int) p.flashWindows.size(), StateStreamFormat::maxFlashWindows);
}

TEST (SettingsPanel, PaintsItsBackgroundAndEveryControl)
{
    PanelRig rig;
    rig.panel.showValues();
    // Paints the panel offscreen, so this test needs no display.
    const auto image = rig.panel.createComponentSnapshot (rig.panel.getLocalBounds(), false);
    const auto background = juce::Colour (PSettings::backgroundArgb);

    EXPECT_EQ (image.getPixelAt (5, 300), background); // the left margin holds no control

    // Every visible control leaves pixels of its own inside its bounds.
    for (auto* child : rig.panel.getChildren())
    {
        // Hidden children, such as the help box before "?" is clicked, are skipped because they
        // paint nothing.
        if (! child->isVisible())
            continue;

        int differing = 0;
        const auto bounds = child->getBounds();

        for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
            for (int x = bounds.getX(); x < bounds.getRight(); ++x)
                differing += image.getPixelAt (x, y) != background ? 1 : 0;

        // More than 20 pixels that differ from the background inside a control's bounds shows the
        // control painted something of its own; on failure the control's name and bounds are
        // printed.
        EXPECT_GT (differing, 20) << child->getName() << " at " << bounds.toString();
    }
}

//==============================================================================
TEST (SettingsCommand, OkStoresTheDeferredEditsAndTheTypedTempo)
{
    // Runs only where a display exists, because the command builds a real alert window.
    SKIP_WITHOUT_DISPLAY();
    CommandRig rig;
    auto& p = rig.processor();
    p.sequencer.useInternalBpm = false;

    // Prompt answers are used in the order the prompts open, across openings; a queued answer that
    // is not used stays queued for the next command.
    rig.seam.answerDialog (1, "145");  // the "Internal BPM" prompt
    rig.seam.answerDialog (1, "1500"); // the track-name time prompt
    rig.seam.answerDialog (1, "5000"); // the "Internal BPM" prompt again: held to 999
    rig.seam.panelActions.push_back (
        [] (PSettings& panel)
        {
            panel.buttonClicked (&panel.bpmButton);
            panel.buttonClicked (&panel.trackNameTimeButton);
            panel.buttonClicked (&panel.syncButton);
            panel.justificationBox.setSelectedItemIndex (1, juce::dontSendNotification);
            return 1;
        });

    // The typed tempo is stored only because the window ends with 1; the prompt itself showed 120,
    // the tempo stored at that point.
    rig.fixture.editor->openSettingsWindow();

    EXPECT_EQ (rig.seam.settingsOpenings, 1);
    EXPECT_TRUE (rig.seam.windowWasStored);
    EXPECT_EQ (p.settingsWindow, nullptr);
    EXPECT_EQ (p.sequencer.internalBpm.load(), 145);
    EXPECT_TRUE (p.sequencer.useInternalBpm);
    EXPECT_EQ (p.trackNameShowTime, 1500);
    EXPECT_EQ (p.trackNameJustification, 1);
    // The stored justification also reaches the editor's overlay label when the command finishes.
    EXPECT_EQ (rig.fixture.editor->overlayLabel.getJustificationType().getFlags(), 1);
    ASSERT_EQ (rig.seam.dialogs.size(), 2u);
    EXPECT_EQ (rig.seam.dialogs[0].title, "Internal BPM");
    EXPECT_EQ (rig.seam.dialogs[0].value, "120");
    EXPECT_EQ (rig.seam.dialogs[0].buttons, juce::StringArray ({ "Ok", "Cancel" }));
    EXPECT_EQ (rig.seam.dialogs[1].title, "Time in ms until the track name fades out.");

    // A tempo outside the engine's range is held to it before it is shown or stored.
    rig.seam.answerDialog (1, "5000");
    rig.seam.panelActions.push_back (
        [] (PSettings& panel)
        {
            panel.buttonClicked (&panel.bpmButton);
            return 1;
        });
    rig.fixture.editor->openSettingsWindow();
    // The second opening shows the tempo stored by the first, which shows OK kept it.
    EXPECT_EQ (rig.seam.bpmShownAtOpening[1], "145");
    EXPECT_EQ (p.sequencer.internalBpm.load(), InternalTempo::maximumBpm);
}

// Returning 0 cancels the window: the tempo and divider edits typed in it are dropped, while the
// MIDI channel and play animation changes were already written when their buttons were clicked.
TEST (SettingsCommand, CancelDropsTheDeferredEditsButKeepsTheImmediateOnes)
{
    SKIP_WITHOUT_DISPLAY();
    CommandRig rig;
    auto& p = rig.processor();
    p.midiChannel = 3;
    p.playAnimation = true;
    p.horizontalDivider = 4;

    rig.seam.answerDialog (1, "90"); // "Internal BPM"
    rig.seam.answerDialog (1, "20"); // "MIDI Channel (0 ~ 16)": held to 16, stored at once
    rig.seam.answerDialog (1, "0");  // "Horizontal Divider"
    rig.seam.panelActions.push_back (
        [] (PSettings& panel)
        {
            panel.buttonClicked (&panel.bpmButton);
            panel.buttonClicked (&panel.midiChannelButton);
            panel.buttonClicked (&panel.horizontalDividerButton);
            panel.buttonClicked (&panel.playAnimationButton);
            // The answer 20 is held to 16 before it is shown, and a divider of 0 shows as "OFF".
            EXPECT_EQ (panel.midiChannelButton.getButtonText(), "16");
            EXPECT_EQ (panel.horizontalDividerButton.getButtonText(), "OFF");
            return 0;
        });

    rig.fixture.editor->openSettingsWindow();

    EXPECT_EQ (p.sequencer.internalBpm.load(), 120);
    EXPECT_EQ (p.horizontalDivider, 4);
    EXPECT_EQ (p.midiChannel.load(), 16);
    EXPECT_FALSE (p.playAnimation);
    EXPECT_EQ (rig.seam.dialogs[1].title, "MIDI Channel (0 ~ 16)");
    EXPECT_EQ (rig.seam.dialogs[1].value, "3");

    // A cancelled prompt, or one closed with an empty text, changes nothing.
    rig.seam.answerDialog (0, "7");
    rig.seam.answerDialog (1, "");
    rig.seam.panelActions.push_back (
        [] (PSettings& panel)
        {
            panel.buttonClicked (&panel.midiChannelButton);
            panel.buttonClicked (&panel.midiChannelButton);
            return 1;
        });
    rig.fixture.editor->openSettingsWindow();
    EXPECT_EQ (p.midiChannel.load(), 16);
}

// The clock matrix button ends the window with its own result, overriding the action's 1, so the
// typed tempo and the sync toggle are dropped.
TEST (SettingsCommand, EditClockMatrixDropsTheDeferredEditsAndTheTimerOpensTheMatrix)
{
    SKIP_WITHOUT_DISPLAY();
    CommandRig rig;
    auto& p = rig.processor();
    auto& editor = *rig.fixture.editor;
    p.sequencer.clockMatrix[5] = true;

    rig.seam.answerDialog (1, "150");
    rig.seam.panelActions.push_back (
        [] (PSettings& panel)
        {
            panel.buttonClicked (&panel.bpmButton);
            panel.buttonClicked (&panel.syncButton);
            panel.buttonClicked (&panel.clockMatrixButton);
            return 1; // the panel's own result wins
        });

    editor.openSettingsWindow();

    EXPECT_EQ (p.sequencer.internalBpm.load(), 120);
    EXPECT_FALSE (p.sequencer.useInternalBpm);
    // The command does not open the matrix itself. It sets a request, and the editor's timer,
    // running at 500 ms, opens the window on its next tick.
    EXPECT_TRUE (editor.openClockMatrixRequest);
    EXPECT_EQ (editor.getTimerInterval(), 500);
    EXPECT_EQ (p.clockMatrixWindow, nullptr);

    editor.timerCallback();
    ASSERT_NE (p.clockMatrixWindow, nullptr);
    EXPECT_FALSE (editor.openClockMatrixRequest);
    // The matrix window opens showing the processor's clock matrix, so tick 5, set above, is on.
    EXPECT_TRUE (p.clockMatrixWindow->openingTicks[5]);
    EXPECT_TRUE (p.clockMatrixWindow->isOnDesktop());
    EXPECT_EQ (p.clockMatrixWindow->getName(), "Clock Tick Matrix");
    EXPECT_EQ (p.clockMatrixWindow->getContentComponent()->getWidth(), 924);
    EXPECT_EQ (p.clockMatrixWindow->getContentComponent()->getHeight(), 332);
}

TEST (SettingsCommand, DividerStyleWritesTheNextStyleAndReopensWithFreshValues)
{
    SKIP_WITHOUT_DISPLAY();
    CommandRig rig;
    auto& p = rig.processor();
    // Style 4 shows "E"; two clicks step it to 5 ("F") and then wrap it to 0 ("A").
    p.dividerStyle = 4;

    // Two style clicks in a row, then OK; the tempo typed in the first opening is written on the way.
    rig.seam.answerDialog (1, "160");
    rig.seam.panelActions.push_back (
        [] (PSettings& panel)
        {
            panel.buttonClicked (&panel.bpmButton);
            panel.buttonClicked (&panel.dividerStyleButton);
            return 0;
        });
    rig.seam.panelActions.push_back (
        [] (PSettings& panel)
        {
            panel.buttonClicked (&panel.dividerStyleButton);
            return 0;
        });
    rig.seam.panelActions.push_back ([] (PSettings&) { return 1; });

    // Each style click ends the window and reopens it with fresh values, so the command opens
    // three times. The second opening already shows 160, so the tempo typed in the first opening
    // was stored before the reopen, even though that action returned 0.
    rig.fixture.editor->openSettingsWindow();

    EXPECT_EQ (rig.seam.settingsOpenings, 3);
    EXPECT_EQ (rig.seam.dividerLetterAtOpening, juce::StringArray ({ "E", "F", "A" }));
    EXPECT_EQ (rig.seam.bpmShownAtOpening, juce::StringArray ({ "120", "160", "160" }));
    EXPECT_EQ (p.dividerStyle, 0);
    EXPECT_EQ (p.sequencer.internalBpm.load(), 160);
    // Once the last window closes with OK, the reopen flag is cleared and the stored settings
    // window is reset.
    EXPECT_FALSE (p.reopenSettings);
    EXPECT_EQ (p.settingsWindow, nullptr);
}

// The bundled Settings.txt in the panel's help box, with the lines the panel adds: wrapped within the box, and no
// line break inside a sentence that leaves room for the next word.
TEST (SettingsPanel, BundledHelpWrapsOnlyWhereTheWidthForcesIt)
{
    // Points the panel at the data folder in the source tree, so the help box loads the bundled
    // Settings.txt.
    PanelRig rig;
    rig.panel.dataPath = juce::String (PELOX_SOURCE_DIR) + "/data/";
    rig.panel.showValues();
    rig.panel.buttonClicked (&rig.panel.helpButton);

    ASSERT_TRUE (rig.panel.helpEditor.getText().startsWith ("PELOX KVT0 - SETTINGS"));
    // Lists each line break in the help box that HelpLayout reports as faulty; on failure the list
    // is printed one per line.
    const auto faults = HelpLayout::faultyBreaks (rig.panel.helpEditor);
    EXPECT_TRUE (faults.isEmpty()) << faults.joinIntoString ("\n");
}
