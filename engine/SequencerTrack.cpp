/*
 * Destroying a track deletes its voices first, then its sounds from the last to the first.
 */
#include "engine/SequencerTrack.h"

SequencerTrack::SequencerTrack() = default;

SequencerTrack::~SequencerTrack()
{
    clearVoices();
    clearSounds();
}

void SequencerTrack::clearSounds()
{
    while (! sounds.empty())
        sounds.pop_back();
}
