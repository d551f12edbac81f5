// The full-screen window and the flash windows: lighting, painting, closing, the full-screen form of the editor
// and the flash windows' way through the plug-in state. Tests of the real full-screen window and of dialogs need
// a display and run under Xvfb (EditorWithDisplay); the rest runs headless, where windows stay off the desktop.

#include "DirtyRegionRecorder.h"
#include "EditorFixture.h"
#include "MouseEventBuilder.h"
#include "ProcessorHarness.h"
#include "ScriptedModalSeam.h"
#include "StateStreamBuilder.h"

#include "engine/state/FlashWindowRecord.h"
#include "ui/windows/FlashWindowHooks.h"
#include "ui/windows/FullScreenFlashWindow.h"
#include "ui/windows/FullScreenWindow.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace
{
    /** The most a window manager's border and title bar shift a window from where it was put (pixels). */
    constexpr int windowManagerFrame = 40;

    FullScreenFlashWindow& addFlashWindow (PeloxKvt1AudioProcessor& processor, int track)
    {
        processor.flashWindows.emplace_back (new FullScreenFlashWindow (processor));
        processor.flashWindows.back()->flashTrack = track;
        return *processor.flashWindows.back();
    }

    juce::Colour paintedCentre (FullScreenFlashWindow& window)
    {
        juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
        {
            juce::Graphics g (image);
            window.paint (g);
        }
        return image.getPixelAt (window.getWidth() / 2, window.getHeight() / 2);
    }

    juce::Colour paintedCorner (FullScreenFlashWindow& window)
    {
        juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
        {
            juce::Graphics g (image);
            window.paint (g);
        }
        return image.getPixelAt (2, 2);
    }

    void click (FullScreenFlashWindow& window, juce::ModifierKeys button)
    {
        const juce::Point<float> centre (10.0f, 10.0f);
        window.mouseUp (makeMouseEvent (window, centre, centre, button));
    }

    juce::MemoryBlock stateOf (PeloxKvt1AudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void load (PeloxKvt1AudioProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    std::vector<FlashWindowRecord> recordsOf (PeloxKvt1AudioProcessor& processor)
    {
        std::vector<FlashWindowRecord> records;

        for (auto& window : processor.flashWindows)
            records.push_back (window->toRecord());

        return records;
    }

    /** An editor made the way a host makes it, so it is the processor's active editor (which the full-screen
        window reaches for painting, keys and its close request). */
    struct ActiveEditor
    {
        explicit ActiveEditor (int skinVersion = 1)
        {
            harness->fullScreenMode = true;
            harness->dataFolderMessage = {};
            harness->skin.version = skinVersion;
            editor.reset (dynamic_cast<PeloxKvt1AudioProcessorEditor*> (harness->createEditorIfNeeded()));

            // Under a window manager the full-screen window gets its size once the manager has applied it.
            if (! waitForFullScreenWindowSize (*harness))
                ADD_FAILURE() << "the full-screen window never took the display's size: "
                              << (harness->fullScreenWindow != nullptr
                                      ? harness->fullScreenWindow->getBounds().toString()
                                      : juce::String ("no window"));
        }

        ProcessorHarness harness;
        std::unique_ptr<PeloxKvt1AudioProcessorEditor> editor;
    };
} // namespace

//==============================================================================
TEST (FlashWindowLighting, TrackBitsLightTheWindowsThatFollowThem)
{
    // Each window follows a track; the timer takes the fired bits and lights exactly the windows of those tracks.
    // Tracks outside 0..7 (possible from a stored state) never light, whatever bits are set.
    const std::vector<int> tracks { 0, 3, 3, 7, -1, 8, 31, 32, -7, INT_MAX, INT_MIN };
    const struct
    {
        juce::uint32 fired;
        std::vector<bool> lit;
    } cases[] = {
        { 0u, { false, false, false, false, false, false, false, false, false, false, false } },
        { 1u << 0, { true, false, false, false, false, false, false, false, false, false, false } },
        { 1u << 3, { false, true, true, false, false, false, false, false, false, false, false } },
        { (1u << 7) | (1u << 0), { true, false, false, true, false, false, false, false, false, false, false } },
        { 0xffffff00u, { false, false, false, false, false, false, false, false, false, false, false } },
        { 0xffffffffu, { true, true, true, true, false, false, false, false, false, false, false } },
    };

    for (const auto& c : cases)
    {
        LoadedEditor fixture;
        auto& processor = *fixture.harness;

        for (int track : tracks)
            addFlashWindow (processor, track);

        processor.flashRequests = c.fired;
        fixture.editor->timerCallback();
        EXPECT_EQ (processor.flashRequests.load(), 0u);

        for (size_t i = 0; i < tracks.size(); ++i)
        {
            auto& window = *processor.flashWindows[i];
            EXPECT_EQ (window.flashOn, c.lit[i]) << "fired " << c.fired << ", track " << tracks[i];
            EXPECT_EQ (window.isTimerRunning(), c.lit[i]) << "fired " << c.fired << ", track " << tracks[i];
        }
    }
}

TEST (FlashWindowLighting, EachFlashRestartsTheTimerAndItsEndTurnsTheWindowBack)
{
    ProcessorHarness harness;
    const struct
    {
        int flashTime;
        int timerInterval;
    } cases[] = { { 100, 100 }, { 250, 250 }, { 1, 1 }, { 0, 1 }, { -40, 1 } };

    for (const auto& c : cases)
    {
        FullScreenFlashWindow window (*harness);
        window.flashTime = c.flashTime;
        window.flashColour = juce::Colours::green;
        window.backColour = juce::Colours::blue;
        ASSERT_TRUE (window.helpText.isNotEmpty());

        // Two hits in a row: lit, one timer of the full time running from the last hit.
        window.startFlash();
        window.startFlash();
        EXPECT_TRUE (window.flashOn) << c.flashTime;
        EXPECT_TRUE (window.isTimerRunning());
        EXPECT_EQ (window.getTimerInterval(), c.timerInterval) << c.flashTime;

        // The help text still covers the colours until the first flash ends.
        EXPECT_EQ (paintedCorner (window), juce::Colours::black);

        window.timerCallback();
        EXPECT_FALSE (window.flashOn);
        EXPECT_FALSE (window.isTimerRunning());
        EXPECT_TRUE (window.helpText.isEmpty());
        EXPECT_EQ (paintedCentre (window), juce::Colours::blue);

        window.startFlash();
        EXPECT_EQ (paintedCentre (window), juce::Colours::green);
    }
}

TEST (FlashWindow, NewWindowShowsItsHelpTextUntilTheFirstClick)
{
    ProcessorHarness harness;
    FullScreenFlashWindow window (*harness);
    EXPECT_EQ (window.getName(), "Pelox KVT0 Flash Window");
    EXPECT_EQ (window.getWidth(), 480);
    EXPECT_EQ (window.getHeight(), 340);
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_EQ (window.flashTrack, -1);
    EXPECT_EQ (window.flashTime, 100);
    EXPECT_EQ (window.flashColour.getARGB(), 0xffff0000u);
    EXPECT_EQ (window.backColour.getARGB(), 0xff000000u);
    window.backColour = juce::Colours::blue;

    // White text on black in the middle of the window (some pixel of the text is white).
    juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
    {
        juce::Graphics g (image);
        window.paint (g);
    }
    bool whiteFound = false;

    for (int y = 0; y < image.getHeight() && ! whiteFound; ++y)
        for (int x = 0; x < image.getWidth() && ! whiteFound; ++x)
            whiteFound = image.getPixelAt (x, y) == juce::Colours::white;

    EXPECT_TRUE (whiteFound);
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colours::black);

    // The first left click only hides the text: no full screen.
    const auto bounds = window.getBounds();
    click (window, juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (window.helpText.isEmpty());
    EXPECT_FALSE (window.fullScreen);
    EXPECT_EQ (window.getBounds(), bounds);
    EXPECT_EQ (paintedCentre (window), juce::Colours::blue);
}

TEST (FlashWindow, LeftAndMiddleClicksToggleFullScreenAndBringTheBoundsBack)
{
    ProcessorHarness harness;

    for (const auto button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::middleButtonModifier })
    {
        FullScreenFlashWindow window (*harness);
        window.helpText = {};
        const juce::Rectangle<int> before (37, 51, 333, 222);
        window.setBounds (before);

        click (window, button);
        EXPECT_TRUE (window.fullScreen);
        EXPECT_EQ (window.normalBounds, before);
        EXPECT_FALSE (window.isResizable());
        EXPECT_EQ (window.toRecord().bounds, before) << "the state keeps the bounds from before full screen";

        click (window, button);
        EXPECT_FALSE (window.fullScreen);
        EXPECT_TRUE (window.isResizable());
        EXPECT_EQ (window.getBounds(), before);
        EXPECT_EQ (window.toRecord().bounds, before);
    }
}

TEST (FlashWindow, CloseButtonOnlyRecordsTheWindowAndTheTimerDeletesIt)
{
    LoadedEditor fixture;
    auto& processor = *fixture.harness;
    auto& first = addFlashWindow (processor, 0);
    auto& second = addFlashWindow (processor, 1);
    auto& third = addFlashWindow (processor, 2);

    // A close pressed on another window before the timer serves the first replaces the index.
    first.closeButtonPressed();
    EXPECT_EQ (processor.flashWindowToClose.load(), 0);
    third.startFlash();
    third.closeButtonPressed();
    EXPECT_EQ (processor.flashWindowToClose.load(), 2);
    EXPECT_EQ (processor.flashWindows.size(), 3u);

    fixture.editor->timerCallback();
    ASSERT_EQ (processor.flashWindows.size(), 2u);
    EXPECT_EQ (processor.flashWindows[0].get(), &first);
    EXPECT_EQ (processor.flashWindows[1].get(), &second);
    EXPECT_EQ (processor.flashWindowToClose.load(), -1);

    // A window no longer in the list records nothing.
    FullScreenFlashWindow stray (processor);
    stray.closeButtonPressed();
    EXPECT_EQ (processor.flashWindowToClose.load(), -1);
}

//==============================================================================
TEST (FlashWindowState, SavedAndLoadedTwiceStaysWithinTheLimitAndBadTracksNeverLight)
{
    ProcessorHarness author;
    installFlashWindowHooks (*author);
    const struct
    {
        int track, time;
        bool fullScreen;
        juce::Rectangle<int> bounds;
        juce::uint32 flashColour, backColour;
    } stored[] = {
        { 2, 250, false, { 40, 60, 400, 300 }, 0xff00ff00u, 0xff000000u },
        { 5, 100, true, { 300, 200, 320, 240 }, 0xffff0000u, 0x00123456u },
        { 9, 80, false, { 10, 20, 480, 340 }, 0xffffffffu, 0xff000000u },  // no such track
        { -7, 80, false, { 10, 20, 480, 340 }, 0xffffffffu, 0xff000000u }, // no such track
    };

    for (const auto& s : stored)
    {
        auto& window = addFlashWindow (*author, s.track);
        window.flashTime = s.time;
        window.setBounds (s.bounds);
        window.flashColour = juce::Colour (s.flashColour);
        window.backColour = juce::Colour (s.backColour);

        if (s.fullScreen)
        {
            window.fullScreen = true;
            window.normalBounds = window.getBounds();
            window.goFullScreen();
        }
    }

    const auto saved = stateOf (*author);
    const auto expected = recordsOf (*author);

    // A host's processor gets the same hooks; a second load adds the windows after the first ones.
    LoadedEditor fixture;
    auto& reader = *fixture.harness;
    installFlashWindowHooks (reader);
    load (reader, saved);
    load (reader, saved);
    ASSERT_EQ (reader.flashWindows.size(), 2 * std::size (stored));

    const auto loaded = recordsOf (reader);

    for (size_t i = 0; i < loaded.size(); ++i)
    {
        const auto& want = expected[i % expected.size()];
        EXPECT_EQ (loaded[i].flashTrack, want.flashTrack) << i;
        EXPECT_EQ (loaded[i].flashTime, want.flashTime) << i;
        EXPECT_EQ (loaded[i].fullScreen, want.fullScreen) << i;
        EXPECT_EQ (loaded[i].bounds, want.bounds) << i;
        EXPECT_EQ (loaded[i].flashColour, want.flashColour) << i;
        EXPECT_EQ (loaded[i].backColour, want.backColour) << i;
    }

    // Every bit fired: only the windows of real tracks light.
    reader.flashRequests = 0xffffffffu;
    fixture.editor->timerCallback();

    for (size_t i = 0; i < reader.flashWindows.size(); ++i)
    {
        const int track = reader.flashWindows[i]->flashTrack;
        EXPECT_EQ (reader.flashWindows[i]->flashOn, track >= 0 && track < EngineLimits::numTracks) << track;
    }

    // A stream of 40 windows loaded twice: the processor keeps 64 and the stream still reads to its end.
    StateModel model;
    model.internalBpm = 133;
    model.flashWindows.assign (40, expected[0]);
    const auto many = buildStateStream (model, 20);
    ProcessorHarness crowded;
    installFlashWindowHooks (*crowded);
    load (*crowded, many);
    EXPECT_EQ (crowded->flashWindows.size(), 40u);
    load (*crowded, many);
    EXPECT_EQ (crowded->flashWindows.size(), 64u);
    EXPECT_EQ (crowded->sequencer.internalBpm, 133);

    // Saving those 64 and loading them into a processor that has windows already stays within the limit too.
    const auto full = stateOf (*crowded);
    load (*crowded, full);
    EXPECT_EQ (crowded->flashWindows.size(), 64u);
}

//==============================================================================
TEST (FullScreenInterface, WithoutADisplayTheEditorStaysInEditorMode)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        GTEST_SKIP() << "runs only where there is no display";

    LoadedEditor fixture (1, true);
    auto& editor = *fixture.editor;
    EXPECT_FALSE (fixture.harness->fullScreenMode);
    EXPECT_EQ (fixture.harness->fullScreenWindow, nullptr);
    EXPECT_EQ (editor.fullScreenContent.getComponent(), nullptr);
    ASSERT_EQ (editor.stepButtons.size(), 144);
    EXPECT_EQ (editor.stepButtons[0]->getParentComponent(), &editor);
    EXPECT_EQ (editor.closeButton, nullptr) << "the X button exists only in full-screen mode";
    EXPECT_EQ (editor.openInterfaceButton, nullptr);
    EXPECT_GE (editor.getWidth(), editor.constrainer.getMinimumWidth());

    // A rebuild asked for in full-screen mode lands in the editor as well.
    fixture.harness->fullScreenMode = true;
    editor.rebuildInterfaceRequest = true;
    editor.timerCallback();
    EXPECT_FALSE (fixture.harness->fullScreenMode);
    EXPECT_EQ (fixture.harness->fullScreenWindow, nullptr);
    EXPECT_EQ (editor.stepButtons[0]->getParentComponent(), &editor);
}

