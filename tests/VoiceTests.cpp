// Voices and play styles: which sounds a hit starts, and what a voice renders (speed, direction, loop,
// envelope, pan and output bus).

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

namespace
{
    /** Hands out scripted integers for the random play style and floats for the no-velocity style. */
    struct ScriptedDraws : EngineRandom::Script
    {
        std::deque<int> ints;
        std::deque<float> floats;

        float nextFloat() override
        {
            if (floats.empty())
                return 0.0f;

            const float value = floats.front();
            floats.pop_front();
            return value;
        }

        int nextInt (int maxValue) override
        {
            const int value = ints.empty() ? 0 : ints.front();

            if (! ints.empty())
                ints.pop_front();

            EXPECT_LT (value, maxValue);
            return value;
        }
    };

    float ramp (int, int frame)
    {
        return (float) frame;
    }

    class VoiceTest : public ::testing::Test
    {
    protected:
        SequencerTrack& track (int index = 0) { return harness->sequencer.tracks[index]; }

        TrackSound& addSound (int numFrames, std::function<float (int, int)> fill = ramp, int numChannels = 1,
                              int trackIndex = 0)
        {
            return harness.addSound (trackIndex, ProcessorHarness::makeSound (numChannels, numFrames, fill));
        }

        /** Adds sounds with these velocity ranges. */
        void addSoundsWithRanges (const std::vector<std::pair<float, float>>& ranges)
        {
            for (const auto& range : ranges)
            {
                auto& sound = addSound (10);
                sound.velocityLow = range.first;
                sound.velocityHigh = range.second;
            }
        }

        /** One hit; the sound indices of the voices it started. */
        std::vector<int> hit (float velocity, int forced = -1, int trackIndex = 0)
        {
            auto& t = track (trackIndex);
            const int before = t.voices.size();
            t.trigger (velocity, accumulators, harness->sequencer, forced);

            std::vector<int> started;

            for (int i = before; i < t.voices.size(); ++i)
                started.push_back (t.voices[i].soundIndex);

            return started;
        }

        /** Renders a voice alone until it finishes (or maxSamples): left and right of every call made while it
            was playing. A voice that ends by its envelope or loop fade ends in a call that adds nothing, so
            that last call shows as a silent sample. */
        std::vector<std::pair<float, float>> render (TrackVoice& voice, int maxSamples, int bus = 0)
        {
            std::vector<std::pair<float, float>> out;

            for (int sample = 0; sample < maxSamples && ! voice.isFinished(); ++sample)
            {
                std::fill (std::begin (accumulators), std::end (accumulators), 0.0f);
                voice.renderNextSample();
                out.emplace_back (accumulators[2 * bus], accumulators[2 * bus + 1]);
            }

            return out;
        }

        TrackVoice makeVoice (int soundIndex = 0, float velocity = 1.0f)
        {
            return TrackVoice (track(), accumulators, soundIndex, velocity);
        }

        ProcessorHarness harness;
        float accumulators[EngineLimits::numBusChannels] {};
    };

    std::vector<float> lefts (const std::vector<std::pair<float, float>>& samples)
    {
        std::vector<float> result;

        for (const auto& s : samples)
            result.push_back (s.first);

        return result;
    }
} // namespace

