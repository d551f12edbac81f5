/*
 * Builds the global settings panel and moves values between it and the processor. The constructor
 * gives every control fixed bounds; showValues and fillSkinList then copy the processor's state
 * into the controls, and writeDeferredSettings copies the deferred ones back. Deferred buttons and
 * boxes only change their own text or selection, immediate ones write the processor at once, and
 * some end the owning window's modal loop through endWindow with a result the caller acts on.
 * Every text conversion goes through SettingsText, so the value a button shows is the value the
 * processor gets. The processor, window and dataPath are set from outside, and several handlers
 * skip their work when processor is null.
 */
#include "ui/settings/PSettings.h"

#include "engine/platform/Notifier.h"
#include "engine/processor/PluginProcessor.h"
#include "ui/controls/ComboBoxCloseItem.h"
#include "ui/controls/HelpFile.h"
#include "ui/controls/MenuCloseItem.h"
#include "ui/editor/PluginEditor.h"
#include "ui/settings/SettingsText.h"
#include "engine/state/StateStreamFormat.h"
#include "ui/windows/FullScreenFlashWindow.h"

namespace
{
    constexpr float labelFontHeight = 18.0f;
    constexpr float smallLabelFontHeight = 14.0f; // the two-line MIDI CC label
    constexpr float helpFontHeight = 20.0f;
    // Menu id of the new-window item. Window items use ids from 1 up to the window count, so this
    // id stays apart from them while there are fewer than 99 windows.
    constexpr int newFlashWindowItem = 99;
    constexpr int centredLeftFlags = 33; // juce::Justification::centredLeft

    // Order matters: fillBox gives entry k the item id k + 1, and modeFromSelectedId turns that id
    // back into mode k, so entry k names clock trigger mode k.
    const char* const clockTriggerItems[] = { "Start/Stop Button Only",
                                              "Note On/Off",
                                              "Note On Play Once",
                                              "1/32 Notes (Vel < 20 Resets)",
                                              "1/32 Notes (Vel > 120 Resets)",
                                              "1/16 Notes OnOff (Vel > 120 Resets)" };
    // Same mapping as the clock trigger list: entry k is remote pattern mode k.
    const char* const remotePatternItems[] = { "Off", "Note Number 48 ~ 112", "MIDI CC 2 ~ 64", "MIDI CC 2 Values",
                                               "MIDI CC 20/21 Next/Prev" };
    // Index order must match SettingsText::justificationIndex: 0 centred, 1 left, 2 right.
    const char* const justificationItems[] = { "Center", "Left", "Right" };

    // Ids run from 1 to count in array order, leaving id 0 free, which ComboBox uses for "nothing
    // selected".
    void fillBox (juce::ComboBox& box, const char* const* items, int count)
    {
        for (int i = 0; i < count; ++i)
            box.addItem (items[i], i + 1);
    }
} // namespace

