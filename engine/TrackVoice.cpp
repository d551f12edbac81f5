// Voices and the play styles that start them. [audio thread]

#include "engine/Sequencer.h"
#include "engine/TrackVoice.h"

namespace
{
    constexpr float envelopeRate = 0.001f;     // attack and decay steps per sample at the slowest setting
    constexpr double loopFadeRate = 0.00025;   // loop fade per sample for a loopDecay of 1
    constexpr int maximumRandomDraws = 9999;   // draws of the random play style before it gives up

    // Negative level change per sample for a decay setting: decay 0 gives -0.001 (1000 samples
    // from 1 to 0), decay 0.5 gives -0.000875, decay 1 gives 0, so no decay.
    float decayStepFor (float decay) noexcept { return (1.0f - decay * decay * decay) * -envelopeRate; }

    /** Gain factors of a pan position: the centre keeps both sides at full gain, a hard pan silences one. */
    void applyPan (float pan, float& gainLeft, float& gainRight) noexcept
    {
        if (pan == 0.0f)
            return;

        // Each side falls linearly as the pan moves away from it: pan 0.5 keeps the right at 1 and
        // halves the left, and pan -1 zeroes the right.
        gainRight *= 2.0f * juce::jlimit (0.0f, 0.5f, (pan + 1.0f) * 0.5f);
        gainLeft *= 2.0f * juce::jlimit (0.0f, 0.5f, 1.0f - (pan + 1.0f) * 0.5f);
    }
} // namespace

TrackVoice::TrackVoice (SequencerTrack& owner, float* busAccumulators, int sound, float hitVelocity) noexcept
    : track (&owner), position (0.0), accumulators (busAccumulators), velocity (hitVelocity), soundIndex (sound)
{
    auto* trackSound = owner.getSound (sound);

    // A voice without a sound or samples returns before any envelope, reverse start or loop fade
    // is set up.
    if (trackSound == nullptr)
        return;

    const int numFrames = trackSound->activeSamples().getNumSamples();

    if (numFrames == 0)
        return;

    // An attack takes precedence: the level starts at 0 and rises, and the decay is chosen only at
    // the peak. Attack 0.5 gives 0.000875 per sample, about 1143 samples to full level.
    if (owner.attack > 0.0f)
    {
        level = 0.0f;
        levelStep = (1.0f - owner.attack * owner.attack * owner.attack) * envelopeRate;
    }
    else if (owner.decay < 1.0f)
    {
        levelStep = decayStepFor (owner.decay);
    }

    // A reversed voice starts on the last frame and walks down.
    if (owner.reverse)
        position = numFrames - 1;

    if (trackSound->looped)
    {
        const double l = trackSound->loopDecay;
        // The fade grows with the fourth power of loopDecay: 0.5 gives 0.0625 × 0.00025 =
        // 0.000015625 per sample.
        loopDecayStep = (l * l) * (l * l) * loopFadeRate;
    }
}

bool TrackVoice::isLooped() const noexcept
{
    auto* sound = track != nullptr ? track->getSound (soundIndex) : nullptr;
    return sound != nullptr && sound->looped;
}

// Adds one frame into the bus accumulators and returns true when the voice ended or a looped voice
// wrapped back to its start.
bool TrackVoice::renderNextSample() noexcept
{
    if (isFinished())
        return true;

    auto* sound = track->getSound (soundIndex);

    if (sound == nullptr)
    {
        position = finishedPosition;
        return true;
    }

    const auto& samples = sound->activeSamples();
    const int numFrames = samples.getNumSamples();
    const int ip = (int) position;
    const float speed = track->speed;

    // A voice that cannot move (speed 0 or less, or not a number) would sit on one sample for ever.
    if (numFrames == 0 || (! track->reverse && ip >= numFrames - 1) || ! (speed > 0.0f) || ip < 0
        || ip >= numFrames)
    {
        position = finishedPosition;
        return true;
    }

    if (levelStep > 0.0f)
    {
        level += levelStep;

        // At the peak the decay starts with the decay value of that moment; without a decay the level holds
        // at 1 and the decay is looked at again on every sample, so lowering it later still starts one.
        if (level > 1.0f)
        {
            level = 1.0f;

            if (track->decay < 1.0f)
                levelStep = decayStepFor (track->decay);
        }
    }
    else if (levelStep < 0.0f)
    {
        level += levelStep;

        // The decay reaching zero ends the voice, even while it loops.
        if (level < 0.0f)
        {
            level = 0.0f;
            position = finishedPosition;
            return true;
        }
    }

    if (loopDecayStep != 0.0)
    {
        loopGain -= loopDecayStep;

        // A faded-out loop ends the voice and stops the fade.
        if (loopGain < 0.0)
        {
            loopGain = 0.0;
            loopDecayStep = 0.0;
            position = finishedPosition;
            return true;
        }
    }

    const float gain = track->volume * level * (float) loopGain * velocity * sound->volume;
    gainLeft = gain;
    gainRight = gain;
    // Sound pan and track pan multiply, so both must be central for full gain on both sides.
    applyPan (sound->pan, gainLeft, gainRight);
    applyPan (track->pan, gainLeft, gainRight);

    const bool stereo = samples.getNumChannels() > 1;
    const float* left = samples.getReadPointer (0);
    // A mono sound feeds the same channel to both sides.
    const float* right = stereo ? samples.getReadPointer (1) : left;

    currentLeft = left[ip];
    currentRight = right[ip];

    const int bus = track->clampedOutputBus();
    // Buses are interleaved left/right pairs: bus 2 writes indices 4 and 5.
    float& busLeft = accumulators[2 * bus];
    float& busRight = accumulators[2 * bus + 1];

    // At unit speed the sample at the truncated position is used without interpolation.
    if (speed == 1.0f)
    {
        busLeft += currentLeft * gainLeft;
        busRight += currentRight * gainRight;
    }
    else
    {
        // Linear interpolation toward the next frame, clamped to the last one: position 10.25
        // mixes 0.75 of frame 10 with 0.25 of frame 11.
        const float fraction = (float) (position - ip);
        const int next = juce::jlimit (0, numFrames - 1, ip + 1);
        nextLeft = left[next];
        nextRight = right[next];
        busLeft += ((1.0f - fraction) * currentLeft + nextLeft * fraction) * gainLeft;
        busRight += (fraction * nextRight + (1.0f - fraction) * currentRight) * gainRight;
    }

    if (track->reverse)
    {
        position -= speed;

        if (position < 0.0)
        {
            // A looped reverse voice wraps to the last frame, any other voice ends.
            position = isLooped() ? (double) (numFrames - 1) : finishedPosition;
            return true;
        }
    }
    else
    {
        position += speed;

        if ((int) position >= numFrames - 1)
        {
            position = isLooped() ? 0.0 : finishedPosition;
            return true;
        }
    }

    return false;
}

