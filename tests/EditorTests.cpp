// The editor built and driven without a window: constructed on a processor, painted into images, its timer
// called directly, its handlers given hand-made events, its modal interactions answered by a scripted seam.

#include "DataFolderFixture.h"
#include "DirtyRegionRecorder.h"
#include "EditorFixture.h"
#include "MouseEventBuilder.h"
#include "ProcessorHarness.h"
#include "ScriptedModalSeam.h"
#include "StepCellFixture.h"

#include "ui/editor/PluginEditor.h"
#include "ui/windows/FullScreenFlashWindow.h"
#include "ui/windows/FullScreenWindow.h"
#include "ui/windows/PClockMatrixWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using Editor = PeloxKvt1AudioProcessorEditor;
    using Served = Editor::ServedRequest;

    /** Answers the editor's modal interactions from a script and remembers what was asked. */
    struct ScriptedSeam : Notifier::ModalSeam
    {
        // Records each box as "title|text", as UnloadedProcessor does, so a test can compare title
        // and text in one string.
        void showMessageBox (Notifier::Icon, const juce::String& title, const juce::String& text) override
        {
            messages.add (title + "|" + text);
        }

        // Collects the text of every text editor the alert window holds, so a test can read what
        // the dialog showed, then answers 1 as if it was confirmed.
        int runDialog (juce::AlertWindow& dialog) override
        {
            juce::String text;

            for (auto* child : dialog.getChildren())
                if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                    text << editor->getText();

            dialogTexts.add (text);
            return 1;
        }

        // Answers every menu with 0, so no item is chosen.
        int showMenu (juce::PopupMenu&) override { return 0; }

        // Records the title and answers with folderAnswer; an empty File is how the chooser is
        // cancelled in the tests below.
        juce::File chooseFolder (const juce::String& title, const juce::File&) override
        {
            folderTitles.add (title);
            return folderAnswer;
        }

        // Every file chooser is answered with an empty File.
        juce::File chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&,
                                     juce::FilePreviewComponent*) override
        {
            return {};
        }

        juce::File chooseFileToSave (const juce::String&, const juce::File&, const juce::String&) override
        {
            return {};
        }

        juce::File folderAnswer;
        juce::StringArray messages, dialogTexts, folderTitles;
    };

    // Uses the position both as the event position and as the mouse-down position.
    juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                   juce::ModifierKeys modifiers = {})
    {
        return makeMouseEvent (component, position, position, modifiers);
    }

    // Packs the connected edges into bits: left 1, right 2, top 4, bottom 8, so 11 is left, right
    // and bottom, 10 is right and bottom and 7 is left, right and top.
    int connectedEdges (const juce::Button& button)
    {
        return (button.isConnectedOnLeft() ? 1 : 0) | (button.isConnectedOnRight() ? 2 : 0) |
               (button.isConnectedOnTop() ? 4 : 0) | (button.isConnectedOnBottom() ? 8 : 0);
    }

    // Counts every pixel of the image for which the test matches.
    int countPixels (const juce::Image& image, std::function<bool (juce::Colour)> matches)
    {
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += matches (image.getPixelAt (x, y)) ? 1 : 0;

        return count;
    }
} // namespace

//==============================================================================
TEST (EditorBuilder, MakesTheCellsTheTopBarAndTheTrackRows)
{
    LoadedEditor fixture;
    auto& editor = *fixture.editor;

    // The build ran and the timer started with the delay of the first tick, not the regular
    // interval.
    EXPECT_TRUE (editor.interfaceBuilt);
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), Editor::firstTickDelayMs);
    EXPECT_EQ (editor.getWidth(), 1280); // nothing stored: the start size
    EXPECT_EQ (editor.getHeight(), 688);
    EXPECT_EQ (editor.constrainer.getMinimumWidth(), 1156);
    EXPECT_EQ (editor.constrainer.getMinimumHeight(), 688);

    // 144 cells are 9 rows of 16 steps: 8 track rows and row 8 for the accent.
    ASSERT_EQ (editor.stepButtons.size(), 144);

    for (int index = 0; index < 144; ++index)
    {
        const auto& cell = *editor.stepButtons[index];
        // Cells are stored row by row: row 2, column 5 is index 37.
        EXPECT_EQ (cell.row * 16 + cell.column, index);
        EXPECT_EQ (cell.getParentComponent(), &editor);
        EXPECT_EQ (cell.paintedValues[0], 0xFF);
        // Rows 0 to 7 take their track's rowColour, which the fixture set to 0xff000010 plus the
        // track index; row 8 takes the skin's accent track colour.
        const auto expected =
            cell.row == 8 ? juce::Colour (0xff123456) : juce::Colour (0xff000010u + (juce::uint32) cell.row);
        EXPECT_EQ (cell.cellColour, expected) << index;
    }

    // Which top-bar buttons are shown: the track selector and variations C and D exist but are never added.
    const std::pair<juce::TextButton*, bool> children[] = {
        { editor.settingsButton.get(), true },
        { editor.playButton.get(), true },
        { editor.trackSelectorButton.get(), false },
        { editor.helpButton.get(), true },
        { editor.undoButton.get(), true },
        { editor.redoButton.get(), true },
        { editor.muteSoloButton.get(), true },
        { editor.editButton.get(), true },
        { editor.randomButton.get(), true },
        { editor.patternButton.get(), true },
        { editor.previousPatternButton.get(), true },
        { editor.nextPatternButton.get(), true },
        { editor.mirrorButton.get(), true },
        { editor.variationButtons[0].get(), true },
        { editor.variationButtons[1].get(), true },
        { editor.variationButtons[2].get(), false },
        { editor.variationButtons[3].get(), false },
    };

    for (auto& [button, added] : children)
    {
        ASSERT_NE (button, nullptr);
        // A button counts as shown when the editor is its parent; the button text names the
        // failing one.
        EXPECT_EQ (button->getParentComponent() == &editor, added) << button->getButtonText();
    }

    EXPECT_EQ (editor.closeButton, nullptr); // only a full-screen build makes it
    EXPECT_EQ (editor.resizer->getParentComponent(), &editor);
    EXPECT_TRUE (editor.menuLine1.isVisible());
    EXPECT_FALSE (editor.overlayLabel.isVisible());
    EXPECT_EQ (editor.overlayLabel.getParentComponent(), &editor);
    // The build itself raises one refresh and one layout request for the first tick.
    EXPECT_EQ (editor.refreshRequests.load(), 1);
    EXPECT_EQ (editor.layoutRequests.load(), 1);
}

