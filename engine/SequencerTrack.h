#pragma once

#include "engine/EngineRandom.h"
#include "engine/TrackSound.h"
#include "engine/TrackSteps.h"
#include "engine/VoicePool.h"

#include <memory>
#include <vector>

class Sequencer;

/**
    One of the eight tracks: its steps, parameters, MIDI settings, controller numbers, sounds and voices.
    The message thread edits the plain fields directly; sounds are added only while processing is suspended;
    voices belong to the audio thread.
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
    int playStyle = 0;
    bool reverse = false;
    bool mute = false;
    bool solo = false;
    int outputBus = 0;            // 0..7
    float attack = 0.0f;          // 0..1
    float decay = 1.0f;           // 0..1, 1 = none
    float rndVelMin = 0.0f;       // 0..1
    float rndVelMax = 0.0f;       // 0..1, 0 = random velocity off
    float probability = 0.0f;     // 0..1, 0 = always
    float euclideanOffset = 0.0f; // 0..15
    float euclideanBeats = 0.0f;  // 0..16, 0 = off
    float volume = 1.0f;          // 0..2
    float speed = 1.0f;           // up to 4
    float pan = 0.0f;             // -1..1
    bool useAccent = true;
    TrackSteps steps;
    VoicePool voices;
    juce::uint32 rowColour = 0;
    int roundRobinIndex = 0;
    int positionCounter = 0;
    int volumeCc = -1, panCc = -1, reverseCc = -1, attackCc = -1, decayCc = -1, muteCc = -1, soloCc = -1, speedCc = -1;
    int midiOutChannel = -1; // 0..15, sent as channel + 1; -1 = no MIDI output
    int midiOutNote = 48;
    int lastMidiNote = 60;
    int euclideanBeatsCc = -1, euclideanOffsetCc = -1, soundsLoopedCc = -1, loopDecayCc = -1, probabilityCc = -1;
    bool reverseToggle = true, muteToggle = true, soloToggle = true, loopToggle = true;
    EngineRandom random;

    /** The output bus clamped to the buses that exist, for indexing the accumulators. */
    int clampedOutputBus() const noexcept { return juce::jlimit (0, EngineLimits::numBuses - 1, outputBus); }

    JUCE_DECLARE_NON_COPYABLE (SequencerTrack)
};
