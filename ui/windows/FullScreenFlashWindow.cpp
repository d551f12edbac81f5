/*
 * Runs one flash window: startFlash lights it and the timer's single callback brings back the back
 * colour, a click hides the help text, toggles full screen or opens an options dialog, and the
 * close button only records the window's index in the processor. toRecord and fromRecord carry its
 * settings to and from a FlashWindowRecord, with normalBounds as the size kept while full screen.
 */
#include "ui/windows/FullScreenFlashWindow.h"

#include "engine/platform/Notifier.h"
#include "engine/processor/PluginProcessor.h"
#include "engine/state/FlashWindowRecord.h"
#include "ui/controls/ComboBoxCloseItem.h"
#include "ui/editor/PluginEditor.h"

namespace
{
    constexpr float helpFontHeight = 26.0f;
    constexpr int helpMaximumLines = 10;
    constexpr int numTrackChoices = 4; // the options offer tracks 1..4

    // The options dialog's buttons.
    constexpr int saveResult = 1, cancelResult = 0;

    // Null when no display exists at all; otherwise the display Displays picks for bounds, which
    // is the one goFullScreen covers.
    const juce::Displays::Display* displayHolding (juce::Rectangle<int> bounds)
    {
        auto& displays = juce::Desktop::getInstance().getDisplays();

        if (displays.getPrimaryDisplay() == nullptr)
            return nullptr;

        return displays.getDisplayForRect (bounds);
    }

    juce::String colourText (juce::Colour colour)
    {
        // With alpha included this gives the eight hex digits AARRGGBB that the dialog shows and
        // Colour::fromString reads back.
        return colour.toDisplayString (true);
    }
} // namespace

FullScreenFlashWindow::FullScreenFlashWindow (PeloxKvt1AudioProcessor& owner)
    : juce::DocumentWindow (juce::String (PeloxKvt1AudioProcessorEditor::productName) + " Flash Window",
                            juce::Colours::black, juce::DocumentWindow::allButtons,
                            juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr),
      processor (&owner)
{
    setUsingNativeTitleBar (true);

    // Centring needs a display, so a window kept off the desktop only takes its default size.
    if (isOnDesktop())
        centreWithSize (defaultWidth, defaultHeight);
    else
        setSize (defaultWidth, defaultHeight);

    setVisible (true);
    setAlwaysOnTop (true);
    setResizable (true, true);
    toFront (true);
}

FullScreenFlashWindow::~FullScreenFlashWindow()
{
    stopTimer();
}

//==============================================================================
void FullScreenFlashWindow::paint (juce::Graphics& g)
{
    if (helpText.isNotEmpty())
    {
        // The help text sits on black whatever backColour is, until a click or the end of a flash
        // clears it.
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font ("Verdana", "Normal", helpFontHeight));
        g.drawFittedText (helpText, getLocalBounds(), juce::Justification::centred, helpMaximumLines);
        return;
    }

    g.fillAll (flashOn ? flashColour : backColour);
}

void FullScreenFlashWindow::startFlash()
{
    flashOn = true;
    repaint();
    // A flash time of 0 or below, as a non-numeric entry in the options gives, still lights the
    // window for 1 ms.
    startTimer (juce::jmax (1, flashTime));
}

void FullScreenFlashWindow::timerCallback()
{
    stopTimer();
    flashOn = false;
    // Ending a flash also clears the help text, so the first flash removes it.
    helpText = {};
    repaint();
}

//==============================================================================
void FullScreenFlashWindow::mouseUp (const juce::MouseEvent& event)
{
    // While the help text shows, a click of any button only hides it.
    if (helpText.isNotEmpty())
        helpText = {};
    else if (event.mods.isRightButtonDown())
        showOptions();
    else
        toggleFullScreen();

    repaint();
}

