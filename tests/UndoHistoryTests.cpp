// The undo history: recording, undo and redo of step, clock-matrix and slider entries, and its limits.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
    /** A processor with a step-edit helper that records before it writes, as the grid does. */
    struct UndoFixture : public ::testing::Test
    {
        ProcessorHarness harness;
        PeloxKvt1AudioProcessor& p = *harness;

        TrackSteps::ByteReference step (int row, int stepIndex, int variation = 0, int half = 0)
        {
            auto& steps = row == 8 ? p.sequencer.accentSteps : p.sequencer.tracks[row].steps;
            return steps.at (p.sequencer.currentPattern, variation, half, stepIndex);
        }

        void editStep (int row, int stepIndex, uint8_t value)
        {
            p.recordUndo (false, row, stepIndex, false, nullptr);
            step (row, stepIndex) = value;
        }
    };
} // namespace

TEST_F (UndoFixture, WorkedExampleOfThreeEditsUndoRedoAndANewEdit)
{
    editStep (0, 0, 10); // A
    editStep (0, 1, 20); // B
    editStep (0, 2, 30); // C
    EXPECT_EQ (p.undoPosition, 2);

    p.applyUndo (false);
    EXPECT_EQ (step (0, 2), 0);
    EXPECT_EQ (p.undoPosition, 1);
    p.applyUndo (false);
    EXPECT_EQ (step (0, 1), 0);
    EXPECT_EQ (p.undoPosition, 0);

    p.applyUndo (true);
    EXPECT_EQ (step (0, 1), 20);
    EXPECT_EQ (p.undoPosition, 1);
    p.applyUndo (true);
    EXPECT_EQ (step (0, 2), 30);
    EXPECT_EQ (p.undoPosition, 2);

    editStep (0, 3, 40); // D
    EXPECT_EQ (p.undoPosition, 3);
    EXPECT_EQ (p.undoHistory.size(), 4u);

    // Had D come after the first undo, C would have gone and D would take index 2.
    p.clearUndoHistory();
    p.undoPosition = 0;
    editStep (1, 0, 10);
    editStep (1, 1, 20);
    editStep (1, 2, 30);
    p.applyUndo (false);
    editStep (1, 3, 40);
    ASSERT_EQ (p.undoHistory.size(), 3u);
    EXPECT_EQ (p.undoPosition, 2);
    EXPECT_EQ (p.undoHistory[2]->step, 3);
    p.applyUndo (true);
    EXPECT_EQ (step (1, 2), 0) << "the deleted entry C cannot be redone";
}

TEST_F (UndoFixture, KeepsTheNewest900Entries)
{
    for (int i = 0; i < 901; ++i)
        editStep (0, i % 16, (uint8_t) (i % 128));

    EXPECT_EQ (p.undoHistory.size(), 900u);
    EXPECT_EQ (p.undoPosition, 899);
    EXPECT_EQ (p.undoHistory.front()->copies[0][0], 0) << "the first recording (of step 0 at 0) is gone";
    EXPECT_EQ (p.undoHistory.front()->step, 1);
}

TEST_F (UndoFixture, NothingToUndoOrRedoChangesNothing)
{
    p.applyUndo (false);
    p.applyUndo (true);
    EXPECT_EQ (p.undoPosition, 0);

    editStep (0, 0, 5);
    editStep (0, 1, 6);
    p.applyUndo (true);
    EXPECT_EQ (p.undoPosition, 1) << "redo at the last entry";

    p.applyUndo (false);
    p.applyUndo (false);
    EXPECT_EQ (p.undoPosition, -1);
    EXPECT_EQ (step (0, 0), 0);
    p.applyUndo (false);
    EXPECT_EQ (p.undoPosition, -1);

    p.applyUndo (true);
    EXPECT_EQ (step (0, 0), 5) << "redo re-applies the oldest entry first";
    EXPECT_EQ (step (0, 1), 0);

    // Recording at position -1 empties the history first.
    p.applyUndo (false);
    editStep (0, 7, 9);
    EXPECT_EQ (p.undoHistory.size(), 1u);
    EXPECT_EQ (p.undoPosition, 0);

    p.clearUndoHistory();
    p.applyUndo (false);
    EXPECT_EQ (step (0, 7), 9) << "undo after clearing does nothing";
    editStep (0, 8, 1);
    EXPECT_EQ (p.undoHistory.size(), 1u);
    EXPECT_EQ (p.undoPosition, 0);
}

TEST_F (UndoFixture, RecordingAfterTwoUndosOfFiveDropsTheUndoneEntries)
{
    for (int i = 0; i < 5; ++i)
        editStep (2, i, (uint8_t) (i + 1));

    p.applyUndo (false);
    p.applyUndo (false);
    editStep (2, 9, 99);
    ASSERT_EQ (p.undoHistory.size(), 4u);
    EXPECT_EQ (p.undoPosition, 3);
    EXPECT_EQ (p.undoHistory[3]->step, 9);
}

