// A voice rendering a run of samples: the track's and the sound's parameters read once, then the run in
// stretches, each mixed by the plainest loop its kind of voice allows. [audio thread]

#include "engine/sequencer/ExactSteps.h"
#include "engine/sequencer/Sequencer.h"
#include "engine/sequencer/TrackVoice.h"

namespace
{
    /** Gain factors of a pan position: the centre keeps both sides at full gain, a hard pan silences one.
        A pan of 0 leaves the factors at 1, which multiplies exactly. */
    void panFactors (float pan, float& leftFactor, float& rightFactor) noexcept
    {
        if (pan == 0.0f)
            return;

        rightFactor = 2.0f * juce::jlimit (0.0f, 0.5f, (pan + 1.0f) * 0.5f);
        leftFactor = 2.0f * juce::jlimit (0.0f, 0.5f, 1.0f - (pan + 1.0f) * 0.5f);
    }

    /** The factors of a voice's gain in the order one sample multiplies them: the level's gain (track volume
        times level), then the loop fade, the velocity, the sound volume, and each side's two pan factors. */
    struct GainFactors
    {
        float levelGain, velocity, soundVolume, soundPanLeft, soundPanRight, trackPanLeft, trackPanRight;

        /** A sound panned to the centre has factors of exactly 1 on both sides. */
        bool soundCentred() const noexcept { return soundPanLeft == 1.0f && soundPanRight == 1.0f; }
    };

    /** One side's gain: the voice's gain times the sound's pan factor, then the track's. A centred sound's factor
        of 1 is left out, which changes no bit and spares a multiplication every sample. */
    template <bool soundCentred> float sideGain (float gain, float soundPan, float trackPan) noexcept
    {
        return soundCentred ? gain * trackPan : gain * soundPan * trackPan;
    }

    /** Adds count samples at speed 1 from left and right (read backwards when reverse), each with the gain of its
        fade. */
    template <bool reverse, bool soundCentred>
    void mixFadedSamples (const float* __restrict left, const float* __restrict right, float* __restrict busLeft,
                          float* __restrict busRight, const float* __restrict fades, int count,
                          const GainFactors factors) noexcept
    {
        const float levelGain = factors.levelGain, velocity = factors.velocity, soundVolume = factors.soundVolume;
        const float soundPanLeft = factors.soundPanLeft, soundPanRight = factors.soundPanRight;
        const float trackPanLeft = factors.trackPanLeft, trackPanRight = factors.trackPanRight;

        for (int j = 0; j < count; ++j)
        {
            const float gain = levelGain * fades[j] * velocity * soundVolume;
            busLeft[j] += (reverse ? left[-j] : left[j]) * sideGain<soundCentred> (gain, soundPanLeft, trackPanLeft);
            busRight[j] +=
                (reverse ? right[-j] : right[j]) * sideGain<soundCentred> (gain, soundPanRight, trackPanRight);
        }
    }

    /** Samples the fading stretches hand from the fade to the mixing at a time. */
    constexpr int fadeChunk = 256;

    /** Takes the loop fade down by loopStep once per sample for up to count samples, writing the fade of each
        sample as a float. Returns the samples faded before the fade fell below 0 (count when it did not); the
        fade is then left at its last value at or above 0. Inside a binade the subtractions are taken at once,
        with the values one at a time would reach; what the binade allows is worked out once for all the runs
        that fade inside it. */
    int fadeLoopGain (double& gainOfLoop, double loopStep, float* fades, int count,
                      TrackVoice::FadeBinade& binade) noexcept
    {
        constexpr int mostStepsAhead = 1 << 30;
        int faded = 0;

        while (faded < count)
        {
            const double start = gainOfLoop;

            if (! (binade.stepsLeft > 0 && binade.from == start && binade.step == loopStep))
            {
                binade.stepsLeft =
                    ExactSteps::subtractionsInBinade (start, loopStep, mostStepsAhead, binade.roundedStep);
                binade.from = start;
                binade.step = loopStep;
            }

            if (binade.stepsLeft > 0)
            {
                const int steps = juce::jmin (binade.stepsLeft, count - faded);
                const double roundedStep = binade.roundedStep;
                float* const chunk = fades + faded;

                for (int i = 0; i < steps; ++i)
                    chunk[i] = (float) (start - (double) (i + 1) * roundedStep);

                gainOfLoop = start - (double) steps * roundedStep;
                binade.from = gainOfLoop;
                binade.stepsLeft -= steps;
                faded += steps;
                continue;
            }

            const double next = start - loopStep;

            if (next < 0.0)
                return faded;

            gainOfLoop = next;
            fades[faded++] = (float) next;
        }

        return faded;
    }