// Texts given to the buttons here are only initial; showValues overwrites them from the processor
// before the panel is used.
PSettings::PSettings()
{
    // Text colour is not set here; showValues sets it on every label returned by getLabels.
    const auto setUpLabel = [] (juce::Label& label, const juce::String& text, float fontHeight)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (fontHeight).withTypefaceStyle ("Regular"));
        label.setJustificationType (juce::Justification (centredLeftFlags));
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
        label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    };
    // Every button registers the panel as its listener, and buttonClicked tells buttons apart by
    // address.
    const auto setUpButton = [this] (juce::TextButton& button, const juce::String& text)
    {
        button.setButtonText (text);
        button.addListener (this);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (buttonArgb));
    };
    // Boxes are not editable, so a box's text is always one of its item names; comboBoxChanged
    // relies on this when it reads the skin name.
    const auto setUpBox = [this] (juce::ComboBox& box, const juce::String& textWhenNothingSelected)
    {
        box.setEditableText (false);
        box.setJustificationType (juce::Justification (centredLeftFlags));
        box.setTextWhenNothingSelected (textWhenNothingSelected);
        box.setTextWhenNoChoicesAvailable ("(no choices)");
        box.addListener (this);
    };

    setUpLabel (bpmLabel, "BPM", labelFontHeight);
    setUpButton (bpmButton, "120");
    setUpLabel (syncLabel, "Sync", labelFontHeight);
    setUpButton (syncButton, "ON");
    setUpButton (clockMatrixButton, "Edit Clock Matrix");
    setUpLabel (clockTriggerLabel, "Clock Trigger", labelFontHeight);
    setUpBox (clockTriggerBox, {});
    fillBox (clockTriggerBox, clockTriggerItems, (int) std::size (clockTriggerItems));
    setUpLabel (remotePatternLabel, "Remote Pattern", labelFontHeight);
    setUpBox (remotePatternBox, {});
    fillBox (remotePatternBox, remotePatternItems, (int) std::size (remotePatternItems));
    setUpLabel (trackNameTimeLabel, "Track Name Show On Mouse Over (ms)", labelFontHeight);
    setUpButton (trackNameTimeButton, "2000");
    // Before showValues selects an item, this box shows "Center", the name of item 1.
    setUpBox (justificationBox, "Center");
    fillBox (justificationBox, justificationItems, (int) std::size (justificationItems));
    setUpLabel (fullscreenLabel, "Fullscreen", labelFontHeight);
    setUpButton (fullscreenButton, "ON");
    setUpButton (helpButton, "?");
    setUpLabel (midiCcLabel, "MIDI CC Options\n(check the help ? for details)", smallLabelFontHeight);
    setUpButton (midiCcButton, "ON");
    setUpLabel (embeddedAudioLabel, "Embedded Audio", labelFontHeight);
    setUpButton (embeddedAudioButton, "ON");
    setUpLabel (horizontalDividerLabel, "Horizontal Divider", labelFontHeight);
    setUpButton (horizontalDividerButton, "4");
    setUpLabel (playAnimationLabel, "Play Animation", labelFontHeight);
    setUpButton (playAnimationButton, "ON");
    setUpLabel (skinLabel, "UI Skin", labelFontHeight);
    // The skin box gets no items here; fillSkinList adds one per skin folder.
    setUpBox (skinBox, {});
    setUpLabel (flashWindowsLabel, "Flash Windows", labelFontHeight);
    setUpButton (flashWindowsButton, "None");
    setUpLabel (midiChannelLabel, "MIDI Channel", labelFontHeight);
    setUpButton (midiChannelButton, "Omni");
    // No label of its own: it sits on the horizontal divider row, left of that button.
    setUpButton (dividerStyleButton, "A");

    helpEditor.setMultiLine (true, true);
    helpEditor.setReturnKeyStartsNewLine (true);
    helpEditor.setReadOnly (true);
    helpEditor.setScrollbarsShown (true);
    helpEditor.setCaretVisible (false);
    helpEditor.setPopupMenuEnabled (true);
    helpEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
    helpEditor.setColour (juce::TextEditor::shadowColourId, juce::Colours::black);
    // This text is replaced by buildHelpText each time showHelp runs.
    helpEditor.setText ("Settings \nHelp", false);

    closeHelpButton.setButtonText ("OK");
    closeHelpButton.addListener (this);
    // Set up by hand rather than with setUpButton so it gets black instead of buttonArgb; it still
    // reports to buttonClicked.
    closeHelpButton.setColour (juce::TextButton::buttonColourId, juce::Colours::black);

    setUpLabel (showRedSectionsLabel, "Show Red Sections", labelFontHeight);
    setUpButton (showRedSectionsButton, "ON");

    // Bounds are in panel coordinates. The help editor and close button start near or past
    // panelWidth (320) and are hidden anyway; showHelp moves them over the whole panel.
    const std::pair<juce::Component*, juce::Rectangle<int>> children[] = {
        { &bpmLabel, { 159, 110, 50, 24 } },
        { &bpmButton, { 214, 110, 72, 24 } },
        { &syncLabel, { 22, 111, 58, 24 } },
        { &syncButton, { 76, 110, 44, 24 } },
        { &clockMatrixButton, { 80, 8, 160, 24 } },
        { &clockTriggerLabel, { 22, 141, 120, 24 } },
        { &clockTriggerBox, { 152, 145, 144, 22 } },
        { &remotePatternLabel, { 22, 173, 120, 24 } },
        { &remotePatternBox, { 152, 177, 144, 22 } },
        { &trackNameTimeLabel, { 22, 209, 178, 38 } },
        { &trackNameTimeButton, { 214, 208, 72, 24 } },
        { &justificationBox, { 192, 240, 94, 32 } },
        { &fullscreenLabel, { 22, 49, 120, 24 } },
        { &fullscreenButton, { 214, 48, 72, 24 } },
        { &helpButton, { 264, 8, 31, 24 } },
        { &midiCcLabel, { 22, 286, 178, 38 } },
        { &midiCcButton, { 214, 289, 72, 24 } },
        { &embeddedAudioLabel, { 22, 328, 120, 24 } },
        { &embeddedAudioButton, { 214, 327, 72, 24 } },
        { &horizontalDividerLabel, { 22, 360, 146, 24 } },
        { &horizontalDividerButton, { 240, 359, 46, 24 } },
        { &playAnimationLabel, { 22, 397, 120, 24 } },
        { &playAnimationButton, { 214, 396, 72, 24 } },
        { &skinLabel, { 22, 463, 120, 24 } },
        { &skinBox, { 152, 467, 144, 22 } },
        { &flashWindowsLabel, { 22, 501, 146, 24 } },
        { &flashWindowsButton, { 214, 500, 72, 24 } },
        { &midiChannelLabel, { 22, 80, 130, 24 } },
        { &midiChannelButton, { 214, 79, 72, 24 } },
        { &dividerStyleButton, { 184, 359, 46, 24 } },
        { &helpEditor, { 307, 14, 281, 368 } },
        { &closeHelpButton, { 311, 390, 274, 36 } },
        { &showRedSectionsLabel, { 22, 430, 170, 24 } },
        { &showRedSectionsButton, { 214, 429, 72, 24 } },
    };

    // The order of addAndMakeVisible sets the z-order, so later children lie above earlier ones.
    for (const auto& [child, bounds] : children)
    {
        child->setBounds (bounds);
        addAndMakeVisible (child);
    }

    helpEditor.setVisible (false);
    closeHelpButton.setVisible (false);
    // The fullscreen button only shows the processor's mode; while it is disabled, no click
    // reaches buttonClicked.
    fullscreenButton.setEnabled (false);
    ComboBoxCloseItem::attachAll (*this);
    // resized() is empty, so changing the size does not move any child.
    setSize (panelWidth, panelHeight);
}

