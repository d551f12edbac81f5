// The editor's commands, clicked as the user clicks them: each case sets engine fields, clicks a button and
// checks the fields and request counters afterwards. Menus and dialogs are answered by a scripted seam.

#include "EditorFixture.h"
#include "ScriptedModalSeam.h"

#include "ui/windows/FullScreenWindow.h"

#include <gtest/gtest.h>

namespace
{
    using Editor = PeloxKvt1AudioProcessorEditor;

    /** An editor with its counters emptied and a scripted seam installed. */
    struct CommandRig
    {
        // Empties the request counters so each case compares the editor's requests against zero,
        // and points the editor's random draws at the scripted list so every random command is
        // repeatable.
        CommandRig()
        {
            loaded.clearRequests();
            loaded.editor->commandRandom.setScript (&coins);
        }

        // Unhooks the script while coins still exists; members are destroyed after this body in
        // reverse order, so coins goes before the editor held by loaded.
        ~CommandRig() { loaded.editor->commandRandom.setScript (nullptr); }

        Editor& editor() { return *loaded.editor; }
        PeloxKvt1AudioProcessor& processor() { return *loaded.harness; }
        Sequencer& sequencer() { return loaded.harness->sequencer; }
        // Calls the editor's listener callback directly rather than clicking the button, so the
        // button's own toggle state is not changed first.
        void click (juce::Button& button) { editor().buttonClicked (&button); }

        // A snapshot of the editor's four request counters, compared as a whole so that any
        // request a case does not expect fails it.
        struct Counters
        {
            int refresh, layout, stepRedraw, patternLabel;
            bool operator== (const Counters& o) const
            {
                return refresh == o.refresh && layout == o.layout && stepRedraw == o.stepRedraw &&
                       patternLabel == o.patternLabel;
            }
        };

        // Each counter is read with load; the order follows the fields, so braces fill refresh,
        // layout, stepRedraw, patternLabel.
        Counters counters()
        {
            return { editor().refreshRequests.load(), editor().layoutRequests.load(),
                     editor().stepRedrawRequests.load(), editor().patternLabelRequests.load() };
        }

        /** Draws from a list: coins are nextInt (2), velocities nextFloat; both cycle. */
        struct ScriptedDraws : EngineRandom::Script
        {
            // Both lists cycle through the modulo: ints {1, 0} yields 1, 0, 1, 0 …, and a
            // one-entry list repeats forever. An empty list yields 0.5 or 1, and the nextInt
            // argument is ignored.
            float nextFloat() override { return floats.empty() ? 0.5f : floats[floatIndex++ % floats.size()]; }
            int nextInt (int) override { return ints.empty() ? 1 : ints[intIndex++ % ints.size()]; }
            std::vector<float> floats;
            std::vector<int> ints;
            // The indices carry over between clicks on the same rig, so a second command continues
            // the cycle where the first stopped.
            size_t floatIndex = 0, intIndex = 0;
        };

        LoadedEditor loaded;
        ScriptedModalSeam seam;
        // Installs seam for the rig's lifetime; it is declared after seam, so it is torn down
        // first and never outlives the seam it points to.
        Notifier::ScopedSeam scoped { seam };
        ScriptedDraws coins;
    };

    // Reads one byte of a row through TrackSteps::indexOf, so the test shares the engine's layout
    // of pattern, variation, half and step.
    uint8_t stepByte (const TrackSteps& steps, int pattern, int variation, int half, int step)
    {
        return steps.bytes[(size_t) TrackSteps::indexOf (pattern, variation, half, step)];
    }

    // Fills every pattern, variation and half, so any byte the command leaves alone keeps the fill
    // value and any stray write shows.
    void fillRow (TrackSteps& steps, uint8_t value)
    {
        std::fill (steps.bytes.begin(), steps.bytes.end(), value);
    }
} // namespace

