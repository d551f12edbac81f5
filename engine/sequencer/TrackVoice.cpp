// Voices and the play styles that start them. [audio thread]

#include "engine/sequencer/Sequencer.h"
#include "engine/sequencer/TrackVoice.h"

#include <cmath>

namespace
{
    constexpr float envelopeRate = 0.001f;   // attack and decay steps per sample at the slowest setting
    constexpr double loopFadeRate = 0.00025; // loop fade per sample for a loopDecay of 1
    constexpr int maximumRandomDraws = 9999; // draws of the random play style before it gives up

    float decayStepFor (float decay) noexcept
    {
        return (1.0f - decay * decay * decay) * -envelopeRate;
    }

    /** Gain factors of a pan position: the centre keeps both sides at full gain, a hard pan silences one.
        A pan of 0 leaves the factors at 1, which multiplies exactly. */
    void panFactors (float pan, float& leftFactor, float& rightFactor) noexcept
    {
        if (pan == 0.0f)
            return;

        rightFactor = 2.0f * juce::jlimit (0.0f, 0.5f, (pan + 1.0f) * 0.5f);
        leftFactor = 2.0f * juce::jlimit (0.0f, 0.5f, 1.0f - (pan + 1.0f) * 0.5f);
    }

    /** The frames a voice can play from: none when the buffer has no channel to read them from. */
    int playableFrames (const juce::AudioBuffer<float>& samples) noexcept
    {
        return samples.getNumChannels() > 0 ? samples.getNumSamples() : 0;
    }
} // namespace

TrackVoice::TrackVoice (SequencerTrack& owner, float* busAccumulators, int sound, float hitVelocity) noexcept
    : track (&owner), position (0.0), accumulators (busAccumulators), velocity (hitVelocity), soundIndex (sound)
{
    auto* trackSound = owner.getSound (sound);

    if (trackSound == nullptr)
        return;

    const int numFrames = playableFrames (trackSound->activeSamples());

    if (numFrames == 0)
        return;

    if (owner.attack > 0.0f)
    {
        level = 0.0f;
        levelStep = (1.0f - owner.attack * owner.attack * owner.attack) * envelopeRate;
    }
    else if (owner.decay < 1.0f)
    {
        levelStep = decayStepFor (owner.decay);
    }

    if (owner.reverse)
        position = numFrames - 1;

    if (trackSound->looped)
        loopDecayStep = loopDecayStepFor (trackSound->loopDecay);
}

double TrackVoice::loopDecayStepFor (double loopDecay) noexcept
{
    return (loopDecay * loopDecay) * (loopDecay * loopDecay) * loopFadeRate;
}

bool TrackVoice::isLooped() const noexcept
{
    auto* sound = track != nullptr ? track->getSound (soundIndex) : nullptr;
    return sound != nullptr && sound->looped;
}

bool TrackVoice::renderNextSample() noexcept
{
    if (isFinished() || track == nullptr)
        return true;

    const int bus = track->clampedOutputBus();
    return renderInto (accumulators + 2 * bus, accumulators + 2 * bus + 1, 1);
}

bool TrackVoice::renderRun (float* const* busChannels, int numSamples) noexcept
{
    if (isFinished() || track == nullptr)
        return true;

    const int bus = track->clampedOutputBus();
    return renderInto (busChannels[2 * bus], busChannels[2 * bus + 1], numSamples);
}

bool TrackVoice::renderRun (float* busLeft, float* busRight, int numSamples) noexcept
{
    if (isFinished() || track == nullptr)
        return true;

    return renderInto (busLeft, busRight, numSamples);
}

bool TrackVoice::renderInto (float* busLeft, float* busRight, int numSamples) noexcept
{
    auto* sound = track->getSound (soundIndex);

    if (sound == nullptr)
    {
        position = finishedPosition;
        return true;
    }

    const auto& samples = sound->activeSamples();
    const int numFrames = playableFrames (samples);
    const float speed = track->speed;
    const bool reverse = track->reverse;

    // A voice that cannot move (speed 0 or less, or not a number) would sit on one sample for ever.
    if (numFrames == 0 || ! (speed > 0.0f))
    {
        position = finishedPosition;
        return true;
    }

    RunParameters run;
    run.left = samples.getReadPointer (0);
    run.right = samples.getNumChannels() > 1 ? samples.getReadPointer (1) : run.left;
    run.busLeft = busLeft;
    run.busRight = busRight;
    run.numFrames = numFrames;
    run.numSamples = numSamples;
    run.speed = speed;
    run.looped = sound->looped;
    run.trackVolume = track->volume;
    run.soundVolume = sound->volume;
    run.decay = track->decay;
    panFactors (sound->pan, run.soundPanLeft, run.soundPanRight);
    panFactors (track->pan, run.trackPanLeft, run.trackPanRight);

    // The direction and a speed of exactly 1 are fixed for the run: a loop of its own for each keeps their
    // tests out of the per-sample work.
    if (reverse)
        return speed == 1.0f ? renderLoop<true, true> (run) : renderLoop<true, false> (run);

    return speed == 1.0f ? renderLoop<false, true> (run) : renderLoop<false, false> (run);
}