    /** Moves a position by count whole samples, as count single steps of 1 would: in one addition when none of
        the steps rounds, otherwise one step at a time. ip is the position's integer part. */
    template <bool reverse> double stepPosition (double pos, int ip, int count, double bound) noexcept
    {
        // A whole position (where every voice at speed 1 starts) stays whole and far below 2^53: no step rounds.
        if ((double) ip == pos || ExactSteps::sumsAreExact (pos, 1.0, bound))
            return reverse ? pos - count : pos + count;

        for (int i = 0; i < count; ++i)
            pos = reverse ? pos - 1.0 : pos + 1.0;

        return pos;
    }

    /** How many samples of at most length a voice at a speed other than 1 plays from pos before its position
        leaves the sound (forward: reaches numFrames - 1; reversed: falls below 0), every position on the way
        being pos +- j * speed exactly. endsInside tells whether it leaves within those samples. */
    template <bool reverse>
    int samplesBeforeSoundEnd (double pos, double speed, int numFrames, int length, bool& endsInside) noexcept
    {
        const double last = numFrames - 1;
        auto outside = [&] (int steps)
        { return reverse ? pos - (double) steps * speed < 0.0 : pos + (double) steps * speed >= last; };

        endsInside = outside (length);

        if (! endsInside)
            return length;

        // The first n >= 1 whose step takes the position out; the estimate from the rounded quotient is
        // corrected with exact positions.
        const double distance = reverse ? pos : last - pos;
        int n = juce::jlimit (1, length, (int) juce::jmin (distance / speed, 1.0e9) + 1);

        while (n > 1 && outside (n - 1))
            --n;

        while (! outside (n))
            ++n;

        return n;
    }
} // namespace

TrackVoice::TrackRun::TrackRun (const SequencerTrack& owner, float* busLeft, float* busRight, int numSamples) noexcept
    : track (owner)
{
    const float speed = track.speed;
    reverse = track.reverse;
    movable = speed > 0.0f;
    parameters.busLeft = busLeft;
    parameters.busRight = busRight;
    parameters.numSamples = numSamples;
    parameters.speed = speed;
    parameters.trackVolume = track.volume;
    parameters.decay = track.decay;
    panFactors (track.pan, parameters.trackPanLeft, parameters.trackPanRight);
}

bool TrackVoice::TrackRun::takeSound (int index) noexcept
{
    soundTaken = index;
    playable = false;
    auto* sound = track.getSound (index);

    if (sound == nullptr)
        return false;

    const auto& samples = sound->activeSamples();
    const int numChannels = samples.getNumChannels();
    parameters.numFrames = numChannels > 0 ? samples.getNumSamples() : 0;

    if (parameters.numFrames == 0)
        return false;

    parameters.left = samples.getReadPointer (0);
    parameters.right = numChannels > 1 ? samples.getReadPointer (1) : parameters.left;
    parameters.looped = sound->looped;
    parameters.soundVolume = sound->volume;
    parameters.soundPanLeft = parameters.soundPanRight = 1.0f;
    panFactors (sound->pan, parameters.soundPanLeft, parameters.soundPanRight);
    playable = true;
    return true;
}

bool TrackVoice::renderRun (TrackRun& run) noexcept
{
    if (isFinished())
        return true;

    if (soundIndex != run.soundTaken)
        run.takeSound (soundIndex);

    if (! (run.playable && run.movable))
    {
        position = finishedPosition;
        return true;
    }

    // The direction and a speed of exactly 1 are fixed for the run: a loop of its own for each keeps their
    // tests out of the per-sample work.
    const auto& parameters = run.parameters;

    if (run.reverse)
        return parameters.speed == 1.0f ? renderLoop<true, true> (parameters) : renderLoop<true, false> (parameters);

    return parameters.speed == 1.0f ? renderLoop<false, true> (parameters) : renderLoop<false, false> (parameters);
}