// A stopped sequencer must request start, and a playing one stop; either way, only the pattern
// label counter moves.
TEST (Commands, PlayRequestsStartOrStopAndThePatternLabel)
{
    for (const bool playing : { false, true })
    {
        CommandRig rig;
        rig.sequencer().playing = playing;
        rig.click (*rig.editor().playButton);
        EXPECT_EQ (rig.processor().transportRequest.load(),
                   (int) (playing ? TransportRequest::stop : TransportRequest::start));
        EXPECT_EQ (rig.counters(), (CommandRig::Counters { 0, 0, 0, 1 }));
    }
}

TEST (Commands, PlayWithoutAnAudioDeviceSaysSoAndAsksNothingOfTheEngine)
{
    // The standalone program owns its device: made as it makes the processor.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    // setTypeOfNextNewPlugin affects the next processor made, which here is the rig's, so this rig
    // runs as the standalone program.
    CommandRig rig;
    // Reset at once, so rigs made later in the run get an undefined wrapper type again.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (rig.processor().wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    const auto space = juce::KeyPress (juce::KeyPress::spaceKey);
    // The Play button and the space key are checked alike: both must refuse to start and show the
    // same overlay text.
    const std::function<void()> presses[] = { [&] { rig.click (*rig.editor().playButton); },
                                              [&] { rig.editor().handleKeyPress (space, rig.editor()); } };

    for (const auto& press : presses)
    {
        // Hidden before each press, so the check below proves that this press showed it.
        rig.editor().overlayLabel.setVisible (false);
        press();
        EXPECT_EQ (rig.processor().transportRequest.load(), (int) TransportRequest::none);
        EXPECT_TRUE (rig.editor().overlayLabel.isVisible());
        EXPECT_EQ (rig.editor().overlayLabel.getText(), juce::String (Editor::noAudioDeviceText));
        EXPECT_TRUE (rig.editor().overlayLabel.getText().contains ("Audio/MIDI Settings"));
    }

    // A stop is never refused.
    rig.sequencer().playing = true;
    rig.click (*rig.editor().playButton);
    // exchange both reads the stop request and clears it, so the start check at the end cannot see
    // a stale value.
    EXPECT_EQ (rig.processor().transportRequest.exchange ((int) TransportRequest::none), (int) TransportRequest::stop);
    rig.sequencer().playing = false;

    // Once a device plays blocks, Play is served.
    rig.processor().lastOutputBlockTime = 0;
    auto& processor = rig.processor();
    // Two channels of 64 samples; the block only needs to be processed once to mark the output as
    // live.
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // After one processed block, the same Play click that was refused above is accepted.
    processor.processBlock (buffer, midi);
    rig.click (*rig.editor().playButton);
    EXPECT_EQ (rig.processor().transportRequest.load(), (int) TransportRequest::start);
}