TEST (EditorBuilder, ComponentIdsFollowTheScheme)
{
    LoadedEditor fixture;
    auto& editor = *fixture.editor;

    // Shown buttons carry an IMAGE id naming their picture; undo, redo and the pattern arrows
    // carry "HIDE".
    const std::pair<juce::Component*, const char*> topBar[] = {
        { editor.settingsButton.get(), "IMAGE{Settings}" },
        { editor.playButton.get(), "IMAGE{Play}" },
        { editor.trackSelectorButton.get(), "IMAGE{TSelector}" },
        { editor.helpButton.get(), "IMAGE{Help}" },
        { editor.undoButton.get(), "HIDE" },
        { editor.redoButton.get(), "HIDE" },
        { editor.muteSoloButton.get(), "IMAGE{MS}" },
        { editor.editButton.get(), "IMAGE{Edit}" },
        { editor.randomButton.get(), "IMAGE{Rnd}" },
        { editor.patternButton.get(), "IMAGE{Pattern}" },
        { editor.previousPatternButton.get(), "HIDE" },
        { editor.nextPatternButton.get(), "HIDE" },
        { editor.mirrorButton.get(), "IMAGE{Mirror}" },
        { editor.variationButtons[0].get(), "IMAGE{VARIATION0}" },
        { editor.variationButtons[3].get(), "IMAGE{VARIATION3}" },
    };

    for (auto& [component, id] : topBar)
        EXPECT_EQ (component->getComponentID(), id);

    EXPECT_EQ (editor.variationButtons[2]->getButtonText(), "C");
    // By the edge bits of connectedEdges: edit is joined left, right and bottom; undo right and
    // bottom; the accent button left, right and top.
    EXPECT_EQ (connectedEdges (*editor.editButton), 11);
    EXPECT_EQ (connectedEdges (*editor.undoButton), 10);
    EXPECT_EQ (connectedEdges (editor.trackControls[3].accentButton), 7);

    auto& row = editor.trackControls[3];
    // Track controls carry "Key=track": the same key names are used to route slider changes to
    // their track field.
    const std::pair<juce::Component*, const char*> trackRow[] = {
        { &row.nameButton, "Name=3" },
        { &row.soundButton, "Filename=3" },
        { &row.reverseButton, "Reverse=3" },
        { &row.muteButton, "Mute=3" },
        { &row.soloButton, "Solo=3" },
        { &row.accentButton, "UseAccent=3" },
        { &row.outputButton, "Output=3" },
        { &row.randomStepsButton, "Random Steps=3" },
        { &row.randomVelocityButton, "Random Velocity=3" },
        { &row.volumeSlider, "Volume=3" },
        { &row.panSlider, "Pan=3" },
        { &row.attackSlider, "Attack=3" },
        { &row.decaySlider, "Decay=3" },
        { &row.speedSlider, "Speed=3" },
        { &row.rndVelMinSlider, "RndVelMin=3" },
        { &row.rndVelMaxSlider, "RndVelMax=3" },
        { &row.euclideanOffsetSlider, "EuclideanOffset=3" },
        { &row.euclideanBeatsSlider, "EuclideanBeats=3" },
        { &row.probabilitySlider, "Random=3" },
        { &row.volumeLabel, "" },
    };

    for (auto& [component, id] : trackRow)
    {
        EXPECT_EQ (component->getComponentID(), id);
        EXPECT_EQ (component->getParentComponent(), &editor) << id;
    }

    EXPECT_EQ (row.nameButton.getButtonText(), "Name");
    EXPECT_EQ (row.outputButton.getButtonText(), "O1");
    // The speed slider's minimum stays above zero.
    EXPECT_EQ (row.speedSlider.getMinimum(), 0.00001);
    EXPECT_EQ (row.euclideanBeatsSlider.getMaximum(), 16.0);
    EXPECT_EQ (row.euclideanLabel.getText(), "Euclidean\nOfs Bts");
    EXPECT_EQ (row.volumeSlider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);

    // The pan slider is brought to the front of what was added before it.
    const auto& siblings = editor.getChildren();
    EXPECT_GT (siblings.indexOf (&row.panSlider), siblings.indexOf (&row.volumeLabel));
}

TEST (EditorBuilder, StoredWindowSizeIsRaisedToTheStartSize)
{
    // No stored size gives the start size 1280 x 688; a smaller stored size is raised to it; a
    // larger one is kept; a width of 999999 comes out as 9999 and a height of -5 as 688.
    const struct
    {
        const char *width, *height;
        int expectedWidth, expectedHeight;
    } cases[] = { { nullptr, nullptr, 1280, 688 },
                  { "1000", "500", 1280, 688 },
                  { "1600", "900", 1600, 900 },
                  { "999999", "-5", 9999, 688 } };

    for (auto& c : cases)
    {
        TempDataFolder folder;
        ProcessorHarness harness;
        harness->fullScreenMode = false;
        juce::PropertiesFile::Options options;
        // A settings file in a temporary folder, so the editor can read and write its window size
        // there.
        harness->settingsFile = std::make_unique<juce::PropertiesFile> (folder.file ("settings.xml"), options);

        if (c.width != nullptr)
        {
            harness->settingsFile->setValue ("WindowSizeW", c.width);
            harness->settingsFile->setValue ("WindowSizeH", c.height);
        }

        {
            Editor editor (*harness);
            EXPECT_EQ (editor.getWidth(), c.expectedWidth);
            EXPECT_EQ (editor.getHeight(), c.expectedHeight);
            // The size set while the editor lives is what it stores for the next start.
            editor.setSize (1400, 800);
        }

        // The editor keeps its size for the next start.
        EXPECT_EQ (harness->settingsFile->getIntValue ("WindowSizeW"), 1400);
        EXPECT_EQ (harness->settingsFile->getIntValue ("WindowSizeH"), 800);
    }
}

TEST (EditorBuilder, VersionTwoSkinRaisesTheMinimumWidth)
{
    LoadedEditor fixture (2);
    // A version-two skin raises the minimum width from 1156 to 1172; the minimum height stays 688.
    EXPECT_EQ (fixture.editor->constrainer.getMinimumWidth(), 1172);
    EXPECT_EQ (fixture.editor->constrainer.getMinimumHeight(), 688);
}