/*  A run goes in stretches. Each stretch starts with the tests of a sample's start (is the position inside the
    sound?); the stretch then ends with the sample that carries the position past the sound's end, computed
    before the stretch, so no sample inside it tests the position. At speeds other than 1 that takes positions
    whose steps are exact (ExactSteps), as they are unless a sound is very long or a speed very small; otherwise
    the stretch goes sample by sample with its tests. What cannot change inside a stretch is decided before it:
    the gain product and the pan factors when neither the envelope nor the loop fade moves, and which of those
    two moves. Every sample keeps the arithmetic, and the bus the order of summing, of one sample at a time. */
template <bool reverse, bool unitSpeed> bool TrackVoice::renderLoop (const RunParameters& run) noexcept
{
    RunState state { position,  level,       levelStep,    loopGain, loopDecayStep, gainLeft,
                     gainRight, currentLeft, currentRight, nextLeft, nextRight, fadeBinade };
    bool wrapped = false;
    bool finished = false;

    // Every position a run reaches lies below this in magnitude, and so does every distance between two.
    const double positionBound = 2.0 * ((double) run.numFrames + (double) run.speed + 1.0);

    for (int s = 0; s < run.numSamples;)
    {
        const int ip = (int) state.pos;

        if ((! reverse && ip >= run.numFrames - 1) || ip < 0 || ip >= run.numFrames)
        {
            finished = true;
            break;
        }

        int length = run.numSamples - s;
        bool endsAtSoundEnd = false;

        // An attack that reached the peak with no decay to follow holds the level at exactly 1.
        const bool levelHeld =
            state.lvlStep == 0.0f || (state.lvlStep > 0.0f && state.lvl == 1.0f && ! (run.decay < 1.0f));
        const bool fading = state.loopStep != 0.0;
        StretchEnd stretch;

        if constexpr (unitSpeed)
        {
            // Forward, the position's integer part reaches numFrames - 1 after numFrames - 1 - ip steps;
            // reversed, the position falls below 0 after ip + 1 steps.
            const int toEnd = reverse ? ip + 1 : run.numFrames - 1 - ip;

            if (toEnd <= length)
            {
                length = toEnd;
                endsAtSoundEnd = true;
            }

            if (levelHeld)
                stretch = fading ? mixFadingStretch<reverse> (run, state, s, ip, length)
                                 : mixSteadyStretch<reverse> (run, state, s, ip, length);
            else
                stretch = fading ? mixStretch<reverse, true, true, true> (run, state, s, ip, length)
                                 : mixStretch<reverse, true, true, false> (run, state, s, ip, length);

            state.pos = stepPosition<reverse> (state.pos, ip, stretch.played, positionBound);
            stretch.passedEnd = endsAtSoundEnd && ! stretch.finished;
        }
        else
        {
            // Reversed from the last frame, the frame after it is the last one again: that sample goes alone.
            const bool closedForm = levelHeld && ip < run.numFrames - 1 &&
                                    ExactSteps::sumsAreExact (state.pos, (double) run.speed, positionBound);

            if (closedForm)
            {
                const double start = state.pos;
                length = samplesBeforeSoundEnd<reverse> (start, run.speed, run.numFrames, length, endsAtSoundEnd);
                stretch = fading ? mixInterpolatedStretch<reverse, true> (run, state, s, length)
                                 : mixInterpolatedStretch<reverse, false> (run, state, s, length);
                const double travelled = (double) stretch.played * (double) run.speed;
                state.pos = reverse ? start - travelled : start + travelled;
                stretch.passedEnd = endsAtSoundEnd && ! stretch.finished;
            }
            else if (levelHeld)
            {
                if (reverse && ip == run.numFrames - 1)
                    length = 1;

                stretch = fading ? mixStretch<reverse, false, false, true> (run, state, s, ip, length)
                                 : mixStretch<reverse, false, false, false> (run, state, s, ip, length);
            }
            else
            {
                stretch = fading ? mixStretch<reverse, false, true, true> (run, state, s, ip, length)
                                 : mixStretch<reverse, false, true, false> (run, state, s, ip, length);
            }
        }

        s += stretch.played;

        if (stretch.finished)
        {
            finished = true;
            break;
        }

        if (stretch.passedEnd)
        {
            if (! run.looped)
            {
                finished = true;
                break;
            }

            state.pos = reverse ? (double) (run.numFrames - 1) : 0.0;
            wrapped = true;
        }
    }

    position = finished ? finishedPosition : state.pos;
    level = state.lvl;
    levelStep = state.lvlStep;
    loopGain = state.gainOfLoop;
    loopDecayStep = state.loopStep;
    fadeBinade = state.binade;
    gainLeft = state.gl;
    gainRight = state.gr;
    currentLeft = state.cl;
    currentRight = state.cr;
    nextLeft = state.nl;
    nextRight = state.nr;
    return finished || wrapped;
}

