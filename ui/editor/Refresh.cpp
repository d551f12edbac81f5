// Copies the engine's state into the controls: the refresh of the whole interface, the pattern label, the
// variation buttons and the one colouring rule of every switch.

#include "ui/editor/PluginEditor.h"

#include "ui/windows/FullScreenWindow.h"

namespace
{
    // trackSelector values: 0 shows every track, 1 the first four, 2 the last four.
    constexpr int allTracksPage = 0, firstPage = 1, secondPage = 2;
    // A page other than the all-tracks page shows four track rows: the first page shows tracks 0
    // to 3, and the second page shows track 4 up to the last track.
    constexpr int tracksPerPage = 4;
    constexpr int followPlayingVariation = 4; // Sequencer::editVariation's "follow" value
    // The cells are laid out row by row, with numSteps cells per track row and the accent row
    // after the last track, so cell index = row * numSteps + step, and the accent row starts right
    // after every track's cells.
    constexpr int accentRowFirstCell = EngineLimits::numTracks * EngineLimits::numSteps;
    // The grid counts as fully built only when stepButtons holds exactly this many cells: the
    // track rows plus the single accent row.
    constexpr int numCells = accentRowFirstCell + EngineLimits::numSteps;

    // The all-tracks page accepts any track number. A selector value other than 0, 1 or 2 puts no
    // track on a page, so every track row is hidden.
    bool isOnPage (int track, int trackSelector) noexcept
    {
        return trackSelector == allTracksPage || (trackSelector == firstPage && track < tracksPerPage) ||
               (trackSelector == secondPage && track >= tracksPerPage && track < EngineLimits::numTracks);
    }

    bool isVariation (int index) noexcept
    {
        return index >= 0 && index < EngineLimits::numVariations;
    }

    // Any selector value other than 0 and 1 reads "5~8".
    juce::String pageText (int trackSelector)
    {
        if (trackSelector == allTracksPage)
            return "All";

        return trackSelector == firstPage ? "1~4" : "5~8";
    }

    // The pattern index is zero-based and is shown one-based, padded to two digits. For example,
    // pattern 0 gives "Pattern 01" and pattern 11 gives "Pattern 12". Pattern 99 gives "Pattern
    // 100", because padding never shortens the text.
    juce::String patternText (int pattern)
    {
        return "Pattern " + juce::String (pattern + 1).paddedLeft ('0', 2);
    }

    void showAll (std::initializer_list<juce::Component*> components, bool visible)
    {
        for (auto* component : components)
            component->setVisible (visible);
    }
} // namespace

void PeloxKvt1AudioProcessorEditor::setToggleColours (juce::Button& button, bool on, bool playing)
{
    const auto& skin = ownerProcessor->skin;
    // The fill is lit for both on and playing. The text colour checks playing first, and the
    // outline shows the on colour only when on and not playing, which is how playing wins over on.
    const bool lit = on || playing;

    button.setColour (juce::TextButton::buttonColourId, lit ? skin.menuButtonColourOn : skin.menuButtonColour);
    button.setColour (juce::TextButton::textColourOffId,
                      playing ? skin.playVariationButtonColour
                              : (on ? skin.buttonTextColourOn : skin.buttonTextColourOff));
    // The look and feel reads a button's outline from this id.
    button.setColour (juce::ComboBox::outlineColourId,
                      on && ! playing ? skin.buttonoutlineColourOn : skin.buttonoutlineColourOff);
    button.repaint();
}

