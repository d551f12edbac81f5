#include "ui/editor/PluginEditor.h"

#include "engine/platform/Notifier.h"
#include "engine/platform/RegistryStandIn.h"
#include "ui/editor/LogoCorner.h"
#include "ui/lookandfeel/PKVT1LookAndFeel.h"
#include "ui/lookandfeel/TypefaceWarmUp.h"
#include "ui/windows/FullScreenFlashWindow.h"
#include "ui/windows/FullScreenWindow.h"
#include "ui/windows/PClockMatrixWindow.h"

namespace
{
    // The size of the editor while it shows only the data-folder message.
    constexpr int unloadedWidth = 720;
    constexpr int unloadedHeight = 400;

    // The data-folder message: darkened background, large orange-red text on one line.
    constexpr float messageDarkening = 0.88f;
    constexpr float messageFontHeight = 28.0f;

    // The size a rebuild outside full-screen mode asks for (the constrainer's minimum raises it).
    constexpr int rebuildWidth = 800, rebuildHeight = 600;

    constexpr int numRows = EngineLimits::numTracks + 1; // the tracks and the accent row
    constexpr int numCells = numRows * EngineLimits::numSteps;

    bool isValidColumn (int column) noexcept
    {
        return column >= 0 && column < EngineLimits::numSteps;
    }
} // namespace

//==============================================================================
PeloxKvt1AudioProcessorEditor::PeloxKvt1AudioProcessorEditor (PeloxKvt1AudioProcessor& owner)
    : juce::AudioProcessorEditor (owner), ownerProcessor (&owner), refreshRequests (owner.refreshRequests),
      patternLabelRequests (owner.patternLabelRequests)
{
    // The interface measures and draws text from here on: the typeface list a program start began is needed now.
    TypefaceWarmUp::finish();

    lookAndFeel = std::make_unique<PKVT1LookAndFeel>();
    lookAndFeel->processor = ownerProcessor;
    lookAndFeel->paintCache = &paintCache;
    lookAndFeel->useSansSerifTypeface ("Verdana");
    setLookAndFeel (lookAndFeel.get());

    for (auto& row : trackControls)
        for (auto* slider : row.sliders())
            slider->processor = ownerProcessor;

    installSliderHooks();
    ownerProcessor->setEditorActive (true);

    addMouseListener (&inputWake, true);

    // A click on the editor's background or on a step cell (which takes no focus itself) gives the editor the
    // keyboard focus, so the keyboard commands reach keyPressed.
    setWantsKeyboardFocus (true);

    if (ownerProcessor->isLoaded())
        startInterface();
    else
        setSize (unloadedWidth, unloadedHeight);
}

PeloxKvt1AudioProcessorEditor::~PeloxKvt1AudioProcessorEditor()
{
    stopTimer();
    removeMouseListener (&inputWake);

    if (auto* content = fullScreenContent.getComponent())
        content->removeMouseListener (&inputWake);
    setLookAndFeel (nullptr);

    auto& processor = *ownerProcessor;
    processor.setEditorActive (false);
    processor.interfaceHooks.readSliderValue = nullptr;
    processor.interfaceHooks.restoreSliderValue = nullptr;

    if (processor.isLoaded())
    {
        // In full-screen mode the editor is only the small panel: its size is not the window size to keep.
        if (! processor.fullScreenMode && processor.settingsFile != nullptr)
        {
            processor.settingsFile->setValue ("WindowSizeW", juce::String (getWidth()));
            processor.settingsFile->setValue ("WindowSizeH", juce::String (getHeight()));
        }

        if (processor.fullScreenWindow != nullptr)
        {
            if (auto* content = fullScreenContent.getComponent())
                content->setLookAndFeel (nullptr);

            processor.fullScreenWindow->setLookAndFeel (nullptr);
            processor.fullScreenWindow.reset();
        }
    }
}

void PeloxKvt1AudioProcessorEditor::startInterface()
{
    if (ownerProcessor->fullScreenMode)
        openFullScreenInterface();
    else
        buildInterface (*this);

    startTimer (firstTickDelayMs);
}