PSettings::~PSettings() = default;

void PSettings::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundArgb));
}

// Holds 14 entries, one per label made in the constructor. A label left out of this list keeps its
// default text colour.
juce::Array<juce::Label*> PSettings::getLabels()
{
    return { &bpmLabel,        &syncLabel,         &clockTriggerLabel,  &remotePatternLabel,     &trackNameTimeLabel,
             &fullscreenLabel, &midiCcLabel,       &embeddedAudioLabel, &horizontalDividerLabel, &playAnimationLabel,
             &skinLabel,       &flashWindowsLabel, &midiChannelLabel,   &showRedSectionsLabel };
}

// Needs a processor (asserted). Sync shows YES when useInternalBpm is false, and
// writeDeferredSettings inverts that back. The skin box is filled separately, by fillSkinList.
void PSettings::showValues()
{
    jassert (processor != nullptr);
    auto& p = *processor;
    auto& sequencer = p.sequencer;
    using namespace SettingsText;

    bpmButton.setButtonText (juce::String (sequencer.internalBpm.load()));
    syncButton.setButtonText (yesNo (! sequencer.useInternalBpm));
    trackNameTimeButton.setButtonText (trackNameTimeText (p.trackNameShowTime));
    fullscreenButton.setButtonText (yesNo (p.fullScreenMode));
    midiCcButton.setButtonText (yesNo (p.midiCcEnabled));
    embeddedAudioButton.setButtonText (yesNo (p.embeddedAudio));
    horizontalDividerButton.setButtonText (horizontalDividerText (p.horizontalDivider));
    dividerStyleButton.setButtonText (dividerStyleLetter (p.dividerStyle));
    playAnimationButton.setButtonText (onOff (p.playAnimation));
    showRedSectionsButton.setButtonText (onOff (p.showRedSections));
    midiChannelButton.setButtonText (midiChannelText (p.midiChannel));
    // Shows only the window count; showFlashWindowMenu refreshes it when the menu opens.
    flashWindowsButton.setButtonText (flashWindowsText ((int) p.flashWindows.size()));

    for (auto* label : getLabels())
        label->setColour (juce::Label::textColourId, juce::Colour (labelTextArgb));

    // Only the visibility depends on the skin. The text is still set above and still stored by
    // writeDeferredSettings when the button is hidden.
    dividerStyleButton.setVisible (p.skin.version != 1);

    // A stored mode without an item selects nothing (id 0 is no item); comboBoxChanged ignores these three.
    clockTriggerBox.setSelectedId (sequencer.clockTriggerMode + 1, juce::sendNotificationAsync);
    remotePatternBox.setSelectedId (sequencer.remotePatternMode + 1, juce::sendNotificationAsync);
    // Flags that are neither centred nor left select index 2, Right.
    justificationBox.setSelectedItemIndex (justificationIndex (p.trackNameJustification), juce::sendNotificationAsync);
}