TEST (EditorBuilder, FullScreenBuildGoesIntoTheWindowAndKeepsNoPanelSize)
{
    SKIP_WITHOUT_FULL_SCREEN_DISPLAY();
    TempDataFolder folder;
    ProcessorHarness harness;
    harness->fullScreenMode = true;
    juce::PropertiesFile::Options options;
    harness->settingsFile = std::make_unique<juce::PropertiesFile> (folder.file ("settings.xml"), options);

    {
        Editor editor (*harness);
        // In full-screen mode the editor panel itself is 400 x 200; the grid and the close button
        // go into the window's content.
        EXPECT_EQ (editor.getWidth(), 400);
        EXPECT_EQ (editor.getHeight(), 200);
        ASSERT_NE (harness->fullScreenWindow, nullptr);
        auto* content = editor.fullScreenContent.getComponent();
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (editor.stepButtons.size(), 144);
        EXPECT_EQ (editor.stepButtons[0]->getParentComponent(), content);
        ASSERT_NE (editor.closeButton, nullptr);
        EXPECT_EQ (editor.closeButton->getParentComponent(), content);
        // The resizer is made but not added in full-screen mode.
        EXPECT_EQ (editor.resizer->getParentComponent(), nullptr);
        // The window sized the content before the build, which does not size its parent.
        EXPECT_EQ (content->getBounds(), harness->fullScreenWindow->getLocalBounds());

        // The panel paints only its background fill.
        harness->skin.backgroundColour = juce::Colours::white;
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
        EXPECT_EQ (image.getPixelAt (20, 20), juce::Colours::black); // beside the panel's two controls
    }

    // Destroying the editor closes the full-screen window and stores no window size.
    EXPECT_EQ (harness->fullScreenWindow, nullptr);
    EXPECT_FALSE (harness->settingsFile->containsKey ("WindowSizeW"));
}

TEST (EditorBuilder, RebuildAddsNoSecondListener)
{
    LoadedEditor fixture;
    auto& editor = *fixture.editor;
    // Two more builds still give 144 cells, so a build replaces the cells rather than adding to
    // them.
    editor.buildInterface (editor);
    editor.buildInterface (editor);
    EXPECT_EQ (editor.stepButtons.size(), 144);

    // One removal takes the editor off the slider: had a build added it twice, it would still hear the change.
    auto& slider = editor.trackControls[1].volumeSlider;
    slider.removeListener (&editor);
    slider.setValue (1.5, juce::sendNotificationSync);
    // The track keeps its starting volume of 1.0, so no listener was left on the slider.
    EXPECT_FLOAT_EQ (fixture.harness->sequencer.tracks[1].volume, 1.0f);
}

//==============================================================================
TEST (EditorTimer, ServesEachCounterOncePerTickInOrder)
{
    LoadedEditor fixture;
    auto& editor = *fixture.editor;
    fixture.clearRequests();

    // The probe records each served kind in order.
    std::vector<Served> served;
    editor.requestServedProbe = [&] (Served kind) { served.push_back (kind); };

    editor.refreshRequests = 3;
    editor.layoutRequests = 1;
    editor.patternLabelRequests = 1;
    editor.stepRedrawRequests = 2;

    editor.timerCallback();
    // One tick serves every counter that is above zero, once, in the fixed order refresh, layout,
    // pattern label, step redraw, and counts each down by one.
    EXPECT_EQ (served,
               (std::vector<Served> { Served::refresh, Served::layout, Served::patternLabel, Served::stepRedraw }));
    EXPECT_TRUE (editor.isTimerRunning());
    // After the first tick the timer runs at its regular interval.
    EXPECT_EQ (editor.getTimerInterval(), Editor::tickIntervalMs);

    served.clear();
    editor.timerCallback();
    // What is left after the first tick: refresh 2 and step redraw 1, each served once more.
    EXPECT_EQ (served, (std::vector<Served> { Served::refresh, Served::stepRedraw }));

    served.clear();
    editor.timerCallback();
    editor.timerCallback();
    // The third tick serves the last refresh; the fourth finds every counter at zero.
    EXPECT_EQ (served, (std::vector<Served> { Served::refresh }));
    EXPECT_EQ (editor.refreshRequests.load(), 0);
}

TEST (EditorTimer, RaiseWhileServingWaitsForTheNextTick)
{
    LoadedEditor fixture;
    auto& editor = *fixture.editor;
    fixture.clearRequests();

    int refreshes = 0;
    editor.requestServedProbe = [&] (Served kind)
    {
        // Only the first serving raises a new request, as the audio thread may between ticks.
        if (kind == Served::refresh && ++refreshes == 1)
            fixture.harness->requestEditorRefresh(); // as the audio thread would, mid-serving
    };

    editor.refreshRequests = 1;
    editor.timerCallback();
    // A request raised while serving is not swallowed and not served in the same tick: the counter
    // is still 1 after it.
    EXPECT_EQ (editor.refreshRequests.load(), 1);
    editor.timerCallback();
    EXPECT_EQ (refreshes, 2);
    EXPECT_EQ (editor.refreshRequests.load(), 0);
}

