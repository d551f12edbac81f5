// Voices and the play styles that start them. [audio thread]

#include "engine/sequencer/Sequencer.h"
#include "engine/sequencer/TrackVoice.h"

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

template <bool reverse, bool unitSpeed> bool TrackVoice::renderLoop (const RunParameters& run) noexcept
{
    const float* const left = run.left;
    const float* const right = run.right;
    float* const busLeft = run.busLeft;
    float* const busRight = run.busRight;
    const int numFrames = run.numFrames;
    const int numSamples = run.numSamples;
    const float speed = run.speed;
    const bool looped = run.looped;
    const float trackVolume = run.trackVolume;
    const float soundVolume = run.soundVolume;
    const float decay = run.decay;
    const float soundPanLeft = run.soundPanLeft, soundPanRight = run.soundPanRight;
    const float trackPanLeft = run.trackPanLeft, trackPanRight = run.trackPanRight;

    // The voice's state is worked on in locals (the compiler cannot keep members in registers across the
    // stores into the bus) and written back when the run ends.
    double pos = position;
    float lvl = level;
    float lvlStep = levelStep;
    double gainOfLoop = loopGain;
    double loopStep = loopDecayStep;
    float gl = gainLeft, gr = gainRight;
    float cl = currentLeft, cr = currentRight, nl = nextLeft, nr = nextRight;
    bool wrapped = false;
    bool finished = false;

    for (int s = 0; s < numSamples; ++s)
    {
        const int ip = (int) pos;

        if ((! reverse && ip >= numFrames - 1) || ip < 0 || ip >= numFrames)
        {
            finished = true;
            break;
        }

        if (lvlStep > 0.0f)
        {
            lvl += lvlStep;

            // At the peak the decay starts with the decay value of that moment; without a decay the level
            // holds at 1 and the decay is looked at again on every sample, so lowering it later still starts one.
            if (lvl > 1.0f)
            {
                lvl = 1.0f;

                if (decay < 1.0f)
                    lvlStep = decayStepFor (decay);
            }
        }
        else if (lvlStep < 0.0f)
        {
            lvl += lvlStep;

            if (lvl < 0.0f)
            {
                lvl = 0.0f;
                finished = true;
                break;
            }
        }

        if (loopStep != 0.0)
        {
            gainOfLoop -= loopStep;

            if (gainOfLoop < 0.0)
            {
                gainOfLoop = 0.0;
                loopStep = 0.0;
                finished = true;
                break;
            }
        }

        const float gain = trackVolume * lvl * (float) gainOfLoop * velocity * soundVolume;
        gl = gain * soundPanLeft * trackPanLeft;
        gr = gain * soundPanRight * trackPanRight;
        cl = left[ip];
        cr = right[ip];

        if constexpr (unitSpeed)
        {
            busLeft[s] += cl * gl;
            busRight[s] += cr * gr;
        }
        else
        {
            const float fraction = (float) (pos - ip);
            const int next = juce::jmin (numFrames - 1, ip + 1);
            nl = left[next];
            nr = right[next];
            busLeft[s] += ((1.0f - fraction) * cl + nl * fraction) * gl;
            busRight[s] += (fraction * nr + (1.0f - fraction) * cr) * gr;
        }

        if constexpr (reverse)
        {
            pos -= speed;

            if (pos < 0.0)
            {
                if (! looped)
                {
                    finished = true;
                    break;
                }

                pos = (double) (numFrames - 1);
                wrapped = true;
            }
        }
        else
        {
            pos += speed;

            if ((int) pos >= numFrames - 1)
            {
                if (! looped)
                {
                    finished = true;
                    break;
                }

                pos = 0.0;
                wrapped = true;
            }
        }
    }

    position = finished ? finishedPosition : pos;
    level = lvl;
    levelStep = lvlStep;
    loopGain = gainOfLoop;
    loopDecayStep = loopStep;
    gainLeft = gl;
    gainRight = gr;
    currentLeft = cl;
    currentRight = cr;
    nextLeft = nl;
    nextRight = nr;
    return finished || wrapped;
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