//==============================================================================
void SequencerTrack::trigger (float hitVelocity, float* accumulators, const Sequencer& sequencer,
                              int forcedSoundIndex) noexcept
{
    const int numSounds = getNumSounds();

    if (numSounds == 0)
        return;

    // Every play style except a forced sound goes through the sound's velocity check.
    auto startVoice = [&] (int index, float voiceVelocity)
    {
        if (auto* sound = getSound (index); sound != nullptr && sound->admits (voiceVelocity))
            voices.add (TrackVoice (*this, accumulators, index, voiceVelocity));
    };

    if (forcedSoundIndex != -1)
    {
        // A forced sound bypasses the velocity check and the play style.
        if (getSound (forcedSoundIndex) != nullptr)
            voices.add (TrackVoice (*this, accumulators, forcedSoundIndex, hitVelocity));

        return;
    }

    const int pattern = juce::jlimit (0, EngineLimits::numPatterns - 1, sequencer.currentPattern);
    const int variation = juce::jlimit (0, EngineLimits::numVariations - 1, sequencer.currentVariation);
    const int step = juce::jlimit (0, EngineLimits::numSteps - 1, sequencer.currentStep);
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

            // A stale index (after sounds were removed) wraps to 0: with 3 sounds, index 3 plays
            // sound 0.
            if (next > numSounds - 1 || next < 0)
                next = 0;

            startVoice (next, hitVelocity);
            // The index advances even when the sound refused the velocity.
            roundRobinIndex = next + 1;
            return;
        }

        case PlayStyle::random:
        {
            bool allPlayed = true;

            for (auto& sound : sounds)
                allPlayed = allPlayed && sound->played;

            // Once every sound has played, the round starts over.
            if (allPlayed)
                for (auto& sound : sounds)
                    sound->played = false;

            for (int draw = 0; draw < maximumRandomDraws; ++draw)
            {
                const int drawn = random.nextInt (numSounds);

                if (! sounds[(size_t) drawn]->played)
                {
                    // The sound counts as played before its velocity check, so a refused sound is
                    // still used up for this round.
                    sounds[(size_t) drawn]->played = true;
                    startVoice (drawn, hitVelocity);
                    return;
                }
            }

            // After all draws land on played sounds, nothing starts.
            return;
        }

        case PlayStyle::patternSelect:    index = pattern; break;
        // Four variations per pattern: pattern 2, variation 3 selects sound 11.
        case PlayStyle::patternVarSelect: index = pattern * 4 + variation; break;
        case PlayStyle::stepSelect:       index = step; break;
        case PlayStyle::stepVarSelect:    index = variation * EngineLimits::numSteps + step; break;
        case PlayStyle::variationSelect:  index = variation; break;

        case PlayStyle::velocitySelect:
        case PlayStyle::velocityNoVelSelect:
        {
            const int half = sequencer.halfStep ? 1 : 0;
            const int value = steps.at (pattern, variation, half, step) & TrackSteps::valueMask;
            // The step's value 0..127 spreads over all sounds, truncated: with 5 sounds, value 100
            // gives 100 × 4 / 127 = 3.15, sound 3.
            index = (int) ((float) value * ((float) (numSounds - 1) / 127.0f));

            if (playStyle == PlayStyle::velocityNoVelSelect)
                velocity = rndVelMax != 0.0f ? juce::jlimit (0.0f, 1.0f, random.nextFloat() * rndVelMax - rndVelMin)
                                             : 1.0f;
            break;
        }

        case PlayStyle::positionSelect:
        case PlayStyle::positionVarSelect:
            // The counter rises on every hit and is not reset here, so once it passes the last
            // sound no voice starts.
            index = positionCounter++;
            break;

        default:
            return;
    }

    // An index beyond the sounds, as a pattern or step past the sound count, starts nothing.
    if (index >= 0 && index <= numSounds - 1)
        startVoice (index, velocity);
}