void PeloxKvt1AudioProcessorEditor::refreshInterface()
{
    auto& processor = *ownerProcessor;
    auto& sequencer = processor.sequencer;
    const int page = processor.trackSelector;

    // Controls that buildInterface has not created yet are null and are skipped. This lambda
    // always colours a button as not playing.
    const auto toggle = [this] (juce::Button* button, bool on)
    {
        if (button != nullptr)
            setToggleColours (*button, on, false);
    };

    toggle (muteSoloButton.get(), sequencer.showMuteSoloColumn);
    toggle (editButton.get(), sequencer.showEditColumn);
    toggle (randomButton.get(), processor.showRandomColumn);
    toggle (mirrorButton.get(), sequencer.editAllVariations);
    toggle (playButton.get(), sequencer.playing);

    if (trackSelectorButton != nullptr)
    {
        trackSelectorButton->setButtonText (pageText (page));
        trackSelectorButton->setVisible (false);
    }

    // Visibility is touched only on a complete grid. Before the cells exist, or with any other
    // count, the cells keep their visibility.
    if (stepButtons.size() == numCells)
    {
        // On a single page, every cell is hidden first so that the other page's rows disappear. On
        // the all-tracks page nothing is hidden, and the loop below only shows cells.
        if (page != allTracksPage)
            for (auto* cell : stepButtons)
                cell->setVisible (false);

        for (int index = 0; index < numCells; ++index)
        {
            const int row = index / EngineLimits::numSteps;

            // Row numTracks is the accent row, which is shown on every page.
            if (row == EngineLimits::numTracks || isOnPage (row, page))
                stepButtons[index]->setVisible (true);
        }
    }

    const int editVariation = sequencer.editVariation;
    const int playingVariation = sequencer.currentVariation;

    // Every variation button is reset to the off colours, and then at most one is lit. The edited
    // variation gets the on colours; in follow mode the playing variation gets the playing colours
    // instead. Any other edit value leaves all four off.
    for (auto& button : variationButtons)
        toggle (button.get(), false);

    if (isVariation (editVariation) && variationButtons[editVariation] != nullptr)
        setToggleColours (*variationButtons[editVariation], true, false);
    else if (editVariation == followPlayingVariation && isVariation (playingVariation) &&
             variationButtons[playingVariation] != nullptr)
        setToggleColours (*variationButtons[playingVariation], false, true);

    for (int t = 0; t < EngineLimits::numTracks; ++t)
    {
        const auto& track = sequencer.tracks[t];
        auto& row = trackControls[t];
        const bool onPage = isOnPage (t, page);

        // A column's controls show only when both its switch is set and the track is on the
        // current page.
        showAll ({ &row.muteButton, &row.soloButton }, sequencer.showMuteSoloColumn && onPage);
        showAll ({ &row.nameButton, &row.soundButton, &row.reverseButton, &row.volumeSlider, &row.panSlider,
                   &row.volumeLabel, &row.attackSlider, &row.decaySlider, &row.attackLabel, &row.decayLabel,
                   &row.speedSlider, &row.speedLabel, &row.accentButton, &row.outputButton },
                 sequencer.showEditColumn && onPage);
        showAll ({ &row.randomLabel, &row.randomStepsButton, &row.randomVelocityButton, &row.realtimeLabel,
                   &row.rndVelMinSlider, &row.rndVelMaxSlider, &row.euclideanBeatsSlider, &row.euclideanLabel,
                   &row.euclideanOffsetSlider, &row.probabilitySlider, &row.diceImage },
                 processor.showRandomColumn && onPage);

        setToggleColours (row.muteButton, track.mute, false);
        setToggleColours (row.soloButton, track.solo, false);
        setToggleColours (row.reverseButton, track.reverse, false);
        setToggleColours (row.accentButton, track.useAccent, false);
        // The output button is always drawn in the off colours; its text carries the state
        // instead.
        setToggleColours (row.outputButton, false, false);

        // A track that keeps the default name shows its number instead.
        row.nameButton.setButtonText (track.name == "Name" ? "Track " + juce::String (t + 1) : track.name);
        // The bus is zero-based and shown one-based, with a star whenever a MIDI output channel is
        // set (-1 means none). For example, bus 1 with channel 3 gives "O2*", and bus 0 with
        // channel -1 gives "O1".
        row.outputButton.setButtonText ("O" + juce::String (track.outputBus.load() + 1) +
                                        (track.midiOutChannel.load() != -1 ? "*" : ""));

        // Without notification: moving a slider here must not reach sliderValueChanged, which would record
        // an undo entry or regenerate the Euclidean steps.
        const auto set = [] (juce::Slider& slider, float value)
        { slider.setValue (value, juce::dontSendNotification); };
        set (row.volumeSlider, track.volume);
        set (row.panSlider, track.pan);
        set (row.attackSlider, track.attack);
        set (row.decaySlider, track.decay);
        set (row.speedSlider, track.speed);
        set (row.rndVelMinSlider, track.rndVelMin);
        set (row.rndVelMaxSlider, track.rndVelMax);
        set (row.euclideanOffsetSlider, track.euclideanOffset);
        set (row.euclideanBeatsSlider, track.euclideanBeats);
        set (row.probabilitySlider, track.probability);
    }

    // In full-screen mode the controls live in the full-screen content, so the repaint goes there
    // rather than to the editor.
    if (processor.fullScreenMode)
    {
        // The window may already be gone (closed before this request was served).
        if (auto* window = processor.fullScreenWindow.get())
            window->repaint();

        if (auto* content = fullScreenContent.getComponent())
            content->repaint();
    }
    else
    {
        repaint();
    }
}

