#pragma once

struct SequencerTrack;

/**
    One playing sound of a track. Created by SequencerTrack::trigger and rendered by processBlock in runs of the
    samples between two events; both on the audio thread only. Volume, pan, speed, direction, decay and the output
    bus are read from the track (volume and pan also from the sound) at the start of every run, so changes reach
    voices already playing.
*/
struct TrackVoice
{
    TrackVoice() = default;
    TrackVoice (SequencerTrack& track, float* accumulators, int soundIndex, float velocity) noexcept;

    /** Mixes one sample into the accumulators of the track's output bus.
        Returns true when the voice finished (position -1) or wrapped around its loop. [audio thread] */
    bool renderNextSample() noexcept;

    /** Renders the next numSamples samples at once: sample s is added to busChannels[2b][s] (left) and
        busChannels[2b + 1][s] (right) of the track's output bus b. The arithmetic of every sample is that of
        renderNextSample; the track's and the sound's parameters are read once for the run, so the caller ends
        a run wherever something may change them (a MIDI event, a hit). Returns true when the voice finished or
        wrapped around its loop during the run. [audio thread] */
    bool renderRun (float* const* busChannels, int numSamples) noexcept;

    /** The same into the left and right channels of a bus the caller chose, for a caller that has read the
        track's output bus already. [audio thread] */
    bool renderRun (float* busLeft, float* busRight, int numSamples) noexcept;

    class TrackRun;

    /** The same for one of the track's voices after another: the track's parameters, and those of the sound
        the last voice played, are read once into the TrackRun for all of them. [audio thread] */
    bool renderRun (TrackRun& run) noexcept;

    /** The looped flag of the voice's sound; false when the index lies outside the track's list. */
    bool isLooped() const noexcept;

    bool isFinished() const noexcept { return position == finishedPosition; }

    /** The loop fade per sample of a looped sound whose loop decay is loopDecay (0..1). */
    static double loopDecayStepFor (double loopDecay) noexcept;

    /** The level's step per sample of a decay setting below 1 (a negative number). */
    static float decayStepFor (float decay) noexcept;

    static constexpr double finishedPosition = -1.0;

    SequencerTrack* track = nullptr;
    double position = finishedPosition; // play position in samples, fractional; -1 = finished
    float level = 1.0f;                 // envelope level 0..1
    float levelStep = 0.0f;             // > 0 attack, < 0 decay, 0 hold
    double loopGain = 1.0;              // fade of a looped sound, 1 down to 0
    double loopDecayStep = 0.0;         // loop fade per sample

    /** How many of the loop fade's next steps stay inside its binade, each taking roundedStep off exactly
        (ExactSteps::subtractionsInBinade), kept from run to run: it holds while the fade is at `from` and its step
        is `step`, and is worked out again whenever either differs. */
    struct FadeBinade
    {
        double from = -1.0, step = 0.0, roundedStep = 0.0;
        int stepsLeft = 0;
    };

    FadeBinade fadeBinade;
    float* accumulators = nullptr;      // the processor's bus accumulators
    float currentLeft = 0.0f, currentRight = 0.0f;
    float nextLeft = 0.0f, nextRight = 0.0f;
    float velocity = 0.0f;
    float gainLeft = 0.0f, gainRight = 0.0f;
    int soundIndex = -1;

private:
    /** What a run reads once from the track and the sound. */
    struct RunParameters
    {
        const float* left;
        const float* right; // the same as left for a mono sound
        float* busLeft;
        float* busRight;
        int numFrames, numSamples;
        float speed;
        bool looped;
        float trackVolume, soundVolume, decay;
        float soundPanLeft = 1.0f, soundPanRight = 1.0f, trackPanLeft = 1.0f, trackPanRight = 1.0f;
    };

public:
    /** One run of one track's voices: what they read from the track, and from the sound the last of them
        played, read once. Made on the stack of the audio thread for each run. */
    class TrackRun
    {
    public:
        TrackRun (const SequencerTrack& track, float* busLeft, float* busRight, int numSamples) noexcept;

    private:
        friend struct TrackVoice;

        /** Makes the parameters those of the track's sound at this index; false when it cannot play. */
        bool takeSound (int index) noexcept;

        const SequencerTrack& track;
        RunParameters parameters;
        bool reverse;
        bool movable;          // the speed is above 0: a voice that cannot move would sit on one sample for ever
        int soundTaken = -1;   // the sound the parameters hold
        bool playable = false; // whether that sound has frames to play
    };

private:
    /** The voice's state while a run works on it, in locals: the compiler cannot keep members in registers
        across the stores into the bus. */
    struct RunState
    {
        double pos;
        float lvl, lvlStep;
        double gainOfLoop, loopStep;
        float gl, gr, cl, cr, nl, nr;
        FadeBinade binade;
    };

    /** How a stretch of a run ended: after `played` samples, with the voice finished by its envelope or its
        fade (before sample `played` was mixed), or with its position carried past the sound's end. */
    struct StretchEnd
    {
        int played;
        bool finished = false;
        bool passedEnd = false;
    };

    template <bool reverse, bool unitSpeed> bool renderLoop (const RunParameters& run) noexcept;

    // The stretches of a run: `length` samples from bus sample `start`, reading the sound from frame
    // `firstIndex` (at speed 1; other speeds read from the state's position).
    template <bool reverse>
    StretchEnd mixSteadyStretch (const RunParameters& run, RunState& state, int start, int firstIndex,
                                 int length) const noexcept;
    template <bool reverse>
    StretchEnd mixFadingStretch (const RunParameters& run, RunState& state, int start, int firstIndex,
                                 int length) const noexcept;
    template <bool reverse, bool fading>
    StretchEnd mixInterpolatedStretch (const RunParameters& run, RunState& state, int start, int length) const noexcept;
    template <bool reverse, bool unitSpeed, bool envelope, bool fading>
    StretchEnd mixStretch (const RunParameters& run, RunState& state, int start, int firstIndex,
                           int length) const noexcept;
};