/*  Speed 1, no envelope, no loop fade: one gain for the whole stretch, and a loop the compiler vectorises. A mono
    sound is read once for both sides. */
template <bool reverse>
TrackVoice::StretchEnd TrackVoice::mixSteadyStretch (const RunParameters& run, RunState& state, int start, int ip,
                                                     int length) const noexcept
{
    const float gain = run.trackVolume * state.lvl * (float) state.gainOfLoop * velocity * run.soundVolume;
    const float gl = gain * run.soundPanLeft * run.trackPanLeft;
    const float gr = gain * run.soundPanRight * run.trackPanRight;
    const float* __restrict const left = run.left + ip;
    const float* __restrict const right = run.right + ip;
    float* __restrict const busLeft = run.busLeft + start;
    float* __restrict const busRight = run.busRight + start;

    if (run.left == run.right)
    {
        for (int j = 0; j < length; ++j)
        {
            const float value = reverse ? left[-j] : left[j];
            busLeft[j] += value * gl;
            busRight[j] += value * gr;
        }
    }
    else
    {
        for (int j = 0; j < length; ++j)
        {
            busLeft[j] += (reverse ? left[-j] : left[j]) * gl;
            busRight[j] += (reverse ? right[-j] : right[j]) * gr;
        }
    }

    const int last = reverse ? -(length - 1) : length - 1;
    state.gl = gl;
    state.gr = gr;
    state.cl = left[last];
    state.cr = right[last];
    return { length };
}

/*  Speed 1 and a loop fade, the level steady: the fade for a chunk of samples first, then the chunk's mixing
    without a test, which the compiler vectorises. */
template <bool reverse>
TrackVoice::StretchEnd TrackVoice::mixFadingStretch (const RunParameters& run, RunState& state, int start, int ip,
                                                     int length) const noexcept
{
    // The level's gain (track volume times level) is the first product of the gain, the same at every sample.
    const GainFactors factors { run.trackVolume * state.lvl, velocity,         run.soundVolume,  run.soundPanLeft,
                                run.soundPanRight,           run.trackPanLeft, run.trackPanRight };
    const bool soundCentred = factors.soundCentred();
    const double loopStep = state.loopStep;
    double gainOfLoop = state.gainOfLoop;
    float fades[fadeChunk];

    for (int done = 0; done < length;)
    {
        const int chunk = juce::jmin (fadeChunk, length - done);
        const int faded = fadeLoopGain (gainOfLoop, loopStep, fades, chunk, state.binade);
        const int offset = reverse ? -done : done;
        const float* const left = run.left + ip + offset;
        const float* const right = run.right + ip + offset;
        float* const busLeft = run.busLeft + start + done;
        float* const busRight = run.busRight + start + done;

        if (soundCentred)
            mixFadedSamples<reverse, true> (left, right, busLeft, busRight, fades, faded, factors);
        else
            mixFadedSamples<reverse, false> (left, right, busLeft, busRight, fades, faded, factors);

        if (faded > 0)
        {
            const int last = reverse ? -(faded - 1) : faded - 1;
            const float gain = factors.levelGain * fades[faded - 1] * factors.velocity * factors.soundVolume;
            state.gl = gain * factors.soundPanLeft * factors.trackPanLeft;
            state.gr = gain * factors.soundPanRight * factors.trackPanRight;
            state.cl = left[last];
            state.cr = right[last];
        }

        done += faded;

        if (faded < chunk)
        {
            state.gainOfLoop = 0.0;
            state.loopStep = 0.0;
            return { done, true };
        }
    }

    state.gainOfLoop = gainOfLoop;
    return { length };
}