void PeloxKvt1AudioProcessorEditor::installSliderHooks()
{
    auto& hooks = ownerProcessor->interfaceHooks;

    hooks.readSliderValue = [this] (const SliderReference& reference) -> std::optional<float>
    {
        if (auto* slider = findTrackSlider (reference.track, reference.componentId))
            return (float) slider->getValue();

        return std::nullopt;
    };

    hooks.restoreSliderValue = [this] (const SliderReference& reference, float value)
    {
        if (auto* slider = findTrackSlider (reference.track, reference.componentId))
        {
            slider->setValue (value, juce::dontSendNotification);
            slider->repaint();
            sliderValueChanged (slider);
        }
    };
}

PSlider* PeloxKvt1AudioProcessorEditor::findTrackSlider (int track, const juce::String& componentId)
{
    if (track < 0 || track >= EngineLimits::numTracks || componentId.isEmpty())
        return nullptr;

    for (auto* slider : trackControls[track].sliders())
        if (slider->getComponentID() == componentId)
            return slider;

    return nullptr;
}

juce::Component& PeloxKvt1AudioProcessorEditor::layoutArea()
{
    if (auto* window = ownerProcessor->fullScreenWindow.get())
        return *window;

    return *this;
}

//==============================================================================
void PeloxKvt1AudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto& processor = *ownerProcessor;
    g.fillAll (processor.skin.version == 2 ? juce::Colour::fromString ("FF292928") : juce::Colours::black);

    if (processor.isLoaded())
    {
        if (! processor.fullScreenMode)
            paintInterface (g, *this);

        return;
    }

    if (processor.dataFolderMessage.isNotEmpty())
    {
        g.fillAll (juce::Colours::black.withAlpha (messageDarkening));
        g.setColour (juce::Colours::orangered);
        g.setFont (messageFontHeight);
        g.drawFittedText (processor.dataFolderMessage, getLocalBounds(), juce::Justification::centred, 1, 0.0f);
    }
}