// Stopped, with nothing asked of it, the timer ticks at its idle period; whatever it has to do, and any input,
// brings the fast period back, and the work is served at the next tick.
TEST (EditorTimer, IdleWhileNothingHappensAndFastAgainForAnyWork)
{
    LoadedEditor fixture;
    auto& editor = *fixture.editor;
    auto& processor = *fixture.harness;
    fixture.clearRequests();

    // idleAfterTicks - 1 ticks stay at the fast interval and the next one switches to the idle
    // interval; the assertions leave only the lambda when they fail.
    const auto tickUntilIdle = [&]
    {
        for (int tick = 1; tick < Editor::idleAfterTicks; ++tick)
        {
            editor.timerCallback();
            ASSERT_EQ (editor.getTimerInterval(), Editor::tickIntervalMs) << "tick " << tick;
        }

        editor.timerCallback();
        ASSERT_TRUE (editor.isTimerIdle());
        ASSERT_EQ (editor.getTimerInterval(), Editor::idleTickIntervalMs);
    };

    std::vector<Served> served;
    editor.requestServedProbe = [&] (Served kind) { served.push_back (kind); };

    const struct
    {
        const char* name;
        std::function<void()> raise;
        std::vector<Served> servedNext; // what the next tick serves
    } cases[] = {
        { "refresh", [&] { processor.requestEditorRefresh(); }, { Served::refresh } },
        { "layout", [&] { editor.layoutRequests = 1; }, { Served::layout } },
        { "step redraw", [&] { editor.stepRedrawRequests = 1; }, { Served::stepRedraw } },
        { "transport display", [&] { processor.transportDisplayRequest = true; }, {} },
        { "playing column", [&] { processor.playColumnRequest = true; }, {} },
        { "overlay", [&] { editor.showStatusOverlay ("text", 1000); }, {} },
        { "wake", [&] { editor.wakeTimer(); }, {} },
    };

    for (const auto& c : cases)
    {
        tickUntilIdle();
        served.clear();
        c.raise();

        // wakeTimer switches the interval at once, before any tick runs.
        if (c.name == std::string ("wake"))
            EXPECT_EQ (editor.getTimerInterval(), Editor::tickIntervalMs) << "at once, before the tick";

        editor.timerCallback();
        EXPECT_EQ (served, c.servedNext) << c.name;
        EXPECT_EQ (editor.getTimerInterval(), Editor::tickIntervalMs) << c.name;
        // Hides the overlay again so it does not keep the timer fast into the next case.
        editor.overlayShownAt = 0;
        editor.overlayLabel.setVisible (false);
    }

    // While the sequencer plays the timer never idles: the step display follows the playhead at every tick.
    processor.sequencer.playing = true;

    // Three times the idle count of ticks while playing: the interval stays fast.
    for (int tick = 0; tick < 3 * Editor::idleAfterTicks; ++tick)
        editor.timerCallback();

    EXPECT_EQ (editor.getTimerInterval(), Editor::tickIntervalMs);

    // Stopped again, it idles a second of ticks later; the fast period does not restart a fast timer's count.
    processor.sequencer.playing = false;
    tickUntilIdle();
    editor.wakeTimer();
    editor.wakeTimer();
    EXPECT_EQ (editor.getTimerInterval(), Editor::tickIntervalMs);
}

TEST (EditorTimer, FirstTickAsksForARefreshAndThePatternLabel)
{
    LoadedEditor fixture;
    auto& editor = *fixture.editor;
    // The pattern index starts at 0, so index 2 shows as "Pattern 03".
    fixture.harness->sequencer.currentPattern = 2;
    fixture.harness->sequencer.tracks[4].volume = 0.25f;

    editor.timerCallback();
    EXPECT_FALSE (editor.firstTimerTick);
    EXPECT_EQ (editor.patternButton->getButtonText(), "Pattern 03");
    // The refresh of the first tick puts the track's volume into its slider.
    EXPECT_FLOAT_EQ ((float) editor.trackControls[4].volumeSlider.getValue(), 0.25f);
    // The last cell has a right edge, so the first tick laid the cells out.
    EXPECT_GT (editor.stepButtons[143]->getRight(), 0); // laid out
}

TEST (EditorTimer, ServesTheEngineHandOffs)
{
    LoadedEditor fixture;
    auto& editor = *fixture.editor;
    auto& processor = *fixture.harness;
    fixture.clearRequests();

    // Playing column: an index out of range is never used, and forgets the last column.
    processor.sequencer.currentStep = 5;
    processor.playColumnRequest = true;
    editor.timerCallback();
    // Step 5 of a valid range becomes the last play column and the request is cleared.
    EXPECT_EQ (editor.lastPlayColumn, 5);
    EXPECT_FALSE (processor.playColumnRequest.load());

    // With 16 steps, 16 is one past the last column and 40 and -3 are outside too; each resets the
    // last column to -1.
    for (int bad : { 16, 40, -3 })
    {
        processor.sequencer.currentStep = bad;
        processor.playColumnRequest = true;
        editor.timerCallback();
        EXPECT_EQ (editor.lastPlayColumn, -1) << bad;
    }

    // Transport display: the Play button shows the playing colours.
    processor.skin.menuButtonColourOn = juce::Colours::green;
    processor.sequencer.playing = true;
    processor.transportDisplayRequest = true;
    editor.timerCallback();
    // A playing sequencer gives the Play button the skin's "on" colour.
    EXPECT_EQ (editor.playButton->findColour (juce::TextButton::buttonColourId), juce::Colours::green);

    // Euclidean regeneration: each set track once, with its undo entry, then one refresh; stray bits ignored.
    processor.sequencer.tracks[1].euclideanBeats = 4.0f;
    processor.sequencer.tracks[5].euclideanBeats = 3.0f;
    const auto entriesBefore = processor.undoHistory.size();
    int refreshes = 0;
    editor.requestServedProbe = [&] (Served kind) { refreshes += kind == Served::refresh ? 1 : 0; };
    // Bits 1 and 5 name tracks; bit 20 is past every track and is ignored.
    processor.euclideanRequests = (1u << 1) | (1u << 5) | (1u << 20);
    editor.timerCallback();
    // One undo entry for each of the two tracks that were regenerated.
    EXPECT_EQ (processor.undoHistory.size(), entriesBefore + 2);
    EXPECT_EQ (processor.euclideanRequests.load(), 0u);
    EXPECT_EQ (refreshes, 1); // raised by the hand-off and served in the same tick

    // Flash windows: lit by their track's bit; a close request out of range deletes nothing.
    for (int track : { 2, 3, -1 })
    {
        // Three flash windows, for tracks 2, 3 and -1; the vector owns them.
        processor.flashWindows.emplace_back (new FullScreenFlashWindow (processor));
        processor.flashWindows.back()->flashTrack = track;
    }

    // Bit 2 lights the track 2 window; bit 7 matches no window; the track 3 window's bit is not
    // set.
    processor.flashRequests = (1u << 2) | (1u << 7);
    editor.timerCallback();
    EXPECT_TRUE (processor.flashWindows[0]->flashOn);
    EXPECT_FALSE (processor.flashWindows[1]->flashOn);
    EXPECT_FALSE (processor.flashWindows[2]->flashOn);

    // Index 7 is past the three windows: none is deleted and the request is reset to -1.
    processor.flashWindowToClose = 7;
    editor.timerCallback();
    EXPECT_EQ (processor.flashWindows.size(), 3u);
    EXPECT_EQ (processor.flashWindowToClose.load(), -1);
    // Index 1 closes the track 3 window, leaving those of tracks 2 and -1.
    processor.flashWindowToClose = 1;
    editor.timerCallback();
    ASSERT_EQ (processor.flashWindows.size(), 2u);
    EXPECT_EQ (processor.flashWindows[1]->flashTrack, -1);

    // Clock matrix: opened with a copy of the ticks.
    processor.sequencer.clockMatrix[17] = true;
    editor.openClockMatrixRequest = true;
    editor.timerCallback();
    ASSERT_NE (processor.clockMatrixWindow, nullptr);
    // The window was opened with the matrix's ticks, so the set tick shows in openingTicks.
    EXPECT_TRUE (processor.clockMatrixWindow->openingTicks[17]);
    EXPECT_FALSE (editor.openClockMatrixRequest);
}

