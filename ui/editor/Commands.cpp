// The editor's button handler: per-track commands by component ID, top-bar commands by button. Everything
// runs on the message thread, inside the click, and returns after any menu or dialog it opened has closed.

#include "ui/editor/PluginEditor.h"

#include "engine/platform/Notifier.h"
#include "ui/controls/HelpFile.h"
#include "ui/windows/FullScreenWindow.h"

namespace
{
    constexpr int helpFontHeight = 20;
    constexpr int helpWidth = 400, helpHeight = 520;
} // namespace

// A button that handleTrackCommand takes never reaches the top-bar handler. Variation buttons are
// looked for afterwards, so their look is refreshed after the handler has changed the edited
// variation.
void PeloxKvt1AudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (! handleTrackCommand (*button))
        handleTopBarCommand (*button);

    for (auto& variationButton : variationButtons)
    {
        if (variationButton.get() == button)
        {
            refreshVariationButtons();
            break;
        }
    }
}

void PeloxKvt1AudioProcessorEditor::handleTopBarCommand (juce::Button& button)
{
    auto& processor = *ownerProcessor;
    auto& sequencer = processor.sequencer;
    const auto is = [&button] (const auto& member) { return member.get() == &button; };

    if (is (playButton))
    {
        togglePlay();
    }
    else if (is (patternButton))
    {
        openPatternMenu();
    }
    else if (is (nextPatternButton))
    {
        changePattern (1);
    }
    else if (is (previousPatternButton))
    {
        changePattern (-1);
    }
    else if (is (mirrorButton))
    {
        sequencer.editAllVariations = ! sequencer.editAllVariations;
        setToggleColours (*mirrorButton, sequencer.editAllVariations, false);
    }
    else if (is (undoButton) || is (redoButton))
    {
        // One branch for both buttons: true asks for a redo, false for an undo.
        processor.applyUndo (is (redoButton));
    }
    else if (is (muteSoloButton))
    {
        toggleColumn (sequencer.showMuteSoloColumn);
    }
    else if (is (editButton))
    {
        toggleColumn (sequencer.showEditColumn);
    }
    else if (is (randomButton))
    {
        toggleColumn (processor.showRandomColumn);
    }
    else if (is (openInterfaceButton))
    {
        // A click while the full-screen window exists only raises it, so no second window is
        // built.
        if (processor.fullScreenWindow != nullptr)
            processor.fullScreenWindow->toFront (true);
        else
            openFullScreenInterface();
    }
    else if (is (fullscreenToggle))
    {
        // While stopped this only queues the close for the timer, then leaves full-screen mode;
        // while playing it shows the refusal and nothing else changes.
        closeFullScreenWindow();

        if (! sequencer.playing.load())
        {
            processor.fullScreenMode = false;
            rebuildInterfaceRequest.store (true);
        }
        else
        {
            // Refused: full-screen mode stays on, and so does the toggle that shows it.
            fullscreenToggle->setToggleState (true, juce::dontSendNotification);
        }
    }
    else if (is (closeButton))
    {
        closeFullScreenWindow();
    }
    else if (is (helpButton))
    {
        showInterfaceHelp();
    }
    else if (is (settingsButton))
    {
        openSettingsWindow();
    }
    else
    {
        // Clicking the variation being edited sets editVariation to numVariations, one past the
        // last index; any other button selects its own. With editVariation 2, button 2 gives
        // numVariations and button 0 gives 0.
        for (int i = 0; i < EngineLimits::numVariations; ++i)
            if (is (variationButtons[i]))
                sequencer.editVariation = sequencer.editVariation == i ? EngineLimits::numVariations : i;
    }
}

void PeloxKvt1AudioProcessorEditor::toggleColumn (bool& shown)
{
    // Flips the flag and raises all three request counters, since a column shown or hidden touches
    // refresh, layout and step drawing.
    shown = ! shown;
    refreshRequests.fetch_add (1);
    layoutRequests.fetch_add (1);
    stepRedrawRequests.fetch_add (1);
}

