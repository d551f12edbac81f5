// A fresh processor: its records and defaults, the framework's fixed answers, and the windows it owns.

#include "ProcessorHarness.h"
#include "ui/windows/FullScreenFlashWindow.h"
#include "ui/windows/FullScreenWindow.h"
#include "ui/windows/PClockMatrixWindow.h"

#include <gtest/gtest.h>

// Each step's level depends only on step % 4. For example, step 6 gives 6 % 4 = 2, which is level
// 116. ASSERT stops at the first mismatch, and the message names its pattern, variation, half and
// step.
TEST (ProcessorDefaults, AccentRowRepeatsItsFourLevelsInEveryPatternAndVariation)
{
    ProcessorHarness harness;
    const auto& accents = harness->sequencer.accentSteps;
    const int expected[] = { 127, 90, 116, 82 };

    for (int pattern = 0; pattern < EngineLimits::numPatterns; ++pattern)
        for (int variation = 0; variation < EngineLimits::numVariations; ++variation)
            for (int half = 0; half < EngineLimits::numHalves; ++half)
                for (int step = 0; step < EngineLimits::numSteps; ++step)
                    ASSERT_EQ (accents.at (pattern, variation, half, step), expected[step % 4])
                        << pattern << "/" << variation << "/" << half << "/" << step;
}

// The matrix is set exactly on multiples of 16. A count of 32 means ticksPerBar is between 497 and
// 512; with 512, the set ticks are 0, 16, up to 496.
TEST (ProcessorDefaults, ClockMatrixFiresEverySixteenthTick)
{
    ProcessorHarness harness;
    int setTicks = 0;

    for (int tick = 0; tick < EngineLimits::ticksPerBar; ++tick)
    {
        EXPECT_EQ (harness->sequencer.clockMatrix[tick], tick % 16 == 0) << tick;
        setTicks += harness->sequencer.clockMatrix[tick] ? 1 : 0;
    }

    EXPECT_EQ (setTicks, 32);
}

TEST (ProcessorDefaults, SequencerAndProcessorFields)
{
    // The gate stays closed, so the fields are checked as the constructor and prepareToPlay leave
    // them, at 48000 Hz with blocks of 256.
    ProcessorHarness harness (48000.0, 256, false);
    auto& p = *harness;
    auto& s = p.sequencer;

    EXPECT_EQ (s.editVariation, 4);
    EXPECT_EQ (s.internalBpm, 120);
    EXPECT_FALSE (s.useInternalBpm);
    EXPECT_FALSE (s.playing);
    EXPECT_EQ (s.currentPattern, 0);
    EXPECT_EQ (s.queuedPattern, -1);
    EXPECT_EQ (s.clockTriggerMode, 0);
    EXPECT_EQ (s.remotePatternMode, 0);
    EXPECT_EQ (s.reserved1, -1);
    EXPECT_EQ (s.reserved2, -1);
    EXPECT_TRUE (s.editAllVariations);
    EXPECT_TRUE (s.showMuteSoloColumn);
    EXPECT_TRUE (s.showEditColumn);

    // Every pattern leads to itself, loops once and starts with 16 steps and 2 variations.
    for (int pattern = 0; pattern < EngineLimits::numPatterns; ++pattern)
    {
        EXPECT_EQ (s.nextPattern[pattern], pattern);
        EXPECT_EQ (s.loopPattern[pattern], 1);
        EXPECT_EQ (s.maxSteps[pattern], 16);
        EXPECT_EQ (s.maxVariations[pattern], 2);
    }

    EXPECT_EQ (p.hostBpm, 120.0f);
    EXPECT_TRUE (p.fullScreenMode);
    EXPECT_FALSE (p.embeddedAudio);
    EXPECT_TRUE (p.accentsEnabled);
    EXPECT_TRUE (p.playAnimation);
    EXPECT_FALSE (p.midiCcEnabled);
    EXPECT_EQ (p.startStopCc, -1);
    EXPECT_EQ (p.midiChannel, 0);
    EXPECT_EQ (p.trackNameShowTime, 2000);
    EXPECT_EQ (p.trackNameJustification, 36);
    EXPECT_EQ (p.horizontalDivider, 4);
    EXPECT_EQ (p.dividerStyle, 4);
    EXPECT_EQ (p.skinName, "Default");
    EXPECT_EQ (p.auditionTrack.load(), -1);
    EXPECT_EQ (p.removeSoundIndex.load(), -1);
    EXPECT_EQ (p.flashWindowToClose.load(), -1);
    EXPECT_EQ (p.transportRequest.load(), (int) TransportRequest::none);
    EXPECT_EQ (p.skin.version, 1);
    EXPECT_EQ (p.skin.buttonBackOpacity, 1.0f);
    EXPECT_EQ (p.skin.shadowRadius, 1);
}

