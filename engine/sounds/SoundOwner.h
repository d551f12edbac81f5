#pragma once

#include "engine/sounds/SoundLoadReport.h"

#include <vector>

struct SequencerTrack;

/**
    What the rate converter needs of the processor that owns the sounds: the rate they play at, the tracks that hold
    them, the holds and requests that say when their lists and data may be looked at or changed, and where the
    failures of its work go. The processor implements it, so the converter needs nothing else of it.
    [message thread, unless said otherwise]
*/
class SoundOwner
{
public:
    virtual ~SoundOwner() = default;

    /** The rate the sounds play at now. [any thread] */
    virtual double soundsSampleRate() const noexcept = 0;

    /** The tracks, EngineLimits::numTracks of them, whose sound lists the converter walks. */
    virtual SequencerTrack* soundTracks() noexcept = 0;

    /** True while another thread reads the sounds' data: nothing may be put in or looked at. */
    virtual bool soundDataHeldElsewhere() const noexcept = 0;

    /** True while sound loads are held off (a state being read replaces the lists). */
    virtual bool soundLoadsHeldOff() const noexcept = 0;

    /** True while a removal or a clear-all waits for the audio thread, which then deletes sounds. */
    virtual bool soundListsMayChange() const noexcept = 0;

    /** True while an audio device runs the audio thread, which serves buffer swaps. */
    virtual bool soundsPlaying() const = 0;

    /** Holds the audio processing off, or lets it go again; and whether it is held now. */
    virtual void holdSoundProcessing (bool held) = 0;
    virtual bool soundProcessingHeld() const noexcept = 0;

    /** Waits until the audio thread has served every sound request, or serves them itself. */
    virtual void serveSoundRequests() = 0;

    /** Takes failures of loading for the one load-error message, and has the interface look soon. */
    virtual void reportSoundLoadFailures (std::vector<SoundLoadFailure> failures) = 0;
};