/*  A speed other than 1, the level steady, every position of the stretch start + j * speed exactly and its
    frame and the next inside the sound (the caller made sure of both): no position is carried from sample to
    sample and none is tested, and the compiler vectorises the loops (the frames are gathered lane by lane). A
    mono sound is read and interpolated once for both sides; the right side's interpolation is the left side's
    with its two products in the other order, which adds the same. With a loop fade, the fade goes first for a
    chunk of samples, as at speed 1. */
namespace
{
    /** Adds count interpolated samples from position first on, in steps of step, with the gains gainLeft and
        gainRight, or with the gains of the fades when fades is not null. */
    template <bool stereo>
    void mixInterpolated (const float* __restrict left, const float* __restrict right, float* __restrict busLeft,
                          float* __restrict busRight, double first, double step, int count, float gainLeft,
                          float gainRight) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            const double pos = first + (double) j * step;
            const int ip = (int) pos;
            const float fraction = (float) (pos - ip);
            const float leftValue = (1.0f - fraction) * left[ip] + left[ip + 1] * fraction;
            const float rightValue = stereo ? (1.0f - fraction) * right[ip] + right[ip + 1] * fraction : leftValue;
            busLeft[j] += leftValue * gainLeft;
            busRight[j] += rightValue * gainRight;
        }
    }

    template <bool stereo, bool soundCentred>
    void mixInterpolatedFading (const float* __restrict left, const float* __restrict right, float* __restrict busLeft,
                                float* __restrict busRight, double first, double step, int count,
                                const float* __restrict fades, GainFactors f) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            const float gain = f.levelGain * fades[j] * f.velocity * f.soundVolume;
            const double pos = first + (double) j * step;
            const int ip = (int) pos;
            const float fraction = (float) (pos - ip);
            const float leftValue = (1.0f - fraction) * left[ip] + left[ip + 1] * fraction;
            const float rightValue = stereo ? (1.0f - fraction) * right[ip] + right[ip + 1] * fraction : leftValue;
            busLeft[j] += leftValue * sideGain<soundCentred> (gain, f.soundPanLeft, f.trackPanLeft);
            busRight[j] += rightValue * sideGain<soundCentred> (gain, f.soundPanRight, f.trackPanRight);
        }
    }
} // namespace

template <bool reverse, bool fading>
TrackVoice::StretchEnd TrackVoice::mixInterpolatedStretch (const RunParameters& run, RunState& state, int start,
                                                           int length) const noexcept
{
    const bool stereo = run.left != run.right;
    const double firstPosition = state.pos;
    const double step = reverse ? -(double) run.speed : (double) run.speed;
    const GainFactors factors { run.trackVolume * state.lvl, velocity,         run.soundVolume,  run.soundPanLeft,
                                run.soundPanRight,           run.trackPanLeft, run.trackPanRight };
    auto positionAt = [&] (int sample) { return firstPosition + (double) sample * step; };
    int played = length;

    if constexpr (fading)
    {
        double gainOfLoop = state.gainOfLoop;
        float fades[fadeChunk];

        for (int done = 0; done < length;)
        {
            const int chunk = juce::jmin (fadeChunk, length - done);
            const int faded = fadeLoopGain (gainOfLoop, state.loopStep, fades, chunk, state.binade);
            float* const busLeft = run.busLeft + start + done;
            float* const busRight = run.busRight + start + done;

            const double first = positionAt (done);

            if (stereo)
                factors.soundCentred()
                    ? mixInterpolatedFading<true, true> (run.left, run.right, busLeft, busRight, first, step, faded,
                                                         fades, factors)
                    : mixInterpolatedFading<true, false> (run.left, run.right, busLeft, busRight, first, step, faded,
                                                          fades, factors);
            else
                factors.soundCentred()
                    ? mixInterpolatedFading<false, true> (run.left, run.right, busLeft, busRight, first, step, faded,
                                                          fades, factors)
                    : mixInterpolatedFading<false, false> (run.left, run.right, busLeft, busRight, first, step, faded,
                                                           fades, factors);

            if (faded > 0)
            {
                const float gain = factors.levelGain * fades[faded - 1] * factors.velocity * factors.soundVolume;
                state.gl = gain * factors.soundPanLeft * factors.trackPanLeft;
                state.gr = gain * factors.soundPanRight * factors.trackPanRight;
            }

            done += faded;

            if (faded < chunk)
            {
                played = done;
                break;
            }
        }

        state.gainOfLoop = played < length ? 0.0 : gainOfLoop;
        state.loopStep = played < length ? 0.0 : state.loopStep;
    }
    else
    {
        const float gain = factors.levelGain * (float) state.gainOfLoop * factors.velocity * factors.soundVolume;
        state.gl = gain * factors.soundPanLeft * factors.trackPanLeft;
        state.gr = gain * factors.soundPanRight * factors.trackPanRight;
        float* const busLeft = run.busLeft + start;
        float* const busRight = run.busRight + start;

        if (stereo)
            mixInterpolated<true> (run.left, run.right, busLeft, busRight, firstPosition, step, length, state.gl,
                                   state.gr);
        else
            mixInterpolated<false> (run.left, run.right, busLeft, busRight, firstPosition, step, length, state.gl,
                                    state.gr);
    }

    if (played > 0)
    {
        const int last = (int) positionAt (played - 1);
        state.cl = run.left[last];
        state.cr = run.right[last];
        state.nl = run.left[last + 1];
        state.nr = run.right[last + 1];
    }

    return { played, played < length };
}

