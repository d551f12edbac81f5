// The clock and the transport: event times, the play position, the pattern chain, tempo and sample-rate
// changes, and damaged values that must never move the play position out of range.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // All expected timings in this file derive from this rate: at 120 BPM a tick is 60 / 120 x 4 x
    // 44100 / 512 = 172.265625 samples, which is exact in binary, so the tests can compare doubles
    // with EXPECT_EQ.
    constexpr double rate44k = 44100.0;
    constexpr int samplesPerBarAt120 = 88200; // 2 s at 44.1 kHz

    // Snapshot of the sequencer's play position. secondHalf mirrors the sequencer's halfStep flag,
    // so each step is played as two halves.
    struct Position
    {
        int pattern, variation, step;
        bool secondHalf;

        bool operator== (const Position& other) const
        {
            return pattern == other.pattern && variation == other.variation && step == other.step &&
                   secondHalf == other.secondHalf;
        }
    };

    // Lets gtest print both Positions readably when an EXPECT_EQ on them fails.
    std::ostream& operator<< (std::ostream& os, const Position& p)
    {
        return os << "(pattern " << p.pattern << ", variation " << p.variation << ", step " << p.step << ", half "
                  << (p.secondHalf ? 1 : 0) << ")";
    }

    // Fixture giving each test a fresh harness at 44.1 kHz and a direct handle on its sequencer.
    class ClockTest : public ::testing::Test
    {
    protected:
        ProcessorHarness harness { rate44k };
        // Members initialise in declaration order, so harness must stay above this reference or it
        // would bind to an unconstructed object.
        Sequencer& sequencer = harness->sequencer;

        Position position() const
        {
            return { sequencer.currentPattern, sequencer.currentVariation, sequencer.currentStep, sequencer.halfStep };
        }

        /** Calls clockTick for this many samples (while playing); the indices of the calls that gave an event. */
        std::vector<int> eventCalls (int numCalls)
        {
            // Loop ends early if the transport stops, e.g. through playOnce, so later calls are
            // not counted against a stopped sequencer.
            std::vector<int> calls;

            for (int call = 0; call < numCalls && sequencer.playing; ++call)
                if (sequencer.clockTick())
                    calls.push_back (call);

            return calls;
        }

        /** Runs the clock until the next event and returns the position it plays. */
        Position nextEvent()
        {
            // Ten bars at 120 BPM bounds the wait, so a sequencer that never fires fails the test
            // instead of hanging it.
            for (int call = 0; call < 10 * samplesPerBarAt120; ++call)
                if (sequencer.clockTick())
                    return position();

            ADD_FAILURE() << "no event came";
            return {};
        }
    };
} // namespace

// samplesPerTick is only computed inside clockTick, so one call after start is needed before it
// can be read.
TEST_F (ClockTest, TickLengthAt120BpmAnd44100Hz)
{
    sequencer.start();
    sequencer.clockTick();
    EXPECT_EQ (sequencer.samplesPerTick, 172.265625);
}

// Checks both the sample each event lands on and the half, step and variation it plays over two
// full bars.
TEST_F (ClockTest, EventsLandOnExactSamplesAndWalkHalvesStepsAndVariations)
{
    sequencer.start();

    std::vector<Position> played;
    std::vector<int> calls;

    for (int call = 0; call < 2 * samplesPerBarAt120 + 10; ++call)
    {
        if (sequencer.clockTick())
        {
            calls.push_back (call);
            played.push_back (position());
        }
    }

    // Default matrix: an event every 16 ticks of 172.265625 samples = 2756.25 samples. The first one comes at
    // the start; event n comes at the first call whose phase reaches n x 2756.25, i.e. call ceil (n x 2756.25) - 1.
    ASSERT_EQ (calls.size(), 65u); // two bars (variations 0 and 1) and the first event of the next cycle

    for (size_t n = 0; n < calls.size(); ++n)
    {
        // Example: n = 1 needs phase 2756.25, first reached at call 2756, i.e. ceil(2756.25) - 1.
        // n = 32 gives exactly 88200, hence call 88199.
        const int expectedCall = n == 0 ? 0 : (int) std::ceil ((double) n * 2756.25) - 1;
        EXPECT_EQ (calls[n], expectedCall) << "event " << n;

        // 64 events per cycle: 16 steps x 2 halves x 2 variations. Example: n = 33 gives variation
        // 1, step 0, second half.
        const int withinCycle = (int) n % 64;
        const Position expected { 0, withinCycle / 32, (withinCycle % 32) / 2, (withinCycle % 2) == 1 };
        EXPECT_EQ (played[n], expected) << "event " << n;
    }

    // Bar boundaries fall on the last sample of each bar, since 32 x 2756.25 is the integer 88200.
    EXPECT_EQ (calls[32], samplesPerBarAt120 - 1);
    EXPECT_EQ (calls[64], 2 * samplesPerBarAt120 - 1);
}

