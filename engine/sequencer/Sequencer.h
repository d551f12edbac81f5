#pragma once

#include "engine/sequencer/EngineRandom.h"
#include "engine/processor/RelaxedAtomic.h"
#include "engine/sequencer/SequencerTrack.h"
#include "engine/sequencer/TrackSteps.h"

#include <atomic>

class PeloxKvt1AudioProcessor;

/**
    The engine record: clock tick matrix, per-pattern options, the accent row, transport and play position,
    the sequencer's random generator and the eight tracks.

    start, stop, clockTick and getStepVelocity run on the audio thread only. The message thread edits the
    pattern options, steps and settings directly and reads the play position for display. The fields one
    thread writes while the other reads them (the settings and options the clock and step evaluation read,
    the play position and the pattern selection MIDI input changes) are RelaxedAtomic; the fields of the
    clock's own arithmetic are the audio thread's alone and stay plain.
*/
class Sequencer
{
public:
    Sequencer (PeloxKvt1AudioProcessor& owner, const std::atomic<float>& sampleRate, const float& hostBpm);

    /** Starts the transport from the first step of the current pattern. [audio thread] */
    void start() noexcept;

    /** Stops the transport; the end of the block sends the note-offs. [audio thread] */
    void stop() noexcept;

    /** Advances the clock by one sample; true on a 1/32 event. Called only while playing. [audio thread] */
    bool clockTick() noexcept;

    /** The velocity of track k at the play position: 0 = no hit. [audio thread] */
    float getStepVelocity (int track) noexcept;

    //==============================================================================
    // Step edits of the grid and the keyboard. [message thread]

    /** Where a step edit writes: a pattern and the edited variation, both 0..3. A gesture takes one when it
        starts and keeps it, so a pattern change in the middle cannot move its writes to another pattern. */
    struct EditScope
    {
        int pattern = 0;
        int variation = 0;
    };

    /** The current pattern and the edited variation (editVariation, or the playing variation while it is 4);
        false when either is out of range (a damaged state), and then nothing may be edited. */
    bool getEditScope (EditScope& scope) const noexcept;

    /** The step bytes of row 0..7 (a track) or 8 (the accent row); null for any other row. */
    TrackSteps* rowSteps (int row) noexcept;
    const TrackSteps* rowSteps (int row) const noexcept;

    /** The variations an edit writes: the scope's one, or all four with Mirror (editAllVariations) or
        allVariations. Returns how many it put into variations. */
    int targetVariations (const EditScope& scope, bool allVariations,
                          int (&variations)[EngineLimits::numVariations]) const noexcept;

    /** Saves the track's 128 bytes of the pattern into rowSnapshot, or writes them back when restore is set.
        The accent row (8) and rows out of range are ignored. */
    void copyRowSnapshot (int track, bool restore) noexcept;
    void copyRowSnapshot (const EditScope& scope, int track, bool restore) noexcept;

    /** The chance flag of a track step in the scope's variation. */
    bool hasChanceFlag (int track, int step) const noexcept;
    bool hasChanceFlag (const EditScope& scope, int track, int step) const noexcept;

    /** Writes value (limited to 0..127) as a track step's first half, with the chance flag set or cleared. */
    void setStepValue (int track, int step, int value, bool allVariations, bool chance) noexcept;
    void setStepValue (const EditScope& scope, int track, int step, int value, bool allVariations,
                       bool chance) noexcept;

    /** Writes value (limited to 0..127) as a track step's second half. */
    void setSecondHalf (const EditScope& scope, int track, int step, int value, bool allVariations) noexcept;

    /** Sets both halves of a track step to 0 and keeps its chance flag. */
    void clearStep (const EditScope& scope, int track, int step, bool allVariations) noexcept;

    /** Moves a step's halves one place along (0,0) -> (127,0) -> (a,127) -> (0,b) -> (0,0), each variation
        from its own state; a track step keeps its chance flag. Row 8 cycles the accent row. */
    void cycleStepHalves (int track, int step, bool allVariations) noexcept;
    void cycleStepHalves (const EditScope& scope, int track, int step, bool allVariations) noexcept;

    /** Writes value (limited to 0..127) to the accent row's first half (half 0), second (1) or both (2). */
    void setAccentValue (int step, int value, int half, bool allVariations) noexcept;
    void setAccentValue (const EditScope& scope, int step, int value, int half, bool allVariations) noexcept;

    /** A step's two halves in the scope's variation: a track's without the chance flag, the accent row's as
        stored. False (and zeros) when the row or step is out of range. */
    bool getStepHalves (const EditScope& scope, int row, int step, uint8_t (&halves)[2],
                        bool* chance = nullptr) const noexcept;

    /** A track step's byte of that half (0 first, 1 second) in the current pattern and the edited variation,
        without the chance flag (0..127); 0 when the track, step, half or edit scope is out of range. */
    int getStepValue (int track, int step, int half) const noexcept;

    /** The accent row's byte of that step and half in the current pattern and the edited variation, as stored;
        0 when the step, half or edit scope is out of range. */
    int getAccentValue (int step, int half) const noexcept;

    std::atomic<bool> allNotesOffRequest { false };
    RelaxedAtomic<bool> clockMatrix[EngineLimits::ticksPerBar] {};
    int editVariation = 4; // 0..3, 4 = follow the playing variation
    RelaxedAtomic<int> maxVariations[EngineLimits::numPatterns] {};
    RelaxedAtomic<int> maxSteps[EngineLimits::numPatterns] {};
    bool showMuteSoloColumn = true;
    bool showEditColumn = true;
    bool editAllVariations = true;
    RelaxedAtomic<bool> playing { false };
    RelaxedAtomic<bool> useInternalBpm { false };
    double samplesPerTick = 100.0;
    const std::atomic<float>* sampleRateSource = nullptr;
    const float* bpmSource = nullptr;
    float cachedSampleRate = 0.0f;
    float cachedBpm = 0.0f;
    RelaxedAtomic<int> internalBpm { 120 };
    SequencerTrack tracks[EngineLimits::numTracks];
    TrackSteps accentSteps;
    juce::uint8 rowSnapshot[EngineLimits::bytesPerPattern] {};
    juce::uint8 patternClipboard[(EngineLimits::numTracks + 1) * EngineLimits::bytesPerPattern] {};
    RelaxedAtomic<int> nextPattern[EngineLimits::numPatterns] {};
    RelaxedAtomic<int> previousPattern { 0 };
    RelaxedAtomic<int> loopPattern[EngineLimits::numPatterns] {};
    int reserved1 = -1;
    int reserved2 = -1;
    RelaxedAtomic<int> clockTriggerMode { 0 };
    RelaxedAtomic<int> remotePatternMode { 0 };
    EngineRandom random;
    int tickPosition = 0;
    RelaxedAtomic<int> currentStep { 0 };
    double tickPhase = 0.0;
    RelaxedAtomic<int> currentVariation { 0 };
    RelaxedAtomic<int> currentPattern { 0 };
    RelaxedAtomic<int> queuedPattern { -1 };
    int repeatCount = 0;
    bool halfStep = false;
    bool justStarted = false;
    bool playOnce = false;
    bool midiTickPending = false;
    PeloxKvt1AudioProcessor* processor = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Sequencer)
};