TEST (FullScreenInterface, RefusedCloseStaysReadableWhateverTheTrackNameTime)
{
    // The refusal keeps the track-name show time when that is longer, and 1.5 s otherwise, also with the
    // track-name display off (0). Time passes by moving the moment the overlay was shown back.
    const struct
    {
        int trackNameMs;
        juce::uint32 shownForMs;
    } cases[] = { { 0, 1500 }, { 300, 1500 }, { 1500, 1500 }, { 4000, 4000 } };
    constexpr juce::uint32 margin = 200; // the approximate counter may lag the test's reading a little

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.trackNameMs);
        LoadedEditor fixture;
        auto& editor = *fixture.editor;
        auto& processor = *fixture.harness;
        processor.trackNameShowTime = c.trackNameMs;
        processor.sequencer.playing = true;
        processor.fullScreenWindow.reset (new FullScreenWindow (processor));
        processor.fullScreenWindow->setSize (640, 480);

        editor.closeFullScreenWindow();
        ASSERT_TRUE (editor.overlayLabel.isVisible());
        ASSERT_EQ (editor.overlayLabel.getText(), FullScreenWindow::refusedCloseText);
        const auto shownAt = editor.overlayShownAt;

        editor.overlayShownAt = shownAt - (c.shownForMs - margin);
        editor.timerCallback();
        EXPECT_TRUE (editor.overlayLabel.isVisible()) << "gone before its time";

        editor.overlayShownAt = shownAt - (c.shownForMs + margin);
        editor.timerCallback();
        EXPECT_FALSE (editor.overlayLabel.isVisible()) << "still there after its time";
        EXPECT_NE (processor.fullScreenWindow, nullptr);
    }
}