void PeloxKvt1AudioProcessorEditor::changePattern (int direction)
{
    auto& sequencer = ownerProcessor->sequencer;
    const int current = sequencer.currentPattern;
    const int lastPattern = EngineLimits::numPatterns - 1;

    if (sequencer.playing.load())
    {
        // While playing the change is queued and taken at the end of the cycle.
        sequencer.previousPattern = current;
        const int queued = sequencer.queuedPattern;
        // Presses stack on the queued pattern: playing 2 with nothing queued (-1), two presses of
        // next queue 3, then 4. A step below 0 or past the last pattern leaves the queue as it
        // was.
        const int from = queued == -1 ? current : queued;
        const int to = from + direction;

        if (to >= 0 && to <= lastPattern)
            sequencer.queuedPattern = to;
    }
    else
    {
        const int to = current + direction;

        if (to >= 0 && to <= lastPattern)
        {
            sequencer.currentPattern = to;

            // Only a step forward clears previousPattern; a step back keeps it.
            if (direction > 0)
                sequencer.previousPattern = -1;

            // The cells show the new pattern from the engine's bytes; their paint caches stay valid.
            for (auto* stepButton : stepButtons)
                stepButton->repaint();
        }
    }

    // Raised even when the step was out of range and nothing changed.
    patternLabelRequests.fetch_add (1);
}

void PeloxKvt1AudioProcessorEditor::closeFullScreenWindow()
{
    auto* window = ownerProcessor->fullScreenWindow.get();

    if (window == nullptr)
        return;

    if (! ownerProcessor->sequencer.playing.load())
    {
        // The timer deletes the window, never a callback of the window or of a control in it.
        closeFullScreenRequest.store (true);
        return;
    }

    // While playing the window stays open and the overlay says why.
    showStatusOverlay (FullScreenWindow::refusedCloseText, FullScreenWindow::refusedCloseMinimumMs);
}

void PeloxKvt1AudioProcessorEditor::togglePlay()
{
    auto& processor = *ownerProcessor;

    // Only a start is refused without running audio output; a stop always goes through.
    if (! processor.sequencer.playing.load() && ! processor.isAudioOutputRunning())
    {
        showStatusOverlay (noAudioDeviceText, 4000);
        return;
    }

    processor.transportRequest.store (
        (int) (processor.sequencer.playing.load() ? TransportRequest::stop : TransportRequest::start));
    patternLabelRequests.fetch_add (1);
}

void PeloxKvt1AudioProcessorEditor::showStatusOverlay (const juce::String& text, juce::uint32 minimumMs)
{
    // The overlay covers the full-screen window while it exists, otherwise the editor, at the
    // area's full size.
    juce::Component* area = ownerProcessor->fullScreenWindow.get();

    if (area == nullptr)
        area = this;

    overlayLabel.setText (text, juce::dontSendNotification);
    overlayLabel.setJustificationType (juce::Justification::centred);
    overlayLabel.setBounds (0, 0, area->getWidth(), area->getHeight());
    overlayLabel.setVisible (true);
    overlayLabel.toFront (false);
    // A later call overwrites both the time and the minimum, restarting the count.
    overlayShownAt = juce::Time::getApproximateMillisecondCounter();
    overlayMinimumMs = minimumMs;
}

std::unique_ptr<juce::TextEditor> PeloxKvt1AudioProcessorEditor::makeInterfaceHelpText() const
{
    // With sayMissing a missing file shows the line naming it, not an empty box.
    const auto lines =
        HelpFile::readLines (ownerProcessor->dataPath, "Interface.txt", HelpFile::WhenMissing::sayMissing);

    auto text = std::make_unique<juce::TextEditor>();
    text->setMultiLine (true, true);
    text->setReturnKeyStartsNewLine (true);
    text->setReadOnly (true);
    text->setScrollbarsShown (true);
    text->setCaretVisible (false);
    text->setPopupMenuEnabled (true);
    // A default Colour is fully transparent, so no outline or shadow is drawn.
    text->setColour (juce::TextEditor::outlineColourId, juce::Colour());
    text->setColour (juce::TextEditor::shadowColourId, juce::Colour());
    text->setFont (juce::Font ("Verdana", "Normal", (float) helpFontHeight));
    text->setText (lines.joinIntoString ("\n"));
    // Sized before it is added: the alert window lays custom components out at their own size.
    text->setBounds (0, 0, helpWidth, helpHeight);
    return text;
}

void PeloxKvt1AudioProcessorEditor::showInterfaceHelp()
{
    // Declared before the window, so it is destroyed after it: the window only points at the text
    // editor and never deletes it.
    const auto text = makeInterfaceHelpText();
    juce::AlertWindow window (juce::String (productName) + " Help", {}, juce::MessageBoxIconType::NoIcon);
    window.addCustomComponent (text.get());
    window.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    Notifier::runDialogOnTop (window, lookAndFeel.get());
}