/*  Every other stretch, one sample after the other: a moving envelope, or a speed other than 1 (which
    interpolates and tests the position after every step). */
template <bool reverse, bool unitSpeed, bool envelope, bool fading>
TrackVoice::StretchEnd TrackVoice::mixStretch (const RunParameters& run, RunState& state, int start, int firstIndex,
                                               int length) const noexcept
{
    const float* const left = run.left;
    const float* const right = run.right;
    float* const busLeft = run.busLeft + start;
    float* const busRight = run.busRight + start;
    const int numFrames = run.numFrames;
    const float speed = run.speed;
    const float trackVolume = run.trackVolume;
    const float soundVolume = run.soundVolume;
    const float decay = run.decay;
    const float soundPanLeft = run.soundPanLeft, soundPanRight = run.soundPanRight;
    const float trackPanLeft = run.trackPanLeft, trackPanRight = run.trackPanRight;
    RunState v = state;
    StretchEnd end { length };

    for (int j = 0; j < length; ++j)
    {
        const int ip = unitSpeed ? (reverse ? firstIndex - j : firstIndex + j) : (int) v.pos;

        if constexpr (envelope)
        {
            if (v.lvlStep > 0.0f)
            {
                v.lvl += v.lvlStep;

                // At the peak the decay starts with the decay value of that moment; without a decay the level
                // holds at 1 and the decay is looked at again on every sample, so lowering it later still starts
                // one.
                if (v.lvl > 1.0f)
                {
                    v.lvl = 1.0f;

                    if (decay < 1.0f)
                        v.lvlStep = decayStepFor (decay);
                }
            }
            else if (v.lvlStep < 0.0f)
            {
                v.lvl += v.lvlStep;

                if (v.lvl < 0.0f)
                {
                    v.lvl = 0.0f;
                    end = { j, true };
                    break;
                }
            }
        }

        if constexpr (fading)
        {
            v.gainOfLoop -= v.loopStep;

            if (v.gainOfLoop < 0.0)
            {
                v.gainOfLoop = 0.0;
                v.loopStep = 0.0;
                end = { j, true };
                break;
            }
        }

        const float gain = trackVolume * v.lvl * (float) v.gainOfLoop * velocity * soundVolume;
        v.gl = gain * soundPanLeft * trackPanLeft;
        v.gr = gain * soundPanRight * trackPanRight;
        v.cl = left[ip];
        v.cr = right[ip];

        if constexpr (unitSpeed)
        {
            busLeft[j] += v.cl * v.gl;
            busRight[j] += v.cr * v.gr;
        }
        else
        {
            const float fraction = (float) (v.pos - ip);
            const int next = juce::jmin (numFrames - 1, ip + 1);
            v.nl = left[next];
            v.nr = right[next];
            busLeft[j] += ((1.0f - fraction) * v.cl + v.nl * fraction) * v.gl;
            busRight[j] += (fraction * v.nr + (1.0f - fraction) * v.cr) * v.gr;

            if constexpr (reverse)
            {
                v.pos -= speed;

                if (v.pos < 0.0)
                {
                    end = { j + 1, false, true };
                    break;
                }
            }
            else
            {
                v.pos += speed;

                if ((int) v.pos >= numFrames - 1)
                {
                    end = { j + 1, false, true };
                    break;
                }
            }
        }
    }

    state = v;
    return end;
}