TEST (EditorTimer, OverlayIsHiddenAfterItsShowTime)
{
    LoadedEditor fixture;
    auto& editor = *fixture.editor;
    // The overlay's show time is 1000 ms.
    fixture.harness->trackNameShowTime = 1000;

    editor.overlayLabel.setVisible (true);
    editor.overlayShownAt = juce::Time::getApproximateMillisecondCounter();
    editor.timerCallback();
    // Just shown, the overlay stays.
    EXPECT_TRUE (editor.overlayLabel.isVisible());

    // Shown 5000 ms ago, longer than the 1000 ms show time: the tick hides it and resets the shown
    // time to 0.
    editor.overlayShownAt = juce::Time::getApproximateMillisecondCounter() - 5000;
    editor.timerCallback();
    EXPECT_FALSE (editor.overlayLabel.isVisible());
    EXPECT_EQ (editor.overlayShownAt, 0u);
}

TEST (EditorTimer, StepHoverEndsWhenThePointerLeftDuringAModalMenu)
{
    // Track 1 step 4 lit by the pointer; the pattern menu opens over the grid and the pointer goes into it. The
    // menu is modal, so the cell never hears the pointer leave: the next tick of the timer puts the cell right.
    for (const int version : { 1, 2 })
    {
        SCOPED_TRACE (version);
        LoadedEditor fixture (version);
        fixture.clearRequests();
        auto& editor = *fixture.editor;
        // Lays the cells out so the cell replaced below has bounds to copy.
        editor.layoutInterface (editor);
        constexpr int cellIndex = 3; // row 0, step 3

        // A hover that shows: a colour (version 1) or the hover texture over the background (version 2).
        auto& skin = fixture.harness->skin;
        // A hover colour for version 1 and textures for version 2 that differ from each other, so
        // hovered and plain paint differently.
        skin.buttonOverColour = juce::Colours::white;
        const auto solid = [] (juce::Colour colour)
        {
            juce::Image image (juce::Image::ARGB, 8, 8, false);
            image.clear (image.getBounds(), colour);
            return image;
        };
        skin.buttonTexture = solid (juce::Colours::blue);
        skin.buttonTextures[2] = solid (juce::Colours::green);

        // The scripted cell copies the original's processor, row, column, colour and bounds and
        // takes its place in the editor.
        auto* original = editor.stepButtons[cellIndex];
        auto* cell = new ScriptedCell();
        cell->processor = original->processor;
        cell->row = original->row;
        cell->column = original->column;
        cell->cellColour = original->cellColour;
        cell->setBounds (original->getBounds());
        ASSERT_FALSE (cell->getBounds().isEmpty());
        original->getParentComponent()->addAndMakeVisible (cell);
        // set deletes the original cell, which is also removed from its parent.
        editor.stepButtons.set (cellIndex, cell, true);
        auto* recorder = new DirtyRegionRecorder (*cell);
        cell->setCachedComponentImage (recorder); // owned by the cell from here

        // The scripted pointer state the cell reads, set before the enter event.
        cell->pointer = { true, true, false, { 10, 10 } };
        cell->mouseEnter (makeMouseEvent (*cell, { 10.0f, 10.0f }, { 10.0f, 10.0f }));
        // The hovered look, kept to compare with the look after the tick.
        juce::Image picture (juce::Image::ARGB, cell->getWidth(), cell->getHeight(), true);
        {
            juce::Graphics g (picture);
            cell->paint (g);
        }

        // Clears the cell's pointer state while the menu is open, as if the pointer went into the
        // menu.
        struct PointerGoesIntoTheMenu : ScriptedModalSeam
        {
            int showMenu (juce::PopupMenu& menu) override
            {
                cell->pointer = {};
                return ScriptedModalSeam::showMenu (menu);
            }

            ScriptedCell* cell = nullptr;
        } seam;
        seam.cell = cell;
        Notifier::ScopedSeam scoped (seam);
        // Clicking the pattern button opens the menu through the seam.
        editor.buttonClicked (editor.patternButton.get());
        ASSERT_EQ (seam.menus.size(), 1u);

        // Cleared after the menu so only the tick's repaints are collected.
        recorder->region.clear();
        editor.timerCallback();
        EXPECT_TRUE (recorder->region.containsRectangle (cell->getLocalBounds())) << "the cell was not repainted";

        juce::Image after (juce::Image::ARGB, cell->getWidth(), cell->getHeight(), true);
        {
            juce::Graphics g (after);
            cell->paint (g);
        }
        // Any changed pixel shows the hover was taken away.
        int changed = 0;

        for (int y = 0; y < after.getHeight(); ++y)
            for (int x = 0; x < after.getWidth(); ++x)
                changed += after.getPixelAt (x, y) != picture.getPixelAt (x, y) ? 1 : 0;

        EXPECT_GT (changed, 0) << "the cell still shows the pointer";
    }
}

TEST (EditorTimer, RebuildAndFullScreenClose)
{
    LoadedEditor fixture;
    auto& editor = *fixture.editor;

    // A rebuild outside full-screen mode never leaves the editor below the minimum size.
    editor.rebuildInterfaceRequest = true;
    editor.timerCallback();
    EXPECT_FALSE (editor.rebuildInterfaceRequest.load());
    EXPECT_EQ (editor.stepButtons.size(), 144);
    // After the rebuild the editor is at least the constrainer's minimum size.
    EXPECT_GE (editor.getWidth(), editor.constrainer.getMinimumWidth());
    EXPECT_GE (editor.getHeight(), editor.constrainer.getMinimumHeight());
}