// Rebuilds the list on every call, numbering folders 1, 2, 3 in the order findChildFiles returns
// them. The folder whose name matches skinName, ignoring case, is selected, and with several
// matches the last one wins. With no match nothing is selected.
void PSettings::fillSkinList()
{
    // Without dontSendNotification, emptying the box would report a change, and comboBoxChanged
    // would store the empty text as the skin name and save it.
    skinBox.clear (juce::dontSendNotification);

    const juce::File skinsFolder (dataPath + "Skins");
    // Searches directories only, one level deep; a missing "Skins" folder gives an empty list and
    // an empty box.
    const auto folders = skinsFolder.findChildFiles (juce::File::findDirectories, false, "*");
    int itemId = 1;

    for (const auto& folder : folders)
    {
        // The whole name, dots and all: the skin loader looks the name up as a folder under "Skins".
        const auto name = folder.getFileName();
        skinBox.addItem (name, itemId);

        if (processor != nullptr && name.equalsIgnoreCase (processor->skinName))
            skinBox.setSelectedId (itemId, juce::dontSendNotification);

        ++itemId;
    }
}

// Reads the texts that SettingsText made back through its parsing functions, so each value
// round-trips. For example, sync showing NO sets useInternalBpm to true. When a mode box has no
// selection, the stored mode is kept.
void PSettings::writeDeferredSettings()
{
    jassert (processor != nullptr);
    auto& p = *processor;
    auto& sequencer = p.sequencer;
    using namespace SettingsText;

    // Text is parsed with getIntValue (non-numeric text gives 0) and then limited by
    // limitInternalBpm.
    sequencer.internalBpm = bpmFromText (bpmButton.getButtonText());
    sequencer.useInternalBpm = ! isYes (syncButton.getButtonText());
    sequencer.clockTriggerMode = modeFromSelectedId (clockTriggerBox.getSelectedId(), sequencer.clockTriggerMode);
    sequencer.remotePatternMode = modeFromSelectedId (remotePatternBox.getSelectedId(), sequencer.remotePatternMode);
    p.trackNameShowTime = trackNameTimeFromText (trackNameTimeButton.getButtonText());
    p.trackNameJustification = justificationFromIndex (justificationBox.getSelectedItemIndex());
    p.midiCcEnabled = isYes (midiCcButton.getButtonText());
    p.embeddedAudio = isYes (embeddedAudioButton.getButtonText());
    p.horizontalDivider = horizontalDividerFromText (horizontalDividerButton.getButtonText());
    // Stored even when the button is hidden for a version-1 skin.
    p.dividerStyle = dividerStyleFromLetter (dividerStyleButton.getButtonText());
}

