// The refresh, the pattern label and the variation buttons: texts, colours and visibility copied from the
// engine, checked as tables.

#include "EditorFixture.h"

#include "ui/windows/FullScreenWindow.h"

#include <gtest/gtest.h>

namespace
{
    /** The three colours setToggleColours writes, as ARGB. */
    struct Colours
    {
        // ARGB values read back from a button, so a failing comparison names the exact skin colour
        // that landed in each slot.
        juce::uint32 button, text, outline;
        // All three slots must match; EXPECT_EQ on two Colours needs this operator.
        bool operator== (const Colours& o) const
        {
            return button == o.button && text == o.text && outline == o.outline;
        }
    };

    // Google Test finds this PrintTo in the same namespace and uses it to print a failing Colours
    // as three hex ARGB values instead of raw bytes.
    void PrintTo (const Colours& c, std::ostream* os)
    {
        *os << std::hex << "{" << c.button << ", " << c.text << ", " << c.outline << "}";
    }

    // Skin colours that tell the sets apart.
    constexpr juce::uint32 buttonOff = 0xff000001, buttonOn = 0xff000002, textOff = 0xff000003, textOn = 0xff000004,
                           outlineOff = 0xff000005, outlineOn = 0xff000006, textPlaying = 0xff000007,
                           yellow = 0xffffff00;

    // The three sets a toggle can show: everything off, everything on, and playing, which keeps
    // the on fill but takes the playing text colour and the off outline.
    constexpr Colours offSet { buttonOff, textOff, outlineOff }, onSet { buttonOn, textOn, outlineOn },
        playingSet { buttonOn, textPlaying, outlineOff };

    // Reads through findColour, so a colour the editor never set on the button comes back as the
    // look-and-feel's default and fails the comparison against the skin values.
    Colours coloursOf (const juce::Button& button)
    {
        return { button.findColour (juce::TextButton::buttonColourId).getARGB(),
                 button.findColour (juce::TextButton::textColourOffId).getARGB(),
                 button.findColour (juce::ComboBox::outlineColourId).getARGB() };
    }

    /** An editor whose skin has the colours above, its counters emptied. */
    struct RefreshFixture : LoadedEditor
    {
        // Each skin colour gets its own value, so a colour written into the wrong slot shows up in
        // the comparison; clearRequests runs last so the counters hold only what the test itself
        // triggers.
        explicit RefreshFixture (int version = 1, bool fullScreen = false) : LoadedEditor (version, fullScreen)
        {
            auto& skin = harness->skin;
            skin.menuButtonColour = juce::Colour (buttonOff);
            skin.menuButtonColourOn = juce::Colour (buttonOn);
            skin.buttonTextColourOff = juce::Colour (textOff);
            skin.buttonTextColourOn = juce::Colour (textOn);
            skin.buttonoutlineColourOff = juce::Colour (outlineOff);
            skin.buttonoutlineColourOn = juce::Colour (outlineOn);
            skin.playVariationButtonColour = juce::Colour (textPlaying);
            clearRequests();
        }

        // Short accessors that keep the tables' lines readable.
        PeloxKvt1AudioProcessorEditor& e() { return *editor; }
        Sequencer& sequencer() { return harness->sequencer; }
    };
} // namespace

//==============================================================================
TEST (RefreshColours, ToggleColourSetsAndPlayingWinsOverOn)
{
    struct Case
    {
        bool on, playing;
        Colours expected;
    };

    // Both playing rows expect playingSet, whatever the on flag is: playing wins over on.
    const Case cases[] = {
        { false, false, offSet },
        { true, false, onSet },
        { false, true, playingSet },
        { true, true, playingSet },
    };

    RefreshFixture fixture;

    for (const auto& c : cases)
    {
        // A fresh button for each row, so no colour from an earlier row can be left behind.
        juce::TextButton button;
        fixture.e().setToggleColours (button, c.on, c.playing);
        EXPECT_EQ (coloursOf (button), c.expected) << "on " << c.on << " playing " << c.playing;
    }
}