//==============================================================================
// With a display (EditorWithDisplay).

TEST (FullScreenWindowDisplay, OpensOverTheMainDisplayAndTheEditorBecomesThePanel)
{
    SKIP_WITHOUT_FULL_SCREEN_DISPLAY();
    const auto display = *FullScreenWindow::mainDisplayArea();

    for (const int version : { 1, 2 })
    {
        ActiveEditor fixture (version);
        auto& editor = *fixture.editor;
        auto* window = fixture.harness->fullScreenWindow.get();
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (window->isOnDesktop());
        EXPECT_TRUE (window->isVisible());
        EXPECT_EQ (window->getName(), "Pelox KVT0");
        // The display's size, at the display's origin or below a window manager's title bar there.
        EXPECT_EQ (window->getWidth(), display.getWidth());
        EXPECT_EQ (window->getHeight(), display.getHeight());
        EXPECT_LE (std::abs (window->getX() - display.getX()), windowManagerFrame);
        EXPECT_LE (std::abs (window->getY() - display.getY()), windowManagerFrame);
        EXPECT_EQ (window->getCloseButton(), nullptr);

        auto* content = editor.fullScreenContent.getComponent();
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (window->getContentComponent(), content);
        EXPECT_EQ (content->window, window);
        EXPECT_EQ (content->skinVersion, version);
        EXPECT_EQ (content->lookAndFeel, editor.lookAndFeel.get());
        EXPECT_EQ (content->getBounds(), window->getLocalBounds());
        EXPECT_EQ (editor.stepButtons[0]->getParentComponent(), content);

        EXPECT_EQ (editor.getWidth(), 400);
        EXPECT_EQ (editor.getHeight(), 200);
        ASSERT_NE (editor.openInterfaceButton, nullptr);
        ASSERT_NE (editor.fullscreenToggle, nullptr);
        EXPECT_EQ (editor.openInterfaceButton->getParentComponent(), &editor);
        EXPECT_EQ (editor.openInterfaceButton->getButtonText(), "Open Interface");
        EXPECT_EQ (editor.openInterfaceButton->getBounds(), juce::Rectangle<int> (120, 80, 160, 40));
        EXPECT_EQ (editor.fullscreenToggle->getButtonText(), "Fullscreen");
        EXPECT_EQ (editor.fullscreenToggle->getBounds(), juce::Rectangle<int> (156, 122, 120, 40));
        EXPECT_TRUE (editor.fullscreenToggle->getToggleState());

        // The window paints the interface background through the active editor, the content through its window.
        fixture.harness->skin.backgroundColour = juce::Colours::red;
        editor.stepButtons.clear (true); // no grid: paintInterface fills the background only
        juce::Image image (juce::Image::ARGB, 64, 64, true);
        {
            juce::Graphics g (image);
            content->paint (g);
        }
        EXPECT_EQ (image.getPixelAt (5, 5), juce::Colours::red);
    }
}