// Each case sets the pattern state, clicks Next or Previous, and checks the three fields
// afterwards; -1 stands for no queued pattern.
TEST (Commands, NextAndPreviousPatternMoveOrQueueWithinTheFourPatterns)
{
    struct Case
    {
        const char* name;
        bool next, playing;
        int current, queued, previous;
        int expectCurrent, expectQueued, expectPrevious;
    };

    // Traced examples: "next playing queues" keeps current 1 and queues 2, and previous becomes 1.
    // "next playing from the queued" counts on from queued 2, so 3 is queued. While stopped, Next
    // moves current at once: 1 goes to 2 and previous becomes -1. At pattern 3 or 0, the pattern
    // stays put.
    const Case cases[] = {
        { "next stopped", true, false, 1, -1, 0, 2, -1, -1 },
        { "next stopped at the last", true, false, 3, -1, 0, 3, -1, 0 },
        { "next playing queues", true, true, 1, -1, 0, 1, 2, 1 },
        { "next playing from the queued", true, true, 1, 2, 0, 1, 3, 1 },
        { "next playing, last already queued", true, true, 2, 3, 0, 2, 3, 2 },
        { "previous stopped keeps previous", false, false, 2, -1, 1, 1, -1, 1 },
        { "previous stopped at the first", false, false, 0, -1, 1, 0, -1, 1 },
        { "previous playing queues", false, true, 2, -1, 0, 2, 1, 2 },
        { "previous playing, first already queued", false, true, 1, 0, 3, 1, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh rig per case, so counters start at zero and no state from an earlier case
        // carries over.
        CommandRig rig;
        auto& s = rig.sequencer();
        s.playing = c.playing;
        s.currentPattern = c.current;
        s.queuedPattern = c.queued;
        s.previousPattern = c.previous;

        rig.click (c.next ? *rig.editor().nextPatternButton : *rig.editor().previousPatternButton);

        EXPECT_EQ (s.currentPattern.load(), c.expectCurrent);
        EXPECT_EQ (s.queuedPattern.load(), c.expectQueued);
        EXPECT_EQ (s.previousPattern.load(), c.expectPrevious);
        // Every case, including those that change no pattern, requests exactly one pattern label
        // update.
        EXPECT_EQ (rig.counters(), (CommandRig::Counters { 0, 0, 0, 1 }));
    }
}

TEST (Commands, VariationButtonsSelectAndReleaseTheEditedVariation)
{
    CommandRig rig;
    auto& s = rig.sequencer();
    // Starts at 4, the value the second "A" click below returns to.
    s.editVariation = 4;

    rig.click (*rig.editor().variationButtons[0]);
    EXPECT_EQ (s.editVariation, 0);
    rig.click (*rig.editor().variationButtons[0]); // "A" twice follows the playing variation again
    EXPECT_EQ (s.editVariation, 4);
    rig.click (*rig.editor().variationButtons[3]); // "D" is hidden, but its key still reaches it
    EXPECT_EQ (s.editVariation, 3);
    rig.click (*rig.editor().variationButtons[1]);
    EXPECT_EQ (s.editVariation, 1);
}

// Each toggle must flip its field and flip it back on a second click. It must make only the listed
// requests and add no undo entry.
TEST (Commands, TogglesFlipTheirFieldAndRequestOnlyWhatTheyShow)
{
    struct Case
    {
        const char* name;
        // Getters instead of references, because each case builds a new editor and processor.
        std::function<juce::Button&(Editor&)> button;
        std::function<bool (PeloxKvt1AudioProcessor&)> field;
        CommandRig::Counters requests;
    };

    const auto none = CommandRig::Counters { 0, 0, 0, 0 };
    // Toggles that show or hide a column request a refresh, a layout and a step redraw; the others
    // request nothing.
    const auto column = CommandRig::Counters { 1, 1, 1, 0 };
    // The per-track toggles all use track 5's row; the case lambdas capture these helpers by
    // reference.
    auto row = [] (Editor& e) -> TrackControls& { return e.trackControls[5]; };
    auto track = [] (PeloxKvt1AudioProcessor& p) -> SequencerTrack& { return p.sequencer.tracks[5]; };

    const Case cases[] = {
        { "Mirror", [] (Editor& e) -> juce::Button& { return *e.mirrorButton; },
          [] (auto& p) { return p.sequencer.editAllVariations; }, none },
        { "M/S", [] (Editor& e) -> juce::Button& { return *e.muteSoloButton; },
          [] (auto& p) { return p.sequencer.showMuteSoloColumn; }, column },
        { "Edit", [] (Editor& e) -> juce::Button& { return *e.editButton; },
          [] (auto& p) { return p.sequencer.showEditColumn; }, column },
        { "Rnd", [] (Editor& e) -> juce::Button& { return *e.randomButton; },
          [] (auto& p) { return p.showRandomColumn; }, column },
        { "Mute", [&] (Editor& e) -> juce::Button& { return row (e).muteButton; },
          [&] (auto& p) { return track (p).mute.load(); }, none },
        { "Solo", [&] (Editor& e) -> juce::Button& { return row (e).soloButton; },
          [&] (auto& p) { return track (p).solo.load(); }, none },
        { "Reverse", [&] (Editor& e) -> juce::Button& { return row (e).reverseButton; },
          [&] (auto& p) { return track (p).reverse.load(); }, none },
        { "UseAccent", [&] (Editor& e) -> juce::Button& { return row (e).accentButton; },
          [&] (auto& p) { return track (p).useAccent.load(); }, none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CommandRig rig;
        // Read first, since the starting value differs per field; the test only requires a flip.
        const bool before = c.field (rig.processor());
        const auto undoEntries = rig.processor().undoHistory.size();

        rig.click (c.button (rig.editor()));
        EXPECT_EQ (c.field (rig.processor()), ! before);
        EXPECT_EQ (rig.counters(), c.requests);
        // Toggles are not recorded as undoable.
        EXPECT_EQ (rig.processor().undoHistory.size(), undoEntries);

        rig.click (c.button (rig.editor()));
        EXPECT_EQ (c.field (rig.processor()), before);
    }
}

TEST (Commands, UndoAndRedoStepThroughRandomSteps)
{
    CommandRig rig;
    auto& steps = rig.sequencer().tracks[2].steps;
    fillRow (steps, 0);
    rig.coins.ints = { 1 }; // every coin true: all 16 steps set

    // Track 2 is filled with zeros above, and the command records an undo entry, so undo brings
    // back those zeros and redo brings back the 127s.
    rig.click (rig.editor().trackControls[2].randomStepsButton);
    EXPECT_EQ (stepByte (steps, 0, 0, 0, 7), 127);

    rig.click (*rig.editor().undoButton);
    EXPECT_EQ (stepByte (steps, 0, 0, 0, 7), 0);

    rig.click (*rig.editor().redoButton);
    EXPECT_EQ (stepByte (steps, 0, 0, 0, 7), 127);
}

// Each case says which row and which variations of pattern 1 a random-steps click on track 3 must
// rewrite; every other byte must keep its fill.
TEST (Commands, RandomStepsWriteTheEditedVariationsOfTheRowTheClickNames)
{
    struct Case
    {
        const char* name;
        int trackOverride;
        bool mirror;
        // editVariation 4 makes the command write the playing variation (case two writes B);
        // mirror writes all four.
        int editVariation, playingVariation;
        int row;                  // the row expected to change
        std::vector<int> written; // variations expected to change
    };

    // trackOverride 8 sends track 3's button to row 8 instead; -1 leaves the click on its own row.
    const Case cases[] = {
        { "track 3, mirror off, variation C edited", -1, false, 2, 0, 3, { 2 } },
        { "track 3, mirror off, following B", -1, false, 4, 1, 3, { 1 } },
        { "track 3, mirror on", -1, true, 0, 0, 3, { 0, 1, 2, 3 } },
        { "accent row through track 3's button", 8, false, 0, 0, 8, { 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CommandRig rig;
        auto& s = rig.sequencer();
        s.editAllVariations = c.mirror;
        s.editVariation = c.editVariation;
        s.currentVariation = c.playingVariation;
        // Pattern 1 is edited, so pattern 0 stays a control that must keep its fill.
        s.currentPattern = 1;
        rig.editor().trackOverride = c.trackOverride;

        // Rows 0 to 8 are filled, so a write to the wrong row is caught as well.
        for (int row = 0; row <= 8; ++row)
            fillRow (*s.rowSteps (row), 0x85); // set, with the chance flag

        rig.coins.ints = { 1, 0 }; // even steps set, odd steps cleared
        rig.click (rig.editor().trackControls[3].randomStepsButton);

        // The override lasts for one click only and is reset to -1 afterwards.
        EXPECT_EQ (rig.editor().trackOverride, -1);
        EXPECT_EQ (rig.counters(), (CommandRig::Counters { 1, 0, 0, 0 }));
        EXPECT_EQ (rig.processor().undoHistory.size(), 1u);

        for (int row = 0; row <= 8; ++row)
        {
            for (int v = 0; v < 4; ++v)
            {
                const bool changed =
                    row == c.row && std::find (c.written.begin(), c.written.end(), v) != c.written.end();

                for (int step = 0; step < 16; ++step)
                {
                    // Coins alternate 1, 0, so written steps are 127 on even steps and 0 on odd
                    // ones, in both halves; the mirror case keeps this parity since each variation
                    // draws a whole row.
                    const uint8_t expected = changed ? (step % 2 == 0 ? 127 : 0) : 0x85;
                    ASSERT_EQ (stepByte (*s.rowSteps (row), 1, v, 0, step), expected) << row << " " << v << " " << step;
                    ASSERT_EQ (stepByte (*s.rowSteps (row), 1, v, 1, step), expected) << row << " " << v << " " << step;
                    // Pattern 0 is checked for every row, variation and step, not just the changed
                    // ones.
                    ASSERT_EQ (stepByte (*s.rowSteps (row), 0, v, 0, step), 0x85); // other patterns untouched
                }
            }
        }
    }
}

TEST (Commands, RandomStepsThinAEuclideanRhythm)
{
    CommandRig rig;
    auto& s = rig.sequencer();
    s.editAllVariations = false;
    s.editVariation = 0;
    auto& track = s.tracks[4];
    // Five beats over the 16 steps with no offset, so exactly five steps can survive.
    track.euclideanBeats = 5.0f;
    track.euclideanOffset = 0.0f;
    fillRow (track.steps, 0);
    // Copied now, so the undo check at the end compares against the row as it was.
    const auto before = track.steps.bytes;

    rig.coins.ints = { 1 }; // every coin true: exactly the rhythm's steps survive
    rig.click (rig.editor().trackControls[4].randomStepsButton);

    int set = 0;

    for (int step = 0; step < 16; ++step)
    {
        const auto first = stepByte (track.steps, 0, 0, 0, step);
        // A surviving step is written as 127 and a thinned one as 0, and the second half matches
        // the first.
        EXPECT_TRUE (first == 0 || first == 127);
        EXPECT_EQ (stepByte (track.steps, 0, 0, 1, step), first);
        set += first != 0 ? 1 : 0;
    }

    EXPECT_EQ (set, 5);

    // Two entries (the command's and the rhythm's), both holding the row as it was before.
    ASSERT_EQ (rig.processor().undoHistory.size(), 2u);
    rig.click (*rig.editor().undoButton);
    rig.click (*rig.editor().undoButton);
    // Both undo entries must be undone to get back the zeroed row.
    EXPECT_EQ (track.steps.bytes, before);

    // With every coin false, nothing survives.
    rig.coins.ints = { 0 };
    // The coins now come up all 0, so even the rhythm's five steps are cleared.
    rig.click (rig.editor().trackControls[4].randomStepsButton);

    for (int step = 0; step < 16; ++step)
        EXPECT_EQ (stepByte (track.steps, 0, 0, 0, step), 0);
}

// Row 6 is reached through its own button, and row 8 through track 0's button with the override
// set to 8.
TEST (Commands, RandomVelocitiesWriteOnlySetStepsWithinOneTo127)
{
    struct Case
    {
        int row;
        int trackOverride;
    };

    for (const auto& c : { Case { 6, -1 }, Case { 8, 8 } })
    {
        SCOPED_TRACE (c.row);
        CommandRig rig;
        auto& s = rig.sequencer();
        s.editAllVariations = false;
        s.editVariation = 0;
        // Only variation 0 of pattern 0 is edited; five steps are set and every other step stays
        // 0.
        auto& steps = *s.rowSteps (c.row);
        fillRow (steps, 0);

        for (int step : { 0, 3, 4, 9, 15 })
        {
            steps.at (0, 0, 0, step) = (uint8_t) (c.row == 8 ? 64 : (0x80 | 64)); // a track step with chance
            steps.at (0, 0, 1, step) = 90;
        }

        // Draws of 0.0 (below 1 becomes 1), 0.5 (64), 0.999 (127.87, limited to 127).
        rig.coins.floats = { 0.0f, 0.5f, 0.999f };
        rig.editor().trackOverride = c.trackOverride;
        // Row 8 has no button of its own, so track 0's button is clicked and the override
        // redirects it.
        rig.click (rig.editor().trackControls[c.row == 8 ? 0 : c.row].randomVelocityButton);

        // The floats cycle over the five set steps in step order: step 0 gets 1, step 3 gets 64,
        // step 4 gets 127, step 9 gets 1 and step 15 gets 64.
        const int expected[] = { 1, 64, 127, 1, 64 };
        int drawn = 0;

        for (int step = 0; step < 16; ++step)
        {
            // Unset steps must stay 0 and use up no draw, which is why drawn advances only on set
            // steps.
            const bool wasSet = step == 0 || step == 3 || step == 4 || step == 9 || step == 15;
            const int first = stepByte (steps, 0, 0, 0, step);
            const int second = stepByte (steps, 0, 0, 1, step);

            if (! wasSet)
            {
                EXPECT_EQ (first, 0);
                continue;
            }

            EXPECT_EQ (first, expected[drawn]); // chance flag gone
            // For row 8 the second half takes the same drawn value; for the track row it ends at 0
            // where it held 90.
            EXPECT_EQ (second, c.row == 8 ? expected[drawn] : 0);
            ++drawn;
        }

        EXPECT_EQ (rig.processor().undoHistory.size(), 1u);
        EXPECT_EQ (rig.counters(), (CommandRig::Counters { 1, 0, 0, 0 }));
    }
}

// The track starts on bus 3 and channel 2. A chosen item is stored and requests one refresh;
// disabled, close or dismissed choices store nothing and request nothing.
TEST (Commands, OutputMenuListsEveryChoiceAndStoresTheOneChosen)
{
    struct Case
    {
        const char* choice;
        int expectBus, expectChannel;
        int refresh;
    };

    // "CH #10" stores channel 9 and keeps the bus. "Off" stores channel -1. "Output 1" stores bus
    // 0 and keeps the channel.
    const Case cases[] = {
        { "CH #10", 3, 9, 1 },    { "Off", 3, -1, 1 },
        { "Output 1", 0, 2, 1 },  { "CH #5", 3, 2, 0 }, // disabled: cannot be chosen
        { "Output 4", 3, 2, 0 },                        // disabled
        { "[X] Close", 3, 2, 0 },                       // nothing chosen
        { "", 3, 2, 0 },                                // dismissed
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choice);
        CommandRig rig;
        auto& track = rig.sequencer().tracks[1];
        track.outputBus = 3;
        track.midiOutChannel = 2;
        track.midiOutNote = 36;

        // Scripted before the click, because the menu is shown and answered through the seam
        // during the click.
        rig.seam.chooseFromMenu (c.choice);
        rig.click (rig.editor().trackControls[1].outputButton);

        EXPECT_EQ (track.outputBus.load(), c.expectBus);
        EXPECT_EQ (track.midiOutChannel.load(), c.expectChannel);
        EXPECT_EQ (rig.counters(), (CommandRig::Counters { c.refresh, 0, 0, 0 }));
        ASSERT_EQ (rig.seam.menus.size(), 1u);

        const auto& shown = rig.seam.menus[0];
        // The expected list holds separators as "---", as the scripted seam lists them.
        EXPECT_EQ (shown.lines,
                   juce::StringArray ({ "[X] Close", "---", "MIDI Out", "---", "Output 1", "Output 2", "Output 3",
                                        "Output 4", "Output 5", "Output 6", "Output 7", "Output 8" }));
        // Index 7 is "Output 4", the track's bus. Indices 4 and 5 are "Output 1" (enabled) and
        // "Output 2" (disabled).
        EXPECT_EQ (shown.ticked[7], true); // "Output 4", the track's bus
        EXPECT_EQ (shown.enabled[4], true);
        EXPECT_EQ (shown.enabled[5], false);
    }
}

TEST (Commands, OutputMenuSubMenuOffersTheNoteOffAndChannelTen)
{
    CommandRig rig;
    auto& track = rig.sequencer().tracks[1];
    track.midiOutChannel = 9;
    track.midiOutNote = 38;

    juce::PopupMenu captured;

    // Keeps a copy of the shown menu and answers 0, so nothing is chosen and the track keeps its
    // settings while its submenu is inspected.
    struct CapturingSeam : ScriptedModalSeam
    {
        int showMenu (juce::PopupMenu& menu) override
        {
            shownMenu = menu;
            return 0;
        }
        juce::PopupMenu shownMenu;
    } capturing;

    // A nested scope over the rig's seam; it is declared later, so it ends before the rig's scope
    // does.
    Notifier::ScopedSeam scoped (capturing);
    rig.click (rig.editor().trackControls[1].outputButton);

    const juce::PopupMenu* midi = nullptr;

    for (juce::PopupMenu::MenuItemIterator it (capturing.shownMenu); it.next();)
        if (it.getItem().text == "MIDI Out")
            midi = it.getItem().subMenu.get();

    ASSERT_NE (midi, nullptr);
    juce::StringArray lines, enabledLines, tickedLines;

    for (juce::PopupMenu::MenuItemIterator it (*midi); it.next();)
    {
        const auto& item = it.getItem();
        // Separators are written as "---" to match the lines the scripted seam records.
        const auto text = item.isSeparator ? juce::String ("---") : item.text;
        lines.add (text);

        if (item.isEnabled && ! item.isSeparator)
            enabledLines.add (text);

        if (item.isTicked)
            tickedLines.add (text);
    }

    // 19 lines: the note, a separator, "Off" and the sixteen channels from "CH #1" to "CH #16".
    EXPECT_EQ (lines.size(), 19);
    EXPECT_EQ (lines[0], "Note 38");
    EXPECT_EQ (lines[1], "---");
    EXPECT_EQ (lines[2], "Off");
    EXPECT_EQ (lines[18], "CH #16");
    // Only the note, "Off" and the track's current channel 9, shown as "CH #10", can be chosen;
    // that channel is also the one ticked.
    EXPECT_EQ (enabledLines, juce::StringArray ({ "Note 38", "Off", "CH #10" }));
    EXPECT_EQ (tickedLines, juce::StringArray ({ "CH #10" }));
    EXPECT_FALSE (lines.contains ("[X] Close"));
}

TEST (Commands, FullscreenToggleLeavesFullScreenOnlyWhileStopped)
{
    SKIP_WITHOUT_FULL_SCREEN_DISPLAY();

    for (const bool playing : { false, true })
    {
        SCOPED_TRACE (playing);
        // Builds its own editor instead of a CommandRig; the assert below checks that the
        // processor has a full-screen window.
        LoadedEditor loaded (1, true);
        auto& processor = *loaded.harness;
        ScriptedModalSeam seam;
        Notifier::ScopedSeam scoped (seam);
        ASSERT_NE (processor.fullScreenWindow, nullptr);
        processor.sequencer.playing = playing;

        // A click flips the toggle before the command sees it.
        auto& toggle = *loaded.editor->fullscreenToggle;
        // The command reads the toggle's state, so its state is set to false by hand, since
        // buttonClicked is called directly.
        toggle.setToggleState (false, juce::dontSendNotification);
        loaded.editor->buttonClicked (&toggle);

        // Stopped: the editor asks to close full screen and rebuild the interface. Playing: the
        // mode stays on, the toggle is put back, and the overlay is shown.
        EXPECT_EQ (loaded.editor->closeFullScreenRequest.load(), ! playing);
        EXPECT_EQ (processor.fullScreenMode, playing);
        EXPECT_EQ (loaded.editor->rebuildInterfaceRequest.load(), ! playing);
        EXPECT_EQ (toggle.getToggleState(), playing) << "a refused toggle shows the mode that stays on";
        EXPECT_EQ (loaded.editor->overlayLabel.isVisible(), playing);
    }
}

// Three buttons map to no command: an unknown component ID, no ID at all, and the track selector.
// None may request anything, show a menu or open a dialog.
TEST (Commands, ButtonsOfNoCommandChangeNothing)
{
    CommandRig rig;
    juce::TextButton stranger;
    stranger.setComponentID ("Unknown=2");
    rig.click (stranger);
    juce::TextButton plain;
    rig.click (plain);
    rig.click (*rig.editor().trackSelectorButton);

    EXPECT_EQ (rig.counters(), (CommandRig::Counters { 0, 0, 0, 0 }));
    EXPECT_TRUE (rig.seam.menus.empty());
    EXPECT_TRUE (rig.seam.dialogs.empty());
}

//==============================================================================
// Commands that open an alert window: run under Xvfb (EditorWithDisplay), skipped in the headless run.
TEST (CommandDialogs, TrackNamePromptRenamesOnlyOnANonEmptyOk)
{
    // Skipped when no display is available, because these commands open real alert windows.
    SKIP_WITHOUT_DISPLAY();

    struct Case
    {
        const char* name;
        int result;
        const char* typed;
        const char* expectName;
    };

    // Only Ok with non-empty text renames the track; Cancel or an emptied field keeps "Kick".
    const Case cases[] = {
        { "typed and Ok", 1, "Snare 2", "Snare 2" },
        { "typed and Cancel", 0, "Snare 2", "Kick" },
        { "emptied and Ok", 1, "", "Kick" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CommandRig rig;
        rig.sequencer().tracks[0].name = "Kick";
        // The answer and the typed text are scripted before the click that opens the prompt.
        rig.seam.answerDialog (c.result, c.typed);
        rig.click (rig.editor().trackControls[0].nameButton);

        EXPECT_EQ (rig.sequencer().tracks[0].name, c.expectName);
        EXPECT_EQ (rig.counters(), (CommandRig::Counters { 1, 0, 0, 0 })); // also when cancelled
        ASSERT_EQ (rig.seam.dialogs.size(), 1u);
        EXPECT_EQ (rig.seam.dialogs[0].title, "Track Name");
        // The prompt opens with the track's current name filled in.
        EXPECT_EQ (rig.seam.dialogs[0].value, "Kick");
    }
}

TEST (CommandDialogs, OutputNotePromptKeepsTheNoteWithinMidiRange)
{
    SKIP_WITHOUT_DISPLAY();

    struct Case
    {
        int result;
        const char* typed;
        int expectNote;
    };

    // Ok with "200" is clamped to 127 and "-5" to 0, and "abc" gives 0. Empty text or Cancel keeps
    // 36.
    const Case cases[] = { { 1, "60", 60 }, { 1, "abc", 0 }, { 1, "200", 127 },
                           { 1, "-5", 0 },  { 1, "", 36 },   { 0, "60", 36 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        CommandRig rig;
        auto& track = rig.sequencer().tracks[2];
        track.midiOutNote = 36;
        // Two scripted answers, in the order the command asks: first the menu item that opens the
        // prompt, then the prompt itself.
        rig.seam.chooseFromMenu ("Note 36");
        rig.seam.answerDialog (c.result, c.typed);
        rig.click (rig.editor().trackControls[2].outputButton);

        EXPECT_EQ (track.midiOutNote.load(), c.expectNote);
        // A note change requests nothing from the editor.
        EXPECT_EQ (rig.counters(), (CommandRig::Counters { 0, 0, 0, 0 }));
        ASSERT_EQ (rig.seam.dialogs.size(), 1u);
        EXPECT_EQ (rig.seam.dialogs[0].title, "Output Note");
        // The prompt opens with the current note as text.
        EXPECT_EQ (rig.seam.dialogs[0].value, "36");
    }
}

TEST (CommandDialogs, HelpShowsTheInterfaceHelpText)
{
    SKIP_WITHOUT_DISPLAY();

    juce::TemporaryFile folder;
    const auto dataFolder = folder.getFile();
    ASSERT_TRUE (dataFolder.getChildFile ("Help").createDirectory());
    // The help text lives at Help/Interface.txt under the data folder.
    ASSERT_TRUE (dataFolder.getChildFile ("Help").getChildFile ("Interface.txt").replaceWithText ("Line 1\nLine 2\n"));

    CommandRig rig;
    // Given with a trailing separator, as the command joins folder and file names onto dataPath.
    rig.processor().dataPath = dataFolder.getFullPathName() + juce::File::getSeparatorString();
    // Answering 1 closes the single OK button.
    rig.seam.answerDialog (1);
    rig.click (*rig.editor().helpButton);

    ASSERT_EQ (rig.seam.dialogs.size(), 1u);
    EXPECT_EQ (rig.seam.dialogs[0].title, "Pelox KVT0 Help");
    EXPECT_EQ (rig.seam.dialogs[0].textBlocks, "Line 1\nLine 2\n"); // the file's lines, rejoined
    EXPECT_EQ (rig.seam.dialogs[0].buttons, juce::StringArray ({ "OK" }));
    // Removes the folder and its Help contents made for this test.
    dataFolder.deleteRecursively();
}
