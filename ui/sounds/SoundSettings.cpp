/*
 * The sound settings panel builds its controls at fixed positions and fills them from the
 * processor in refreshSoundList, using the shown track and processor->selectedSound. The listener
 * callbacks write the user's changes back. Every action that changes the list or the track ends
 * with refreshSoundList, so the list, the selection and the controls stay in step. Removals and
 * container-index reloads go through SoundHandOff, and the sound map buttons go through
 * SoundMapCommands. Most callbacks return at once while processor is null, so the owner sets
 * processor, track and editor before the panel is used.
 */
#include "ui/sounds/SoundSettings.h"

#include "engine/platform/Notifier.h"
#include "ui/controls/ComboBoxCloseItem.h"
#include "ui/controls/HelpFile.h"
#include "ui/editor/PluginEditor.h"
#include "ui/sounds/SoundHandOff.h"
#include "ui/sounds/SoundMapCommands.h"

namespace
{
    const juce::Colour buttonColour { 0xff4142a1 };
    const juce::Colour panelColour { 0xff323e44 };
    const juce::Colour soundMapRowColour { 0x9c0a1129 };
    const juce::Colour controlAreaColour { 0x9c626262 };

    constexpr float velocityScale = 127.0f; // velocities are stored 0..1 and shown as MIDI velocities
    constexpr int maxContainerIndex = 999;  // shown 1..999, stored 0..998
    // The lowest loop decay ever stored: the decay slider's 0 is written as this value instead
    // (see sliderValueChanged).
    constexpr double minimumLoopDecay = 0.000001;
    constexpr int helpFontHeight = 20;
    // While help is shown, the Close Help button takes this height along the panel's bottom and
    // the help text takes the rest.
    constexpr int closeHelpHeight = 44;

    /** A stored velocity as the panel shows it: times 127, truncated. The small margin keeps a typed whole
        number (stored as n / 127) from showing as n - 1 through float rounding. */
    int shownVelocity (float velocity) noexcept
    {
        // Example: a velocity stored as 64/127 = 0.5039370 may give 63.99999 when multiplied by
        // 127; adding the margin gives 64.00009, which floors to 64 rather than 63.
        constexpr float roundingMargin = 0.0001f;
        return (int) std::floor (velocity * velocityScale + roundingMargin);
    }

    // Converts the stored 0-based index to the 1-based label: 0 shows "S1" and 998 shows "S999".
    juce::String containerIndexText (int containerIndex)
    {
        return "S" + juce::String (containerIndex + 1);
    }

    // The extension is matched anywhere in the path and in any case, so a folder whose name
    // contains it also counts.
    bool isContainerPath (const juce::String& path)
    {
        return path.containsIgnoreCase (".peloxsound");
    }