// Records the result before ending the loop, so a caller without a real modal window still finds
// it in endedWith. With no window, only endedWith changes.
void PSettings::endWindow (int result)
{
    endedWith = result;

    if (window != nullptr)
        window->exitModalState (result);
}

// Deferred toggles only flip their text. The play animation, red sections and divider style
// branches write the processor at once, and fall through doing nothing when there is no processor.
// The clock matrix and divider style buttons end the window's loop.
void PSettings::buttonClicked (juce::Button* button)
{
    using namespace SettingsText;

    if (button == &bpmButton)
    {
        promptTempo();
    }
    else if (button == &syncButton || button == &midiCcButton || button == &embeddedAudioButton)
    {
        // Only the text "no" (any case) becomes YES; any other text, YES included, becomes NO.
        button->setButtonText (toggledYesNo (button->getButtonText()));
    }
    else if (button == &trackNameTimeButton)
    {
        promptTrackNameTime();
    }
    else if (button == &horizontalDividerButton)
    {
        promptHorizontalDivider();
    }
    else if (button == &midiChannelButton)
    {
        promptMidiChannel();
    }
    else if (button == &playAnimationButton && processor != nullptr)
    {
        processor->playAnimation = ! processor->playAnimation;
        playAnimationButton.setButtonText (onOff (processor->playAnimation));
    }
    else if (button == &showRedSectionsButton && processor != nullptr)
    {
        processor->showRedSections = ! processor->showRedSections;
        showRedSectionsButton.setButtonText (onOff (processor->showRedSections));
    }
    else if (button == &dividerStyleButton && processor != nullptr)
    {
        // Cycles A, B, C, D, E, F and back to A: from F, (5 + 1) % 6 gives 0.
        const int nextStyle = nextDividerStyle (dividerStyleButton.getButtonText());
        processor->dividerStyle = nextStyle;
        dividerStyleButton.setButtonText (dividerStyleLetter (nextStyle));
        // The flag is set before the loop ends, so it is already in place when the caller acts on
        // dividerStyleResult.
        processor->reopenSettings = true;
        endWindow (dividerStyleResult);
    }
    else if (button == &clockMatrixButton)
    {
        // Only ends the loop; storing the deferred controls is left to whatever acts on
        // clockMatrixResult.
        endWindow (clockMatrixResult);
    }
    else if (button == &flashWindowsButton)
    {
        showFlashWindowMenu();
    }
    else if (button == &helpButton)
    {
        showHelp();
    }
    else if (button == &closeHelpButton)
    {
        // Only hides the overlay; the two controls keep the full-panel bounds that showHelp gave
        // them.
        helpEditor.setVisible (false);
        closeHelpButton.setVisible (false);
    }
}

// Only the skin box acts on a change. It writes the name to the processor and, when there is a
// settings file, saves it there at once.
void PSettings::comboBoxChanged (juce::ComboBox* box)
{
    // The other boxes are read when the window closes.
    if (box != &skinBox || processor == nullptr)
        return;

    // Because the box is not editable, this is the selected folder name exactly as fillSkinList
    // listed it.
    processor->skinName = skinBox.getText();

    // Without a settings file, the new name lives only in the processor.
    if (processor->settingsFile != nullptr)
    {
        processor->settingsFile->setValue ("Skin", processor->skinName);
        processor->settingsFile->saveIfNeeded();
    }

    // The skin in use stays until the next load of the settings and the skin.
    Notifier::showMessageBox (Notifier::Icon::none, "New Skin Selected!", "Please, reload to complete the operation.");
}

