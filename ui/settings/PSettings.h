#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PeloxKvt1AudioProcessor;

/**
    The one panel of the "Global Settings" window: the settings that belong to the whole processor.

    Deferred controls (tempo, sync, clock trigger, remote pattern, track-name time and justification, MIDI CC
    switch, embedded audio, horizontal divider) only change their own text or selection while the window is
    open; writeDeferredSettings() stores them when the window closed with OK or through the divider style
    button. Immediate controls (MIDI channel, play animation, red sections, flash windows, skin, divider
    style) write the processor at once. The "Edit Clock Matrix" and divider style buttons end the window's
    modal loop with their own results.

    The editor's settings command builds the panel, fills it (showValues, fillSkinList), runs the window and
    acts on its result. Everything here runs on the message thread; the processor's fields are written with
    plain (or relaxed atomic) stores while the audio thread reads them.
*/
class PSettings : public juce::Component, public juce::Button::Listener, public juce::ComboBox::Listener
{
public:
    PSettings();
    ~PSettings() override;

    void paint (juce::Graphics& g) override;
    void resized() override {} // every child has fixed bounds
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    /** Fills the controls from the processor; with a version-1 skin the divider style button is hidden. */
    void showValues();

    /** Lists the sub-folders of the data folder's "Skins" folder and selects skinName without a change
        notification, so opening never reports a skin change. */
    void fillSkinList();

    /** Stores every deferred control into the processor. */
    void writeDeferredSettings();

    /** The help text: the data folder's "Help/Settings.txt" (or the line that says why it cannot be read; nothing
        when it does not exist) followed by the MIDI CC state as the panel shows it and every controller number of
        the map. */
    juce::String buildHelpText() const;

    /** Labels of the panel, for their text colour. */
    juce::Array<juce::Label*> getLabels();

    /** Results the panel ends the window's modal loop with (OK and Cancel are the window's own 1 and 0). */
    static constexpr int clockMatrixResult = 22;
    static constexpr int dividerStyleResult = -1;
    static constexpr int noResult = -2; // the panel has not ended the loop

    static constexpr int panelWidth = 320;
    static constexpr int panelHeight = 542;
    static constexpr juce::uint32 backgroundArgb = 0xff323e44;
    static constexpr juce::uint32 buttonArgb = 0xff4142a1;
    static constexpr juce::uint32 labelTextArgb = 0xff96959a;
    static constexpr int helpCloseButtonHeight = 44;

    juce::AlertWindow* window = nullptr; // not owned: the processor's settingsWindow while it is open
    juce::String dataPath;               // the processor's, ending with a path separator
    PeloxKvt1AudioProcessor* processor = nullptr;

    /** The result the panel last ended the window with (noResult: none). A seam that runs the window without
        a real modal loop returns it. */
    int endedWith = noResult;

    // The 34 children, in the order they are made and added.
    juce::Label bpmLabel;
    juce::TextButton bpmButton;
    juce::Label syncLabel;
    juce::TextButton syncButton;
    juce::TextButton clockMatrixButton;
    juce::Label clockTriggerLabel;
    juce::ComboBox clockTriggerBox;
    juce::Label remotePatternLabel;
    juce::ComboBox remotePatternBox;
    juce::Label trackNameTimeLabel;
    juce::TextButton trackNameTimeButton;
    juce::ComboBox justificationBox;
    juce::Label fullscreenLabel;
    juce::TextButton fullscreenButton;
    juce::TextButton helpButton;
    juce::Label midiCcLabel;
    juce::TextButton midiCcButton;
    juce::Label embeddedAudioLabel;
    juce::TextButton embeddedAudioButton;
    juce::Label horizontalDividerLabel;
    juce::TextButton horizontalDividerButton;
    juce::Label playAnimationLabel;
    juce::TextButton playAnimationButton;
    juce::Label skinLabel;
    juce::ComboBox skinBox;
    juce::Label flashWindowsLabel;
    juce::TextButton flashWindowsButton;
    juce::Label midiChannelLabel;
    juce::TextButton midiChannelButton;
    juce::TextButton dividerStyleButton;
    juce::TextEditor helpEditor;
    juce::TextButton closeHelpButton;
    juce::Label showRedSectionsLabel;
    juce::TextButton showRedSectionsButton;

private:
    void endWindow (int result);
    void showHelp();
    void showFlashWindowMenu();
    void promptTempo();
    void promptTrackNameTime();
    void promptHorizontalDivider();
    void promptMidiChannel();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PSettings)
};