TEST (FullScreenWindowDisplay, CloseIsRefusedWhilePlayingAndServedByTheTimerWhileStopped)
{
    SKIP_WITHOUT_FULL_SCREEN_DISPLAY();

    for (const bool playing : { true, false })
    {
        SCOPED_TRACE (playing);
        ActiveEditor fixture;
        auto& editor = *fixture.editor;
        auto& processor = *fixture.harness;
        processor.trackNameShowTime = 1000;
        processor.sequencer.playing = playing;
        auto* window = processor.fullScreenWindow.get();
        ASSERT_NE (window, nullptr);

        auto* recorder = new DirtyRegionRecorder (editor);
        editor.setCachedComponentImage (recorder); // owned by the editor from here
        editor.setVisible (true);                  // a hidden component passes no repaint on

        // A flash window on the desktop, under the full-screen window as far as the X server knows.
        processor.flashWindows.emplace_back (new FullScreenFlashWindow (processor));
        auto& flashWindow = *processor.flashWindows.back();
        auto* flashRecorder = new DirtyRegionRecorder (flashWindow);
        flashWindow.setCachedComponentImage (flashRecorder);

        window->closeButtonPressed();
        EXPECT_EQ (editor.closeFullScreenRequest.load(), ! playing);
        flashRecorder->region.clear();
        editor.timerCallback();

        if (playing)
        {
            EXPECT_EQ (processor.fullScreenWindow.get(), window);
            EXPECT_TRUE (editor.overlayLabel.isVisible());
            EXPECT_EQ (editor.overlayLabel.getText(), "Can't Close Window When Sequencer Is Running");
            EXPECT_EQ (editor.overlayLabel.getBounds(), window->getLocalBounds());
            EXPECT_EQ (editor.overlayLabel.getJustificationType().getFlags(), juce::Justification::centred);
            EXPECT_NE (editor.overlayShownAt, 0u);

            // After the show time the text goes; the window stays.
            editor.overlayShownAt -= 5000;
            editor.timerCallback();
            EXPECT_FALSE (editor.overlayLabel.isVisible());
            EXPECT_NE (processor.fullScreenWindow, nullptr);
            continue;
        }

        // Gone with its content; full-screen mode stays on and the panel with it; the panel and the flash window
        // are painted again (they were under the window).
        EXPECT_EQ (processor.fullScreenWindow, nullptr);
        EXPECT_TRUE (recorder->region.containsRectangle (editor.getLocalBounds()));
        EXPECT_TRUE (flashRecorder->region.containsRectangle (flashWindow.getLocalBounds()));
        EXPECT_EQ (editor.fullScreenContent.getComponent(), nullptr);
        EXPECT_TRUE (processor.fullScreenMode);
        EXPECT_EQ (editor.getWidth(), 400);
        EXPECT_EQ (editor.openInterfaceButton->getParentComponent(), &editor);

        // "Open Interface" makes a fresh window with the full interface.
        editor.buttonClicked (editor.openInterfaceButton.get());
        ASSERT_NE (processor.fullScreenWindow, nullptr);
        EXPECT_EQ (editor.stepButtons.size(), 144);
        EXPECT_EQ (editor.stepButtons[0]->getParentComponent(), editor.fullScreenContent.getComponent());
        EXPECT_EQ (editor.closeButton->getParentComponent(), editor.fullScreenContent.getComponent());
    }
}