// Each flag set here is the opposite of its neighbour's, so a switch that read the wrong flag gets
// the wrong set.
TEST (RefreshColours, SwitchesAndTrackButtonsFollowTheirFlags)
{
    RefreshFixture fixture;
    auto& editor = fixture.e();
    auto& sequencer = fixture.sequencer();
    sequencer.showMuteSoloColumn = true;
    sequencer.showEditColumn = false;
    fixture.harness->showRandomColumn = true;
    sequencer.editAllVariations = false;
    sequencer.playing = true;
    sequencer.tracks[2].mute = true;
    sequencer.tracks[2].solo = false;
    sequencer.tracks[2].reverse = true;
    sequencer.tracks[2].useAccent = false;

    // One refresh must colour the column switches, the transport and the track row together.
    editor.refreshInterface();

    EXPECT_EQ (coloursOf (*editor.muteSoloButton), onSet);
    EXPECT_EQ (coloursOf (*editor.editButton), offSet);
    EXPECT_EQ (coloursOf (*editor.randomButton), onSet);
    EXPECT_EQ (coloursOf (*editor.mirrorButton), offSet);
    EXPECT_EQ (coloursOf (*editor.playButton), onSet);

    auto& row = editor.trackControls[2];
    EXPECT_EQ (coloursOf (row.muteButton), onSet);
    EXPECT_EQ (coloursOf (row.soloButton), offSet);
    EXPECT_EQ (coloursOf (row.reverseButton), onSet);
    EXPECT_EQ (coloursOf (row.accentButton), offSet);
    // The output button stays off for a track whose output flags were left untouched.
    EXPECT_EQ (coloursOf (row.outputButton), offSet);
}

TEST (RefreshTexts, TrackNameOutputAndPageTexts)
{
    struct Case
    {
        int track;
        const char* name;
        int bus, midiChannel;
        const char* nameText;
        const char* outputText;
    };

    // The output text is the bus shown from 1 with a star when a MIDI channel is set: bus 7 with
    // channel 9 gives "O8*", bus 3 with channel 0 gives "O4*", and channel -1 gives no star.
    const Case cases[] = {
        { 2, "Name", 0, -1, "Track 3", "O1" }, // the default name shows the track's number
        { 2, "name", 0, -1, "name", "O1" },    // case matters
        { 7, "Kick", 7, 9, "Kick", "O8*" },    // a MIDI output channel adds the star
        { 0, "", 3, 0, "", "O4*" },
    };

    for (const auto& c : cases)
    {
        // A fresh fixture per row, since each row changes a different track.
        RefreshFixture fixture;
        auto& track = fixture.sequencer().tracks[c.track];
        track.name = c.name;
        track.outputBus = c.bus;
        track.midiOutChannel = c.midiChannel;

        fixture.e().refreshInterface();
        EXPECT_EQ (fixture.e().trackControls[c.track].nameButton.getButtonText(), c.nameText) << c.name;
        EXPECT_EQ (fixture.e().trackControls[c.track].outputButton.getButtonText(), c.outputText) << c.name;
    }

    // Selector 0 shows "All", 1 shows "1~4", and both 2 and the out-of-range 9 show "5~8".
    const std::pair<int, const char*> pages[] = { { 0, "All" }, { 1, "1~4" }, { 2, "5~8" }, { 9, "5~8" } };

    for (const auto& [selector, text] : pages)
    {
        RefreshFixture fixture;
        fixture.harness->trackSelector = selector;
        fixture.e().refreshInterface();
        EXPECT_EQ (fixture.e().trackSelectorButton->getButtonText(), text) << selector;
        // The page button stays hidden for every selector checked.
        EXPECT_FALSE (fixture.e().trackSelectorButton->isVisible());
    }
}

