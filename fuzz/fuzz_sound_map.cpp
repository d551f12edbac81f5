// Feeds arbitrary bytes to the sound map reader. The first byte chooses the input's form (even: decompressed
// map data, odd: a whole zlib file) and where the tracks land (the rest of it modulo 9: 0 keeps the stored
// tracks, 1 to 8 put every record into track 0 to 7). A map that reads is then put into the processor.
// Checked: only tracks 0..7 are written, and every value of every sound is finite and within its range.

#include "FuzzSupport.h"

#include "engine/sounds/SoundMapFile.h"
#include "engine/sounds/SoundMapInstall.h"

#include <cmath>

namespace
{
    constexpr int numTrackChoices = EngineLimits::numTracks + 1;

    void check (bool condition)
    {
        if (! condition)
            __builtin_trap();
    }

    bool within (float value, float low, float high)
    {
        return std::isfinite (value) && low <= value && value <= high;
    }

    void checkSound (TrackSound& sound)
    {
        check (std::isfinite (sound.sampleRate));
        check (within (sound.volume, 0.0f, SoundMapFile::maxVolume));
        check (within (sound.pan, -1.0f, 1.0f));
        check (within (sound.velocityLow, 0.0f, 1.0f) && within (sound.velocityHigh, 0.0f, 1.0f));
        check (within (sound.loopDecay, 0.0f, 1.0f));
        check (0 <= sound.containerIndex && sound.containerIndex <= SoundMapFile::maxContainerIndex);
        check (sound.embedded);

        const auto& samples = sound.loadingSamples();
        check (samples.getNumChannels() <= 127);
        check ((juce::int64) samples.getNumChannels() * samples.getNumSamples() <= SoundLimits::maxSamples);

        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
            for (int frame = 0; frame < samples.getNumSamples(); ++frame)
                check (std::isfinite (samples.getSample (channel, frame)));
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    const bool compressed = (data[0] & 1) != 0;
    const int trackOverride = (data[0] >> 1) % numTrackChoices - 1;

    SoundMapFile::ReadResult result;

    if (compressed)
    {
        result = SoundMapFile::readCompressed (data + 1, size - 1, trackOverride);
    }
    else
    {
        juce::MemoryInputStream in (data + 1, size - 1, false);
        result = SoundMapFile::readData (in, trackOverride);
    }

    for (int track = 0; track < EngineLimits::numTracks; ++track)
    {
        auto& contents = result.tracks[(size_t) track];

        if (! result.succeeded() || (trackOverride >= 0 && track != trackOverride))
            check (! contents.present && contents.sounds.empty());

        check (0 <= contents.playStyle && contents.playStyle < PlayStyle::count);
        check ((int) contents.sounds.size() <= EngineLimits::soundsPerTrack);

        for (auto& sound : contents.sounds)
            checkSound (*sound);
    }

    if (! result.succeeded())
        return 0;

    // No audio runs here: the install's wait gives up at once and serves the clear-all itself.
    auto& processor = FuzzSupport::processor();
    processor.requestWaitRounds = 0;
    SoundMapInstall::replaceAllSounds (processor, result);

    for (auto& track : processor.sequencer.tracks)
    {
        check (0 <= track.playStyle && track.playStyle < PlayStyle::count);
        check (track.getNumSounds() <= EngineLimits::soundsPerTrack);
    }

    check (! processor.clearAllSoundsRequest.load() && ! processor.isSuspended());
    return 0;
}