// Each kind saves exactly its data and writes it back into the pattern that is current when it is applied.
TEST (UndoKinds, EveryKindRestoresItsDataInTheCurrentPattern)
{
    struct Case
    {
        const char* name;
        int track, stepIndex;
        bool clockMatrix;
        std::function<void (Sequencer&)> change;
        std::function<bool (const Sequencer&, int pattern)> isChanged;
    };

    const std::vector<Case> cases {
        { "row of a track", 3, -1, false,
          [] (Sequencer& s) { std::fill_n (s.tracks[3].steps.pattern (s.currentPattern), 128, (uint8_t) 77); },
          [] (const Sequencer& s, int pattern) { return s.tracks[3].steps.pattern (pattern)[127] == 77; } },
        { "accent row", 8, -1, false, [] (Sequencer& s) { s.accentSteps.pattern (s.currentPattern)[100] = 1; },
          [] (const Sequencer& s, int pattern) { return s.accentSteps.pattern (pattern)[100] == 1; } },
        { "accent step column", 8, 5, false,
          [] (Sequencer& s)
          {
              for (int v = 0; v < 4; ++v)
                  for (int h = 0; h < 2; ++h)
                      s.accentSteps.at (s.currentPattern, v, h, 5) = 3;
          },
          [] (const Sequencer& s, int pattern)
          { return s.accentSteps.at (pattern, 3, 1, 5) == 3 && s.accentSteps.at (pattern, 0, 0, 5) == 3; } },
        { "all rows", -1, -1, false,
          [] (Sequencer& s)
          {
              s.tracks[0].steps.pattern (s.currentPattern)[0] = 9;
              s.accentSteps.pattern (s.currentPattern)[127] = 9;
          },
          [] (const Sequencer& s, int pattern)
          { return s.tracks[0].steps.pattern (pattern)[0] == 9 && s.accentSteps.pattern (pattern)[127] == 9; } },
        { "clock matrix", -1, -1, true,
          [] (Sequencer& s)
          {
              s.clockMatrix[0] = false;
              s.clockMatrix[3] = true;
          },
          [] (const Sequencer& s, int) { return ! s.clockMatrix[0] && s.clockMatrix[3]; } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness harness;
        auto& p = *harness;
        auto& s = p.sequencer;
        s.currentPattern = 1;

        p.recordUndo (false, c.track, c.stepIndex, c.clockMatrix, nullptr);
        c.change (s);
        ASSERT_TRUE (c.isChanged (s, 1));

        p.applyUndo (false);
        EXPECT_FALSE (c.isChanged (s, 1));
        p.applyUndo (true);
        EXPECT_TRUE (c.isChanged (s, 1));

        if (c.clockMatrix)
            continue;

        // Undone after a switch to pattern 2: the saved bytes go into pattern 2, pattern 1 keeps the change.
        s.currentPattern = 2;
        c.change (s);
        p.applyUndo (false);
        EXPECT_FALSE (c.isChanged (s, 2));
        EXPECT_TRUE (c.isChanged (s, 1));
    }
}

// A slider entry goes through the interface's hooks: a stand-in slider table here.
TEST_F (UndoFixture, SliderEntriesRestoreThroughTheInterfaceAndSkipGoneSliders)
{
    std::map<juce::String, float> sliders { { "Volume=0", 0.8f } };
    auto& track = p.sequencer.tracks[0];
    track.volume = 0.8f;

    p.interfaceHooks.readSliderValue = [&] (const SliderReference& slider) -> std::optional<float>
    {
        auto found = sliders.find (slider.componentId);
        return found == sliders.end() ? std::nullopt : std::optional<float> (found->second);
    };
    p.interfaceHooks.restoreSliderValue = [&] (const SliderReference& slider, float value)
    {
        if (sliders.count (slider.componentId) == 0)
            return;

        sliders[slider.componentId] = value;
        track.volume = value; // the editor's slider handler writes the track field
    };

    const SliderReference volume { 0, "Volume=0" };
    p.recordUndo (false, 0, 0, false, &volume);
    sliders["Volume=0"] = track.volume = 1.6f; // the drag
    EXPECT_EQ (p.undoHistory.back()->kind, UndoKind::sliderValue);

    sliders["Volume=0"] = track.volume = 1.9f; // moved once more before the undo
    p.applyUndo (false);
    EXPECT_EQ (track.volume, 0.8f);
    EXPECT_EQ (sliders["Volume=0"], 0.8f);

    p.applyUndo (true);
    EXPECT_EQ (track.volume, 1.9f) << "the redo copy holds the value of the moment of the first undo";

    sliders.clear(); // the editor has gone
    p.applyUndo (false);
    EXPECT_EQ (track.volume, 1.9f);
    EXPECT_EQ (p.undoPosition, -1) << "an entry whose slider is gone is passed over";

    // Without any interface the entry is recorded and applied without effect.
    ProcessorHarness headless;
    headless->recordUndo (false, 0, 0, false, &volume);
    headless->applyUndo (false);
    headless->applyUndo (true);
    EXPECT_EQ (headless->undoPosition, 0);
}

// An undo of a Euclidean slider runs the editor's handler, which regenerates the row with an entry of its own;
// the position then counts back from that newest entry.
TEST_F (UndoFixture, ASliderHandlerThatRecordsDuringUndoMovesThePositionFromTheNewestEntry)
{
    auto& track = p.sequencer.tracks[1];
    p.interfaceHooks.readSliderValue = [&] (const SliderReference&)
    { return std::optional<float> (track.euclideanBeats); };
    p.interfaceHooks.restoreSliderValue = [&] (const SliderReference&, float value)
    {
        if (value != track.euclideanBeats)
        {
            track.euclideanBeats = value;
            p.applyEuclidean (1);
        }
    };

    const SliderReference beats { 1, "EuclideanBeats=1" };
    p.recordUndo (false, 0, 0, false, &beats);
    track.euclideanBeats = 4.0f;
    p.applyEuclidean (1);
    ASSERT_EQ (p.undoHistory.size(), 2u);

    p.applyUndo (false); // undoes the row
    p.applyUndo (false); // undoes the slider: the handler regenerates with 0 beats and records
    EXPECT_EQ (track.euclideanBeats, 0.0f);
    ASSERT_EQ (p.undoHistory.size(), 2u) << "the row entry above was replaced by the handler's entry";
    EXPECT_EQ (p.undoPosition, 0);
    EXPECT_FALSE (p.undoHistory[1]->hasRedo);
}