TEST (EditorTimer, FullScreenRebuildAndClose)
{
    SKIP_WITHOUT_FULL_SCREEN_DISPLAY();
    LoadedEditor fixture;
    auto& editor = *fixture.editor;

    // Into full-screen mode and closed again: the content pointer follows the window.
    fixture.harness->fullScreenMode = true;
    editor.rebuildInterfaceRequest = true;
    editor.timerCallback();
    ASSERT_NE (fixture.harness->fullScreenWindow, nullptr);
    EXPECT_NE (editor.fullScreenContent.getComponent(), nullptr);

    // The close request is served on the next tick: the window goes and the content pointer with
    // it.
    editor.closeFullScreenRequest = true;
    editor.timerCallback();
    EXPECT_EQ (fixture.harness->fullScreenWindow, nullptr);
    EXPECT_EQ (editor.fullScreenContent.getComponent(), nullptr);
    EXPECT_FALSE (editor.closeFullScreenRequest.load());
}

//==============================================================================
TEST (EditorSliders, EachIdWritesItsTrackField)
{
    LoadedEditor fixture;
    auto& editor = *fixture.editor;
    auto& track = fixture.harness->sequencer.tracks[6];
    auto& row = editor.trackControls[6];

    const struct
    {
        PSlider* slider;
        // A pointer to the track field each slider must write, so one loop checks every slider
        // against its own field.
        RelaxedAtomic<float> SequencerTrack::*field;
        double value;
    } cases[] = {
        { &row.volumeSlider, &SequencerTrack::volume, 1.75 },
        { &row.panSlider, &SequencerTrack::pan, -0.5 },
        { &row.attackSlider, &SequencerTrack::attack, 0.3 },
        { &row.decaySlider, &SequencerTrack::decay, 0.6 },
        { &row.speedSlider, &SequencerTrack::speed, 2.5 },
        { &row.rndVelMinSlider, &SequencerTrack::rndVelMin, 0.2 },
        { &row.rndVelMaxSlider, &SequencerTrack::rndVelMax, 0.9 },
        { &row.probabilitySlider, &SequencerTrack::probability, 0.4 },
        { &row.euclideanBeatsSlider, &SequencerTrack::euclideanBeats, 5.0 },
        { &row.euclideanOffsetSlider, &SequencerTrack::euclideanOffset, 3.0 },
    };

    for (auto& c : cases)
    {
        c.slider->setValue (c.value, juce::sendNotificationSync);
        // The tolerance allows for the conversion from double to float.
        EXPECT_NEAR (track.*c.field, (float) c.value, 1.0e-4) << c.slider->getComponentID();
    }

    // No other track changed.
    EXPECT_FLOAT_EQ (fixture.harness->sequencer.tracks[5].volume, 1.0f);
}

TEST (EditorSliders, IdsWithoutATrackOrKeyChangeNothing)
{
    LoadedEditor fixture;
    auto& editor = *fixture.editor;
    auto& tracks = fixture.harness->sequencer.tracks;
    // A slider the editor does not own, so its component id is all the editor has to go on.
    PSlider loose;
    loose.setRange (0.0, 2.0);
    loose.setValue (0.5, juce::dontSendNotification);

    // No id, no track number, track 9 past the eight tracks, a negative track and an unknown key:
    // none may touch any track.
    for (auto* id : { "", "Volume", "Volume=9", "Volume=-1", "Loudness=2" })
    {
        loose.setComponentID (id);
        editor.sliderValueChanged (&loose);

        for (auto& track : tracks)
            EXPECT_FLOAT_EQ (track.volume, 1.0f) << id;
    }
}

TEST (EditorSliders, EuclideanSliderRegeneratesOnlyOnAChange)
{
    LoadedEditor fixture;
    auto& editor = *fixture.editor;
    auto& processor = *fixture.harness;
    fixture.clearRequests();
    processor.sequencer.tracks[2].euclideanBeats = 4.0f;
    auto& slider = editor.trackControls[2].euclideanBeatsSlider;
    slider.setValue (4.0, juce::dontSendNotification);

    // Setting the beats the track already has records no undo entry and asks for no refresh.
    const auto entries = processor.undoHistory.size();
    editor.sliderValueChanged (&slider);
    EXPECT_EQ (processor.undoHistory.size(), entries);
    EXPECT_EQ (editor.refreshRequests.load(), 0);

    slider.setValue (6.0, juce::dontSendNotification);
    // A real change records one undo entry, asks for one refresh and stores the new beats in the
    // track.
    editor.sliderValueChanged (&slider);
    EXPECT_EQ (processor.undoHistory.size(), entries + 1);
    EXPECT_EQ (editor.refreshRequests.load(), 1);
    EXPECT_FLOAT_EQ (processor.sequencer.tracks[2].euclideanBeats, 6.0f);
}