TEST (RefreshTexts, PatternLabelShowsTheQueuedPatternWhilePlaying)
{
    struct Case
    {
        bool playing;
        int current, queued;
        const char* text;
        Colours colours;
    };

    // Patterns show counting from 1 with two digits; the queued one replaces the current one only
    // while playing with a queue of 0 or more, and only then in the playing colours.
    const Case cases[] = {
        { false, 0, -1, "Pattern 01", offSet },
        { true, 0, 2, "Pattern 03", playingSet }, // waiting for the end of the cycle
        { false, 3, 2, "Pattern 04", offSet },    // stopped: the queue is not shown
        { true, 1, -1, "Pattern 02", offSet },    // taken: back to the current pattern
    };

    // One fixture for every row, so each row sets all three fields and follows straight on from
    // the row before.
    RefreshFixture fixture;

    for (const auto& c : cases)
    {
        fixture.sequencer().playing = c.playing;
        fixture.sequencer().currentPattern = c.current;
        fixture.sequencer().queuedPattern = c.queued;
        fixture.e().updatePatternLabel();
        EXPECT_EQ (fixture.e().patternButton->getButtonText(), c.text);
        EXPECT_EQ (coloursOf (*fixture.e().patternButton), c.colours) << c.text;
    }
}

TEST (RefreshColours, VariationButtonsForEditedAndPlayingVariation)
{
    struct Case
    {
        const char* name;
        int editVariation, playingVariation;
        bool playing;
        Colours fromTransport[4]; // refreshVariationButtons
        Colours fromRefresh[4];   // refreshInterface
    };

    // Yellow text on the on or off fill: how the transport refresh marks the variation that plays.
    constexpr Colours onYellow { buttonOn, yellow, outlineOn }, offYellow { buttonOff, yellow, outlineOff };

    // Edit variation 4 follows the playing one, so that button takes the playing set; with a
    // variation edited, refreshVariationButtons marks the playing one in yellow, while
    // refreshInterface shows only the edited one as on.
    const Case cases[] = {
        { "follow, B plays",
          4,
          1,
          true,
          { offSet, playingSet, offSet, offSet },
          { offSet, playingSet, offSet, offSet } },
        { "A edited, B plays", 0, 1, true, { onSet, offYellow, offSet, offSet }, { onSet, offSet, offSet, offSet } },
        { "A edited and plays", 0, 0, true, { onYellow, offSet, offSet, offSet }, { onSet, offSet, offSet, offSet } },
        { "A edited, stopped", 0, 1, false, { onSet, offSet, offSet, offSet }, { onSet, offSet, offSet, offSet } },
        // Damaged values index nothing: every button off.
        { "edit out of range", 9, 1, true, { offSet, offYellow, offSet, offSet }, { offSet, offSet, offSet, offSet } },
        { "playing out of range", 4, 42, true, { offSet, offSet, offSet, offSet }, { offSet, offSet, offSet, offSet } },
        { "negative", -3, -1, true, { offSet, offSet, offSet, offSet }, { offSet, offSet, offSet, offSet } },
    };

    for (const auto& c : cases)
    {
        RefreshFixture fixture;
        auto& editor = fixture.e();
        fixture.sequencer().editVariation = c.editVariation;
        fixture.sequencer().currentVariation = c.playingVariation;
        fixture.sequencer().playing = c.playing;

        // The transport refresh runs first and refreshInterface runs after it on the same buttons,
        // so the second table also checks that the full refresh overwrites the yellow marks.
        editor.refreshVariationButtons();

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (coloursOf (*editor.variationButtons[i]), c.fromTransport[i]) << c.name << " button " << i;

        editor.refreshInterface();

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (coloursOf (*editor.variationButtons[i]), c.fromRefresh[i]) << c.name << " button " << i;
    }
}