void PeloxKvt1AudioProcessorEditor::updatePatternLabel()
{
    // Nothing is done before buildInterface has made the pattern button.
    if (patternButton == nullptr)
        return;

    const auto& sequencer = ownerProcessor->sequencer;
    // A value of -1 means no pattern is queued.
    const int queued = sequencer.queuedPattern;

    // A pattern waiting for the end of the cycle shows in the playing colours until it is taken.
    if (sequencer.playing && queued != -1)
    {
        patternButton->setButtonText (patternText (queued));
        setToggleColours (*patternButton, false, true);
    }
    else
    {
        patternButton->setButtonText (patternText (sequencer.currentPattern));
        setToggleColours (*patternButton, false, false);
    }

    patternButton->repaint();
}

void PeloxKvt1AudioProcessorEditor::refreshVariationButtons()
{
    const auto& skin = ownerProcessor->skin;
    const auto& sequencer = ownerProcessor->sequencer;

    // A plain repaint: the cells draw whichever variation is now edited or playing.
    for (auto* cell : stepButtons)
        cell->repaint();

    const int editVariation = sequencer.editVariation;
    const int playingVariation = sequencer.currentVariation;

    // Follow mode: the playing variation gets the lit fill and the playing text colour, and every
    // other button gets the off colours. The outline always uses the off colour. If the playing
    // variation is out of range, all four stay off.
    if (editVariation == followPlayingVariation)
    {
        for (int i = 0; i < EngineLimits::numVariations; ++i)
        {
            if (auto* button = variationButtons[i].get())
            {
                const bool plays = i == playingVariation;
                button->setColour (juce::TextButton::buttonColourId,
                                   plays ? skin.menuButtonColourOn : skin.menuButtonColour);
                button->setColour (juce::TextButton::textColourOffId,
                                   plays ? skin.playVariationButtonColour : skin.buttonTextColourOff);
                button->setColour (juce::ComboBox::outlineColourId, skin.buttonoutlineColourOff);
                button->repaint();
            }
        }

        return;
    }

    // When a variation is edited directly, all buttons are set off and the edited one is set on.
    // Once the sequencer plays, the playing variation's text is set to yellow on top of that, even
    // when it is the edited one.
    for (auto& button : variationButtons)
        if (button != nullptr)
            setToggleColours (*button, false, false);

    if (isVariation (editVariation) && variationButtons[editVariation] != nullptr)
        setToggleColours (*variationButtons[editVariation], true, false);

    // While another variation is edited, the playing one keeps a yellow letter.
    if (sequencer.playing && isVariation (playingVariation) && variationButtons[playingVariation] != nullptr)
    {
        variationButtons[playingVariation]->setColour (juce::TextButton::textColourOffId, juce::Colours::yellow);
        variationButtons[playingVariation]->repaint();
    }
}

void PeloxKvt1AudioProcessorEditor::repaintStepButtons (bool invalidateCache, int step)
{
    const int numCells = stepButtons.size();

    // OwnedArray's operator[] gives null for an index out of range, so a missing cell is skipped.
    auto repaintCell = [&] (int index)
    {
        if (auto* cell = stepButtons[index])
        {
            if (invalidateCache)
                cell->paintedValues[0] = cell->paintedValues[1] = 0xFF;

            cell->repaint();
        }
    };

    // Step -1, or any negative step, repaints the whole grid, including the accent row.
    if (step < 0)
    {
        for (int i = 0; i < numCells; ++i)
            repaintCell (i);

        return;
    }

    // The column's cells lie numSteps apart, one in each track row plus the accent row. A step at
    // or past numSteps repaints nothing. On a grid smaller than expected, for example size 0
    // before it is built, the index check keeps every repaint inside the array.
    for (int row = 0; row <= EngineLimits::accentRow; ++row)
    {
        const int index = step + EngineLimits::numSteps * row;

        if (step < EngineLimits::numSteps && index < numCells)
            repaintCell (index);
    }
}