namespace
{
    /** Samples the fast stretches hand from the fade's serial pass to the mixing pass at a time: short enough
        that the processor overlaps one stretch's mixing with the next stretch's fade. */
    constexpr int fadeChunk = 16;

    /** Moves a position by count whole samples, as count single steps of 1 would. An integral position moves
        exactly in one addition; a fractional one takes the steps, whose roundings a single addition could
        miss. */
    template <bool reverse> double stepPosition (double pos, int count) noexcept
    {
        if (pos == std::floor (pos))
            return reverse ? pos - count : pos + count;

        for (int i = 0; i < count; ++i)
            pos = reverse ? pos - 1.0 : pos + 1.0;

        return pos;
    }
} // namespace

/*  A run goes in stretches. Each stretch starts with the tests of a sample's start (is the position inside the
    sound?); at speed 1 the stretch then ends with the sample that carries the position past the sound's end, so
    no sample inside it tests the position. What cannot change inside a stretch is decided before it: the gain
    product and the pan factors when neither the envelope nor the loop fade moves, and which of those two
    moves. Every sample keeps the arithmetic, and the bus the order of summing, of one sample at a time. */
template <bool reverse, bool unitSpeed> bool TrackVoice::renderLoop (const RunParameters& run) noexcept
{
    RunState state { position,  level,       levelStep,    loopGain, loopDecayStep, gainLeft,
                     gainRight, currentLeft, currentRight, nextLeft, nextRight };
    bool wrapped = false;
    bool finished = false;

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
        }

        // An attack that reached the peak with no decay to follow holds the level at exactly 1.
        const bool levelHeld =
            state.lvlStep == 0.0f || (state.lvlStep > 0.0f && state.lvl == 1.0f && ! (run.decay < 1.0f));
        const bool fading = state.loopStep != 0.0;
        StretchEnd stretch;

        if (unitSpeed && levelHeld)
            stretch = fading ? mixFadingStretch<reverse> (run, state, s, ip, length)
                             : mixSteadyStretch<reverse> (run, state, s, ip, length);
        else if (levelHeld)
            stretch = fading ? mixStretch<reverse, unitSpeed, false, true> (run, state, s, ip, length)
                             : mixStretch<reverse, unitSpeed, false, false> (run, state, s, ip, length);
        else
            stretch = fading ? mixStretch<reverse, unitSpeed, true, true> (run, state, s, ip, length)
                             : mixStretch<reverse, unitSpeed, true, false> (run, state, s, ip, length);

        if constexpr (unitSpeed)
        {
            state.pos = stepPosition<reverse> (state.pos, stretch.played);
            stretch.passedEnd = endsAtSoundEnd && ! stretch.finished;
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
    gainLeft = state.gl;
    gainRight = state.gr;
    currentLeft = state.cl;
    currentRight = state.cr;
    nextLeft = state.nl;
    nextRight = state.nr;
    return finished || wrapped;
}

/*  Speed 1, no envelope, no loop fade: one gain for the whole stretch, and a loop the compiler vectorises. */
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

    for (int j = 0; j < length; ++j)
    {
        busLeft[j] += (reverse ? left[-j] : left[j]) * gl;
        busRight[j] += (reverse ? right[-j] : right[j]) * gr;
    }

    const int last = reverse ? -(length - 1) : length - 1;
    state.gl = gl;
    state.gr = gr;
    state.cl = left[last];
    state.cr = right[last];
    return { length };
}

/*  Speed 1 and a loop fade, the level steady: the fade's serial subtractions for a chunk of samples first, then
    the chunk's mixing without a test, which the compiler vectorises. */
