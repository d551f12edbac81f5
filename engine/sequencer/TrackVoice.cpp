// Voices, what they render one sample or one run at a time, and the play styles that start them; the run
// itself is in TrackVoiceRun.cpp. [audio thread]

#include "engine/sequencer/Sequencer.h"
#include "engine/sequencer/TrackVoice.h"

namespace
{
    constexpr float envelopeRate = 0.001f;   // attack and decay steps per sample at the slowest setting
    constexpr double loopFadeRate = 0.00025; // loop fade per sample for a loopDecay of 1
    // This bounds the retries, so a hit still finishes if the draws keep landing on sounds that
    // have already played.
    constexpr int maximumRandomDraws = 9999; // draws of the random play style before it gives up

    /** The frames a voice can play from: none when the buffer has no channel to read them from. */
    int playableFrames (const juce::AudioBuffer<float>& samples) noexcept
    {
        // A buffer that has samples but no channels counts as empty.
        return samples.getNumChannels() > 0 ? samples.getNumSamples() : 0;
    }
} // namespace

TrackVoice::TrackVoice (SequencerTrack& owner, float* busAccumulators, int sound, float hitVelocity) noexcept
    : track (&owner), position (0.0), accumulators (busAccumulators), velocity (hitVelocity), soundIndex (sound)
{
    auto* trackSound = owner.getSound (sound);

    // With no sound or no playable frames, the constructor returns before it sets the envelope,
    // the reverse start or the loop fade.
    if (trackSound == nullptr)
        return;

    const int numFrames = playableFrames (trackSound->activeSamples());

    if (numFrames == 0)
        return;

    // Attack takes precedence: a voice with attack starts at level 0 and rises, and no decay step
    // is set up here.
    if (owner.attack > 0.0f)
    {
        level = 0.0f;
        // Cubing makes low attack settings finer. Attack 0.5 gives (1 - 0.125) * 0.001 = 0.000875
        // per sample.
        levelStep = (1.0f - owner.attack * owner.attack * owner.attack) * envelopeRate;
    }
    else if (owner.decay < 1.0f)
    {
        // A decay of 1 means no decay, so the step is only set below 1.
        levelStep = decayStepFor (owner.decay);
    }

    if (owner.reverse)
        position = numFrames - 1;

    if (trackSound->looped)
        loopDecayStep = loopDecayStepFor (trackSound->loopDecay);
}

float TrackVoice::decayStepFor (float decay) noexcept
{
    // The result is negative because the level falls. Decay 0 gives -0.001, the fastest fall, and
    // 0.5 gives -0.000875.
    return (1.0f - decay * decay * decay) * -envelopeRate;
}

double TrackVoice::loopDecayStepFor (double loopDecay) noexcept
{
    return (loopDecay * loopDecay) * (loopDecay * loopDecay) * loopFadeRate;
}

bool TrackVoice::isLooped() const noexcept
{
    // The sound is looked up by index on each call, so an index that is no longer in the list
    // counts as not looped.
    auto* sound = track != nullptr ? track->getSound (soundIndex) : nullptr;
    return sound != nullptr && sound->looped;
}

bool TrackVoice::renderNextSample() noexcept
{
    if (isFinished() || track == nullptr)
        return true;

    const int bus = track->clampedOutputBus();
    // accumulators holds a left and a right float for each bus side by side. Bus 3 writes one
    // sample to entries 6 and 7.
    return renderRun (accumulators + 2 * bus, accumulators + 2 * bus + 1, 1);
}

bool TrackVoice::renderRun (float* const* busChannels, int numSamples) noexcept
{
    if (isFinished() || track == nullptr)
        return true;

    const int bus = track->clampedOutputBus();
    // busChannels holds two channel pointers per bus, in the same left-then-right order.
    return renderRun (busChannels[2 * bus], busChannels[2 * bus + 1], numSamples);
}

bool TrackVoice::renderRun (float* busLeft, float* busRight, int numSamples) noexcept
{
    if (isFinished() || track == nullptr)
        return true;

    TrackRun run (*track, busLeft, busRight, numSamples);
    return renderRun (run);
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
        // admits may refuse the velocity, and then no voice starts.
        if (auto* sound = getSound (index); sound != nullptr && sound->admits (voiceVelocity))
            voices.add (TrackVoice (*this, accumulators, index, voiceVelocity));
    };

    // A forced index skips the play style and the admits check. An index outside the list starts
    // nothing.
    if (forcedSoundIndex != -1)
    {
        if (getSound (forcedSoundIndex) != nullptr)
            voices.add (TrackVoice (*this, accumulators, forcedSoundIndex, hitVelocity));

        return;
    }

    // The position is clamped so that the step read and the index arithmetic below stay in range.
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

            // This wraps both after the last sound and when the list has shrunk below the stored
            // index. With 3 sounds, the hits play 0, 1, 2, 0.
            if (next > numSounds - 1 || next < 0)
                next = 0;

            startVoice (next, hitVelocity);
            // This can equal numSounds; the next hit wraps it back to 0.
            roundRobinIndex = next + 1;
            return;
        }

        case PlayStyle::random:
        {
            bool allPlayed = true;

            for (auto& sound : sounds)
                allPlayed = allPlayed && sound->played;

            // Once every sound has played, the flags reset, so each sound plays once before any
            // sound repeats.
            if (allPlayed)
                for (auto& sound : sounds)
                    sound->played = false;

            for (int draw = 0; draw < maximumRandomDraws; ++draw)
            {
                const int drawn = random.nextInt (numSounds);

                if (! sounds[(size_t) drawn]->played)
                {
                    // The sound is marked played even when admits then refuses its velocity.
                    sounds[(size_t) drawn]->played = true;
                    startVoice (drawn, hitVelocity);
                    return;
                }
            }

            return;
        }

        case PlayStyle::patternSelect: index = pattern; break;
        // Pattern 1 with variation 2 gives index 6. An index beyond the list is caught by the
        // final range check.
        case PlayStyle::patternVarSelect: index = pattern * 4 + variation; break;
        case PlayStyle::stepSelect: index = step; break;
        case PlayStyle::stepVarSelect: index = variation * EngineLimits::numSteps + step; break;
        case PlayStyle::variationSelect: index = variation; break;

        case PlayStyle::velocitySelect:
        case PlayStyle::velocityNoVelSelect:
        {
            const int half = sequencer.halfStep ? 1 : 0;
            const int value = steps.at (pattern, variation, half, step) & TrackSteps::valueMask;
            // This maps the step value 0..127 onto 0..numSounds-1 by truncation. Value 64 with 5
            // sounds gives 64 * 4/127 ≈ 2.02, so index 2.
            index = (int) ((float) value * ((float) (numSounds - 1) / 127.0f));

            // This style replaces the hit velocity with a random one, or with 1 when random
            // velocity is off.
            if (playStyle == PlayStyle::velocityNoVelSelect)
                velocity =
                    rndVelMax != 0.0f ? juce::jlimit (0.0f, 1.0f, random.nextFloat() * rndVelMax - rndVelMin) : 1.0f;
            break;
        }

        case PlayStyle::positionSelect:
        // The counter advances on every hit, even when its index is out of range, and it is not
        // wrapped here.
        case PlayStyle::positionVarSelect: index = positionCounter++; break;

        default: return;
    }

    // The single range check covers every index-based style, so an index past the sound list plays
    // nothing.
    if (index >= 0 && index <= numSounds - 1)
        startVoice (index, velocity);
}