// Pattern 2 is set before start, so start must keep the current pattern and only reset variation,
// step and half.
TEST_F (ClockTest, StartPlaysAtOnceAndRestartsFromStepZero)
{
    sequencer.currentPattern = 2;
    sequencer.start();
    ASSERT_TRUE (sequencer.clockTick());
    EXPECT_EQ (position(), (Position { 2, 0, 0, false }));
    EXPECT_EQ (nextEvent(), (Position { 2, 0, 0, true }));
    nextEvent();
    EXPECT_EQ (position(), (Position { 2, 0, 1, false }));

    // A second start mid-play resets tickPosition and plays step 0 on the very next call rather
    // than waiting for the next tick.
    sequencer.start(); // while playing: back to step 0 at once
    EXPECT_TRUE (sequencer.clockTick());
    EXPECT_EQ (position(), (Position { 2, 0, 0, false }));
    EXPECT_EQ (sequencer.tickPosition, 0);
}

// With no tick flagged in the matrix, only the event start itself produces remains over two bars.
TEST_F (ClockTest, MatrixWithoutTicksGivesOnlyTheStartEvent)
{
    std::fill (std::begin (sequencer.clockMatrix), std::end (sequencer.clockMatrix), false);
    sequencer.start();
    EXPECT_EQ (eventCalls (2 * samplesPerBarAt120), std::vector<int> { 0 });
}

// 172.265625 x n gives 172.27, 344.53, 516.80, 689.06 and 861.33; their ceilings minus one are the
// listed calls, and the next tick (1033.59) lies past call 999.
TEST_F (ClockTest, EveryTickSetGivesOneEventPerTick)
{
    std::fill (std::begin (sequencer.clockMatrix), std::end (sequencer.clockMatrix), true);
    sequencer.start();
    const auto calls = eventCalls (1000);
    // Start event, then tick n at call ceil (172.265625 x n) - 1.
    EXPECT_EQ (calls, (std::vector<int> { 0, 172, 344, 516, 689, 861 }));
}

// 100 calls stay below one tick (172.27 samples), so tickPhase simply counts the calls made.
TEST_F (ClockTest, SampleRateAndTempoChangesRecomputeTheTickLengthAndKeepThePhase)
{
    sequencer.start();

    for (int call = 0; call < 100; ++call)
        sequencer.clockTick();

    EXPECT_EQ (sequencer.tickPhase, 100.0);

    // Doubling the rate doubles samplesPerTick to 344.53125, but tickPhase goes on from 100 to 101
    // without being rescaled.
    harness->sampleRate.store (88200.0f);
    sequencer.clockTick();
    EXPECT_EQ (sequencer.samplesPerTick, 344.53125);
    EXPECT_EQ (sequencer.tickPhase, 101.0);

    // 60 BPM at 88.2 kHz: 1 x 4 x 88200 / 512 = 689.0625.
    harness->hostBpm = 60.0f;
    sequencer.clockTick();
    EXPECT_EQ (sequencer.samplesPerTick, 689.0625);

    // With useInternalBpm set, the host tempo of 60 is ignored: 240 BPM at 88.2 kHz gives 0.25 x 4
    // x 88200 / 512 = 172.265625 again.
    sequencer.useInternalBpm = true;
    sequencer.internalBpm = 240;
    sequencer.clockTick();
    EXPECT_EQ (sequencer.samplesPerTick, 172.265625);
}