void PeloxKvt1AudioProcessorEditor::paintInterface (juce::Graphics& g, juce::Component& area)
{
    const auto& processor = *ownerProcessor;
    const auto& skin = processor.skin;
    const int width = area.getWidth();
    const int height = area.getHeight();

    g.setOpacity (1.0f);

    if (! interfaceBuilt || stepButtons.isEmpty())
    {
        g.fillAll (skin.backgroundColour);
        return;
    }

    const bool showMuteSolo = processor.sequencer.showMuteSoloColumn;
    const bool showEdit = processor.sequencer.showEditColumn;
    const bool showRandom = processor.showRandomColumn;
    const bool anyColumn = showMuteSolo || showEdit || showRandom;
    const auto& firstCell = *stepButtons.getFirst();
    const auto& lastCell = *stepButtons.getLast();

    if (skin.version == 1)
    {
        g.fillAll (skin.backgroundColour);

        if (skin.logoImage.isValid())
            g.drawImageAt (skin.logoImage, 0, 0);

        // The width of the left column: the shown control groups and the gaps between them.
        int leftColumn = (showMuteSolo ? 48 : 0) + (showEdit ? 248 : 0) + (showRandom ? 214 : 0);

        if (showEdit && showMuteSolo)
            leftColumn += 14;

        if (showRandom && (showEdit || showMuteSolo))
            leftColumn += 12;

        // The top bar is 40 high and the row header 22; the grid keeps 22 on each side.
        const bool halfTracks = processor.trackSelector == 1 || processor.trackSelector == 2;
        const int rows = halfTracks ? 4 : 8;
        const int rowHeight = (height - 74) / (rows + 1);
        const int stepWidth = (width - leftColumn - 44) / EngineLimits::numSteps;

        g.setColour (skin.lineHColour);

        for (int i = 1; i <= rows; ++i)
        {
            const auto y = (float) (62 + rowHeight * i);
            g.drawLine (0.0f, y, (float) width, y, 2.0f);
        }

        g.setColour (skin.lineVColour);

        for (int i = 1; i < EngineLimits::numSteps; ++i)
        {
            const auto x = (float) (leftColumn + 22 + stepWidth * i);
            g.drawLine (x, 40.0f, x, (float) height, 2.0f);
        }

        const int leftBand = showMuteSolo ? 14 : showEdit ? 6 : showRandom ? 2 : 22;
        const int bottom = lastCell.getBottom();
        const int right = lastCell.getRight();

        juce::Array<juce::Rectangle<int>> bands (juce::Rectangle<int> { 0, 40, width, 22 },
                                                 juce::Rectangle<int> { 0, 40, leftBand, height - 40 },
                                                 juce::Rectangle<int> { 0, bottom, width, bottom },
                                                 juce::Rectangle<int> { right, 40, width - right, height - 40 });

        if (anyColumn)
            bands.add ({ 0, lastCell.getY(), firstCell.getX(), height - lastCell.getY() });

        for (auto& band : bands)
        {
            g.setColour (skin.backgroundColour);
            g.fillRect (band);
            g.setColour (skin.frameColour);
            g.fillRect (band);
        }

        // The background is scaled once per size; a zero-sized area has nothing to cache.
        if (width > 0 && height > 0)
        {
            if (backgroundCache.isNull() || backgroundCache.getWidth() != width ||
                backgroundCache.getHeight() != height)
            {
                backgroundCache = juce::Image (juce::Image::ARGB, width, height, true);
                juce::Graphics cacheGraphics (backgroundCache);
                cacheGraphics.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

                if (skin.backgroundImage.isValid())
                    cacheGraphics.drawImage (skin.backgroundImage, 0, 0, width, height, 0, 0,
                                             skin.backgroundImage.getWidth(), skin.backgroundImage.getHeight());
            }

            g.setOpacity (skin.backgroundOpacity);
            g.drawImageAt (backgroundCache, 0, 0);
        }

        return;
    }

    // The composed background is kept per window size; drawn unscaled, only the clipped region costs.
    if (paintCache.isEnabled())
    {
        const auto background = paintCache.background (skin.backgroundSlices, width, height);

        if (background.isValid())
            g.drawImageAt (background, 0, 0, false);
    }
    else
    {
        PKVT1LookAndFeel::drawNineSlice (g, skin.backgroundSlices, 0, 0, width, height, true);
    }

    if (skin.undoBackgroundImage.isValid())
        g.drawImageAt (skin.undoBackgroundImage, 344, 128);

    if (anyColumn)
    {
        const int firstRow = processor.trackSelector == 2 ? 4 : 0;
        const int lastRow = processor.trackSelector == 1 ? 3 : EngineLimits::numTracks - 1;
        const int left = skin.offsets[0];
        const int right = skin.offsets[2];

        for (int row = firstRow; row <= lastRow; ++row)
        {
            const int y = stepButtons[row * EngineLimits::numSteps]->getBottom();
            const juce::Rectangle<int> separator (left - 10, y - 2, width - right - left, 1);
            g.setColour (juce::Colour::fromString ("8896959A"));
            g.fillRect (separator);
            g.setColour (juce::Colour::fromString ("4496959A"));
            g.fillRect (separator);
        }
    }
}

void PeloxKvt1AudioProcessorEditor::resized()
{
    if (ownerProcessor->fullScreenMode || ! interfaceBuilt)
        return;

    layoutInterface (layoutArea());
    paintCache.dropControlPictures(); // controls of the old size; the background and cells follow their sizes
    stepRedrawRequests.fetch_add (1);
}

bool PeloxKvt1AudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    return handleKeyPress (key, *this);
}

