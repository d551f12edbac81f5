// A voice rendered in runs of many samples against the same voice rendered one sample at a time: the output,
// the finish and wrap reports and the voice's state after every run must agree bit for bit, whatever the run
// lengths and wherever the sound's end, a loop wrap, the envelope's peak or the end of a fade falls in a run.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace
{
    // The settings for one case. Left at their defaults, they give a mono, forward, unlooped
    // 500-frame voice at speed 1, centred, with every gain at 1 and no start position set.
    struct VoiceSetUp
    {
        int numFrames = 500;
        int numChannels = 1;
        float speed = 1.0f;
        bool reverse = false;
        // Attack 0 with decay 1 leaves the level at 1 for the whole sound, so only cases that
        // change these two fields exercise the envelope.
        float attack = 0.0f, decay = 1.0f;
        bool looped = false;
        float loopDecay = 0.0f;
        float soundPan = 0.0f, trackPan = 0.0f;
        float trackVolume = 1.0f, soundVolume = 1.0f, velocity = 1.0f;
        // When this is empty, the voice keeps the position its constructor gave it.
        std::optional<double> startPosition; // a fractional position left by an earlier speed
        // Bus b's left and right land in accumulators 2b and 2b + 1, so bus 3 mixes into channels
        // 6 and 7.
        int outputBus = 0;
    };

    struct VoiceCase
    {
        const char* name;
        std::function<void (VoiceSetUp&)> change; // what differs from a plain forward voice
    };

    /** Samples that differ from frame to frame and between the channels, so a wrong index shows. */
    float wobble (int channel, int frame)
    {
        // Frame 0 on channel 0 gives sin(0) × 0.5 = 0. The amplitude factor climbs from 0.5 to
        // 0.596 over every 97 frames, so samples vary in size as well as sign.
        return (float) std::sin (0.37 * frame + 1.3 * channel) * (0.5f + 0.001f * (float) (frame % 97));
    }

    // Every field must match exactly, not nearly. The next run starts from this state, so any
    // drift would grow from run to run. EXPECT rather than ASSERT lets every differing field show
    // at once.
    void expectSameState (const TrackVoice& run, const TrackVoice& single, const std::string& where)
    {
        EXPECT_EQ (run.position, single.position) << where;
        EXPECT_EQ (run.level, single.level) << where;
        EXPECT_EQ (run.levelStep, single.levelStep) << where;
        EXPECT_EQ (run.loopGain, single.loopGain) << where;
        EXPECT_EQ (run.loopDecayStep, single.loopDecayStep) << where;
        EXPECT_EQ (run.gainLeft, single.gainLeft) << where;
        EXPECT_EQ (run.gainRight, single.gainRight) << where;
        EXPECT_EQ (run.currentLeft, single.currentLeft) << where;
        EXPECT_EQ (run.currentRight, single.currentRight) << where;
        EXPECT_EQ (run.nextLeft, single.nextLeft) << where;
        EXPECT_EQ (run.nextRight, single.nextRight) << where;
    }
} // namespace