// Internal tempo out of range is clamped, while a bad host tempo or sample rate leaves the
// previous tick length in place; either way samplesPerTick stays above one sample.
TEST_F (ClockTest, UnusableTempoOrSampleRateNeverReachesTheTickLength)
{
    struct Case
    {
        const char* name;
        bool internal;
        int internalBpm;
        float hostBpm;
        float sampleRate;
        double expectedSamplesPerTick;
    };

    // 20 BPM at 44.1 kHz: 1033.59375 samples a tick; 999 BPM: 20.69... samples a tick.
    const double at20 = 60.0 / 20.0 * 4.0 * 44100.0 * 0.001953125;
    const double at999 = 60.0 / 999.0 * 4.0 * 44100.0 * 0.001953125;

    // Each case starts from a known 172.265625-sample tick, so the keep-the-last-length cases can
    // check that exact value.
    const Case cases[] = {
        { "internal 0 is held at 20", true, 0, 120.0f, 44100.0f, at20 },
        { "internal below 0 is held at 20", true, -300, 120.0f, 44100.0f, at20 },
        { "internal above 999 is held at 999", true, 100000, 120.0f, 44100.0f, at999 },
        { "host tempo 0 keeps the last length", false, 120, 0.0f, 44100.0f, 172.265625 },
        { "host tempo not a number keeps the last length", false, 120, std::nanf (""), 44100.0f, 172.265625 },
        { "sample rate 0 keeps the last length", true, 120, 120.0f, 0.0f, 172.265625 },
        { "negative sample rate keeps the last length", false, 120, 120.0f, -48000.0f, 172.265625 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new harness per case keeps one case's damaged values from leaking into the next.
        ProcessorHarness fresh { rate44k };
        auto& s = fresh->sequencer;
        s.start();
        s.clockTick(); // 120 BPM at 44.1 kHz
        ASSERT_EQ (s.samplesPerTick, 172.265625);

        s.useInternalBpm = c.internal;
        s.internalBpm = c.internalBpm;
        fresh->hostBpm = c.hostBpm;
        fresh->sampleRate.store (c.sampleRate);

        // 3000 calls cover more than one tick even at the longest tested tick of 1033.59 samples,
        // so any recomputation has happened.
        for (int call = 0; call < 3000; ++call)
            s.clockTick();

        EXPECT_DOUBLE_EQ (s.samplesPerTick, c.expectedSamplesPerTick);
        EXPECT_GT (s.samplesPerTick, 1.0);
    }
}

// Rounds to the nearest whole tempo (127.6 gives 128), clamps to 20..999 including infinities, and
// maps NaN to the 120 default.
TEST (InternalTempo, LimitKeepsTheTempoWithin20And999)
{
    EXPECT_EQ (InternalTempo::limitInternalBpm (0), 20);
    EXPECT_EQ (InternalTempo::limitInternalBpm (-1), 20);
    EXPECT_EQ (InternalTempo::limitInternalBpm (20), 20);
    EXPECT_EQ (InternalTempo::limitInternalBpm (137), 137);
    EXPECT_EQ (InternalTempo::limitInternalBpm (999), 999);
    EXPECT_EQ (InternalTempo::limitInternalBpm (1000), 999);
    EXPECT_EQ (InternalTempo::limitInternalBpm (std::nan ("")), 120);
    EXPECT_EQ (InternalTempo::limitInternalBpm (HUGE_VAL), 999);
    EXPECT_EQ (InternalTempo::limitInternalBpm (-HUGE_VAL), 20);
    EXPECT_EQ (InternalTempo::limitInternalBpm (127.6), 128);
}

//==============================================================================
namespace
{
    /** One chain set-up on pattern 0 and what the cycle ends bring. */
    struct ChainCase
    {
        const char* name;
        int maxSteps, maxVariations, loopPattern, nextPattern, previousPattern;
        // queueAfterCycles is compared with the loop's cycle index before that cycle runs, so 0
        // queues before the first cycle end.
        int queueAfterCycles; // -1 = none; else queue queuedPattern after this many cycle ends
        int queuedPattern;
        // One entry per cycle end tested; its length sets how many cycles each case runs.
        std::vector<std::pair<int, int>> afterEachCycle; // (currentPattern, repeatCount) after cycle ends 1, 2, ...
    };

    class ChainTest : public ClockTest, public ::testing::WithParamInterface<ChainCase>
    {
    };
} // namespace

TEST_P (ChainTest, CycleEndsFollowTheChain)
{
    const auto& c = GetParam();

    // Every pattern gets the same limits and points to itself, so once the chain leaves pattern 0
    // it stays put and its repeat count alone shows what happened.
    for (int pattern = 0; pattern < EngineLimits::numPatterns; ++pattern)
    {
        sequencer.maxSteps[pattern] = c.maxSteps;
        sequencer.maxVariations[pattern] = c.maxVariations;
        sequencer.loopPattern[pattern] = c.loopPattern;
        sequencer.nextPattern[pattern] = pattern; // the others stay
    }

    sequencer.nextPattern[0] = c.nextPattern;
    sequencer.previousPattern = c.previousPattern;
    sequencer.start();
    ASSERT_TRUE (sequencer.clockTick());

    // Events in one full pass of a pattern: each step has two halves and each variation repeats
    // every step.
    const int eventsPerCycle = c.maxSteps * c.maxVariations * 2;

    for (size_t cycle = 0; cycle < c.afterEachCycle.size(); ++cycle)
    {
        if ((int) cycle == c.queueAfterCycles)
            sequencer.queuedPattern = c.queuedPattern;

        for (int event = 0; event < eventsPerCycle; ++event)
            nextEvent();

        SCOPED_TRACE ("cycle end " + std::to_string (cycle + 1));
        // After each cycle end the play position must be step 0, first half, variation 0 of
        // whichever pattern the chain chose.
        EXPECT_EQ (position(), (Position { c.afterEachCycle[cycle].first, 0, 0, false }));
        EXPECT_EQ (sequencer.repeatCount, c.afterEachCycle[cycle].second);
        // A queued pattern is consumed at the next cycle end, so the queue is always empty here.
        EXPECT_EQ (sequencer.queuedPattern, -1);
    }

    // Following previousPattern must read it without changing it.
    EXPECT_EQ (sequencer.previousPattern, c.previousPattern);
}

// Case notes: loop 2 then next 1 gives counts 1, then pattern 1 at 0; a next of -1 follows
// previousPattern; taking a queued pattern lets the count go on (3 to 4) instead of resetting;
// out-of-range next, previous and queued values end on pattern 3 or 0.
INSTANTIATE_TEST_SUITE_P (
    Chain, ChainTest,
    ::testing::Values (ChainCase { "loop 2 then pattern 1", 4, 1, 2, 1, 0, -1, -1, { { 0, 1 }, { 1, 0 }, { 1, 1 } } },
                       ChainCase { "previous pattern", 4, 2, 1, -1, 2, -1, -1, { { 2, 0 }, { 2, 0 } } },
                       ChainCase { "next equal to current", 3, 1, 2, 0, 3, -1, -1, { { 0, 1 }, { 0, 0 }, { 0, 1 } } },
                       ChainCase { "queued after 3 of 4 repeats keeps the count",
                                   2,
                                   1,
                                   4,
                                   1,
                                   0,
                                   3,
                                   3,
                                   { { 0, 1 }, { 0, 2 }, { 0, 3 }, { 3, 4 } } },
                       ChainCase { "damaged next pattern is clamped", 2, 1, 1, 9, 0, -1, -1, { { 3, 0 } } },
                       ChainCase { "damaged previous pattern is clamped", 2, 1, 1, -1, -4, -1, -1, { { 0, 0 } } },
                       ChainCase { "damaged queued pattern is clamped", 2, 1, 9, 0, 0, 0, 17, { { 3, 1 } } }),
    [] (const auto& info)
    {
        // gtest parameter names may only hold letters, digits and underscores, so other characters
        // are dropped and spaces become underscores.
        juce::String name (info.param.name);
        return name.retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789 ")
            .replaceCharacter (' ', '_')
            .toStdString();
    });

// Unlike a cycle end, stop switches to the queued pattern right away and requests all notes off,
// yet leaves tickPosition where it was.
TEST_F (ClockTest, StopTakesTheQueuedPatternAtOnceAndKeepsTheTickPosition)
{
    sequencer.start();
    eventCalls (10000);
    const int tickPosition = sequencer.tickPosition;
    ASSERT_GT (tickPosition, 0);

    sequencer.queuedPattern = 2;
    sequencer.stop();

    EXPECT_FALSE (sequencer.playing);
    // halfStep is compared with itself, so this check allows either half.
    EXPECT_EQ (position(), (Position { 2, 0, 0, sequencer.halfStep }));
    EXPECT_EQ (sequencer.queuedPattern, -1);
    EXPECT_TRUE (sequencer.allNotesOffRequest.load());
    EXPECT_EQ (sequencer.tickPosition, tickPosition);
}

// Two steps and one variation give four halves, so the cycle-ending event is the fifth.
TEST_F (ClockTest, PlayOnceStopsAtTheCycleEndAndStillReportsTheEvent)
{
    sequencer.maxSteps[0] = 2;
    sequencer.maxVariations[0] = 1;
    sequencer.playOnce = true;
    sequencer.start();

    int events = 0;

    while (sequencer.playing && events < 100)
        events += sequencer.clockTick() ? 1 : 0;

    // 4 halves, then the event that ends the cycle: it still counts, at step 0 with the transport stopped.
    EXPECT_EQ (events, 5);
    // playOnce is cleared after it takes effect, so the next start plays on normally.
    EXPECT_FALSE (sequencer.playOnce);
    EXPECT_EQ (position(), (Position { 0, 0, 0, false }));
    EXPECT_TRUE (sequencer.allNotesOffRequest.load());
}

// In this MIDI-note clock mode, ticks come only from midiTickPending, and a tick still pending
// when start is processed is discarded rather than advancing the position past step 0.
TEST_F (ClockTest, MidiNoteClockDropsATickPendingAtStart)
{
    sequencer.clockTriggerMode = ClockTriggerMode::notes32VelAbove120Resets;
    sequencer.start();
    sequencer.midiTickPending = true;

    EXPECT_TRUE (sequencer.clockTick()); // the start event
    EXPECT_FALSE (sequencer.midiTickPending);
    EXPECT_EQ (position(), (Position { 0, 0, 0, false }));
    EXPECT_EQ (eventCalls (5000), std::vector<int> {}); // samples alone never tick in this mode

    sequencer.midiTickPending = true;
    EXPECT_TRUE (sequencer.clockTick());
    EXPECT_EQ (position(), (Position { 0, 0, 0, true }));
    // One pending tick gives exactly one event; the following call has nothing left to consume.
    EXPECT_FALSE (sequencer.clockTick());
}

// The clock must clamp bad step, variation and pattern values on read, so the position and
// tickPosition stay inside the engine limits on every single call.
TEST_F (ClockTest, DamagedCountsNeverMoveThePlayPositionOutOfRange)
{
    struct Case
    {
        int maxSteps, maxVariations, currentPattern;
        int expectedEventsPerCycle;
    };

    // Expected counts: steps are clamped to 1..16 and variations to 1..4, times two halves; e.g. 3
    // steps and 1 variation give 6 events per cycle.
    const Case cases[] = {
        { 0, 2, 0, 2 * 2 },    // no steps: one step
        { -5, 0, 1, 2 },       // one step, one variation
        { 99, 77, 2, 32 * 4 }, // at most 16 steps and 4 variations
        { 16, 4, 42, 32 * 4 }, // a pattern number beyond 3 reads pattern 3
        { 3, 1, -8, 6 },       // one below 0 reads pattern 0
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("maxSteps " + std::to_string (c.maxSteps) + ", maxVariations " +
                      std::to_string (c.maxVariations) + ", pattern " + std::to_string (c.currentPattern));
        ProcessorHarness fresh { rate44k };
        auto& s = fresh->sequencer;
        // The limits go into the pattern the sequencer will really read, not into the raw
        // out-of-range index.
        const int readPattern = juce::jlimit (0, 3, c.currentPattern);
        s.maxSteps[readPattern] = c.maxSteps;
        s.maxVariations[readPattern] = c.maxVariations;
        // Pointing the pattern at itself keeps the chain on it, so both cycles use the same
        // damaged counts.
        s.nextPattern[readPattern] = readPattern;
        s.currentPattern = c.currentPattern;
        s.start();

        int events = 0;
        int cycleEnds = 0;

        // The 40-bar cap stops a broken clock from looping forever; normally the loop ends after
        // the second cycle end.
        for (int call = 0; call < 40 * samplesPerBarAt120 && cycleEnds < 2; ++call)
        {
            if (s.clockTick())
            {
                ++events;
                // The start event also sits at step 0, first half, variation 0, so it is skipped
                // with events > 1.
                cycleEnds += (events > 1 && s.currentStep == 0 && s.currentVariation == 0 && ! s.halfStep) ? 1 : 0;
                EXPECT_GE (s.getStepVelocity (0), 0.0f);
            }

            ASSERT_TRUE (juce::isPositiveAndBelow (s.currentStep, EngineLimits::numSteps));
            ASSERT_TRUE (juce::isPositiveAndBelow (s.currentVariation, EngineLimits::numVariations));
            ASSERT_TRUE (juce::isPositiveAndBelow (s.tickPosition, EngineLimits::ticksPerBar));
        }

        EXPECT_EQ (cycleEnds, 2);
        // The start event plus two full cycles, the last event being the second cycle end.
        EXPECT_EQ (events, 2 * c.expectedEventsPerCycle + 1);
        // After the cycle end the stored pattern is clamped too, so an index like 42 or -8 no
        // longer remains.
        EXPECT_EQ (s.currentPattern, readPattern); // the chain publishes a pattern in range
    }
}

//==============================================================================
namespace
{
    /** A processor playing a busy pattern: clicks and ramps on every track, some looped, some reversed,
        some off speed, on several buses, with hits on many halves. */
    void setUpBusyPattern (ProcessorHarness& harness)
    {
        auto& sequencer = harness->sequencer;

        for (int track = 0; track < EngineLimits::numTracks; ++track)
        {
            auto& t = sequencer.tracks[track];
            t.outputBus = track % 2; // buses 1 and 2: only bus 1 reaches the output
            // Pan runs from -0.5 upwards in steps of 1/8 per track, so tracks spread over the
            // stereo field.
            t.pan = (float) track / 8.0f - 0.5f;
            t.speed = track == 3 ? 0.75f : 1.0f;
            t.reverse = track == 5;
            t.decay = track == 6 ? 0.5f : 1.0f;
            t.attack = track == 7 ? 0.3f : 0.0f;

            // Each track gets two sounds with different lengths and a deterministic sample pattern
            // in [-0.5, 0.5), so renders can be compared bit for bit.
            for (int sound = 0; sound < 2; ++sound)
            {
                auto& added = harness.addSound (
                    track, ProcessorHarness::makeSound (
                               1 + sound, 3000 + 700 * track,
                               [=] (int channel, int frame)
                               { return (float) ((frame * (track + 3) + channel * 17) % 101) / 101.0f - 0.5f; }));
                added.looped = track == 2 && sound == 1;
                added.loopDecay = 0.3f;
            }

            // Roughly two of every three halves carry a hit, with velocities from 40 to 127, on
            // variations 0 and 1 of pattern 0.
            for (int step = 0; step < EngineLimits::numSteps; ++step)
                for (int half = 0; half < EngineLimits::numHalves; ++half)
                    if ((step + half + track) % 3 != 0)
                        t.steps.at (0, 0, half, step) = t.steps.at (0, 1, half, step) =
                            (uint8_t) (40 + (step * 7 + track * 11) % 88);
        }
    }
} // namespace

// Timing is sample-exact only if splitting the same render into different blocks changes nothing,
// so outputs are compared with exact float equality.
TEST (ClockRender, OutputIsIdenticalWhateverTheBlockSize)
{
    // The extra 1234 samples make the length a non-multiple of the larger block sizes, so a
    // partial last block is rendered too.
    constexpr int length = 3 * samplesPerBarAt120 + 1234;
    const int blockSizes[] = { 1, 64, 512, 4096 };
    std::vector<juce::AudioBuffer<float>> renders;

    for (const int blockSize : blockSizes)
    {
        // Each block size gets its own harness so all renders begin from the same state.
        ProcessorHarness harness { rate44k, blockSize };
        setUpBusyPattern (harness);
        harness->transportRequest.store ((int) TransportRequest::start);
        renders.push_back (harness.render (length, blockSize));
    }

    bool anySound = false;

    // renders[0] (block size 1) is the reference; comparing it with itself adds nothing but still
    // feeds the anySound check.
    for (size_t i = 0; i < renders.size(); ++i)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            const float* reference = renders[0].getReadPointer (channel);
            const float* other = renders[i].getReadPointer (channel);
            // Guards against a silent render, where identical outputs would prove nothing.
            anySound = anySound || renders[0].getMagnitude (channel, 0, length) > 0.1f;

            for (int sample = 0; sample < length; ++sample)
                ASSERT_EQ (reference[sample], other[sample])
                    << "block size " << blockSizes[i] << ", channel " << channel << ", sample " << sample;
        }
    }

    EXPECT_TRUE (anySound);
}