//==============================================================================
void PeloxKvt1AudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    if (slider == nullptr)
        return;

    const auto id = slider->getComponentID();

    if (id.isEmpty() || ! id.contains ("="))
        return;

    const int track = id.fromFirstOccurrenceOf ("=", false, false).getIntValue();

    if (track < 0 || track >= EngineLimits::numTracks)
        return;

    const auto value = (float) slider->getValue();
    auto& target = ownerProcessor->sequencer.tracks[track];

    // The first key the ID contains wins: no key occurs inside another one.
    const std::pair<const char*, RelaxedAtomic<float> SequencerTrack::*> plainKeys[] = {
        { "Volume", &SequencerTrack::volume },
        { "Attack", &SequencerTrack::attack },
        { "Decay", &SequencerTrack::decay },
        { "Speed", &SequencerTrack::speed },
        { "Pan", &SequencerTrack::pan },
        { "RndVelMin", &SequencerTrack::rndVelMin },
        { "RndVelMax", &SequencerTrack::rndVelMax },
        { "Random", &SequencerTrack::probability },
    };

    for (auto& [key, field] : plainKeys)
    {
        if (id.contains (key))
        {
            target.*field = value;
            return;
        }
    }

    // The Euclidean sliders regenerate the track's steps, but only for a real change.
    const std::pair<const char*, RelaxedAtomic<float> SequencerTrack::*> euclideanKeys[] = {
        { "EuclideanBeats", &SequencerTrack::euclideanBeats },
        { "EuclideanOffset", &SequencerTrack::euclideanOffset },
    };

    for (auto& [key, field] : euclideanKeys)
    {
        if (id.contains (key))
        {
            if ((float) (target.*field) == value)
                return;

            target.*field = value;
            ownerProcessor->applyEuclidean (track);
            refreshRequests.fetch_add (1);
            return;
        }
    }
}

//==============================================================================
void PeloxKvt1AudioProcessorEditor::mouseUp (const juce::MouseEvent& event)
{
    const auto& processor = *ownerProcessor;

    if (processor.dataFolderMessage.isNotEmpty())
    {
        chooseDataFolder();
        return;
    }

    if (processor.fullScreenMode)
        return;

    if (isInLogoCorner (processor.skin.version, event.getPosition()))
        showAboutBox (lookAndFeel.get());
}

void PeloxKvt1AudioProcessorEditor::chooseDataFolder()
{
    auto& processor = *ownerProcessor;
    const auto chosen = Notifier::seam().chooseFolder (juce::String (productName) + " Data Folder", juce::File());

    if (chosen == juce::File())
    {
        repaint();
        return;
    }

    processor.dataPath = juce::File::addTrailingSeparator (chosen.getFullPathName());
    const auto& path = processor.dataPath;
    const bool valid = path.isNotEmpty() && juce::File (path).isDirectory() && juce::File (path + "Skins").exists();

    if (valid)
    {
        writeRegistryString ("Data Path", path);

        // The loader applies a state the host handed over before the folder was known.
        processor.loadSettingsAndSkin();

        if (processor.isLoaded())
        {
            processor.dataFolderMessage = {};
            startInterface();
        }
    }
    else
    {
        processor.dataPath = {};
        processor.dataFolderMessage = invalidFolderMessage;
    }

    repaint();
}

void PeloxKvt1AudioProcessorEditor::showAboutBox (juce::LookAndFeel* boxLookAndFeel)
{
    juce::AlertWindow about ({}, {}, juce::MessageBoxIconType::NoIcon);
    about.setLookAndFeel (boxLookAndFeel);
    about.addTextBlock (juce::String (productName) + "\nDrum pattern step sequencer and sample player\n\nVersion " +
                        productVersion);
    about.addButton ("Close", 1, juce::KeyPress (juce::KeyPress::returnKey));
    Notifier::seam().runDialog (about);
    about.setLookAndFeel (nullptr);
}

//==============================================================================
bool PeloxKvt1AudioProcessorEditor::timerHasWork() const
{
    const auto& processor = *ownerProcessor;

    return processor.sequencer.playing || firstTimerTick || overlayShownAt != 0 || openClockMatrixRequest ||
           refreshRequests.load() > 0 || patternLabelRequests.load() > 0 || layoutRequests.load() > 0 ||
           stepRedrawRequests.load() > 0 || closeFullScreenRequest.load() || rebuildInterfaceRequest.load() ||
           processor.flashWindowToClose.load() >= 0 || processor.flashRequests.load() != 0 ||
           processor.transportDisplayRequest.load() || processor.playColumnRequest.load() ||
           processor.euclideanRequests.load() != 0 || processor.soundLoadReport.hasPendingReport() ||
           processor.stateLoadNotice.isNotEmpty();
}

