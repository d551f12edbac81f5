#pragma once

#include "engine/state/FlashWindowRecord.h"
#include "engine/state/StateStreamFormat.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/**
    Test-only model of a plug-in state and a builder that writes it byte by byte as any version from 1 to 20
    lays it out, independently of the processor's writer. The fields are those of the stream, in its order.
*/
struct SoundModel
{
    juce::String path;
    int containerIndex = 0;
    std::vector<std::vector<float>> channels; // embedded samples, one vector per channel
    int samplesPerChannel = 0;                // written count; the vectors hold this many (or fewer: silence)
    float velocityLow = 0.0f, velocityHigh = 1.0f, volume = 1.0f, pan = 0.0f;
    bool looped = false;
    float loopDecay = 0.001f;
};

struct TrackModel
{
    float speed = 1.0f, volume = 1.0f, pan = 0.0f, attack = 0.0f, decay = 1.0f;
    bool mute = false, solo = false, reverse = false;
    juce::String name { "Name" };
    juce::String singleSoundPath; // versions below 2 only
    bool useAccent = true;
    int outputBus = 0;
    juce::String lastSoundFolder;
    int playStyle = 0;
    int midiOutChannel = -1, midiOutNote = 48;
    float rndVelMin = 0.0f, rndVelMax = 0.0f, euclideanOffset = 0.0f, euclideanBeats = 0.0f, probability = 0.0f;
    std::vector<SoundModel> sounds;
    std::array<uint8_t, 512> steps {};
};

struct StateModel
{
    bool embeddedAudio = false, fullScreenMode = true;
    int internalBpm = 120;
    bool useInternalBpm = false, editAllVariations = true, showMuteSoloColumn = true, showEditColumn = true;
    int currentPattern = 0, reserved1 = -1, reserved2 = -1;
    bool accentsEnabled = true;
    int trackNameShowTime = 2000, trackNameJustification = 36, clockTriggerMode = 0, remotePatternMode = 0;
    bool midiCcEnabled = false;
    int dividerStyle = 4, horizontalDivider = 4;
    bool playAnimation = true, showRandomColumn = false;
    int midiChannel = 0;
    bool showRedSections = false;
    std::array<bool, 512> clockMatrix {};
    TrackModel tracks[8];
    int maxVariations[4] { 2, 2, 2, 2 }, maxSteps[4] { 16, 16, 16, 16 }, nextPattern[4] { 0, 1, 2, 3 },
        loopPattern[4] { 1, 1, 1, 1 };
    std::array<uint8_t, 512> accentSteps {};
    std::vector<FlashWindowRecord> flashWindows;
};

/** The stream of the model as a stream of this version would hold it, behind this header text (by default the
    one the program writes). */
juce::MemoryBlock buildStateStream (const StateModel& model, int version,
                                    const juce::String& header = StateStreamFormat::headerText);

/** A model with every field drawn in its valid range; sounds carry a few embedded samples when embedded. */
StateModel randomStateModel (juce::Random& random, bool embeddedAudio, int maxSoundsPerTrack = 3, int maxSamples = 16);