TEST (RefreshVisibility, ColumnsAndCellsFollowTheViewsAndThePage)
{
    struct Case
    {
        bool m, e, r;
        int selector;
        // An empty range makes onPage false for every track.
        int firstShown, lastShown; // tracks on the page; lastShown < firstShown for none
    };

    // Selector 0 puts tracks 0 to 7 on the page, 1 tracks 0 to 3, and 2 tracks 4 to 7; the three
    // view flags vary one at a time and together.
    const Case cases[] = {
        { true, true, true, 0, 0, 7 },
        { true, false, false, 1, 0, 3 },
        { false, true, false, 2, 4, 7 },
        { false, false, true, 1, 0, 3 },
        { false, false, false, 1, 0, 3 },
        { true, true, true, 5, 0, -1 }, // a damaged page shows no track, only the accent row
    };

    for (const auto& c : cases)
    {
        RefreshFixture fixture;
        auto& editor = fixture.e();
        fixture.sequencer().showMuteSoloColumn = c.m;
        fixture.sequencer().showEditColumn = c.e;
        fixture.harness->showRandomColumn = c.r;
        fixture.harness->trackSelector = c.selector;

        // Start from the opposite of what is expected, so every control has to be set.
        for (auto* cell : editor.stepButtons)
            cell->setVisible (false);

        // Every cell starts hidden, so a cell found shown here was set by the refresh.
        editor.refreshInterface();

        for (int t = 0; t < EngineLimits::numTracks; ++t)
        {
            auto& row = editor.trackControls[t];
            // Names the selector and track in each failure, since a single row checks dozens of
            // controls.
            const bool onPage = t >= c.firstShown && t <= c.lastShown;
            const auto context = "selector " + std::to_string (c.selector) + " track " + std::to_string (t);

            // Mute and solo follow only the mute-solo view and the page.
            for (auto* control : { (juce::Component*) &row.muteButton, (juce::Component*) &row.soloButton })
                EXPECT_EQ (control->isVisible(), c.m && onPage) << context;

            // The edit column's controls follow only the edit view and the page.
            for (juce::Component* control :
                 { (juce::Component*) &row.nameButton, (juce::Component*) &row.soundButton,
                   (juce::Component*) &row.reverseButton, (juce::Component*) &row.volumeSlider,
                   (juce::Component*) &row.panSlider, (juce::Component*) &row.volumeLabel,
                   (juce::Component*) &row.attackSlider, (juce::Component*) &row.decaySlider,
                   (juce::Component*) &row.attackLabel, (juce::Component*) &row.decayLabel,
                   (juce::Component*) &row.speedSlider, (juce::Component*) &row.speedLabel,
                   (juce::Component*) &row.accentButton, (juce::Component*) &row.outputButton })
                EXPECT_EQ (control->isVisible(), c.e && onPage) << context;

            // The random column's controls follow only the random view and the page.
            for (juce::Component* control :
                 { (juce::Component*) &row.randomLabel, (juce::Component*) &row.randomStepsButton,
                   (juce::Component*) &row.randomVelocityButton, (juce::Component*) &row.realtimeLabel,
                   (juce::Component*) &row.rndVelMinSlider, (juce::Component*) &row.rndVelMaxSlider,
                   (juce::Component*) &row.euclideanBeatsSlider, (juce::Component*) &row.euclideanLabel,
                   (juce::Component*) &row.euclideanOffsetSlider, (juce::Component*) &row.probabilitySlider,
                   (juce::Component*) &row.diceImage })
                EXPECT_EQ (control->isVisible(), c.r && onPage) << context;

            // Step cells show whenever their track is on the page, whatever the views; the index
            // assumes 16 cells per track row.
            for (int step = 0; step < EngineLimits::numSteps; ++step)
                EXPECT_EQ (editor.stepButtons[t * 16 + step]->isVisible(), onPage) << context;
        }

        // The row starting at cell 128, after eight rows of 16, is the accent row, and it stays
        // shown on every page, even one with no track.
        for (int step = 0; step < EngineLimits::numSteps; ++step)
            EXPECT_TRUE (editor.stepButtons[128 + step]->isVisible());
    }
}