// An empty answer leaves the button unchanged. Otherwise the button shows the tempo after
// limiting, the same value writeDeferredSettings will store.
void PSettings::promptTempo()
{
    const auto typed = PeloxKvt1AudioProcessorEditor::promptForValue ("Internal BPM", {}, bpmButton.getButtonText());

    if (typed.isNotEmpty())
        bpmButton.setButtonText (SettingsText::bpmTextAfterPrompt (typed));
}

// Only the exact text "0" is shown as OFF. Any other typed text is shown as typed and parsed with
// getIntValue when the window closes, so "abc" stores 0.
void PSettings::promptTrackNameTime()
{
    const auto typed = PeloxKvt1AudioProcessorEditor::promptForValue ("Time in ms until the track name fades out.", {},
                                                                      trackNameTimeButton.getButtonText(),
                                                                      "(zero value disables this option)");

    if (typed.isNotEmpty())
        trackNameTimeButton.setButtonText (SettingsText::trackNameTimeTextAfterPrompt (typed));
}

// Any text whose integer value is 0, such as "0" or "abc", is shown as OFF. Anything else is shown
// as typed, so "4x" stays "4x" and stores 4.
void PSettings::promptHorizontalDivider()
{
    const auto typed = PeloxKvt1AudioProcessorEditor::promptForValue ("Horizontal Divider", "(set to 0 to disable)",
                                                                      horizontalDividerButton.getButtonText());

    if (typed.isNotEmpty())
        horizontalDividerButton.setButtonText (SettingsText::horizontalDividerTextAfterPrompt (typed));
}

// Immediate: the prompt starts from the processor's channel rather than the button text, and the
// result is written at once. For example, "20" stores 16, and "-3" stores 0, shown as Omni.
void PSettings::promptMidiChannel()
{
    if (processor == nullptr)
        return;

    const auto typed = PeloxKvt1AudioProcessorEditor::promptForValue (
        "MIDI Channel (0 ~ 16)", "(use 0 for Omni - Any Channel)", juce::String (processor->midiChannel.load()));

    if (typed.isEmpty())
        return;

    processor->midiChannel = SettingsText::midiChannelFromText (typed);
    midiChannelButton.setButtonText (SettingsText::midiChannelText (processor->midiChannel));
}

// Runs a menu with a new-window item and one item per window (ids 1 to n) and waits for the
// choice. Then it either adds a window, within the state format's limit, or brings the chosen one
// to the front. Cancelling or an unknown id returns without the second refresh.
void PSettings::showFlashWindowMenu()
{
    if (processor == nullptr)
        return;

    auto& windows = processor->flashWindows;
    const auto refreshText = [&]
    { flashWindowsButton.setButtonText (SettingsText::flashWindowsText ((int) windows.size())); };

    // Refreshed before the menu as well, since the count may have changed since showValues.
    refreshText();

    juce::PopupMenu menu;
    menu.addItem (newFlashWindowItem, "New Flash Window");

    if (! windows.empty())
    {
        menu.addSeparator();

        for (int i = 1; i <= (int) windows.size(); ++i)
            menu.addItem (i, "Window #" + juce::String (i));
    }

    auto shown = MenuCloseItem::withCloseItem (menu);
    // The panel's look and feel is attached only while the menu runs and is cleared once it
    // returns.
    shown.setLookAndFeel (&getLookAndFeel());
    const int chosen = MenuCloseItem::resultOf (Notifier::seam().showMenu (shown));
    shown.setLookAndFeel (nullptr);

    if (chosen == newFlashWindowItem)
    {
        // The state keeps at most this many windows; one more would make the saved state unreadable.
        if ((int) windows.size() < StateStreamFormat::maxFlashWindows)
            windows.emplace_back (new FullScreenFlashWindow (*processor));
    }
    else if (chosen >= 1 && chosen <= (int) windows.size() && windows[(size_t) chosen - 1] != nullptr)
        windows[(size_t) chosen - 1]->toFront (true);
    else
        return;

    refreshText();
}