// Renders real audio and checks that the click of every hit lands on the same sample the clock
// formula predicts.
TEST (ClockRender, HitsSoundOnTheSampleTheTempoPutsThemOn)
{
    // A one-sample click on every half of track 0: the output is 1 exactly where an event falls and 0 elsewhere.
    struct Case
    {
        double sampleRate;
        float bpm;
        int blockSize;
    };

    // Tempos whose tick length is exact in binary, so the expected sample of every event is exact too.
    const Case cases[] = { { 44100.0, 120.0f, 512 }, { 48000.0, 120.0f, 333 }, { 96000.0, 60.0f, 4096 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.sampleRate) + " Hz, " + std::to_string (c.bpm) + " BPM");
        ProcessorHarness harness { c.sampleRate, c.blockSize };
        harness->hostBpm = c.bpm;
        // With accent off, a velocity of 127 must play the click at exactly 1, as checked at the
        // end.
        harness->sequencer.tracks[0].useAccent = false;
        harness.addSound (0,
                          ProcessorHarness::makeSound (1, 2, [] (int, int frame) { return frame == 0 ? 1.0f : 0.0f; }));

        // Both halves of every step on variations 0 and 1, so a hit falls on every event over the
        // whole render.
        for (int step = 0; step < EngineLimits::numSteps; ++step)
            for (int variation = 0; variation < 2; ++variation)
                harness->sequencer.tracks[0].steps.at (0, variation, 0, step) =
                    harness->sequencer.tracks[0].steps.at (0, variation, 1, step) = 127;

        harness->transportRequest.store ((int) TransportRequest::start);
        // Three seconds cover more than one bar at each tested tempo.
        const int length = (int) (c.sampleRate * 3.0);
        const auto output = harness.render (length, c.blockSize);

        // Event spacing is 16 ticks: 2756.25 samples at 44.1 kHz and 120 BPM, 3000 at 48 kHz and
        // 120 BPM, 12000 at 96 kHz and 60 BPM.
        const double eventLength = 60.0 / (double) c.bpm * 4.0 * c.sampleRate * 0.001953125 * 16.0;
        std::vector<int> expected { 0 };

        // Same rule as the clock tests: event n sounds on sample ceil(n x spacing) - 1, after the
        // start hit on sample 0.
        for (int n = 1; std::ceil (n * eventLength) - 1 < length; ++n)
            expected.push_back ((int) std::ceil (n * eventLength) - 1);

        std::vector<int> heard;

        for (int sample = 0; sample < length; ++sample)
            if (output.getSample (0, sample) != 0.0f)
                heard.push_back (sample);

        EXPECT_EQ (heard, expected);

        // Every heard sample must be exactly 1, so no two hits overlap and no gain other than full
        // velocity is applied.
        for (const int sample : heard)
            EXPECT_EQ (output.getSample (0, sample), 1.0f);
    }
}