TEST (ProcessorDefaults, EveryTrackStartsTheSame)
{
    ProcessorHarness harness;

    for (auto& track : harness->sequencer.tracks)
    {
        EXPECT_EQ (track.name, "Name");
        EXPECT_EQ (track.volume, 1.0f);
        EXPECT_EQ (track.speed, 1.0f);
        EXPECT_EQ (track.decay, 1.0f);
        EXPECT_EQ (track.attack, 0.0f);
        EXPECT_EQ (track.pan, 0.0f);
        EXPECT_EQ (track.probability, 0.0f);
        EXPECT_TRUE (track.useAccent);
        EXPECT_EQ (track.outputBus, 0);
        EXPECT_EQ (track.playStyle, 0);
        EXPECT_EQ (track.midiOutChannel, -1);
        EXPECT_EQ (track.midiOutNote, 48);
        EXPECT_EQ (track.lastMidiNote, 60);

        // All thirteen controller assignments start at -1.
        for (int cc : { track.volumeCc, track.panCc, track.reverseCc, track.attackCc, track.decayCc, track.muteCc,
                        track.soloCc, track.speedCc, track.euclideanBeatsCc, track.euclideanOffsetCc,
                        track.soundsLoopedCc, track.loopDecayCc, track.probabilityCc })
            EXPECT_EQ (cc, -1);

        for (bool toggle : { track.reverseToggle, track.muteToggle, track.soloToggle, track.loopToggle })
            EXPECT_TRUE (toggle);

        // Every step byte of every pattern starts at zero.
        EXPECT_TRUE (std::all_of (track.steps.bytes.begin(), track.steps.bytes.end(), [] (auto b) { return b == 0; }));
        EXPECT_EQ (track.getNumSounds(), 0);
        EXPECT_TRUE (track.voices.isEmpty());
    }
}

TEST (TrackStepsLayout, PatternVariationHalfStepOffsets)
{
    struct Case
    {
        int pattern, variation, half, step, offset;
    };

    // The offset is pattern * 128 + variation * 32 + half * 16 + step. For example, 2, 1, 1, 3
    // gives 256 + 32 + 16 + 3 = 307, and the last case gives 511, the final byte of 512.
    const Case cases[] = {
        { 0, 0, 0, 0, 0 },    { 0, 0, 0, 15, 15 }, { 0, 0, 1, 0, 16 },  { 0, 1, 0, 0, 32 },
        { 0, 3, 1, 15, 127 }, { 1, 0, 0, 0, 128 }, { 2, 1, 1, 3, 307 }, { 3, 3, 1, 15, 511 },
    };

    TrackSteps steps;

    for (const auto& c : cases)
    {
        EXPECT_EQ (TrackSteps::indexOf (c.pattern, c.variation, c.half, c.step), c.offset);
        // Each case writes a distinct offset, so the 99 from an earlier case cannot satisfy a
        // later check.
        steps.at (c.pattern, c.variation, c.half, c.step) = 99;
        EXPECT_EQ (steps.bytes[(size_t) c.offset], 99);
        // pattern() views the 128-byte block for that pattern, so offset % 128 is the position
        // inside it.
        EXPECT_EQ (steps.pattern (c.pattern)[c.offset % 128], 99);
    }
}

TEST (FrameworkAnswers, FixedValues)
{
    ProcessorHarness harness;
    auto& p = *harness;

    EXPECT_EQ (p.getName(), "Pelox KVT0");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Init");
    // Index 5, well past the single program, still gets the name "Init".
    EXPECT_EQ (p.getProgramName (5), "Init");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
}