TEST (RefreshValues, SlidersMoveWithoutUndoOrEuclideanRegeneration)
{
    // Every field gets a value apart from the slider defaults, so a slider the refresh skipped
    // fails.
    RefreshFixture fixture;
    auto& editor = fixture.e();
    auto& track = fixture.sequencer().tracks[3];
    track.volume = 1.5f;
    track.pan = -0.25f;
    track.attack = 0.5f;
    track.decay = 0.75f;
    track.rndVelMin = 0.125f;
    track.rndVelMax = 0.875f;
    track.euclideanOffset = 3.0f;
    track.euclideanBeats = 5.0f;
    track.probability = 0.625f;
    // The speed slider tops out at 4, so its expected value is 4.0 while the track keeps 9.0.
    track.speed = 9.0f; // out of the slider's range: the slider clamps it
    // Taken before the refresh, so any undo entry written by moving a slider shows up as a
    // difference.
    const auto undoEntries = fixture.harness->undoHistory.size();

    editor.refreshInterface();

    auto& row = editor.trackControls[3];
    const std::pair<juce::Slider*, double> expected[] = {
        { &row.volumeSlider, 1.5 },        { &row.panSlider, -0.25 },           { &row.attackSlider, 0.5 },
        { &row.decaySlider, 0.75 },        { &row.speedSlider, 4.0 },           { &row.rndVelMinSlider, 0.125 },
        { &row.rndVelMaxSlider, 0.875 },   { &row.euclideanOffsetSlider, 3.0 }, { &row.euclideanBeatsSlider, 5.0 },
        { &row.probabilitySlider, 0.625 },
    };

    for (const auto& [slider, value] : expected)
        EXPECT_NEAR (slider->getValue(), value, 1.0e-6) << slider->getComponentID();

    EXPECT_EQ (fixture.harness->undoHistory.size(), undoEntries);
    // The counter was emptied by the fixture, so zero means setting the Euclidean sliders did not
    // run their change handler.
    EXPECT_EQ (editor.refreshRequests.load(), 0); // the Euclidean handler did not run
    EXPECT_FLOAT_EQ (track.speed, 9.0f);          // the engine's value is left alone
}

// The full-screen editor with its window taken away must still refresh the controls it has.
TEST (RefreshRepaint, FullScreenWithoutItsWindowRefreshesWhatExists)
{
    SKIP_WITHOUT_FULL_SCREEN_DISPLAY();
    RefreshFixture fixture (1, true);
    // Drops the full-screen window before the refresh, so the refresh has to work without it.
    fixture.harness->fullScreenWindow.reset();
    fixture.sequencer().tracks[0].name = "Snare";

    fixture.e().refreshInterface();
    EXPECT_EQ (fixture.e().trackControls[0].nameButton.getButtonText(), "Snare");
}

TEST (RefreshRepaint, RunningTwiceChangesNothing)
{
    // Version 2, with page 2 selected, edit variation 1 and track 5 muted, so the state checked
    // below differs from the defaults.
    RefreshFixture fixture (2);
    auto& editor = fixture.e();
    fixture.harness->trackSelector = 2;
    fixture.sequencer().editVariation = 1;
    fixture.sequencer().tracks[5].mute = true;

    editor.refreshInterface();
    const auto muteColours = coloursOf (editor.trackControls[5].muteButton);
    const auto variationColours = coloursOf (*editor.variationButtons[1]);
    // Cell 70 is track 4, step 6, on the page that selector 2 shows.
    const bool cellShown = editor.stepButtons[70]->isVisible();

    // A second refresh over the same state must leave colours and visibility as the first one set
    // them.
    editor.refreshInterface();
    EXPECT_EQ (coloursOf (editor.trackControls[5].muteButton), muteColours);
    EXPECT_EQ (coloursOf (*editor.variationButtons[1]), variationColours);
    EXPECT_EQ (editor.stepButtons[70]->isVisible(), cellShown);
    // Guards the comparison above: the cell must actually be on the page, not hidden by both
    // refreshes alike.
    EXPECT_TRUE (cellShown);
}