    /** The file a sound's path names; a File that does not exist for an empty or relative path. */
    juce::File fileOf (const juce::String& path)
    {
        // Example: "kick.wav" (relative) and "" both give a default File, whose existsAsFile() is
        // false; "/x/kick.wav" gives that file.
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    std::unique_ptr<juce::Label> makeLabel (const juce::String& text, juce::Font font)
    {
        auto label = std::make_unique<juce::Label> (juce::String(), text);
        label->setFont (font);
        label->setJustificationType (juce::Justification::centredLeft);
        label->setEditable (false, false, false);
        return label;
    }

    juce::Font labelFont()
    {
        constexpr float labelFontHeight = 18.0f;
        return juce::Font (labelFontHeight, juce::Font::plain);
    }
} // namespace

SoundSettings::SoundSettings()
{
    // These helpers create each child, register the panel as its listener where there is one, make
    // it visible and place it; the unique_ptr passed in becomes the owner.
    const auto addLabel = [this] (std::unique_ptr<juce::Label>& label, const juce::String& text, juce::Font font,
                                  juce::Rectangle<int> bounds)
    {
        label = makeLabel (text, font);
        addAndMakeVisible (*label);
        label->setBounds (bounds);
    };

    const auto addButton =
        [this] (std::unique_ptr<juce::TextButton>& button, const juce::String& text, juce::Rectangle<int> bounds)
    {
        button = std::make_unique<juce::TextButton> (text);
        button->setColour (juce::TextButton::buttonColourId, buttonColour);
        button->addListener (this);
        addAndMakeVisible (*button);
        button->setBounds (bounds);
    };

    const auto addSlider = [this] (std::unique_ptr<juce::Slider>& slider, double minimum, double maximum,
                                   juce::Slider::SliderStyle style, juce::Rectangle<int> bounds)
    {
        // Every slider steps in thousandths, so values written from a sound are shown to that
        // resolution.
        constexpr double sliderInterval = 0.001;
        slider = std::make_unique<juce::Slider>();
        slider->setRange (minimum, maximum, sliderInterval);
        slider->setSliderStyle (style);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->addListener (this);
        addAndMakeVisible (*slider);
        slider->setBounds (bounds);
    };

    constexpr float volumeLabelFontHeight = 20.0f;
    addLabel (volumeLabel, "V", juce::Font (volumeLabelFontHeight, juce::Font::bold), { 61, 92, 29, 32 });

    soundList = std::make_unique<juce::ComboBox>();
    soundList->setEditableText (false);
    soundList->setTextWhenNothingSelected ("Click Insert to Load a Sound");
    soundList->setTextWhenNoChoicesAvailable ("(no choices)");
    soundList->addListener (this);
    addAndMakeVisible (*soundList);
    soundList->setBounds (160, 82, 248, 31);

    addButton (insertButton, "Insert", { 240, 319, 104, 24 });
    addButton (replaceButton, "Replace", { 96, 319, 104, 24 });
    addButton (removeButton, "Remove", { 301, 199, 69, 24 });
    removeButton->setConnectedEdges (juce::Button::ConnectedOnRight);

    playStyleBox = std::make_unique<juce::ComboBox>();
    playStyleBox->setEditableText (false);

    // Item IDs start at 1 because ID 0 means "nothing selected" in a ComboBox; style k gets ID k +
    // 1, so getSelectedItemIndex returns the style number itself.
    for (int style = 0; style < PlayStyle::count; ++style)
        playStyleBox->addItem (playStyleNames[style], style + 1);

    playStyleBox->addListener (this);
    addAndMakeVisible (*playStyleBox);
    playStyleBox->setBounds (128, 200, 150, 24);

    addLabel (playStyleLabel, "Play Style", labelFont(), { 27, 200, 88, 24 });
    addButton (velocityLowButton, "Vel Low 0", { 155, 132, 98, 24 });
    addButton (velocityHighButton, "Vel High 127", { 263, 132, 96, 24 });

    addButton (closeHelpButton, "OK", { 456, 184, 274, 36 });
    closeHelpButton->setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    closeHelpButton->setVisible (false);

    helpText = std::make_unique<juce::TextEditor> ("Help");
    helpText->setMultiLine (true, true);
    helpText->setReturnKeyStartsNewLine (true);
    helpText->setReadOnly (true);
    helpText->setScrollbarsShown (true);
    helpText->setCaretVisible (false);
    helpText->setPopupMenuEnabled (true);
    helpText->setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
    helpText->setColour (juce::TextEditor::shadowColourId, juce::Colours::black);
    addChildComponent (*helpText);
    helpText->setBounds (440, 0, 281, 368);

    addButton (helpButton, "?", { 372, 16, 31, 24 });
    addSlider (volumeSlider, 0.0, 4.0, juce::Slider::RotaryVerticalDrag, { -8, 64, 160, 88 });
    addSlider (panSlider, -1.0, 1.0, juce::Slider::LinearHorizontal, { 24, 156, 104, 16 });
    addButton (containerIndexButton, "S00", { 368, 132, 48, 24 });
    addButton (importButton, "Import", { 187, 375, 80, 24 });
    addButton (exportButton, "Export", { 283, 375, 80, 24 });
    addLabel (soundMapLabel, "Sound Map", labelFont(), { 84, 376, 88, 24 });
    addButton (allButton, "All", { 368, 199, 40, 24 });
    allButton->setConnectedEdges (juce::Button::ConnectedOnLeft);

    constexpr int trackButtonX = 46, trackButtonY = 16, trackButtonWidth = 36, trackButtonHeight = 24;

    // Buttons are joined into one bar: the first is rounded on its left, the last on its right,
    // and the others are joined on both sides. Only the first shownTrackButtons are visible, but
    // all of them exist and take part in buttonClicked.
    for (int k = 0; k < numTrackButtons; ++k)
    {
        std::unique_ptr<juce::TextButton> button;
        addButton (button, "T" + juce::String (k + 1),
                   { trackButtonX + trackButtonWidth * k, trackButtonY, trackButtonWidth, trackButtonHeight });
        const int edges = (k > 0 ? juce::Button::ConnectedOnLeft : 0) |
                          (k < numTrackButtons - 1 ? juce::Button::ConnectedOnRight : 0);
        button->setConnectedEdges (edges);
        button->setVisible (k < shownTrackButtons);
        // The OwnedArray takes ownership, leaving the local unique_ptr empty.
        trackButtons.add (button.release());
    }

    addLabel (decayLabel, "Decay", labelFont(), { 206, 257, 61, 24 });
    addLabel (loopedLabel, "Looped", labelFont(), { 78, 257, 72, 24 });

    loopedToggle = std::make_unique<juce::ToggleButton> ("");
    loopedToggle->addListener (this);
    addAndMakeVisible (*loopedToggle);
    loopedToggle->setBounds (150, 257, 35, 24);

    addSlider (loopDecaySlider, 0.0, 1.0, juce::Slider::LinearHorizontal, { 272, 262, 104, 16 });

    ComboBoxCloseItem::attachAll (*this);
    insertButton->toFront (false);
    setSize (panelWidth, panelHeight);
}

SoundSettings::~SoundSettings()
{
    // The children go in the order they were made.
    volumeLabel.reset();
    soundList.reset();
    insertButton.reset();
    replaceButton.reset();
    removeButton.reset();
    playStyleBox.reset();
    playStyleLabel.reset();
    velocityLowButton.reset();
    velocityHighButton.reset();
    closeHelpButton.reset();
    helpText.reset();
    helpButton.reset();
    volumeSlider.reset();
    panSlider.reset();
    containerIndexButton.reset();
    importButton.reset();
    exportButton.reset();
    soundMapLabel.reset();
    allButton.reset();
    trackButtons.clear();
    decayLabel.reset();
    loopedLabel.reset();
    loopedToggle.reset();
    loopDecaySlider.reset();
}

//==============================================================================
void SoundSettings::paint (juce::Graphics& g)
{
    // The darker strip lies behind the Replace/Insert row; the two grey areas lie behind the
    // volume, pan and velocity controls and behind the Looped/Decay row.
    g.fillAll (panelColour);
    g.setColour (soundMapRowColour);
    g.fillRect (68, 304, 306, 57);
    g.setColour (controlAreaColour);
    g.fillRect (11, 63, 420, 118);
    g.fillRect (60, 248, 332, 40);

    // Runs on the first paint only, because the flag is cleared here.
    if (insertToFrontPending)
    {
        insertToFrontPending = false;
        insertButton->toFront (false);
    }
}

void SoundSettings::resized()
{
    if (insertButton != nullptr)
        insertButton->toFront (false);
}

//==============================================================================
SequencerTrack& SoundSettings::shownTrack() const
{
    // The track is clamped into range, so for example a track of -1 shows track 0 rather than
    // indexing outside the array.
    return processor->sequencer.tracks[juce::jlimit (0, EngineLimits::numTracks - 1, track)];
}

juce::LookAndFeel* SoundSettings::editorLookAndFeel() const
{
    return editor != nullptr ? editor->lookAndFeel.get() : nullptr;
}

void SoundSettings::refreshSoundList()
{
    if (processor == nullptr)
        return;

    // The shown track's own button is disabled, which marks it as the current track.
    for (int k = 0; k < numTrackButtons; ++k)
        trackButtons[k]->setEnabled (k != track);

    auto& sounds = shownTrack();
    auto*& selected = processor->selectedSound;

    // An empty track clears the selection, and a missing selection takes the first sound. A
    // selection from another track is not found in the loop below, so it is also replaced by the
    // first sound at the check after the loop.
    if (sounds.getNumSounds() == 0)
        selected = nullptr;
    else if (selected == nullptr)
        selected = sounds.getSound (0);

    soundList->clear (juce::dontSendNotification);
    int selectedRow = -1;

    for (int index = 0; index < sounds.getNumSounds(); ++index)
    {
        const auto* sound = sounds.getSound (index);
        // The list shows only the last path component, for example "/a/b/kick.wav" shows
        // "kick.wav"; a sound with an empty path shows a placeholder instead.
        const auto name = sound->path.isEmpty()
                              ? juce::String ("Sound Not Loaded")
                              : sound->path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
        soundList->addItem (name, index + 1);

        if (sound == selected)
            selectedRow = index;
    }

    if (sounds.getNumSounds() > 0 && selectedRow == -1)
    {
        selected = sounds.getSound (0);
        selectedRow = 0;
    }

    // With no sound selected these controls are greyed out. The pan slider stays enabled, but
    // sliderValueChanged ignores it until a sound is selected.
    for (auto* control : std::initializer_list<juce::Component*> {
             velocityLowButton.get(), velocityHighButton.get(), removeButton.get(), allButton.get(),
             replaceButton.get(), volumeSlider.get(), loopDecaySlider.get(), loopedToggle.get() })
        control->setEnabled (selected != nullptr);

    double loopDecayShown = 0.0;

    if (selected != nullptr)
    {
        volumeSlider->setValue (selected->volume, juce::dontSendNotification);
        panSlider->setValue (selected->pan, juce::dontSendNotification);

        const bool isContainer = isContainerPath (selected->path);
        containerIndexButton->setButtonText (isContainer ? containerIndexText (selected->containerIndex) : "S00");
        containerIndexButton->setEnabled (isContainer);

        velocityHighButton->setButtonText ("Vel High " + juce::String (shownVelocity (selected->velocityHigh)));
        velocityLowButton->setButtonText ("Vel Low " + juce::String (shownVelocity (selected->velocityLow)));
        loopedToggle->setToggleState (selected->looped, juce::dontSendNotification);
        loopDecayShown = selected->loopDecay;
    }
    else
    {
        containerIndexButton->setButtonText ("S00");
        containerIndexButton->setEnabled (false);
        loopedToggle->setToggleState (false, juce::dontSendNotification);
    }

    // Unlike the other controls, this value is sent with an asynchronous notification.
    // sliderValueChanged therefore runs later, writes the value back to the selected sound (raised
    // to minimumLoopDecay) and sets the track's loop-decay request bit.
    loopDecaySlider->setValue (loopDecayShown, juce::sendNotificationAsync);

    // playStyle is atomic and is read once; a value out of range shows as the nearest valid style.
    playStyleBox->setSelectedItemIndex (juce::jlimit (0, PlayStyle::count - 1, sounds.playStyle.load()),
                                        juce::dontSendNotification);

    if (selectedRow != -1)
        soundList->setSelectedItemIndex (selectedRow, juce::dontSendNotification);

    insertButton->toFront (false);
}

//==============================================================================
void SoundSettings::comboBoxChanged (juce::ComboBox* box)
{
    if (processor == nullptr)
        return;

    if (box == soundList.get())
    {
        // The list's row is the sound's index within the track, because items were added in track
        // order with ID index + 1.
        processor->selectedSound = shownTrack().getSound (soundList->getSelectedItemIndex());
        refreshSoundList();
    }
    else if (box == playStyleBox.get())
    {
        // Nothing is written when no row is selected (index -1) or the index is out of range.
        if (const int style = playStyleBox->getSelectedItemIndex(); juce::isPositiveAndBelow (style, PlayStyle::count))
            shownTrack().playStyle = style;
    }
}

void SoundSettings::sliderValueChanged (juce::Slider* slider)
{
    auto* sound = processor != nullptr ? processor->selectedSound : nullptr;

    if (sound == nullptr)
        return;

    if (slider == volumeSlider.get())
    {
        sound->volume = (float) volumeSlider->getValue();
    }
    else if (slider == panSlider.get())
    {
        sound->pan = (float) panSlider->getValue();
    }
    else if (slider == loopDecaySlider.get())
    {
        // Example: the slider at 0 stores 0.000001, and 0.5 stores 0.5.
        sound->loopDecay = (float) juce::jlimit (minimumLoopDecay, 1.0, loopDecaySlider->getValue());

        // The voices already playing on the track take the new fade at the audio thread's next block.
        processor->loopDecayRequests.fetch_or (1u << (unsigned) juce::jlimit (0, EngineLimits::numTracks - 1, track));
    }
}

void SoundSettings::buttonClicked (juce::Button* button)
{
    if (processor == nullptr)
        return;

    if (button == insertButton.get() || button == replaceButton.get())
    {
        // The second argument is true for Insert and false for Replace. The list is refreshed even
        // when there is no editor, so the controls still match the processor.
        if (editor != nullptr)
            editor->browseForSound (track, button == insertButton.get());

        refreshSoundList();
    }
    else if (button == removeButton.get())
    {
        removeSelectedSound();
    }
    else if (button == velocityLowButton.get() || button == velocityHighButton.get())
    {
        promptVelocity (button == velocityHighButton.get());
    }
    else if (button == helpButton.get())
    {
        showHelp();
    }
    else if (button == closeHelpButton.get())
    {
        closeHelpButton->setVisible (false);
        helpText->setVisible (false);
    }
    else if (button == containerIndexButton.get())
    {
        editContainerIndex();
    }
    else if (button == importButton.get())
    {
        // A successful import replaces every track's sounds, so the old selection is dropped and
        // the refresh selects the first sound of the shown track.
        if (SoundMapCommands::importSoundMap (*processor, track, editorLookAndFeel()))
        {
            processor->selectedSound = nullptr;
            refreshSoundList();
        }
    }
    else if (button == exportButton.get())
    {
        SoundMapCommands::exportSoundMap (*processor, track, editorLookAndFeel());
    }
    else if (button == allButton.get())
    {
        removeAllSounds();
    }
    else if (button == loopedToggle.get())
    {
        if (auto* sound = processor->selectedSound)
        {
            sound->looped = loopedToggle->getToggleState();
            refreshSoundList();
        }
    }
    else if (const int k = trackButtons.indexOf (dynamic_cast<juce::TextButton*> (button)); k != -1)
    {
        track = k;
        processor->selectedSound = nullptr;
        refreshSoundList();
    }
}

//==============================================================================
void SoundSettings::removeSelectedSound()
{
    // A declined confirmation returns before anything changes.
    if (! PeloxKvt1AudioProcessorEditor::askConfirmation ("Remove Sound From List", "Are you sure?",
                                                          editorLookAndFeel()))
        return;

    // The removal is handed to the processor, and the selection is cleared so that the refresh
    // picks the first remaining sound.
    SoundHandOff::removeSound (*processor, track, processor->selectedSound);
    processor->selectedSound = nullptr;
    refreshSoundList();
}

void SoundSettings::removeAllSounds()
{
    if (! PeloxKvt1AudioProcessorEditor::askConfirmation ("Remove All Sounds From List", "Are you sure?",
                                                          editorLookAndFeel()))
        return;

    // This clears the sounds of every track, not just the shown one.
    SoundHandOff::clearAllSounds (*processor);
    processor->selectedSound = nullptr;
    refreshSoundList();
}

void SoundSettings::promptVelocity (bool high)
{
    auto* sound = processor->selectedSound;

    if (sound == nullptr)
        return;

    auto& value = high ? sound->velocityHigh : sound->velocityLow;
    const auto answer = PeloxKvt1AudioProcessorEditor::promptForValue (
        high ? "Velocity High" : "Velocity Low", "(0 to 127)", juce::String (shownVelocity (value)));

    // An empty answer, for example after Cancel, leaves the stored velocity unchanged.
    if (answer.isEmpty())
        return;

    // The answer is clamped to 0..127 before scaling. Example: "200" stores 1.0 and shows 127,
    // "64" stores 64/127, and text that is not a number reads as 0.
    value = juce::jlimit (0.0f, velocityScale, answer.getFloatValue()) / velocityScale;
    auto& shownButton = high ? *velocityHighButton : *velocityLowButton;
    // Only this button's text is refreshed; the rest of the panel already matches.
    shownButton.setButtonText ((high ? "Vel High " : "Vel Low ") + juce::String (shownVelocity (value)));
}

void SoundSettings::showHelp()
{
    // If the help file is missing, the help view opens empty and can still be closed.
    const auto lines = HelpFile::readLines (dataPath, "Sounds.txt", HelpFile::WhenMissing::showNothing);

    closeHelpButton->setVisible (true);
    closeHelpButton->toFront (false);
    closeHelpButton->setButtonText ("Close Help");
    closeHelpButton->setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);

