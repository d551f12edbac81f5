// The clock tick matrix editor moving ticks of the live matrix while an audio thread plays it: every drag
// writes the matrix the clock reads and every release asks for a restart. Built with ThreadSanitizer by
// tools/run-tsan.sh, which fails on any race; in the ordinary build the matrix ends as it started.

#include "HostAudioThread.h"
#include "MouseEventBuilder.h"
#include "ProcessorHarness.h"

#include "ui/lookandfeel/PKVT1LookAndFeel.h"
#include "ui/windows/PClockMatrix.h"

#include <gtest/gtest.h>

TEST (ClockMatrixConcurrency, DragsAndRestartsWhileTheAudioThreadPlaysTheMatrix)
{
    constexpr int blockSize = 128;
    constexpr int moves = 1000;
    constexpr int shift = 4; // each tick moves this far and back; a free cell with the default matrix

    ProcessorHarness harness (44100.0, blockSize);
    auto& p = *harness;
    p.sequencer.useInternalBpm = true;
    p.sequencer.internalBpm = InternalTempo::maximumBpm; // many ticks per block
    p.transportRequest = (int) TransportRequest::start;

    PKVT1LookAndFeel lookAndFeel;
    PClockMatrix matrix (p, lookAndFeel);
    matrix.helpText.clear();

    HostAudioThread audio (p, blockSize);

    const auto left = juce::ModifierKeys::leftButtonModifier;

    for (int i = 0; i < moves; ++i)
    {
        const int home = ((i / 2) % PClockMatrix::stepsPerBar) * PClockMatrix::defaultTickSpacing;
        const int from = i % 2 == 0 ? home : home + shift;
        const int to = i % 2 == 0 ? home + shift : home;
        const auto start = PClockMatrix::cellBounds (from).getCentre();
        const auto end = PClockMatrix::cellBounds (to).getCentre();

        matrix.dragIndex = from; // as the hover before the press leaves it
        matrix.mouseDown (makeMouseEvent (matrix, start, start, left));
        matrix.mouseDrag (makeMouseEvent (matrix, end, start, left));
        matrix.mouseUp (makeMouseEvent (matrix, end, start, left));
    }

    audio.waitForBlocks (2);
    audio.stop();

    for (int tick = 0; tick < EngineLimits::ticksPerBar; ++tick)
        EXPECT_EQ ((bool) p.sequencer.clockMatrix[tick], tick % PClockMatrix::defaultTickSpacing == 0) << tick;

    // The last restart is served by the next block.
    harness.processBlock (blockSize);
    EXPECT_EQ (p.transportRequest.load(), (int) TransportRequest::none);
    EXPECT_TRUE (p.sequencer.playing);
}