TEST (EditorSliders, RightClickRecordsUndoAndUndoPutsTheValueBack)
{
    LoadedEditor fixture;
    auto& editor = *fixture.editor;
    auto& processor = *fixture.harness;
    auto& slider = editor.trackControls[0].panSlider;
    slider.setBounds (0, 0, 100, 20);
    slider.setValue (-0.25, juce::sendNotificationSync);

    // A right-click sets the pan slider to 1.0 and records an undo entry holding the slider's id
    // and its old value -0.25.
    slider.mouseDown (mouseEventAt (slider, { 50.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.0);
    ASSERT_FALSE (processor.undoHistory.empty());
    const auto& entry = *processor.undoHistory.back();
    EXPECT_EQ (entry.kind, UndoKind::sliderValue);
    EXPECT_EQ (entry.slider.componentId, "Pan=0");
    EXPECT_FLOAT_EQ (entry.sliderValues[0], -0.25f);

    // The asynchronous notification is not delivered here: apply it as the message loop would.
    editor.sliderValueChanged (&slider);
    EXPECT_FLOAT_EQ (processor.sequencer.tracks[0].pan, 1.0f);

    // Undo writes the recorded value back into both the slider and the track.
    processor.applyUndo (false);
    EXPECT_DOUBLE_EQ (slider.getValue(), -0.25);
    EXPECT_FLOAT_EQ (processor.sequencer.tracks[0].pan, -0.25f);

    // A right-click on a Euclidean beats slider asks for one beat.
    auto& beats = editor.trackControls[0].euclideanBeatsSlider;
    beats.setBounds (0, 0, 20, 100);
    beats.mouseDown (mouseEventAt (beats, { 10.0f, 50.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_DOUBLE_EQ (beats.getValue(), 1.0);
}

TEST (EditorSliders, HooksLetGoWithTheEditor)
{
    ProcessorHarness harness;
    harness->fullScreenMode = false;
    {
        Editor editor (*harness);
        // While an editor lives the processor counts it as active and has a slider-reading hook.
        EXPECT_TRUE (harness->isEditorActive());
        EXPECT_TRUE ((bool) harness->interfaceHooks.readSliderValue);
        // The hook finds no slider for an unknown key or for track 12.
        EXPECT_FALSE (harness->interfaceHooks.readSliderValue ({ 3, "Missing=3" }).has_value());
        EXPECT_FALSE (harness->interfaceHooks.readSliderValue ({ 12, "Volume=12" }).has_value());
    }

    // Destroying the editor clears the hooks and the active state.
    EXPECT_FALSE (harness->isEditorActive());
    EXPECT_FALSE ((bool) harness->interfaceHooks.readSliderValue);
    EXPECT_FALSE ((bool) harness->interfaceHooks.restoreSliderValue);
}

//==============================================================================
TEST (EditorUnloaded, ShowsTheMessageAndNothingElse)
{
    UnloadedProcessor unloaded;
    unloaded.processor.dataFolderMessage = PeloxKvt1AudioProcessor::dataFolderMissingMessage;
    Editor editor (unloaded.processor);

    // An unloaded editor is 720 x 400 with no children and no timer; it shows only the message.
    EXPECT_EQ (editor.getWidth(), 720);
    EXPECT_EQ (editor.getHeight(), 400);
    EXPECT_EQ (editor.getNumChildComponents(), 0);
    EXPECT_FALSE (editor.isTimerRunning());
    EXPECT_FALSE (editor.interfaceBuilt);

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    // Text pixels are strongly red with little green and blue; more than 200 of them must appear.
    const auto isText = [] (juce::Colour c) { return c.getRed() > 120 && c.getGreen() < 100 && c.getBlue() < 40; };
    EXPECT_GT (countPixels (image, isText), 200);
    // The background at the corner is black.
    EXPECT_EQ (image.getPixelAt (2, 2).getBrightness(), 0.0f);

    // The text sits in the middle: none in the top and bottom eighths.
    const auto edges = image.getClippedImage ({ 0, 0, 720, 50 });
    EXPECT_EQ (countPixels (edges, isText), 0);
}

TEST (EditorUnloaded, FolderWithoutSkinsIsRefusedAndNotStored)
{
    TempDataFolder folder; // no "Skins" sub-folder
    UnloadedProcessor unloaded;
    unloaded.processor.dataFolderMessage = PeloxKvt1AudioProcessor::dataFolderMissingMessage;
    Editor editor (unloaded.processor);
    ScriptedSeam seam;
    Notifier::ScopedSeam scoped (seam);

    seam.folderAnswer = folder.root;
    // A click anywhere on the unloaded editor opens the folder chooser.
    editor.mouseUp (mouseEventAt (editor, { 10.0f, 10.0f }));

    EXPECT_EQ (seam.folderTitles, juce::StringArray ("Pelox KVT0 Data Folder"));
    // The folder is refused: the invalid-folder message replaces the old one, and neither dataPath
    // nor the registry keeps it.
    EXPECT_EQ (unloaded.processor.dataFolderMessage, Editor::invalidFolderMessage);
    EXPECT_TRUE (unloaded.processor.dataPath.isEmpty());
    EXPECT_TRUE (readRegistryString ("Data Path", {}).isEmpty());
    EXPECT_FALSE (editor.isTimerRunning());

    // Cancelled: nothing changes.
    seam.folderAnswer = juce::File();
    editor.mouseUp (mouseEventAt (editor, { 10.0f, 10.0f }));
    EXPECT_EQ (unloaded.processor.dataFolderMessage, Editor::invalidFolderMessage);
    // The cancelled chooser was still asked, so the title list grows to two.
    EXPECT_EQ (seam.folderTitles.size(), 2);
}

TEST (EditorUnloaded, ValidFolderLoadsBuildsAndAppliesTheKeptState)
{
    // The state a host handed over before any folder was known.
    juce::MemoryBlock savedState;
    {
        // A separate harness supplies the state, so it exists before any folder is known.
        ProcessorHarness source;
        source->sequencer.tracks[3].volume = 0.37f;
        source->getStateInformation (savedState);
    }

    TempDataFolder folder;
    folder.addSkin ("Default");
    UnloadedProcessor unloaded;
    auto& processor = unloaded.processor;
    processor.dataFolderMessage = PeloxKvt1AudioProcessor::dataFolderMissingMessage;
    // With no folder loaded the state is kept aside in keptState.
    processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
    ASSERT_FALSE (processor.keptState.isEmpty());

    Editor editor (processor);
    ScriptedSeam seam;
    Notifier::ScopedSeam scoped (seam);
    seam.folderAnswer = folder.root;
    editor.mouseUp (mouseEventAt (editor, { 10.0f, 10.0f }));

    ASSERT_TRUE (processor.isLoaded()) << processor.dataFolderMessage;
    EXPECT_TRUE (processor.dataFolderMessage.isEmpty());
    // The registry stores the chosen folder with a trailing separator.
    EXPECT_EQ (readRegistryString ("Data Path", {}), juce::File::addTrailingSeparator (folder.path()));
    EXPECT_TRUE (editor.interfaceBuilt);
    EXPECT_EQ (editor.stepButtons.size(), 144);
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), Editor::firstTickDelayMs);
    // The kept state is applied after the load, then keptState is emptied.
    EXPECT_FLOAT_EQ (processor.sequencer.tracks[3].volume, 0.37f);
    EXPECT_TRUE (processor.keptState.isEmpty());

    // Clears the registry so later tests start without a stored folder.
    writeRegistryString ("Data Path", {});
}

//==============================================================================
// An alert window measures itself against a display when it is made, so this one runs under Xvfb
// (the EditorWithDisplay test) and is skipped in the headless run.
TEST (EditorAbout, OpensOnlyFromTheLogoCorner)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "an alert window needs a display";

    // Version 1 opens the About box at (99,39) but not at x 100 or y 40; version 2 at (249,95) but
    // not at x 250 or y 96; version 3 and full-screen mode do not open it at (10,10).
    const struct
    {
        int version;
        bool fullScreen;
        float x, y;
        bool opens;
    } cases[] = {
        { 1, false, 99, 39, true },  { 1, false, 100, 10, false }, { 1, false, 10, 40, false },
        { 2, false, 249, 95, true }, { 2, false, 250, 10, false }, { 2, false, 10, 96, false },
        { 3, false, 10, 10, false }, { 1, true, 10, 10, false },
    };

    for (auto& c : cases)
    {
        LoadedEditor fixture (c.version, c.fullScreen);
        ScriptedSeam seam;
        Notifier::ScopedSeam scoped (seam);
        fixture.editor->mouseUp (mouseEventAt (*fixture.editor, { c.x, c.y }));

        // The dialog count shows whether the About box opened for this case.
        ASSERT_EQ (seam.dialogTexts.size(), c.opens ? 1 : 0) << c.version << " " << c.x << "," << c.y;

        if (c.opens)
        {
            EXPECT_TRUE (seam.dialogTexts[0].startsWith ("Pelox KVT0"));
            EXPECT_TRUE (seam.dialogTexts[0].endsWith ("\nVersion 1.1.4"));
        }

        // A click on a loaded editor never opens the folder chooser.
        EXPECT_TRUE (seam.folderTitles.isEmpty());
    }
}

//==============================================================================
TEST (EditorPaint, VersionOneDrawsTheStretchedBackgroundOverTheGrid)
{
    LoadedEditor fixture (1);
    auto& editor = *fixture.editor;
    auto& skin = fixture.harness->skin;
    // Solid colours that differ from each other, so each pixel shows which layer it came from.
    skin.backgroundColour = juce::Colours::blue;
    skin.frameColour = juce::Colours::red;
    skin.backgroundOpacity = 1.0f;
    skin.backgroundImage = juce::Image (juce::Image::RGB, 4, 4, false);
    skin.backgroundImage.clear (skin.backgroundImage.getBounds(), juce::Colours::green);
    editor.timerCallback(); // lays out the cells

    auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (640, 20), juce::Colours::green); // above the cells and the frame bands
    // The background is cached at the editor's width.
    ASSERT_EQ (editor.backgroundCache.getWidth(), 1280);

    // A background at half opacity lets the frame bands show through.
    skin.backgroundOpacity = 0.5f;
    image = editor.createComponentSnapshot (editor.getLocalBounds());
    const auto topBand = image.getPixelAt (640, 50);
    // Half-opaque green over the red frame band leaves both red and green in the pixel.
    EXPECT_GT (topBand.getRed(), 100);
    EXPECT_GT (topBand.getGreen(), 50);

    // A new size remakes the cache at that size.
    editor.setSize (1300, 700);
    editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_EQ (editor.backgroundCache.getWidth(), 1300);
    EXPECT_EQ (editor.backgroundCache.getHeight(), 700);
}

TEST (EditorPaint, VersionTwoDrawsTheBackgroundPieces)
{
    LoadedEditor fixture (2);
    auto& editor = *fixture.editor;
    auto& pieces = fixture.harness->skin.backgroundSlices;

    // Piece 4 is filled yellow and every other piece magenta, so each pixel shows which piece
    // covers it.
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        pieces[i].width = pieces[i].height = 8;
        pieces[i].image = juce::Image (juce::Image::ARGB, 8, 8, false);
        pieces[i].image.clear ({ 0, 0, 8, 8 }, i == 4 ? juce::Colours::yellow : juce::Colours::magenta);
    }

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (640, 300), juce::Colours::yellow); // the middle, stretched
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colours::magenta);    // a corner at its size
    // The bottom-right pixel of the 1280 x 688 editor lies inside the 8-pixel corner piece.
    EXPECT_EQ (image.getPixelAt (1277, 685), juce::Colours::magenta);
}