//==============================================================================
TEST_F (VoiceTest, NormalStyleLayersEverySoundTheVelocityAdmits)
{
    addSoundsWithRanges ({ { 0.0f, 0.5f }, { 0.4f, 1.0f }, { 0.0f, 1.0f } });
    EXPECT_EQ (hit (0.45f), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (hit (0.9f), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (hit (0.5f), (std::vector<int> { 0, 1, 2 })); // both ends of a range are included
    EXPECT_EQ (hit (0.4f), (std::vector<int> { 0, 1, 2 }));
}

TEST_F (VoiceTest, PlayStyleTable)
{
    struct Case
    {
        const char* name;
        int playStyle;
        int numSounds;
        int pattern, variation, step;
        bool secondHalf;
        int stepValue; // written to the playing half
        std::vector<int> expectedSounds;
    };

    const Case cases[] = {
        { "pattern select", PlayStyle::patternSelect, 4, 2, 1, 5, false, 100, { 2 } },
        { "pattern select past the list", PlayStyle::patternSelect, 2, 2, 0, 0, false, 100, {} },
        { "pattern (var) select", PlayStyle::patternVarSelect, 16, 1, 2, 0, false, 100, { 6 } },
        { "step select", PlayStyle::stepSelect, 16, 0, 3, 5, true, 100, { 5 } },
        { "step (var) select", PlayStyle::stepVarSelect, 32, 3, 1, 3, false, 100, { 19 } },
        { "step (var) select past the list", PlayStyle::stepVarSelect, 19, 3, 1, 3, false, 100, {} },
        { "variation select", PlayStyle::variationSelect, 4, 1, 3, 9, false, 100, { 3 } },
        { "velocity select 0", PlayStyle::velocitySelect, 5, 0, 0, 0, false, 0, { 0 } },
        { "velocity select 31", PlayStyle::velocitySelect, 5, 0, 0, 0, false, 31, { 0 } },
        { "velocity select 32", PlayStyle::velocitySelect, 5, 0, 0, 0, true, 32, { 1 } },
        { "velocity select 127", PlayStyle::velocitySelect, 5, 1, 2, 7, false, 127, { 4 } },
        { "velocity select ignores the chance flag",
          PlayStyle::velocitySelect,
          5,
          0,
          0,
          0,
          false,
          TrackSteps::chanceFlag | 127,
          { 4 } },
        { "velocity select with one sound", PlayStyle::velocitySelect, 1, 0, 0, 0, false, 127, { 0 } },
        { "no-velocity select 127", PlayStyle::velocityNoVelSelect, 3, 0, 0, 0, false, 127, { 2 } },
        { "unknown style", 12, 3, 0, 0, 0, false, 127, {} },
        { "negative style", -1, 3, 0, 0, 0, false, 127, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness fresh;
        auto& t = fresh->sequencer.tracks[0];
        auto& s = fresh->sequencer;

        for (int i = 0; i < c.numSounds; ++i)
            fresh.addSound (0, ProcessorHarness::makeSound (1, 10, ramp));

        t.playStyle = c.playStyle;
        s.currentPattern = c.pattern;
        s.currentVariation = c.variation;
        s.currentStep = c.step;
        s.halfStep = c.secondHalf;
        t.steps.at (c.pattern, c.variation, c.secondHalf ? 1 : 0, c.step) = (uint8_t) c.stepValue;

        t.trigger (0.3f, accumulators, s, -1);
        std::vector<int> started;

        for (auto& voice : t.voices)
            started.push_back (voice.soundIndex);

        EXPECT_EQ (started, c.expectedSounds);
    }
}

TEST_F (VoiceTest, RoundRobinTakesTheSoundsInTurnAndWrapsWhenTheListShrinks)
{
    addSoundsWithRanges ({ { 0.0f, 1.0f }, { 0.5f, 1.0f }, { 0.0f, 1.0f } });
    track().playStyle = PlayStyle::roundRobin;

    EXPECT_EQ (hit (0.8f), std::vector<int> { 0 });
    EXPECT_EQ (hit (0.2f), std::vector<int> {}); // sound 1's turn, but its range refuses: the turn still passes
    EXPECT_EQ (hit (0.8f), std::vector<int> { 2 });
    EXPECT_EQ (hit (0.8f), std::vector<int> { 0 });
    EXPECT_EQ (hit (0.8f), std::vector<int> { 1 });
    EXPECT_EQ (track().roundRobinIndex, 2);

    harness->suspendProcessing (true);
    track().sounds.pop_back();
    harness->suspendProcessing (false);
    EXPECT_EQ (hit (0.8f), std::vector<int> { 0 });
    EXPECT_EQ (track().roundRobinIndex, 1);
}

TEST_F (VoiceTest, RandomStylePlaysEachSoundOnceBeforeAnyRepeats)
{
    addSoundsWithRanges ({ { 0.0f, 1.0f }, { 0.0f, 1.0f }, { 0.0f, 1.0f }, { 0.0f, 1.0f } });
    track().playStyle = PlayStyle::random;
    ScriptedDraws draws;
    track().random.setScript (&draws);

    // Draws of sounds already played are redrawn.
    draws.ints = { 2, 2, 0, 0, 2, 3, 3, 0, 1, /* marks cleared */ 2 };
    EXPECT_EQ (hit (1.0f), std::vector<int> { 2 });
    EXPECT_EQ (hit (1.0f), std::vector<int> { 0 });
    EXPECT_EQ (hit (1.0f), std::vector<int> { 3 });
    EXPECT_EQ (hit (1.0f), std::vector<int> { 1 });
    EXPECT_TRUE (draws.ints.size() == 1);
    EXPECT_EQ (hit (1.0f), std::vector<int> { 2 });
    EXPECT_TRUE (draws.ints.empty());

    // When no unmarked sound comes within the draws allowed, nothing plays.
    draws.ints.assign (20000, 2);
    EXPECT_EQ (hit (1.0f), std::vector<int> {});
    track().random.setScript (nullptr);

    // With the real generator, four hits play four different sounds.
    ProcessorHarness fresh;
    auto& t = fresh->sequencer.tracks[0];
    t.playStyle = PlayStyle::random;

    for (int i = 0; i < 4; ++i)
        fresh.addSound (0, ProcessorHarness::makeSound (1, 10, ramp));

    for (int round = 0; round < 3; ++round)
    {
        std::set<int> played;

        for (int i = 0; i < 4; ++i)
        {
            t.trigger (1.0f, accumulators, fresh->sequencer, -1);
            played.insert (t.voices[t.voices.size() - 1].soundIndex);
        }

        EXPECT_EQ (played.size(), 4u);
    }
}

TEST_F (VoiceTest, NoVelocityStylePlaysAtFullOrTheTracksOwnRandomVelocity)
{
    addSoundsWithRanges ({ { 0.0f, 1.0f }, { 0.9f, 1.0f } });
    track().playStyle = PlayStyle::velocityNoVelSelect;
    track().steps.at (0, 0, 0, 0) = 127; // selects sound 1, whose range wants 0.9 or more

    EXPECT_EQ (hit (0.1f), std::vector<int> { 1 });
    EXPECT_EQ (track().voices[0].velocity, 1.0f);

    ScriptedDraws draws;
    track().random.setScript (&draws);
    track().rndVelMax = 0.5f;
    track().rndVelMin = 0.1f;
    draws.floats = { 0.8f }; // 0.8 x 0.5 - 0.1 = 0.3: sound 1 refuses it
    EXPECT_EQ (hit (1.0f), std::vector<int> {});
    track().steps.at (0, 0, 0, 0) = 0; // sound 0
    draws.floats = { 0.8f };
    EXPECT_EQ (hit (1.0f), std::vector<int> { 0 });
    EXPECT_NEAR (track().voices[track().voices.size() - 1].velocity, 0.3f, 1.0e-6f);
    draws.floats = { 0.1f }; // below 0: limited to 0
    EXPECT_EQ (hit (1.0f), std::vector<int> { 0 });
    EXPECT_EQ (track().voices[track().voices.size() - 1].velocity, 0.0f);
    track().random.setScript (nullptr);
}

TEST_F (VoiceTest, PositionStylesCountEveryHitAndTheClockResetsThem)
{
    for (int i = 0; i < 3; ++i)
        addSound (10);

    auto& sequencer = harness->sequencer;
    track (0).playStyle = PlayStyle::positionSelect;
    track (1).playStyle = PlayStyle::positionVarSelect;
    sequencer.maxSteps[0] = 1;
    sequencer.maxVariations[0] = 2;

    for (int i = 0; i < 3; ++i)
        addSound (10, ramp, 1, 1);

    for (const int t : { 0, 1 })
    {
        SCOPED_TRACE ("track " + std::to_string (t));
        EXPECT_EQ (hit (1.0f, -1, t), std::vector<int> { 0 });
        EXPECT_EQ (hit (1.0f, -1, t), std::vector<int> { 1 });
        EXPECT_EQ (hit (1.0f, -1, t), std::vector<int> { 2 });
        EXPECT_EQ (hit (1.0f, -1, t), std::vector<int> {}); // past the list: nothing, but the count goes on
        EXPECT_EQ (track (t).positionCounter, 4);
    }

    // One step a variation: the second event ends variation 0 (resets style 9), the fourth ends the cycle
    // (resets style 10).
    sequencer.start();
    EXPECT_EQ (track (0).positionCounter, 0);
    track (0).positionCounter = track (1).positionCounter = 5;

    int events = 0;

    while (events < 3)
        events += sequencer.clockTick() ? 1 : 0; // start event, half 2, then the end of variation 0

    EXPECT_EQ (track (0).positionCounter, 0);
    EXPECT_EQ (track (1).positionCounter, 5);

    while (events < 5)
        events += sequencer.clockTick() ? 1 : 0; // half 2 of variation 1, then the end of the cycle

    EXPECT_EQ (track (1).positionCounter, 0);
}

TEST_F (VoiceTest, ForcedSoundSkipsTheRangeTestAndIgnoresIndicesOutsideTheList)
{
    addSoundsWithRanges ({ { 0.5f, 0.6f }, { 0.5f, 0.6f } });
    track().playStyle = PlayStyle::patternSelect;
    EXPECT_EQ (hit (1.0f, 1), std::vector<int> { 1 });
    EXPECT_EQ (hit (1.0f, 2), std::vector<int> {});
    EXPECT_EQ (hit (1.0f, -7), std::vector<int> {});

    ProcessorHarness empty;
    empty->sequencer.tracks[0].trigger (1.0f, accumulators, empty->sequencer, -1);
    empty->sequencer.tracks[0].trigger (1.0f, accumulators, empty->sequencer, 0);
    EXPECT_TRUE (empty->sequencer.tracks[0].voices.isEmpty());
}

//==============================================================================
TEST_F (VoiceTest, RampAtSpeedOnePlaysAllButTheLastSample)
{
    addSound (100);
    auto voice = makeVoice();
    const auto out = render (voice, 1000);

    std::vector<float> expected;

    for (int i = 0; i < 99; ++i)
        expected.push_back ((float) i);

    EXPECT_EQ (lefts (out), expected);
    EXPECT_TRUE (voice.isFinished());
}

TEST_F (VoiceTest, RampAtHalfSpeedInterpolatesHalfway)
{
    addSound (100);
    track().speed = 0.5f;
    auto voice = makeVoice();
    const auto out = render (voice, 1000);

    ASSERT_EQ (out.size(), 198u); // positions 0, 0.5, ..., 98.5

    for (size_t i = 0; i < out.size(); ++i)
    {
        EXPECT_EQ (out[i].first, (float) i * 0.5f) << i;
        EXPECT_EQ (out[i].second, (float) i * 0.5f) << i;
    }
}

TEST_F (VoiceTest, ReverseStartsAtTheLastSampleAndPlaysDownToTheFirst)
{
    addSound (100);
    track().reverse = true;
    auto voice = makeVoice();
    const auto out = render (voice, 1000);

    std::vector<float> expected;

    for (int i = 99; i >= 0; --i)
        expected.push_back ((float) i);

    EXPECT_EQ (lefts (out), expected);
    EXPECT_TRUE (voice.isFinished());
}

TEST_F (VoiceTest, LoopedVoicesWrapAndFadeOut)
{
    auto& sound = addSound (4);
    sound.looped = true;
    sound.loopDecay = 0.0f;

    {
        auto voice = makeVoice();
        std::vector<float> out;

        for (int i = 0; i < 9; ++i)
        {
            std::fill (std::begin (accumulators), std::end (accumulators), 0.0f);
            const bool wrapped = voice.renderNextSample();
            EXPECT_EQ (wrapped, i % 3 == 2) << i;
            out.push_back (accumulators[0]);
        }

        EXPECT_EQ (out, (std::vector<float> { 0, 1, 2, 0, 1, 2, 0, 1, 2 }));
        EXPECT_FALSE (voice.isFinished());
    }

    {
        track().reverse = true;
        auto voice = makeVoice();
        EXPECT_EQ (lefts (render (voice, 8)), (std::vector<float> { 3, 2, 1, 0, 3, 2, 1, 0 }));
        track().reverse = false;
    }

    // loopDecay 1: the gain falls by 0.00025 a sample and the voice ends after 4000 samples.
    sound.loopDecay = 1.0f;
    auto& constant = addSound (10, [] (int, int) { return 1.0f; });
    constant.looped = true;
    constant.loopDecay = 1.0f;
    auto fading = makeVoice (1);
    const auto out = render (fading, 100000);
    EXPECT_GE (out.size(), 4000u);
    EXPECT_LE (out.size(), 4001u);
    EXPECT_NEAR (out[999].first, 0.75f, 1.0e-5f);

    // The default loopDecay of 0.001 fades by 2.5e-16 a sample: too little for single precision, so the fade
    // is kept in double precision and does move.
    constant.loopDecay = 0.001f;
    auto slow = makeVoice (1);
    render (slow, 10);
    EXPECT_LT (slow.loopGain, 1.0);
    EXPECT_GT (slow.loopGain, 1.0 - 1.0e-14);
}

TEST_F (VoiceTest, EnvelopeLengths)
{
    addSound (10000, [] (int, int) { return 1.0f; });

    struct Case
    {
        const char* name;
        float attack, decay;
        int minSamples, maxSamples; // how long the voice sounds
        int peakAfter;              // samples until the level first reaches 1 (0 = from the start)
    };

    const Case cases[] = {
        { "no envelope plays the whole sound", 0.0f, 1.0f, 9999, 9999, 0 },
        { "decay 0 fades out in 1000 samples", 0.0f, 0.0f, 1000, 1001, 0 },
        { "decay 0.5 fades out in about 1143 samples", 0.0f, 0.5f, 1142, 1144, 0 },
        { "attack 0.5 peaks after about 1143 samples", 0.5f, 1.0f, 9999, 9999, 1143 },
        { "attack then decay", 0.5f, 0.0f, 2142, 2145, 1143 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        track().attack = c.attack;
        track().decay = c.decay;
        auto voice = makeVoice();
        const auto out = render (voice, 20000);

        EXPECT_GE ((int) out.size(), c.minSamples);
        EXPECT_LE ((int) out.size(), c.maxSamples);

        int peak = -1;

        for (size_t i = 0; i < out.size() && peak < 0; ++i)
            if (out[i].first == 1.0f)
                peak = (int) i;

        EXPECT_NEAR (peak, c.peakAfter, 1);
    }

    // Attack 1 is a step of 0: the voice stays silent for its whole length.
    track().attack = 1.0f;
    track().decay = 1.0f;
    auto silent = makeVoice();
    const auto out = render (silent, 20000);
    EXPECT_EQ (out.size(), 9999u);

    for (const auto& s : out)
        ASSERT_EQ (s, std::make_pair (0.0f, 0.0f));
}

TEST_F (VoiceTest, DecayLoweredWhileHoldingAtThePeakStillStarts)
{
    addSound (10000, [] (int, int) { return 1.0f; });
    track().attack = 0.9f; // peaks after about 3690 samples
    track().decay = 1.0f;
    auto voice = makeVoice();
    render (voice, 5000);
    ASSERT_EQ (voice.level, 1.0f);

    track().decay = 0.0f;
    const auto out = render (voice, 5000);
    EXPECT_NEAR ((int) out.size(), 1000, 2);
}

TEST_F (VoiceTest, PanAndBusTable)
{
    struct Case
    {
        const char* name;
        float trackPan, soundPan;
        int bus;
        float expectedLeft, expectedRight;
    };

    const Case cases[] = {
        { "centre", 0.0f, 0.0f, 0, 1.0f, 1.0f },
        { "track pan 0.5", 0.5f, 0.0f, 0, 0.5f, 1.0f },
        { "track pan -0.5", -0.5f, 0.0f, 1, 1.0f, 0.5f },
        { "sound -0.5 with track 0.5", 0.5f, -0.5f, 2, 0.5f, 0.5f },
        { "hard right", 1.0f, 0.0f, 3, 0.0f, 1.0f },
        { "hard left", 0.0f, -1.0f, 7, 1.0f, 0.0f },
        { "beyond the range stays within 0..1", 3.0f, 0.0f, 4, 0.0f, 1.0f },
    };

    // A stereo sound: left 0.5, right 0.25 everywhere.
    addSound (
        10, [] (int channel, int) { return channel == 0 ? 0.5f : 0.25f; }, 2);
    track().volume = 2.0f;
    harness->sequencer.tracks[0].sounds[0]->volume = 1.5f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        track().pan = c.trackPan;
        track().outputBus = c.bus;
        harness->sequencer.tracks[0].sounds[0]->pan = c.soundPan;
        auto voice = makeVoice (0, 0.5f);

        std::fill (std::begin (accumulators), std::end (accumulators), 0.0f);
        voice.renderNextSample();

        // gain = volume 2 x level 1 x loop 1 x velocity 0.5 x sound volume 1.5 = 1.5
        for (int channel = 0; channel < EngineLimits::numBusChannels; ++channel)
        {
            float expected = 0.0f;

            if (channel == 2 * c.bus)
                expected = 0.5f * 1.5f * c.expectedLeft;
            else if (channel == 2 * c.bus + 1)
                expected = 0.25f * 1.5f * c.expectedRight;

            EXPECT_FLOAT_EQ (accumulators[channel], expected) << "accumulator " << channel;
        }
    }
}

TEST_F (VoiceTest, ParameterChangesReachPlayingVoices)
{
    addSound (100, [] (int, int) { return 1.0f; });
    auto voice = makeVoice();
    EXPECT_EQ (lefts (render (voice, 1)), std::vector<float> { 1.0f });

    track().volume = 0.25f;
    track().outputBus = 1;
    EXPECT_EQ (render (voice, 1, 1), (std::vector<std::pair<float, float>> { { 0.25f, 0.25f } }));

    track().reverse = true; // now walks back from position 2
    render (voice, 3);
    EXPECT_TRUE (voice.isFinished());
}

TEST_F (VoiceTest, VoicesThatCannotPlayEndAtTheirFirstRender)
{
    struct Case
    {
        const char* name;
        int numFrames;
        float speed;
        bool removeSound;
        bool noChannels = false;
    };

    const Case cases[] = {
        { "empty sound", 0, 1.0f, false },
        { "one-sample sound", 1, 1.0f, false },
        { "speed 0", 100, 0.0f, false },
        { "negative speed", 100, -1.0f, false },
        { "speed not a number", 100, std::nanf (""), false },
        { "sound left the list", 100, 1.0f, true },
        { "frames but no channel to read them from", 100, 1.0f, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness fresh;
        auto& t = fresh->sequencer.tracks[0];
        auto& sound = fresh.addSound (0, ProcessorHarness::makeSound (1, juce::jmax (1, c.numFrames), ramp));

        if (c.numFrames == 0)
            sound.buffers[sound.activeBuffer].setSize (1, 0);

        if (c.noChannels)
            sound.buffers[sound.activeBuffer].setSize (0, c.numFrames);

        sound.looped = true;
        t.speed = c.speed;
        TrackVoice voice (t, accumulators, 0, 1.0f);

        if (c.removeSound)
            t.sounds.clear();

        std::fill (std::begin (accumulators), std::end (accumulators), 0.0f);
        EXPECT_TRUE (voice.renderNextSample());
        EXPECT_TRUE (voice.isFinished());
        EXPECT_EQ (accumulators[0], 0.0f);
    }
}

TEST_F (VoiceTest, LongSoundsKeepAdvancingPastSinglePrecision)
{
    // At 2^22 a single-precision position can no longer take a step of 0.25.
    constexpr int start = 1 << 22;
    addSound (start + 16, [] (int, int) { return 0.0f; });
    track().speed = 0.25f;
    auto voice = makeVoice();
    voice.position = start;

    render (voice, 8);
    EXPECT_EQ (voice.position, start + 2.0);
}

TEST_F (VoiceTest, TrackVoiceStorageGivesWayToNewHits)
{
    addSound (100000, [] (int, int) { return 1.0f; });

    for (int i = 0; i < 3 * EngineLimits::voicesPerTrack; ++i)
        hit (1.0f);

    EXPECT_EQ (track().voices.size(), EngineLimits::voicesPerTrack);
}

// The storage as a ring: voices come out oldest first, the oldest gives way to a new one when the storage is
// full, and removing finished voices keeps the order of the rest, also where the storage wraps around.
TEST (VoicePool, TheOldestVoiceGivesWayAndTheOthersKeepTheirStartOrder)
{
    constexpr int capacity = VoicePool::capacity;
    static_assert (capacity == 256);

    auto pool = std::make_unique<VoicePool>();
    std::deque<int> expected; // the voices' numbers, oldest first

    auto add = [&] (int number)
    {
        TrackVoice voice;
        voice.position = 0.0;
        voice.velocity = (float) number; // tells the voices apart
        pool->add (voice);
        expected.push_back (number);

        if ((int) expected.size() > capacity)
            expected.pop_front();
    };

    auto check = [&] (const char* when)
    {
        SCOPED_TRACE (when);
        std::vector<int> iterated, indexed;

        for (auto& voice : *pool)
            iterated.push_back ((int) voice.velocity);

        for (int i = 0; i < pool->size(); ++i)
            indexed.push_back ((int) (*pool)[i].velocity);

        const std::vector<int> wanted (expected.begin(), expected.end());
        EXPECT_EQ (iterated, wanted);
        EXPECT_EQ (indexed, wanted);
    };

    for (int n = 0; n < capacity - 1; ++n)
        add (n);

    check ("one short of full");

    for (int n = capacity - 1; n < capacity + 37; ++n)
        add (n);

    ASSERT_EQ (pool->size(), capacity);
    check ("37 beyond full: the 37 oldest went");

    // The oldest, the newest, and two that lie on either side of the end of the storage.
    const std::set<int> finishing { 37, 40, capacity - 1, capacity, capacity + 36 };

    for (auto& voice : *pool)
        if (finishing.count ((int) voice.velocity) > 0)
            voice.position = TrackVoice::finishedPosition;

    pool->removeFinished();
    expected.erase (std::remove_if (expected.begin(), expected.end(), [&] (int n) { return finishing.count (n) > 0; }),
                    expected.end());
    ASSERT_EQ (pool->size(), capacity - (int) finishing.size());
    check ("finished voices removed");

    for (int n = capacity + 37; n < capacity + 60; ++n)
        add (n);

    check ("full again and beyond");

    pool->clear();
    expected.clear();
    add (1000);
    check ("cleared, then one voice");
}

// Every 1/32 on all eight tracks, four layered drum sounds of half a second to two seconds: the storage holds every
// voice (more than 64 play at once on each track), so none is cut.
TEST (VoicePool, ADensePatternKeepsEveryVoice)
{
    constexpr double sampleRate = 48000.0;
    ProcessorHarness harness (sampleRate, 1);
    auto& sequencer = harness->sequencer;
    sequencer.useInternalBpm = true;
    sequencer.internalBpm = 120;

    for (int t = 0; t < EngineLimits::numTracks; ++t)
    {
        for (int s = 0; s < 4; ++s)
            harness.addSound (t, ProcessorHarness::makeSound (1, (int) (sampleRate * 0.5 * (s + 1)),
                                                              [] (int, int frame) { return (float) (frame % 7); }));

        for (auto& byte : sequencer.tracks[t].steps.bytes)
            byte = 127;
    }

    harness->transportRequest.store ((int) TransportRequest::start);
    int peak = 0;

    // One sample per block, so the count after every hit is seen.
    for (int sample = 0; sample < (int) (sampleRate * 2.5); ++sample)
    {
        harness.processBlock (1);

        for (auto& track : sequencer.tracks)
            peak = juce::jmax (peak, track.voices.size());
    }

    EXPECT_GT (peak, 64) << "dense enough to need more than the old storage";
    EXPECT_LT (peak, VoicePool::capacity) << "no voice had to give way";
}

// The voices of a block are summed in the order they started, track by track: the output is bit for bit the sum of
// each voice rendered alone, added oldest first. The samples span many magnitudes, so any other order of the
// additions would round differently.
TEST (VoicePool, VoicesAreSummedInTheOrderTheyStarted)
{
    constexpr int blockSize = 1024;
    ProcessorHarness harness (44100.0, blockSize);
    juce::Random random (1234);

    auto widelyRanging = [&random] (int, int)
    {
        const float magnitude = std::pow (10.0f, random.nextFloat() * 10.0f - 3.0f);
        return random.nextBool() ? magnitude : -magnitude;
    };

    for (int t = 0; t < 2; ++t)
    {
        harness.addSound (t, ProcessorHarness::makeSound (2, 3000, widelyRanging));
        harness.addSound (t, ProcessorHarness::makeSound (1, 600, widelyRanging)); // ends within the block
        harness.addSound (t, ProcessorHarness::makeSound (1, 1, widelyRanging));   // ends at its first sample
    }

    auto& tracks = harness->sequencer.tracks;
    tracks[1].pan = 0.3f;
    tracks[1].speed = 0.75f;

    // Voices that end at once fill the first track's storage beyond full, so the voices below lie across the end
    // of its storage.
    for (int i = 0; i < VoicePool::capacity + 200; ++i)
        tracks[0].voices.add (TrackVoice (tracks[0], harness->busAccumulators, 2, 1.0f));

    harness.processBlock (16);
    ASSERT_TRUE (tracks[0].voices.isEmpty());

    std::vector<TrackVoice> started;

    for (int t = 0; t < 2; ++t)
    {
        for (int i = 0; i < (t == 0 ? 40 : 20); ++i)
        {
            TrackVoice voice (tracks[t], harness->busAccumulators, i % 2, 0.2f + 0.02f * (float) i);
            voice.position = (double) random.nextInt (500);
            tracks[t].voices.add (voice);
            started.push_back (voice);
        }
    }

    // Each voice alone, from the state it has now.
    std::vector<std::vector<float>> alone[2]; // left and right of each voice

    for (auto voice : started)
    {
        std::vector<std::vector<float>> bus (EngineLimits::numBusChannels, std::vector<float> (blockSize, 0.0f));
        float* channels[EngineLimits::numBusChannels];

        for (int c = 0; c < EngineLimits::numBusChannels; ++c)
            channels[c] = bus[(size_t) c].data();

        voice.renderRun (channels, blockSize);
        alone[0].push_back (bus[0]);
        alone[1].push_back (bus[1]);
    }

    const auto output = harness.processBlock (blockSize);
    bool anotherOrderDiffers = false;

    for (int side = 0; side < 2; ++side)
    {
        for (int s = 0; s < blockSize; ++s)
        {
            float startOrder = 0.0f, reverseOrder = 0.0f;

            for (size_t v = 0; v < started.size(); ++v)
                startOrder += alone[side][v][(size_t) s];

            for (size_t v = started.size(); v-- > 0;)
                reverseOrder += alone[side][v][(size_t) s];

            ASSERT_EQ (output.getSample (side, s), startOrder) << "side " << side << ", sample " << s;
            anotherOrderDiffers = anotherOrderDiffers || reverseOrder != startOrder;
        }
    }

    EXPECT_TRUE (anotherOrderDiffers) << "the samples must make the order of the additions visible";
}
