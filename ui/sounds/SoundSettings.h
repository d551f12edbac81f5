#pragma once

#include "engine/processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PeloxKvt1AudioProcessorEditor;

/**
    The sound settings panel: lists one track's sounds, inserts, replaces and removes them (through the editor's
    sound browser), sets the track's play style and edits the selected sound's volume, pan, velocity range,
    container index, looping and loop decay; it also clears the sounds of all tracks and starts the sound map
    import and export. It lives in the modal "Sound Settings" window the editor's openSoundSettings runs.

    The sound it edits is the processor's selectedSound. Sound values are written at once (the audio thread
    reads them at its next use); changes of a list go through the processor's requests (SoundHandOff).
    Message thread only.
*/
class SoundSettings : public juce::Component,
                      public juce::ComboBox::Listener,
                      public juce::Button::Listener,
                      public juce::Slider::Listener
{
public:
    SoundSettings();
    ~SoundSettings() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;

    /** Fills every control from the processor: the track buttons, the list of the track's sounds (choosing the
        selected sound, or the first one), the selected sound's values and the track's play style. */
    void refreshSoundList();

    static constexpr int panelWidth = 440, panelHeight = 420;

    juce::AlertWindow* window = nullptr; // the window that shows the panel; not owned
    juce::String dataPath;               // the processor's data folder, ending with a separator
    PeloxKvt1AudioProcessor* processor = nullptr;
    int track = 0;                                   // 0..7, the track whose sounds are shown
    PeloxKvt1AudioProcessorEditor* editor = nullptr; // runs the sound browser; null: Insert and Replace do nothing
    bool insertToFrontPending = true;                // the first paint brings insertButton to the front

    std::unique_ptr<juce::Label> volumeLabel;
    std::unique_ptr<juce::ComboBox> soundList;
    std::unique_ptr<juce::TextButton> insertButton, replaceButton, removeButton;
    std::unique_ptr<juce::ComboBox> playStyleBox;
    std::unique_ptr<juce::Label> playStyleLabel;
    std::unique_ptr<juce::TextButton> velocityLowButton, velocityHighButton, closeHelpButton;
    std::unique_ptr<juce::TextEditor> helpText;
    std::unique_ptr<juce::TextButton> helpButton;
    std::unique_ptr<juce::Slider> volumeSlider, panSlider;
    std::unique_ptr<juce::TextButton> containerIndexButton, importButton, exportButton;
    std::unique_ptr<juce::Label> soundMapLabel;
    std::unique_ptr<juce::TextButton> allButton;
    juce::OwnedArray<juce::TextButton> trackButtons; // "T1".."T8"; the last four hidden
    std::unique_ptr<juce::Label> decayLabel, loopedLabel;
    std::unique_ptr<juce::ToggleButton> loopedToggle;
    std::unique_ptr<juce::Slider> loopDecaySlider;

    static constexpr int numTrackButtons = EngineLimits::numTracks;
    static constexpr int shownTrackButtons = 4;
    static constexpr const char* playStyleNames[PlayStyle::count] = { "Normal",
                                                                      "Round Robin",
                                                                      "Random",
                                                                      "Pattern Select",
                                                                      "Pattern (Var) Select",
                                                                      "Step Select",
                                                                      "Step (Var) Select",
                                                                      "Velocity Select",
                                                                      "Velocity (NoVel) Select",
                                                                      "Position Select",
                                                                      "Position (Var) Select",
                                                                      "Variation Select" };

private:
    SequencerTrack& shownTrack() const;
    juce::LookAndFeel* editorLookAndFeel() const;

    void removeSelectedSound();
    void removeAllSounds();
    void promptVelocity (bool high);
    void showHelp();
    void editContainerIndex();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundSettings)
};