    helpText->setMultiLine (true, true);
    helpText->applyFontToAllText (juce::Font ("Verdana", "Normal", (float) helpFontHeight));
    helpText->setText (lines.joinIntoString ("\n"), false);
    helpText->setVisible (true);
    helpText->toFront (false);

    // The help text and Close Help button are re-placed to cover the whole panel each time,
    // because the constructor placed them outside it. Closing only hides them.
    helpText->setBounds (0, 0, getWidth(), getHeight() - closeHelpHeight);
    closeHelpButton->setBounds (0, getHeight() - closeHelpHeight, getWidth(), closeHelpHeight);
}

void SoundSettings::editContainerIndex()
{
    // With no selected sound the button does nothing, although refreshSoundList already disables
    // it in that case.
    auto* sound = processor->selectedSound;

    if (sound == nullptr)
        return;

    // The hand-overs settle first, so the active buffer read below is the one the audio thread plays.
    processor->waitForSoundRequests();

    // Data whose file is gone cannot be read again with another index: a sound carried in the state, and a
    // sound a sound map brought in, keep the data they hold.
    const auto file = fileOf (sound->path);
    // A sound counts as holding data when it is embedded or its active buffer has samples.
    const bool holdsData = sound->embedded || sound->activeSamples().getNumSamples() > 0;

    // The edit is refused only when the file is gone and the sound still holds data. A sound with
    // no file and no data goes on to the prompt and the reload below.
    if (! file.existsAsFile() && holdsData)
    {
        Notifier::showMessageBox (Notifier::Icon::none, "Can't edit embedded sound",
                                  "Try replacing the sound with the original sound.");
        return;
    }

    const auto answer = PeloxKvt1AudioProcessorEditor::promptForValue (
        "PeloxSound Multi Sound Selector\n(this has no effect on file sother than PeloxSound)", "(1 to 999)",
        juce::String (sound->containerIndex + 1));

    // An empty answer keeps the old index. Example: "0" clamps to 1 and stores 0, "1500" clamps to
    // 999 and stores 998, and text that is not a number stores 0.
    if (answer.isNotEmpty())
    {
        sound->containerIndex = juce::jlimit (1, maxContainerIndex, answer.getIntValue()) - 1;
        containerIndexButton->setButtonText (containerIndexText (sound->containerIndex));
    }

    // Read again, also after Cancel; a read that brings no samples leaves the sound as it was.
    SoundHandOff::loadAndHandOver (*processor, file, *sound, sound->containerIndex);
}