TEST (EditorPaint, ZeroSizedAreaMakesNoImage)
{
    LoadedEditor fixture (1);
    auto& editor = *fixture.editor;
    juce::Component empty;
    juce::Image target (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (target);
    editor.paintInterface (g, empty);
    // A zero-sized area leaves the background cache null.
    EXPECT_TRUE (editor.backgroundCache.isNull());
}

// While a pattern plays, a tick repaints the cells whose highlight changed: the column left and the column
// reached, and nothing when the second 1/32 event of a step leaves the highlight where it was.
TEST (EditorTimer, PlayingColumnRepaintsOnlyTheColumnsThatChanged)
{
    LoadedEditor fixture;
    auto& editor = *fixture.editor;
    auto& processor = *fixture.harness;
    // The refresh shows the cells of the track page and the layout gives them bounds.
    editor.refreshInterface(); // shows the cells of the track page
    editor.layoutInterface (editor);
    fixture.clearRequests();
    auto* recorder = new DirtyRegionRecorder (editor);
    editor.setCachedComponentImage (recorder); // owned by the editor from here
    // A hidden component passes no repaint on, so the editor must be visible for the recorder to
    // see anything.
    editor.setVisible (true);                  // a hidden component passes no repaint on

    // The area of one column: the visible cells of every track row plus the accent row, since rows
    // run from 0 to numTracks.
    const auto columnArea = [&] (int column)
    {
        juce::RectangleList<int> area;

        for (int row = 0; row <= EngineLimits::numTracks; ++row)
            if (auto* cell = editor.stepButtons[row * EngineLimits::numSteps + column]; cell->isVisible())
                area.add (cell->getBoundsInParent());

        return area;
    };

    const auto tickAt = [&] (int step)
    {
        recorder->region.clear();
        processor.sequencer.currentStep = step;
        processor.playColumnRequest = true;
        editor.timerCallback();
        return recorder->region;
    };

    // The first tick at step 4 sets the highlight; the second at step 4 leaves it and repaints
    // nothing.
    tickAt (4);
    EXPECT_TRUE (tickAt (4).isEmpty()) << "the highlight did not move";

    auto expected = columnArea (4);
    expected.add (columnArea (5));
    ASSERT_FALSE (expected.isEmpty());
    // Moving from step 4 to step 5 repaints both columns, so their merged bounds must match.
    auto repainted = tickAt (5);
    repainted.consolidate();
    expected.consolidate();
    EXPECT_EQ (repainted.getBounds(), expected.getBounds());

    // Each cell of both columns must lie inside what was repainted.
    for (const auto& cell : expected)
        EXPECT_TRUE (repainted.containsRectangle (cell)) << cell.toString();
}