void PeloxKvt1AudioProcessorEditor::wakeTimer()
{
    quietTicks = 0;

    if (isTimerIdle())
        startTimer (tickIntervalMs);
}

void PeloxKvt1AudioProcessorEditor::timerCallback()
{
    stopTimer();
    auto& processor = *ownerProcessor;
    quietTicks = timerHasWork() ? 0 : quietTicks + 1;

    // Full-screen upkeep: the window stays over the whole main display.
    keepFullScreenWindowOnDisplay();

    // The track-name and status overlay goes after its show time.
    if (overlayShownAt != 0 &&
        juce::Time::getApproximateMillisecondCounter() - overlayShownAt >
            juce::jmax ((juce::uint32) juce::jmax (0, processor.trackNameShowTime), overlayMinimumMs))
    {
        overlayShownAt = 0;
        overlayMinimumMs = 0;
        overlayLabel.setVisible (false);
    }

    // A cell lit by the pointer goes dark once the pointer has left, also when a dialog kept its exit from it.
    for (auto* cell : stepButtons)
        cell->repaintIfPointerLeft();

    serveEngineHandOffs();

    if (openClockMatrixRequest)
    {
        openClockMatrixRequest = false;
        PClockMatrixWindow::open (processor);
    }

    if (firstTimerTick && interfaceBuilt && patternButton != nullptr)
    {
        firstTimerTick = false;
        patternLabelRequests.fetch_add (1);
        refreshRequests.fetch_add (1);
    }

    serveCounters();

    if (closeFullScreenRequest.load())
    {
        processor.fullScreenWindow.reset();
        closeFullScreenRequest.store (false);

        // The panel's window and the flash windows were under it: without a compositor the X server does not
        // always ask for them again, and a window left unpainted keeps showing the interface that covered it.
        // The window system takes the full-screen window away after this returns, and a paint made before that
        // can land under it: they are painted once more when it has surely gone.
        repaintUncoveredWindows();
        juce::Timer::callAfterDelay (uncoveredRepaintDelayMs,
                                     [safe = juce::Component::SafePointer<PeloxKvt1AudioProcessorEditor> (this)] {
                                         if (safe != nullptr)
                                             safe->repaintUncoveredWindows();
                                     });
    }

    if (rebuildInterfaceRequest.load())
    {
        if (processor.fullScreenMode)
        {
            openFullScreenInterface();
        }
        else
        {
            buildInterface (*this);
            // Never below the constrainer's minimum, which the resize corner enforces only while dragging.
            setSize (juce::jmax (rebuildWidth, constrainer.getMinimumWidth()),
                     juce::jmax (rebuildHeight, constrainer.getMinimumHeight()));
            keepWindowOnItsDisplay();
        }

        rebuildInterfaceRequest.store (false);
    }

    // The sounds loading in the background (a session's, or all after a change of the device's rate), counted.
    soundLoadStatus.show (processor.rateConverter.getProgress());

    // The sounds a loaded state could not load, as one message over the interface that now shows the state, once
    // they have all been tried. The standalone program reads its state before its window exists, so the report
    // waited for this tick.
    processor.soundLoadReport.showPendingReport();

    if (processor.stateLoadNotice.isNotEmpty())
        Notifier::showMessageBox (Notifier::Icon::warning, "Session cut short",
                                  std::exchange (processor.stateLoadNotice, {}));

    // What this tick served may have raised more (a refresh asks for the pattern label): checked again.
    if (timerHasWork())
        quietTicks = 0;

    startTimer (quietTicks >= idleAfterTicks ? idleTickIntervalMs : tickIntervalMs);
}

