// Feeds arbitrary bytes to the sound container reader, with the record index taken from the first byte.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    constexpr int numIndices = 4; // records 0..2, and an index past the records of most inputs
    const int containerIndex = data[0] % numIndices;
    const auto file = FuzzSupport::writeScratchFile ("input.peloxsound", data + 1, size - 1);

    TrackSound sound;
    bool samplesLoaded = false;
    FuzzSupport::processor().loadSoundFile (file, &sound, containerIndex, &samplesLoaded);

    // A load that reports samples must have placed some.
    if (samplesLoaded && sound.loadingSamples().getNumSamples() == 0)
        __builtin_trap();

    return 0;
}
