/*
 * Each helper drains the pending sound requests before it touches a sound or posts a request.
 * removeSound and clearAllSounds drain again afterwards, so they return only once their own
 * request has been served.
 */
#include "ui/sounds/SoundHandOff.h"

bool SoundHandOff::loadAndHandOver (PeloxKvt1AudioProcessor& processor, const juce::File& file, TrackSound& sound,
                                    int containerIndex)
{
    processor.waitForSoundRequests();

    // The loader marks the sound as file-based and names the new file before it knows whether samples arrive.
    const auto previousPath = sound.path;
    const auto previousRate = sound.sampleRate;
    const bool previousEmbedded = sound.embedded;

    bool samplesLoaded = false;
    processor.loadSoundFile (file, &sound, containerIndex, &samplesLoaded);

    // Without requestSwap the inactive buffer is never handed over, so only the fields the loader
    // set early need putting back.
    if (! samplesLoaded)
    {
        sound.path = previousPath;
        sound.sampleRate = previousRate;
        sound.embedded = previousEmbedded;
        return false;
    }

    sound.requestSwap();
    return true;
}

// A linear scan by pointer: the first match wins, and an empty list gives -1.
int SoundHandOff::indexOf (const SequencerTrack& track, const TrackSound* sound) noexcept
{
    for (int index = 0; index < track.getNumSounds(); ++index)
        if (track.getSound (index) == sound)
            return index;

    return -1;
}

void SoundHandOff::removeSound (PeloxKvt1AudioProcessor& processor, int track, const TrackSound* sound)
{
    if (! juce::isPositiveAndBelow (track, EngineLimits::numTracks))
        return;

    processor.waitForSoundRequests();
    const int index = indexOf (processor.sequencer.tracks[track], sound);

    if (index == -1)
        return;

    // The index is the trigger: the track goes first.
    processor.removeSoundTrack = track;
    processor.removeSoundIndex.store (index);
    // Once this wait returns the sound has been deleted, so callers must drop their pointer to it,
    // as browseForSound does with selectedSound.
    processor.waitForSoundRequests();
}

void SoundHandOff::clearAllSounds (PeloxKvt1AudioProcessor& processor)
{
    processor.waitForSoundRequests();
    // The same order as removeSound: drain, post the flag, then wait until it is served.
    processor.clearAllSoundsRequest.store (true);
    processor.waitForSoundRequests();
}
