#include "engine/sounds/SoundMapInstall.h"

#include "engine/processor/PluginProcessor.h"
#include "engine/sounds/SoundFileLoader.h"
#include "engine/sounds/SoundLimits.h"

bool SoundMapInstall::replaceAllSounds (PeloxKvt1AudioProcessor& processor, SoundMapFile::ReadResult& map)
{
    jassert (map.succeeded());

    // Each sound plays at the device's rate, converted from the data as the map stored it, which it keeps; done
    // before anything changes, while the old sounds still play.
    if (! processor.soundLoadsHeld())
    {
        auto& report = processor.soundLoadReport;
        report.beginCollecting();
        auto budget = SoundLimits::maxConvertedSamples;

        for (auto& contents : map.tracks)
            for (auto& sound : contents.sounds)
                SoundFileLoader::convertLoadingData (report, *sound, processor.sampleRate.load(), true, &budget);

        report.addToPending (report.endCollectingAndTake());
    }

    // The panel's selection points into the lists that are about to go.
    processor.selectedSound = nullptr;
    processor.clearAllSoundsRequest.store (true);

    // Serves every pending request, the clear-all included: none is left to fire later on the new lists.
    const bool servedByAudioThread = processor.waitForSoundRequests();

    const bool wasSuspended = processor.isSuspended();
    processor.suspendProcessing (true);

    for (int trackIndex = 0; trackIndex < EngineLimits::numTracks; ++trackIndex)
    {
        auto& track = processor.sequencer.tracks[trackIndex];
        auto& contents = map.tracks[(size_t) trackIndex];

        // The clear-all has emptied the lists; this keeps the result certain even if a sound was added after it.
        track.clearVoices();
        track.clearSounds();

        if (contents.present)
            track.playStyle = contents.playStyle;

        for (auto& sound : contents.sounds)
        {
            sound->requestSwap();
            track.addSound (std::move (sound)); // the reader keeps each track within the list's limit
        }

        contents.sounds.clear();
    }

    processor.selectedSound = nullptr;

    if (! wasSuspended)
        processor.suspendProcessing (false);

    return servedByAudioThread;
}