template <bool reverse>
TrackVoice::StretchEnd TrackVoice::mixFadingStretch (const RunParameters& run, RunState& state, int start, int ip,
                                                     int length) const noexcept
{
    const float levelGain = run.trackVolume * state.lvl; // the first product of the gain, the same at every sample
    const float soundVolume = run.soundVolume;
    const float voiceVelocity = velocity;
    const float soundPanLeft = run.soundPanLeft, soundPanRight = run.soundPanRight;
    const float trackPanLeft = run.trackPanLeft, trackPanRight = run.trackPanRight;
    const double loopStep = state.loopStep;
    double gainOfLoop = state.gainOfLoop;
    float fades[fadeChunk];

    for (int done = 0; done < length;)
    {
        const int chunk = juce::jmin (fadeChunk, length - done);
        int faded = 0;

        for (; faded < chunk; ++faded)
        {
            gainOfLoop -= loopStep;

            if (gainOfLoop < 0.0)
                break;

            fades[faded] = (float) gainOfLoop;
        }

        const int offset = reverse ? -done : done;
        const float* __restrict const left = run.left + ip + offset;
        const float* __restrict const right = run.right + ip + offset;
        float* __restrict const busLeft = run.busLeft + start + done;
        float* __restrict const busRight = run.busRight + start + done;

        for (int j = 0; j < faded; ++j)
        {
            const float gain = levelGain * fades[j] * voiceVelocity * soundVolume;
            busLeft[j] += (reverse ? left[-j] : left[j]) * (gain * soundPanLeft * trackPanLeft);
            busRight[j] += (reverse ? right[-j] : right[j]) * (gain * soundPanRight * trackPanRight);
        }

        if (faded > 0)
        {
            const int last = reverse ? -(faded - 1) : faded - 1;
            const float gain = levelGain * fades[faded - 1] * voiceVelocity * soundVolume;
            state.gl = gain * soundPanLeft * trackPanLeft;
            state.gr = gain * soundPanRight * trackPanRight;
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

//==============================================================================
void SequencerTrack::trigger (float hitVelocity, float* accumulators, const Sequencer& sequencer,
                              int forcedSoundIndex) noexcept
{
    const int numSounds = getNumSounds();

    if (numSounds == 0)
        return;

    auto startVoice = [&] (int index, float voiceVelocity)
    {
        if (auto* sound = getSound (index); sound != nullptr && sound->admits (voiceVelocity))
            voices.add (TrackVoice (*this, accumulators, index, voiceVelocity));
    };

    if (forcedSoundIndex != -1)
    {
        if (getSound (forcedSoundIndex) != nullptr)
            voices.add (TrackVoice (*this, accumulators, forcedSoundIndex, hitVelocity));

        return;
    }

    const int pattern = juce::jlimit (0, EngineLimits::numPatterns - 1, sequencer.currentPattern.load());
    const int variation = juce::jlimit (0, EngineLimits::numVariations - 1, sequencer.currentVariation.load());
    const int step = juce::jlimit (0, EngineLimits::numSteps - 1, sequencer.currentStep.load());
    int index = -1;
    float velocity = hitVelocity;

    switch (playStyle)
    {
        case PlayStyle::normal:
            for (int i = 0; i < numSounds; ++i)
                startVoice (i, hitVelocity);
            return;

        case PlayStyle::roundRobin:
        {
            int next = roundRobinIndex;

            if (next > numSounds - 1 || next < 0)
                next = 0;

            startVoice (next, hitVelocity);
            roundRobinIndex = next + 1;
            return;
        }

        case PlayStyle::random:
        {
            bool allPlayed = true;

            for (auto& sound : sounds)
                allPlayed = allPlayed && sound->played;

            if (allPlayed)
                for (auto& sound : sounds)
                    sound->played = false;

            for (int draw = 0; draw < maximumRandomDraws; ++draw)
            {
                const int drawn = random.nextInt (numSounds);

                if (! sounds[(size_t) drawn]->played)
                {
                    sounds[(size_t) drawn]->played = true;
                    startVoice (drawn, hitVelocity);
                    return;
                }
            }

            return;
        }

        case PlayStyle::patternSelect: index = pattern; break;
        case PlayStyle::patternVarSelect: index = pattern * 4 + variation; break;
        case PlayStyle::stepSelect: index = step; break;
        case PlayStyle::stepVarSelect: index = variation * EngineLimits::numSteps + step; break;
        case PlayStyle::variationSelect: index = variation; break;

        case PlayStyle::velocitySelect:
        case PlayStyle::velocityNoVelSelect:
        {
            const int half = sequencer.halfStep ? 1 : 0;
            const int value = steps.at (pattern, variation, half, step) & TrackSteps::valueMask;
            index = (int) ((float) value * ((float) (numSounds - 1) / 127.0f));

            if (playStyle == PlayStyle::velocityNoVelSelect)
                velocity =
                    rndVelMax != 0.0f ? juce::jlimit (0.0f, 1.0f, random.nextFloat() * rndVelMax - rndVelMin) : 1.0f;
            break;
        }

        case PlayStyle::positionSelect:
        case PlayStyle::positionVarSelect: index = positionCounter++; break;

        default: return;
    }

    if (index >= 0 && index <= numSounds - 1)
        startVoice (index, velocity);
}
