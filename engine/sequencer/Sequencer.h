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
