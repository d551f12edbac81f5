// The clock advanced over many samples at once against the same clock advanced one sample at a time: the same
// events on the same samples, and the same phase, tick and play position, bit for bit, after every stretch.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
    struct ClockCase
    {
        const char* name;
        double sampleRate;
        std::function<void (PeloxKvt1AudioProcessor&)> setUp;
        bool midiTickAtEveryStretch = false; // the MIDI-note clock, a note at the start of every stretch
        std::function<void (PeloxKvt1AudioProcessor&, size_t)> beforeStretch = {}; // given the stretch's number
    };

    void setHostBpm (PeloxKvt1AudioProcessor& processor, float bpm)
    {
        processor.hostBpm = bpm;
    }

    void setMatrix (PeloxKvt1AudioProcessor& processor, const std::function<bool (int)>& fires)
    {
        for (int tick = 0; tick < EngineLimits::ticksPerBar; ++tick)
            processor.sequencer.clockMatrix[tick] = fires (tick);
    }
} // namespace

TEST (ClockAdvance, StretchesOfSamplesMatchTheClockSampleBySample)
{
    const ClockCase cases[] = {
        { "120 BPM, 44.1 kHz, default matrix", 44100.0, [] (auto& p) { setHostBpm (p, 120.0f); } },
        { "internal 97 BPM, 48 kHz", 48000.0,
          [] (auto& p)
          {
              p.sequencer.useInternalBpm = true;
              p.sequencer.internalBpm = 97;
          } },
        { "host 133.7 BPM, every tick fires", 44100.0,
          [] (auto& p)
          {
              setHostBpm (p, 133.7f);
              setMatrix (p, [] (int) { return true; });
          } },
        { "host 20.5 BPM at 96 kHz, two ticks a bar", 96000.0,
          [] (auto& p)
          {
              setHostBpm (p, 20.5f);
              setMatrix (p, [] (int tick) { return tick == 0 || tick == 300; });
          } },
        // 255.68 samples a tick: the phase crosses 256, where a step of 1 rounds away the phase's last bit.
        { "host 88 BPM at 48 kHz", 48000.0, [] (auto& p) { setHostBpm (p, 88.0f); } },
        { "a tick shorter than a sample", 44100.0, [] (auto& p) { setHostBpm (p, 50000.0f); } },
        // Ticks of 1.37 samples and of 232 in turn: after the short ones the phase keeps bits far below those
        // of the long tick, and its steps of 1 round wherever they cross a power of two.
        { "97 BPM and a very fast tempo in turn", 48000.0, [] (auto&) {}, false,
          [] (auto& p, size_t stretch) { setHostBpm (p, stretch % 2 == 0 ? 16423.4f : 97.0f); } },
        { "MIDI-note clock", 44100.0,
          [] (auto& p) { p.sequencer.clockTriggerMode = ClockTriggerMode::notes32VelBelow20Resets; }, true },
    };

    // Stretch lengths taken in turn, from one sample to several ticks.
    const int stretches[] = { 1, 255, 17, 4096, 2, 100, 30000 };
    constexpr int totalSamples = 1500000; // past the second tick of the slowest case

    for (const auto& clockCase : cases)
    {
        ProcessorHarness bySample (clockCase.sampleRate), inStretches (clockCase.sampleRate);
        auto& single = bySample->sequencer;
        auto& stretched = inStretches->sequencer;

        for (auto* harness : { &bySample, &inStretches })
        {
            clockCase.setUp (**harness);
            (*harness)->sampleRate.store ((float) clockCase.sampleRate);
            (*harness)->sequencer.maxSteps[0] = 16;
            (*harness)->sequencer.maxVariations[0] = 2;
            (*harness)->sequencer.start();
        }

        std::vector<int> singleEvents, stretchedEvents;
        int done = 0;

        for (size_t i = 0; done < totalSamples && single.playing; ++i)
        {
            const int length = std::min (stretches[i % std::size (stretches)], totalSamples - done);

            if (clockCase.beforeStretch)
            {
                clockCase.beforeStretch (*bySample, i);
                clockCase.beforeStretch (*inStretches, i);
            }

            if (clockCase.midiTickAtEveryStretch)
                single.midiTickPending = stretched.midiTickPending = true;

            // The engine's way: stretches that end at each event.
            for (int taken = 0; taken < length;)
            {
                bool event = false;
                taken += stretched.advanceClock (length - taken, event);

                if (event)
                    stretchedEvents.push_back (done + taken);
            }

            for (int s = 1; s <= length; ++s)
                if (single.clockTick())
                    singleEvents.push_back (done + s);

            done += length;
            const auto where = std::string (clockCase.name) + ", after sample " + std::to_string (done);
            ASSERT_EQ (stretched.tickPhase, single.tickPhase) << where;
            ASSERT_EQ (stretched.tickPosition, single.tickPosition) << where;
            ASSERT_EQ (stretched.currentStep.load(), single.currentStep.load()) << where;
            ASSERT_EQ (stretched.currentVariation.load(), single.currentVariation.load()) << where;
            ASSERT_EQ (stretched.halfStep, single.halfStep) << where;
        }

        EXPECT_EQ (stretchedEvents, singleEvents) << clockCase.name;
        EXPECT_GT (singleEvents.size(), 1u) << clockCase.name;
    }
}