TEST (FullScreenWindowDisplay, ToggleWhileStoppedLeavesFullScreenIntoTheEditor)
{
    SKIP_WITHOUT_FULL_SCREEN_DISPLAY();
    ActiveEditor fixture;
    auto& editor = *fixture.editor;
    auto& toggle = *editor.fullscreenToggle;
    toggle.setToggleState (false, juce::dontSendNotification); // as a click leaves it
    editor.buttonClicked (&toggle);
    EXPECT_FALSE (fixture.harness->fullScreenMode);

    editor.timerCallback();
    EXPECT_EQ (fixture.harness->fullScreenWindow, nullptr);
    EXPECT_EQ (editor.stepButtons[0]->getParentComponent(), &editor);
    EXPECT_GE (editor.getWidth(), 800);
    EXPECT_GE (editor.getHeight(), 600);
    EXPECT_EQ (toggle.getParentComponent(), nullptr);

    // The next state says editor mode.
    ProcessorHarness other;
    load (*other, stateOf (*fixture.harness));
    EXPECT_FALSE (other->fullScreenMode);
}

TEST (FullScreenWindowDisplay, TimerPutsAMovedOrResizedWindowBackAndLeavesAPlacedOneAlone)
{
    SKIP_WITHOUT_FULL_SCREEN_DISPLAY();
    ActiveEditor fixture;
    auto& editor = *fixture.editor;
    auto& window = *fixture.harness->fullScreenWindow;
    const auto display = *FullScreenWindow::mainDisplayArea();

    // Moved, or left at the display's origin at another size (the size the window was made with, which the
    // framework can ask for again while a window manager has not yet applied the display's).
    for (const auto& misplaced : { juce::Rectangle<int> (30, 40, 640, 480), display.withSize (1, 1),
                                   display.withSize (128, 128) })
    {
        window.setBounds (misplaced);
        editor.timerCallback();
        EXPECT_EQ (window.getBounds(), display) << misplaced.toString();
        EXPECT_EQ (editor.fullScreenContent->getBounds(), window.getLocalBounds()) << misplaced.toString();
    }

    // At the display's origin nothing is laid out again: a button placed by hand keeps its place.
    editor.helpButton->setBounds (1, 2, 3, 4);
    editor.timerCallback();
    EXPECT_EQ (editor.helpButton->getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
}

TEST (FullScreenWindowDisplay, LogoCornerOfTheContentOpensTheAboutBox)
{
    SKIP_WITHOUT_FULL_SCREEN_DISPLAY();
    const struct
    {
        int version;
        float x, y;
        bool opens;
    } cases[] = {
        { 1, 99, 39, true },   { 1, 100, 10, false }, { 1, 10, 40, false }, { 2, 249, 95, true },
        { 2, 250, 10, false }, { 2, 10, 96, false },  { 3, 10, 10, false },
    };

    for (const auto& c : cases)
    {
        ActiveEditor fixture (c.version);
        ScriptedModalSeam seam;
        Notifier::ScopedSeam scoped (seam);
        auto* content = fixture.editor->fullScreenContent.getComponent();
        ASSERT_NE (content, nullptr);
        const juce::Point<float> at (c.x, c.y);
        content->mouseUp (makeMouseEvent (*content, at, at));

        ASSERT_EQ (seam.dialogs.size(), c.opens ? 1u : 0u) << c.version << " " << c.x << "," << c.y;

        if (c.opens)
            EXPECT_TRUE (seam.dialogs[0].textBlocks.startsWith ("Pelox KVT0"));
    }
}

TEST (FlashWindowDisplay, OptionsDialogReadsWhatWasTypedAndCancelKeepsTheStartTrack)
{
    SKIP_WITHOUT_DISPLAY();
    ProcessorHarness harness;

    struct Case
    {
        int trackBefore;
        int result;
        int chosenTrackId; // 0 = leave the selection as shown
        juce::String time, flashColour, backColour;
        int shownTrackId;
        int trackAfter, timeAfter;
        juce::uint32 flashAfter, backAfter;
    };
    const Case cases[] = {
        // Following no track and cancelled: track 1 stays; nothing else changes.
        { -1, 0, 3, "55", "FF00FF00", "FF0000FF", 1, 0, 100, 0xffff0000u, 0xff000000u },
        // Saved: the chosen track, the typed time and colours; six digits give a colour with alpha 0.
        { 1, 1, 4, "250", "FF00FF00", "00FF00", 2, 3, 250, 0xff00ff00u, 0x0000ff00u },
        // A stored track outside 1..4 shows none selected; saving it so follows no track. Text reads as 0.
        { 6, 1, 0, "soon", "ff123456", "FF000000", 0, -1, 0, 0xff123456u, 0xff000000u },
    };

    for (const auto& c : cases)
    {
        FullScreenFlashWindow window (*harness);
        window.helpText = {};
        window.flashTrack = c.trackBefore;

        struct OptionsSeam : ScriptedModalSeam
        {
            int runDialog (juce::AlertWindow& dialog) override
            {
                title = dialog.getName();
                auto* track = dialog.getComboBoxComponent ("Track");
                shownTrackId = track != nullptr ? track->getSelectedId() : -1;
                shownFlash = dialog.getTextEditorContents ("FlashColour");

                if (track != nullptr && answer.chosenTrackId != 0)
                    track->setSelectedId (answer.chosenTrackId, juce::dontSendNotification);

                dialog.getTextEditor ("Time")->setText (answer.time);
                dialog.getTextEditor ("FlashColour")->setText (answer.flashColour);
                dialog.getTextEditor ("BackColour")->setText (answer.backColour);
                return answer.result;
            }

            Case answer;
            juce::String title, shownFlash;
            int shownTrackId = -1;
        } seam;
        seam.answer = c;
        Notifier::ScopedSeam scoped (seam);

        click (window, juce::ModifierKeys::rightButtonModifier);
        EXPECT_EQ (seam.title, "Flash Window Options");
        EXPECT_EQ (seam.shownTrackId, c.shownTrackId) << c.trackBefore;
        EXPECT_EQ (seam.shownFlash, "FFFF0000");
        EXPECT_EQ (window.flashTrack, c.trackAfter) << c.trackBefore;
        EXPECT_EQ (window.flashTime, c.timeAfter);
        EXPECT_EQ (window.flashColour.getARGB(), c.flashAfter);
        EXPECT_EQ (window.backColour.getARGB(), c.backAfter);
        EXPECT_FALSE (window.fullScreen) << "a right click never toggles full screen";
    }
}

TEST (FlashWindowDisplay, FullScreenCoversItsDisplayAndALoadBuildsItSo)
{
    SKIP_WITHOUT_DISPLAY();
    const auto display = *FullScreenWindow::mainDisplayArea();
    ProcessorHarness harness;
    installFlashWindowHooks (*harness);

    FlashWindowRecord record;
    record.flashTrack = 1;
    record.fullScreen = true;
    record.bounds = { 200, 150, 400, 300 };
    StateModel model;
    model.flashWindows = { record };
    load (*harness, buildStateStream (model, 20));

    ASSERT_EQ (harness->flashWindows.size(), 1u);
    auto& window = *harness->flashWindows[0];
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_TRUE (window.fullScreen);
    EXPECT_EQ (window.getBounds(), display);
    EXPECT_EQ (window.toRecord().bounds, record.bounds);

    window.helpText = {};
    click (window, juce::ModifierKeys::leftButtonModifier);
    EXPECT_FALSE (window.fullScreen);
    EXPECT_EQ (window.getBounds(), record.bounds);
}