TEST (FrameworkAnswers, PrepareToPlayOnlyRecordsTheSampleRate)
{
    ProcessorHarness harness (44100.0, 512, false);
    // A second prepareToPlay at a new rate changes only the recorded sample rate. The tempo and
    // the playing flag stay as they were.
    harness->prepareToPlay (48000.0, 256);

    EXPECT_EQ (harness->sampleRate.load(), 48000.0f);
    EXPECT_EQ (harness->hostBpm, 120.0f);
    EXPECT_FALSE (harness->sequencer.playing);
}

TEST (FrameworkAnswers, OnlyAStereoMainOutputIsAccepted)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        juce::Array<Set> inputs, outputs;
        bool accepted;
    };

    // The inputs never decide the result. The layout is accepted only when the output is a single
    // stereo bus, and a mono, surround, missing or disabled output is refused.
    const Case cases[] = {
        { { Set::stereo() }, { Set::stereo() }, true },
        { { Set::mono() }, { Set::stereo() }, true },
        { {}, { Set::stereo() }, true },
        { { Set::create5point1() }, { Set::stereo() }, true },
        { { Set::stereo() }, { Set::mono() }, false },
        { { Set::stereo() }, { Set::create5point1() }, false },
        { { Set::stereo() }, {}, false },
        { { Set::stereo() }, { Set::disabled() }, false },
    };

    ProcessorHarness harness;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        // The failure message prints the output set, since that is what tells the cases apart.
        EXPECT_EQ (harness->isBusesLayoutSupported (layout), c.accepted)
            << "outputs: " << (c.outputs.isEmpty() ? "none" : c.outputs[0].getDescription());
    }
}

TEST (UndoHistory, ClearingKeepsThePosition)
{
    ProcessorHarness harness;
    harness->undoPosition = 3;
    // The first clear runs on an empty history.
    harness->clearUndoHistory();
    EXPECT_TRUE (harness->undoHistory.empty());

    harness->undoHistory.push_back (std::make_unique<UndoEntry>());
    harness->undoHistory.push_back (std::make_unique<UndoEntry>());
    harness->clearUndoHistory();

    EXPECT_TRUE (harness->undoHistory.empty());
    // Clearing empties the entries but leaves undoPosition at 3.
    EXPECT_EQ (harness->undoPosition, 3);
}

namespace
{
    /** Counts how many windows of its kind were deleted. */
    template <typename WindowType> struct CountedWindow : public WindowType
    {
        // The constructor arguments are passed on by lvalue reference, so the processor reaches
        // the window as the same object.
        template <typename... Arguments>
        explicit CountedWindow (int& deletedCount, Arguments&... arguments)
            : WindowType (arguments...), deleted (deletedCount)
        {
        }
        // Each destruction adds one to the caller's counter. The counter is held by reference, so
        // it must outlive the window, which is why the counters sit outside the inner scope.
        ~CountedWindow() override { ++deleted; }
        int& deleted;
    };
} // namespace

TEST (ProcessorLifetime, DestructionDeletesEveryWindowItStillOwns)
{
    // (The settings window is an alert window, which needs a display to be built at all.)
    int fullScreen = 0, clockMatrix = 0, flash = 0;

    {
        // The harness, and with it the processor, is destroyed at the closing brace below, before
        // the counts are read.
        ProcessorHarness harness;
        auto& p = *harness;
        // The processor's members take ownership of the raw new windows.
        p.fullScreenWindow.reset (new CountedWindow<FullScreenWindow> (fullScreen, p));
        p.clockMatrixWindow.reset (new CountedWindow<PClockMatrixWindow> (clockMatrix, p));
        // Both flash windows share one counter, which is why two deletions are expected.
        p.flashWindows.emplace_back (new CountedWindow<FullScreenFlashWindow> (flash, p));
        p.flashWindows.emplace_back (new CountedWindow<FullScreenFlashWindow> (flash, p));
    }

    EXPECT_EQ (fullScreen, 1);
    EXPECT_EQ (clockMatrix, 1);
    EXPECT_EQ (flash, 2);
}
