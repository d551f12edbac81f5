/*
 * Manages a track's owned sound list and its voices. addSound refuses sounds beyond
 * EngineLimits::soundsPerTrack, and the destructor clears the voices before the sounds.
 */
#include "engine/sequencer/SequencerTrack.h"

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

TrackSound* SequencerTrack::addSound (std::unique_ptr<TrackSound> sound)
{
    if (getNumSounds() >= EngineLimits::soundsPerTrack)
        return nullptr;

    sounds.push_back (std::move (sound));
    return sounds.back().get();
}
