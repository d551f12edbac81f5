// A sound file's header never sizes a buffer: the loader asks for no more memory than the file's data can fill.
// In this binary every heap request of the test's thread is seen (AllocationTests.cpp replaces the allocators).

#include "AllocationCounter.h"
#include "ProcessorHarness.h"
#include "SoundTestHelpers.h"

#include "engine/platform/Notifier.h"

#include <gtest/gtest.h>

// A FLAC file of 500 frames whose stream info claims 12.9 billion frames at 405504 Hz: the framework's reader
// reports the claim cut to 32 bits, 60 million frames (240 MB of samples), which the loader once allocated,
// read directly and again to convert it. Now the largest request stays within what one FLAC block, the
// decoders and the temporary file's writer need.
TEST (SoundLoading, AFlacHeaderClaimNeverSizesABuffer)
{
    constexpr std::size_t largestExpectedRequest = 1 << 20;
    constexpr int realFrames = 500;
    constexpr juce::uint64 claimedFrames = 3ull * (1ull << 32) + 60000000ull;
    constexpr juce::uint64 claimedRate = 405504;

    ProcessorHarness harness;

    if (harness->formatManager.getNumKnownFormats() == 0)
        harness->formatManager.registerBasicFormats();

    Notifier::ScopedHandler quiet ([] (Notifier::Icon, const juce::String&, const juce::String&) {});
    ScratchFolder scratch;
    const auto file =
        scratch.write ("claims.flac", withFlacStreamInfo (juceFlacBytes (realFrames), claimedRate, claimedFrames));

    for (const float processorRate : { (float) claimedRate, 44100.0f })
    {
        SCOPED_TRACE (processorRate);
        harness->sampleRate.store (processorRate);
        TrackSound sound;
        bool samplesLoaded = false;
        AllocationCounter::takeLargestRequest();

        ASSERT_TRUE (harness->loadSoundFile (file, &sound, 0, &samplesLoaded));

        EXPECT_LE (AllocationCounter::takeLargestRequest(), largestExpectedRequest);
        EXPECT_TRUE (samplesLoaded);
        EXPECT_LE (sound.loadingSamples().getNumSamples(), realFrames);
    }
}