// Reports the MIDI CC switch as the button currently shows it, not the processor's stored value,
// since that setting is deferred. Without a processor, only the file text and the MIDI CC
// paragraph appear, without the controller lists.
juce::String PSettings::buildHelpText() const
{
    auto lines = HelpFile::readLines (dataPath, "Settings.txt", HelpFile::WhenMissing::showNothing);

    // Any text other than "no" counts as on, the same test toggledYesNo uses.
    const bool midiCcShownOn = ! midiCcButton.getButtonText().equalsIgnoreCase ("no");
    lines.add (juce::String ("MIDI CC Options allow you to change values using MIDI CC. Currently this option is: ") +
               (midiCcShownOn ? "ON" : "OFF"));
    lines.add ({});
    lines.add ("For details on which MIDI CC are used for what, check the list below. You can also customize this by "
               "editing the file '" +
               juce::String (PeloxKvt1AudioProcessorEditor::productName) + " MIDI CC.xml' from the data folder.");
    lines.add ({});

    if (processor != nullptr)
    {
        lines.add ("Clock Start/Stop: CC#" + juce::String (processor->startStopCc));

        // One block per track: a blank line, a heading, then one line per controller, 13 in all.
        for (int track = 0; track < EngineLimits::numTracks; ++track)
        {
            const auto& t = processor->sequencer.tracks[track];
            const std::pair<const char*, int> controllers[] = {
                { "> Volume CC#", t.volumeCc },
                { "> Pan CC#", t.panCc },
                { "> Mute CC#", t.muteCc },
                { "> Solo CC#", t.soloCc },
                { "> Attack CC#", t.attackCc },
                { "> Decay CC#", t.decayCc },
                { "> Reverse CC#", t.reverseCc },
                { "> Speed CC#", t.speedCc },
                { "> Sounds Looped CC#", t.soundsLoopedCc },
                { "> Loop Decay CC#", t.loopDecayCc },
                { "> Euclidean Offset CC#", t.euclideanOffsetCc },
                { "> Euclidean Beats CC#", t.euclideanBeatsCc },
                { "> Probability CC#", t.probabilityCc },
            };

            lines.add ({});
            // Track indices get a literal "0" before the one-based number, so index 0 gives "Track
            // 01".
            lines.add ("Track 0" + juce::String (track + 1));

            for (const auto& [label, number] : controllers)
                lines.add (label + juce::String (number));
        }
    }

    lines.add ({});
    return lines.joinIntoString ("\n");
}

// Rebuilds the text on every call, so it reflects the MIDI CC button as it stands. With the
// panel's 320 x 542 size, the editor covers 320 x 498 and the close button the bottom 44 pixels.
// toFront puts both above the children added before them.
void PSettings::showHelp()
{
    closeHelpButton.setButtonText ("Close Help");
    closeHelpButton.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    closeHelpButton.setBounds (0, getHeight() - helpCloseButtonHeight, getWidth(), helpCloseButtonHeight);
    closeHelpButton.setVisible (true);
    closeHelpButton.toFront (false);

    helpEditor.setMultiLine (true, true);
    helpEditor.setFont (juce::Font ("Verdana", "Normal", helpFontHeight));
    helpEditor.setText (buildHelpText(), false);
    // Applies the help font to all the text the editor now holds.
    helpEditor.applyFontToAllText (juce::Font ("Verdana", "Normal", helpFontHeight));
    helpEditor.setBounds (0, 0, getWidth(), getHeight() - helpCloseButtonHeight);
    helpEditor.setVisible (true);
    helpEditor.toFront (true);

    // A component that is not on screen cannot take keyboard focus, so the editor asks for focus
    // only when it is showing.
    if (helpEditor.isShowing())
        helpEditor.grabKeyboardFocus();
}