TEST (VoiceRuns, RunsRenderWhatSingleSamplesRender)
{
    // Each case changes only a few fields of a plain forward voice. Lengths such as 97, 61 and 83
    // frames make wraps and fade ends fall at odd places within the runs.
    const VoiceCase cases[] = {
        { "stereo, both pans",
          [] (VoiceSetUp& v)
          {
              v.numChannels = 2;
              v.soundPan = -0.3f;
              v.trackPan = 0.5f;
          } },
        { "reverse",
          [] (VoiceSetUp& v)
          {
              v.reverse = true;
              v.trackPan = -1.0f;
          } },
        { "slower, interpolated",
          [] (VoiceSetUp& v)
          {
              v.numChannels = 2;
              v.speed = 0.75f;
          } },
        { "reverse and faster",
          [] (VoiceSetUp& v)
          {
              v.speed = 1.25f;
              v.reverse = true;
          } },
        { "skipping frames, looped",
          [] (VoiceSetUp& v)
          {
              v.numFrames = 97;
              v.speed = 2.5f;
              v.looped = true;
          } },
        { "short loop fading out within a run",
          [] (VoiceSetUp& v)
          {
              v.numFrames = 97;
              v.looped = true;
              v.loopDecay = 1.0f;
          } },
        { "reverse loop fading",
          [] (VoiceSetUp& v)
          {
              v.numFrames = 61;
              v.reverse = true;
              v.looped = true;
              v.loopDecay = 0.6f;
          } },
        { "attack then hold",
          [] (VoiceSetUp& v)
          {
              v.numFrames = 5000;
              v.numChannels = 2;
              v.attack = 0.5f;
          } },
        { "attack then decay to silence",
          [] (VoiceSetUp& v)
          {
              v.numFrames = 5000;
              v.attack = 0.3f;
              v.decay = 0.8f;
          } },
        { "decay and loop fade",
          [] (VoiceSetUp& v)
          {
              v.numFrames = 83;
              v.decay = 0.2f;
              v.looped = true;
              v.loopDecay = 0.9f;
          } },
        { "gains",
          [] (VoiceSetUp& v)
          {
              v.soundPan = 0.25f;
              v.trackVolume = 0.8f;
              v.soundVolume = 1.5f;
              v.velocity = 0.7f;
          } },
        { "fractional start at speed 1", [] (VoiceSetUp& v) { v.startPosition = 10.375; } },
        { "fractional start, reverse",
          [] (VoiceSetUp& v)
          {
              v.reverse = true;
              v.startPosition = 450.6;
          } },
        { "looped from a fractional start",
          [] (VoiceSetUp& v)
          {
              v.numFrames = 50;
              v.looped = true;
              v.startPosition = 3.3;
          } },
        { "slower, looped and fading, stereo",
          [] (VoiceSetUp& v)
          {
              v.numFrames = 131;
              v.numChannels = 2;
              v.speed = 0.75f;
              v.looped = true;
              v.loopDecay = 0.8f;
          } },
        { "reverse, faster, looped and fading out within a run",
          [] (VoiceSetUp& v)
          {
              v.numFrames = 89;
              v.speed = 1.25f;
              v.reverse = true;
              v.looped = true;
              v.loopDecay = 1.0f;
          } },
        { "a speed with many fractional bits, reverse, looped",
          [] (VoiceSetUp& v)
          {
              v.numFrames = 203;
              v.numChannels = 2;
              v.speed = 0.3f;
              v.reverse = true;
              v.looped = true;
              v.trackPan = 0.4f;
          } },
        { "a speed with many fractional bits, attack",
          [] (VoiceSetUp& v)
          {
              v.numFrames = 3000;
              v.speed = 1.1f;
              v.attack = 0.6f;
              v.decay = 0.9f;
          } },
        // A start whose fractional bits lie below those the sound's length leaves exact: every step rounds.
        { "fractional start at another speed",
          [] (VoiceSetUp& v)
          {
              v.speed = 0.75f;
              v.startPosition = 3.3;
          } },
        { "fractional start at another speed, reverse and fading",
          [] (VoiceSetUp& v)
          {
              v.numChannels = 2;
              v.speed = 1.25f;
              v.reverse = true;
              v.looped = true;
              v.loopDecay = 0.7f;
              v.startPosition = 450.6;
          } },
        // A fading voice's gain takes the sound's pan factors only when the sound is panned.
        { "fading, the track panned, the sound centred",
          [] (VoiceSetUp& v)
          {
              v.numChannels = 2;
              v.looped = true;
              v.loopDecay = 0.5f;
              v.trackPan = -0.35f;
              v.soundVolume = 1.25f;
              v.velocity = 0.8f;
          } },
        { "fading, reversed, the sound and the track panned",
          [] (VoiceSetUp& v)
          {
              v.reverse = true;
              v.looped = true;
              v.loopDecay = 0.5f;
              v.soundPan = -0.3f;
              v.trackPan = 0.6f;
          } },
        { "fading at another speed, the sound and the track panned",
          [] (VoiceSetUp& v)
          {
              v.numChannels = 2;
              v.speed = 1.25f;
              v.looped = true;
              v.loopDecay = 0.4f;
              v.soundPan = 0.7f;
              v.trackPan = -0.2f;
          } },
        { "second bus",
          [] (VoiceSetUp& v)
          {
              v.numChannels = 2;
              v.looped = true;
              v.loopDecay = 0.3f;
              v.outputBus = 3;
          } },
    };

    // Run lengths taken in turn: one sample, odd ones, and longer than the engine's own runs.
    const int runLengths[] = { 1, 7, 64, 256, 300, 3, 1000 };
    // This caps every case and also sizes each bus plane. It stops a voice that has not finished
    // by then.
    constexpr int maximumSamples = 12000;

    for (const auto& voiceCase : cases)
    {
        VoiceSetUp setUp;
        voiceCase.change (setUp);

        // A fresh harness for each case keeps one case's sounds and track settings out of the
        // next.
        ProcessorHarness harness;
        auto& track = harness->sequencer.tracks[0];
        auto& sound = harness.addSound (0, ProcessorHarness::makeSound (setUp.numChannels, setUp.numFrames, wobble));
        sound.looped = setUp.looped;
        sound.loopDecay = setUp.loopDecay;
        sound.pan = setUp.soundPan;
        sound.volume = setUp.soundVolume;
        track.speed = setUp.speed;
        track.reverse = setUp.reverse;
        track.attack = setUp.attack;
        track.decay = setUp.decay;
        track.pan = setUp.trackPan;
        track.volume = setUp.trackVolume;
        track.outputBus = setUp.outputBus;

        // The single voice mixes each sample into this array. The run voice writes into the bus
        // planes instead.
        float accumulators[EngineLimits::numBusChannels] {};
        TrackVoice single (track, accumulators, 0, setUp.velocity);

        // The position is set before the copy, so both voices start from the same fractional
        // position.
        if (setUp.startPosition.has_value())
            single.position = *setUp.startPosition;

        // The copy is taken after all set-up, so every field compared later starts equal.
        TrackVoice run = single;

        // The buffer holds numBusChannels planes of maximumSamples each, with channel c starting
        // at c × maximumSamples. It is zeroed once. Each run gets a fresh stretch, which is still
        // zero whether renderRun adds or stores.
        std::vector<float> bus (EngineLimits::numBusChannels * (size_t) maximumSamples, 0.0f);
        float* channels[EngineLimits::numBusChannels];
        int rendered = 0;

        // r steps through runLengths in turn. The loop ends when the single voice finishes or the
        // cap is reached.
        for (size_t r = 0; rendered < maximumSamples && ! single.isFinished(); ++r)
        {
            // The lengths of one pass add up to 1631, so the seventh run starts at sample 631 and
            // asks for 1000. jmin shortens the last run so rendered never passes maximumSamples.
            const int length = juce::jmin (runLengths[r % std::size (runLengths)], maximumSamples - rendered);
            const std::string where = std::string (voiceCase.name) + ", run from sample " + std::to_string (rendered);

            for (int c = 0; c < EngineLimits::numBusChannels; ++c)
                channels[c] = bus.data() + (size_t) c * maximumSamples + (size_t) rendered;

            // The run renders its whole length first. Its one report must equal the OR of the
            // single voice's per-sample reports over the same samples.
            const bool runReported = run.renderRun (channels, length);
            bool singleReported = false;

            for (int s = 0; s < length; ++s)
            {
                // The accumulators are cleared before each call, so afterwards they hold this
                // sample alone.
                std::fill (std::begin (accumulators), std::end (accumulators), 0.0f);
                // The call comes first in the ||. Otherwise short-circuiting would skip rendering
                // once singleReported is true, and the two voices would fall out of step.
                singleReported = single.renderNextSample() || singleReported;

                for (int c = 0; c < EngineLimits::numBusChannels; ++c)
                    ASSERT_EQ (channels[c][s], accumulators[c]) << where << ", sample " << s << ", channel " << c;

                // Samples after the finish are not compared. The state check still follows, and
                // then the outer loop stops.
                if (single.isFinished())
                    break;

                // At speed 1 a sample is the frame times the gains the voice reports, whatever path mixed it.
                if (setUp.speed == 1.0f)
                {
                    // This local bus hides the vector of the same name. It is the left
                    // accumulator's index.
                    const int bus = 2 * setUp.outputBus;
                    ASSERT_EQ (accumulators[bus], single.currentLeft * single.gainLeft) << where << ", sample " << s;
                    ASSERT_EQ (accumulators[bus + 1], single.currentRight * single.gainRight)
                        << where << ", sample " << s;
                }
            }

            // The run's report must cover a finish or wrap anywhere inside it, not only one at its
            // last sample.
            ASSERT_EQ (runReported, singleReported) << where;
            expectSameState (run, single, where);
            // The last run counts its full length even when the voice finishes inside it.
            rendered += length;
        }

        // Every set-up reaches its point of interest: the end of the sound, its loop's wraps, its envelope's peak.
        EXPECT_GT (rendered, juce::jmin (setUp.numFrames, 1000)) << voiceCase.name;
    }
}

