#pragma once

#include "engine/sequencer/EngineRandom.h"
#include "engine/processor/RelaxedAtomic.h"
#include "engine/sounds/TrackSound.h"
#include "engine/sequencer/TrackSteps.h"
#include "engine/sequencer/VoicePool.h"

#include <memory>
#include <vector>

class Sequencer;

/**
    One of the eight tracks: its steps, parameters, MIDI settings, controller numbers, sounds and voices.
    The message thread edits the parameters directly while MIDI controllers change them on the audio thread,
    so the parameters both threads touch are RelaxedAtomic. The controller numbers are set only before
    processing starts (the data-folder loader). Sounds are added only while processing is suspended; voices and
    the play styles' counters belong to the audio thread.
*/
struct SequencerTrack
{
    SequencerTrack();
    ~SequencerTrack();

    /** Deletes every sound, the last first. [message thread while suspended, or audio thread on request] */
    void clearSounds();

    /** Appends a sound to the list and returns it; when the list already holds EngineLimits::soundsPerTrack
        sounds, the sound is deleted and nullptr returned. [message thread while suspended] */
    TrackSound* addSound (std::unique_ptr<TrackSound> sound);

    /** Deletes every voice. [audio thread, or message thread while suspended] */
    void clearVoices() noexcept { voices.clear(); }

    /** Starts the voices of one hit, chosen by the play style (or the forced sound index). [audio thread] */
    void trigger (float velocity, float* accumulators, const Sequencer& sequencer, int forcedSoundIndex) noexcept;

    /** Number of sounds, and the sound at an index (nullptr outside the list). */
    int getNumSounds() const noexcept { return (int) sounds.size(); }
    TrackSound* getSound (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, getNumSounds()) ? sounds[(size_t) index].get() : nullptr;
    }

    std::vector<std::unique_ptr<TrackSound>> sounds;
    juce::String name { "Name" };
    juce::String lastSoundFolder;
    RelaxedAtomic<int> playStyle { 0 };
    RelaxedAtomic<bool> reverse { false };
    RelaxedAtomic<bool> mute { false };
    RelaxedAtomic<bool> solo { false };
    RelaxedAtomic<int> outputBus { 0 };            // 0..7
    RelaxedAtomic<float> attack { 0.0f };          // 0..1
    RelaxedAtomic<float> decay { 1.0f };           // 0..1, 1 = none
    RelaxedAtomic<float> rndVelMin { 0.0f };       // 0..1
    RelaxedAtomic<float> rndVelMax { 0.0f };       // 0..1, 0 = random velocity off
    RelaxedAtomic<float> probability { 0.0f };     // 0..1, 0 = always
    RelaxedAtomic<float> euclideanOffset { 0.0f }; // 0..15
    RelaxedAtomic<float> euclideanBeats { 0.0f };  // 0..16, 0 = off
    RelaxedAtomic<float> volume { 1.0f };          // 0..2
    RelaxedAtomic<float> speed { 1.0f };           // up to 4
    RelaxedAtomic<float> pan { 0.0f };             // -1..1
    RelaxedAtomic<bool> useAccent { true };
    TrackSteps steps;
    VoicePool voices;
    juce::uint32 rowColour = 0;
    int roundRobinIndex = 0;
    int positionCounter = 0;
    int volumeCc = -1, panCc = -1, reverseCc = -1, attackCc = -1, decayCc = -1, muteCc = -1, soloCc = -1, speedCc = -1;
    RelaxedAtomic<int> midiOutChannel { -1 }; // 0..15, sent as channel + 1; -1 = no MIDI output
    RelaxedAtomic<int> midiOutNote { 48 };
    int lastMidiNote = 60;
    int euclideanBeatsCc = -1, euclideanOffsetCc = -1, soundsLoopedCc = -1, loopDecayCc = -1, probabilityCc = -1;
    bool reverseToggle = true, muteToggle = true, soloToggle = true, loopToggle = true;
    EngineRandom random;

    /** The output bus clamped to the buses that exist, for indexing the accumulators. */
    /** The output note as a MIDI note 0..127: a loaded state may carry any number. */
    int clampedMidiOutNote() const noexcept { return juce::jlimit (0, 127, midiOutNote.load()); }
    int clampedOutputBus() const noexcept { return juce::jlimit (0, EngineLimits::numBuses - 1, outputBus.load()); }

    JUCE_DECLARE_NON_COPYABLE (SequencerTrack)
};