void FullScreenFlashWindow::showOptions()
{
    // Following no track, the window starts from track 1, even when the dialog is cancelled.
    if (flashTrack == -1)
        flashTrack = 0;

    juce::AlertWindow options ("Flash Window Options", {}, juce::MessageBoxIconType::NoIcon);

    juce::StringArray trackNames;

    for (int track = 1; track <= numTrackChoices; ++track)
        trackNames.add ("Track " + juce::String (track));

    options.addComboBox ("Track", trackNames, "Flash Track: ");

    // A stored track outside the offered ones shows no selection.
    if (auto* trackBox = options.getComboBoxComponent ("Track"))
        trackBox->setSelectedId (flashTrack >= 0 && flashTrack < numTrackChoices ? flashTrack + 1 : 0,
                                 juce::dontSendNotification);

    ComboBoxCloseItem::attachAll (options);
    options.addTextEditor ("Time", juce::String (flashTime), "Flash Time (ms): ");
    options.addTextEditor ("FlashColour", colourText (flashColour), "Flash Colour (AARRGGBB): ");
    options.addTextEditor ("BackColour", colourText (backColour), "Back Colour (AARRGGBB): ");
    options.addButton ("Save", saveResult, juce::KeyPress (juce::KeyPress::returnKey));
    options.addButton ("Cancel", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
    const int result = Notifier::runDialogOnTop (options, &juce::LookAndFeel::getDefaultLookAndFeel());

    // Any result other than cancelResult, such as Return's Save, keeps the entries.
    if (result == cancelResult)
        return;

    const auto* trackBox = options.getComboBoxComponent ("Track");
    // Item ids run from 1, so id 3 (Track 3) gives flashTrack 2, and no selection (id 0) gives -1,
    // following no track.
    flashTrack = (trackBox != nullptr ? trackBox->getSelectedId() : 0) - 1;
    flashTime = options.getTextEditorContents ("Time").getIntValue();
    flashColour = juce::Colour::fromString (options.getTextEditorContents ("FlashColour"));
    backColour = juce::Colour::fromString (options.getTextEditorContents ("BackColour"));
}

void FullScreenFlashWindow::toggleFullScreen()
{
    if (fullScreen)
    {
        fullScreen = false;
        setResizable (true, true);

        // setFullScreen is only asked of a window on the desktop; off it, the saved bounds are
        // just put back.
        if (isOnDesktop())
            setFullScreen (false);

        setBounds (normalBounds);
    }
    else
    {
        fullScreen = true;
        // The bounds are saved before goFullScreen resizes the window; leaving full screen
        // restores them.
        normalBounds = getBounds();
        goFullScreen();
    }
}

void FullScreenFlashWindow::goFullScreen()
{
    setResizable (false, false);

    // Off the desktop (no display) there is nothing to cover: the window only records its state.
    if (const auto* display = isOnDesktop() ? displayHolding (getBounds()) : nullptr)
    {
        setFullScreen (true);
        setBounds (display->totalArea);
    }

    repaint();
    toFront (true);
}

void FullScreenFlashWindow::closeButtonPressed()
{
    if (processor == nullptr)
        return;

    const auto& windows = processor->flashWindows;

    // Windows are matched by pointer; a window not in the processor's list stores nothing, and
    // deleting is left to whoever reads flashWindowToClose.
    for (size_t index = 0; index < windows.size(); ++index)
        if (windows[index].get() == this)
            processor->flashWindowToClose.store ((int) index);
}

//==============================================================================
FlashWindowRecord FullScreenFlashWindow::toRecord() const
{
    FlashWindowRecord record;
    record.flashTrack = flashTrack;
    record.flashTime = flashTime;
    record.fullScreen = fullScreen;
    // While full screen the record keeps the bounds to return to, not the display's area, so a
    // restored window can leave full screen to its earlier size.
    record.bounds = fullScreen ? normalBounds : getBounds();
    record.flashColour = flashColour;
    record.backColour = backColour;
    return record;
}

FullScreenFlashWindow* FullScreenFlashWindow::fromRecord (PeloxKvt1AudioProcessor& owner,
                                                          const FlashWindowRecord& record)
{
    auto window = std::make_unique<FullScreenFlashWindow> (owner);
    window->flashTrack = record.flashTrack;
    window->flashTime = record.flashTime;
    window->fullScreen = record.fullScreen;
    // normalBounds takes the stored bounds too, so leaving full screen after a restore returns to
    // them.
    window->normalBounds = record.bounds;
    window->flashColour = record.flashColour;
    window->backColour = record.backColour;
    // The bounds are set before goFullScreen, which picks the display holding them.
    window->setBounds (record.bounds);

    if (window->fullScreen)
        window->goFullScreen();

    return window.release();
}