TEST (VoiceRuns, ALoopFadeTakesEveryStepItIsGivenWhenTheStepChangesBetweenRuns)
{
    // The fade's step changes as a controller changes the loop decay, and the fade passes from one binade into the
    // next: after every run the fade is what one subtraction a sample gives.
    ProcessorHarness harness;
    auto& track = harness->sequencer.tracks[0];
    auto& sound = harness.addSound (0, ProcessorHarness::makeSound (1, 700, wobble));
    sound.looped = true;
    // This starting decay is overwritten on the voice each round. Only the sound's looped flag
    // matters from here on.
    sound.loopDecay = 0.6f;

    float accumulators[EngineLimits::numBusChannels] {};
    TrackVoice voice (track, accumulators, 0, 1.0f);
    // The expected gain is a model kept in double precision and starts from the constructed
    // voice's gain.
    double expected = voice.loopGain;
    std::vector<float> left (4096), right (4096);

    // Both arrays have five entries, so round r pairs the r % 5th decay with the r % 5th length.
    const double loopDecays[] = { 0.6, 0.9, 0.25, 1.0, 0.9 };
    const int runLengths[] = { 300, 4096, 17, 2500, 1 };

    for (int round = 0; round < 40 && ! voice.isFinished(); ++round)
    {
        // The step is written straight into the playing voice between runs, as a controller change
        // would reach it.
        voice.loopDecayStep = TrackVoice::loopDecayStepFor (loopDecays[round % std::size (loopDecays)]);
        const int length = runLengths[round % std::size (runLengths)];
        // This overload renders the run into separate left and right buffers.
        voice.renderRun (left.data(), right.data(), length);

        // The model stops subtracting before the gain would go below 0. A voice that has faded out
        // breaks before the comparison below.
        for (int s = 0; s < length && expected - voice.loopDecayStep >= 0.0; ++s)
            expected -= voice.loopDecayStep;

        if (voice.isFinished())
            break;

        // Exact equality means the run must subtract once per sample. Multiplying the step by the
        // run length would round differently.
        ASSERT_EQ (voice.loopGain, expected) << "round " << round;
    }

    // Below 0.5 the fade has passed through at least one binade, where the spacing of doubles
    // halves and each subtraction rounds differently.
    EXPECT_LT (voice.loopGain, 0.5) << "the fade went through more than one binade";
}
