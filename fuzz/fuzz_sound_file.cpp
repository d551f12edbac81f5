// Feeds arbitrary bytes to the audio file loader. The first byte picks the file's extension (which reader the
// format manager tries first) and whether the processor's rate matches common files (read directly) or not
// (converted through a temporary file).

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    static const char* const extensions[] = { ".wav", ".aif", ".flac", ".ogg", ".mp3" };
    constexpr int numExtensions = (int) std::size (extensions);
    const auto* extension = extensions[data[0] % numExtensions];
    const float rate = (data[0] / numExtensions) % 2 == 0 ? 44100.0f : 48000.0f;

    const auto file = FuzzSupport::writeScratchFile (juce::String ("input") + extension, data + 1, size - 1);
    auto& processor = FuzzSupport::processor();
    processor.sampleRate.store (rate);

    TrackSound sound;
    bool samplesLoaded = false;
    const bool loaded = processor.loadSoundFile (file, &sound, 0, &samplesLoaded);

    if (samplesLoaded && (! loaded || sound.loadingSamples().getNumSamples() == 0))
        __builtin_trap();

    return 0;
}
