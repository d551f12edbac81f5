#pragma once

#include "engine/processor/PluginProcessor.h"

/**
    How the sound panel and the sound browser change sounds the audio thread may be playing: new sample data goes
    into a sound's inactive buffer and is handed over with its swap request; sounds leave a list only through the
    remove and clear-all requests. Every helper first lets the pending requests be served (waitForSoundRequests,
    which serves them itself when the audio thread does not run), so no load writes a buffer whose hand-over is
    still pending and no request is overwritten. [message thread]
*/
namespace SoundHandOff
{
    /** Loads a file (record containerIndex of a container) into the sound's inactive buffer and, when the load
        placed samples, hands it over. A load that placed none leaves the sound as it was: its data, path, rate
        and embedded flag. True when the new data was handed over. */
    bool loadAndHandOver (PeloxKvt1AudioProcessor& processor, const juce::File& file, TrackSound& sound,
                          int containerIndex);

    /** Position of the sound in the track's list (by identity); -1 when it is not there. */
    int indexOf (const SequencerTrack& track, const TrackSound* sound) noexcept;

    /** Has the audio thread delete the sound from the track's list and returns once it is gone; nothing when
        the sound is not in that list. */
    void removeSound (PeloxKvt1AudioProcessor& processor, int track, const TrackSound* sound);

    /** Has the audio thread delete the sounds (and voices) of all tracks and returns once they are gone. */
    void clearAllSounds (PeloxKvt1AudioProcessor& processor);
} // namespace SoundHandOff