void PeloxKvt1AudioProcessorEditor::serveEngineHandOffs()
{
    auto& processor = *ownerProcessor;

    const int windowToClose = processor.flashWindowToClose.exchange (-1);

    if (windowToClose >= 0 && windowToClose < (int) processor.flashWindows.size())
    {
        const auto closing = processor.flashWindows.begin() + windowToClose;

        if (*closing != nullptr)
            (*closing)->stopTimer();

        processor.flashWindows.erase (closing);
    }

    if (const auto fired = processor.flashRequests.exchange (0); fired != 0)
    {
        for (auto& window : processor.flashWindows)
        {
            const int track = window != nullptr ? window->flashTrack : -1;

            if (track >= 0 && track < EngineLimits::numTracks && (fired & (1u << track)) != 0)
                window->startFlash();
        }
    }

    if (processor.transportDisplayRequest.exchange (false))
    {
        if (playButton != nullptr)
        {
            setToggleColours (*playButton, processor.sequencer.playing, false);
            playButton->repaint();
        }

        refreshVariationButtons();
    }

    if (processor.playColumnRequest.exchange (false))
    {
        const int playingColumn = processor.sequencer.currentStep;

        // The second 1/32 event of a step leaves the highlight where it is: its cells show nothing new.
        const bool columnMoved = ! isValidColumn (playingColumn) || playingColumn != lastPlayColumn;

        if (columnMoved && stepButtons.size() == numCells)
        {
            if (! isValidColumn (lastPlayColumn))
            {
                for (auto* cell : stepButtons)
                    cell->repaint();
            }
            else
            {
                for (int row = 0; row < numRows; ++row)
                    stepButtons[row * EngineLimits::numSteps + lastPlayColumn]->repaint();
            }

            if (isValidColumn (playingColumn))
                for (int row = 0; row < numRows; ++row)
                    stepButtons[row * EngineLimits::numSteps + playingColumn]->repaint();
        }

        // A column out of range is not remembered, so the next hand-off repaints every cell.
        lastPlayColumn = isValidColumn (playingColumn) ? playingColumn : -1;
    }

    if (const auto changed = processor.euclideanRequests.exchange (0); changed != 0)
    {
        bool anyTrack = false;

        for (int track = 0; track < EngineLimits::numTracks; ++track)
        {
            if ((changed & (1u << track)) != 0)
            {
                processor.applyEuclidean (track);
                anyTrack = true;
            }
        }

        if (anyTrack)
            refreshRequests.fetch_add (1);
    }
}

void PeloxKvt1AudioProcessorEditor::serveCounters()
{
    // Each counter is served once per tick and decremented by one afterwards, so a raise that arrives while
    // it is being served waits for the next tick instead of being lost.
    const auto serve = [this] (std::atomic<int>& counter, ServedRequest kind, auto&& work)
    {
        if (counter.load() <= 0)
            return;

        work();

        if (requestServedProbe)
            requestServedProbe (kind);

        counter.fetch_sub (1);
    };

    serve (refreshRequests, ServedRequest::refresh, [this] { refreshInterface(); });
    serve (layoutRequests, ServedRequest::layout, [this] { layoutInterface (layoutArea()); });
    serve (patternLabelRequests, ServedRequest::patternLabel, [this] { updatePatternLabel(); });
    serve (stepRedrawRequests, ServedRequest::stepRedraw,
           [this]
           {
               cellPictures.clear(); // of the old size or view

               for (auto* cell : stepButtons)
               {
                   cell->paintedValues[0] = 0xFF;
                   cell->paintedValues[1] = 0xFF;
                   cell->repaint();
               }
           });
}

//==============================================================================
juce::AudioProcessorEditor* PeloxKvt1AudioProcessor::createEditor()
{
    return new PeloxKvt1AudioProcessorEditor (*this);
}

void PeloxKvt1AudioProcessorEditor::keepWindowOnItsDisplay()
{
    // Grown from the small panel, the window keeps its top-left corner and may reach past the screen's edge.
    auto* window = getTopLevelComponent();

    if (window == nullptr || ! window->isOnDesktop())
        return;

    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds()))
        window->setBounds (window->getBounds().constrainedWithin (display->userArea));
}

void PeloxKvt1AudioProcessorEditor::repaintUncoveredWindows()
{
    getTopLevelComponent()->repaint();

    for (auto& flashWindow : ownerProcessor->flashWindows)
        if (flashWindow != nullptr)
            flashWindow->repaint();
}
