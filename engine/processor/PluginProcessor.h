#pragma once

#include "engine/processor/EngineTypes.h"
#include "engine/processor/InterfaceHooks.h"
#include "engine/processor/MidiOutputBuffer.h"
#include "engine/processor/RelaxedAtomic.h"
#include "engine/sequencer/Sequencer.h"
#include "engine/datafolder/SkinData.h"
#include "engine/sounds/SoundLoadReport.h"
#include "engine/sounds/SoundOwner.h"
#include "engine/sounds/SoundRateConverter.h"
#include "engine/state/UndoEntry.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Windows the processor owns but never builds: the interface creates them, the processor deletes them.
class FullScreenWindow;
class PClockMatrixWindow;
class FullScreenFlashWindow;

namespace juce
{
    class AlertWindow;
}

/** Deletes the interface's windows where their types are complete (defined beside the interface). */
struct OwnedWindowDeleter
{
    void operator() (FullScreenWindow*) const;
    void operator() (PClockMatrixWindow*) const;
    void operator() (FullScreenFlashWindow*) const;
    void operator() (juce::AlertWindow*) const;
};

template <typename WindowType> using OwnedWindow = std::unique_ptr<WindowType, OwnedWindowDeleter>;

/**
    The plug-in: owns the sequencer with its tracks, sounds and voices, the skin data, the settings files, the
    undo history, the long-lived windows and the request fields through which the message thread and the audio
    thread hand work to each other.

    The audio thread runs only processBlock and what it calls; everything else runs on the message thread.
    Settings the message thread may change while the audio thread reads them are RelaxedAtomic.
*/
class PeloxKvt1AudioProcessor : public juce::AudioProcessor, private SoundOwner
{
public:
    PeloxKvt1AudioProcessor();
    ~PeloxKvt1AudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Pelox KVT0"; }
    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Init"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Opens the settings file, reads the MIDI controller map and loads the skin; opens the loaded gate on
        success, leaves dataFolderMessage on failure. [message thread] */
    void loadSettingsAndSkin();

    /** The loader's last step: reads the skin of skinName and opens the loaded gate, or leaves
        dataFolderMessage. [message thread] */
    void loadSkin();

    /** Reads the MIDI controller map into the controller fields. [message thread] */
    void readControllerMap();

    /** Loads an audio file or a sound container record into the target's inactive buffer. Returns true when
        the file was read as audio (for containers: when the layout was recognised), false when it cannot be.
        samplesLoaded, when given, says whether at least one frame of the file now waits in the inactive
        buffer: the caller requests the target's swap only then, so a failed or empty load never swaps in
        a stale buffer. A failed load leaves the target as it was. [message thread] */
    bool loadSoundFile (const juce::File& file, TrackSound* target, int containerIndex, bool* samplesLoaded = nullptr);

    /** Reads record containerIndex of a sound container into selectedSound's inactive buffer. True when the
        layout was recognised and no record was corrupt; samplesLoaded as for loadSoundFile. [message thread] */
    bool loadSoundContainer (const juce::File& file, int containerIndex, bool* samplesLoaded = nullptr);

    /** Resamples an audio file to targetRate into a temporary WAV file and returns it; returns the source
        itself when it cannot be read or holds no audio, and a file that does not exist when the conversion
        is refused (too long, too many channels, no writer). Refusals go to soundLoadReport. [message thread] */
    juce::File convertToSampleRate (const juce::File& source, double targetRate);

    /** The same from a checked reader on the source (AudioFileCheck::open), whose length bounds every buffer
        of the conversion. [message thread] */
    juce::File convertToSampleRate (juce::AudioFormatReader& reader, const juce::File& source, double targetRate);

    /** True while sounds a state names by file wait for the device's rate instead of loading: in the standalone
        program from its start until its device has opened (or could not open), so the session's sounds are read
        once, at the rate they will play at. [message thread] */
    bool soundLoadsHeld() const noexcept { return holdSoundLoads.load(); }

    /** Ends the wait: the sounds that waited load at the processor's rate, off the message thread. Also done by
        prepareToPlay. [message thread] */
    void releaseSoundLoads();

    /** Deletes every undo entry; undoPosition keeps its value. [message thread] */
    void clearUndoHistory();

    /** Records an undo entry of the data the arguments name (slider, else clock matrix, else a step column when
        step is not -1, else all rows when track is -1, else one row), or with redoCopy takes the redo copy of the
        entry at undoPosition. [message thread] */
    void recordUndo (bool redoCopy, int track, int step, bool clockMatrix, const SliderReference* slider);

    /** Undoes (false) or redoes (true) one entry; nothing when there is none. [message thread] */
    void applyUndo (bool redo);

    /** Writes the track's Euclidean rhythm into the current pattern's edited variations, after recording one
        undo entry. [message thread] */
    void applyEuclidean (int track);

    /** The plug-in state stream: written always as the newest version, read from any version. The reader does
        nothing until the data folder has loaded and suspends processing while it replaces the sounds.
        [message thread] */
    void writeState (juce::OutputStream& out);
    void readState (juce::InputStream& in);

    /** Applies and then drops a state the host handed over before the data folder had loaded. The data-folder
        loader calls it right after it opens the loaded gate. [message thread] */
    void applyKeptState();

    /** True once settings, controller map and skin have loaded. [any thread] */
    bool isLoaded() const noexcept { return settingsLoaded.load (std::memory_order_acquire); }

    /** Waits, polling every 100 ms for at most 40 rounds, until the audio thread has served every pending
        sound request (remove, clear-all, audition, buffer swaps). When it gives up (no audio device running),
        it serves them itself with processing suspended, so no request is left to fire later.
        Returns true when the audio thread served them. [message thread] */
    bool waitForSoundRequests();

    /** True while a remove, clear-all, audition or buffer-swap request waits for the audio thread. */
    bool hasPendingSoundRequests() const noexcept;

    /** While held, nothing the message thread does by itself (rate conversion, a session's sounds put in, a large
        session applied) changes a sound list or a sound's data, so another thread may read them; that work waits
        until the last hold is released. Commands the user gives are not held off: a reader holds while a modal
        window keeps them away. [any thread] */
    void holdSoundData() noexcept { soundDataHolds.fetch_add (1, std::memory_order_acq_rel); }
    void releaseSoundData() noexcept { soundDataHolds.fetch_sub (1, std::memory_order_acq_rel); }
    bool isSoundDataHeld() const noexcept { return soundDataHolds.load (std::memory_order_acquire) > 0; }

    /** Called by the editor when it is built and when it goes: the audio thread bumps the editor's request
        counters only while an editor exists, without asking the framework (which takes a lock). */
    void setEditorActive (bool isActive) noexcept { editorActive.store (isActive); }
    bool isEditorActive() const noexcept { return editorActive.load(); }

    /** Adds one to an editor request counter when an editor exists. [any thread] */
    void requestEditorRefresh() noexcept;
    void requestEditorPatternLabel() noexcept;

    //==============================================================================
    Sequencer sequencer;
    bool fullScreenMode = true;
    bool embeddedAudio = false;
    bool showRedSections = false;
    SkinData skin;
    OwnedWindow<FullScreenWindow> fullScreenWindow;
    juce::String dataPath;
    std::atomic<bool> settingsLoaded { false };
    juce::String dataFolderMessage;
    juce::String registryProblem; // why the file that keeps the data folder's place could not be read, if so
    juce::AudioFormatManager formatManager;
    std::unique_ptr<juce::PropertiesFile> settingsFile;
    std::unique_ptr<juce::PropertiesFile> skinFile;
    juce::String skinName { "Default" };
    int previewTrack = 0;
    std::atomic<float> sampleRate { 44100.0f };
    float hostBpm = 120.0f;
    float busAccumulators[EngineLimits::numBusChannels] {};

    // The bus accumulators of a run of samples in which nothing but the voices happens, so each voice renders
    // the run in one go; the values of the run's last sample are left in busAccumulators.
    static constexpr int maxRunLength = 1024;
    float busRuns[EngineLimits::numBusChannels][maxRunLength] {};
    float* outputChannels[EngineLimits::numBusChannels] {};
    std::vector<std::unique_ptr<UndoEntry>> undoHistory;
    int undoPosition = 0;
    RelaxedAtomic<bool> accentsEnabled { true };
    int trackNameShowTime = 2000;    // milliseconds, 0 = off
    int trackNameJustification = 36; // juce::Justification flags: centred
    juce::MidiMessage midiMessage;
    int midiEventPosition = 0;
    RelaxedAtomic<bool> midiCcEnabled { false };
    int startStopCc = -1; // set by the data-folder loader before processing starts
    OwnedWindow<PClockMatrixWindow> clockMatrixWindow;
    bool showRandomColumn = false;
    std::vector<OwnedWindow<FullScreenFlashWindow>> flashWindows;
    std::atomic<int> auditionTrack { -1 };
    int auditionSoundIndex = 0; // written before auditionTrack
    bool pcKeyEditing = false;
    int keyCursorHalf = 0;
    bool autoNextStep = true;
    int keyCursorTrack = 0;
    int keyCursorStep = 0;
    TrackSound* selectedSound = nullptr;
    std::atomic<int> removeSoundIndex { -1 };
    int removeSoundTrack = 0;       // written before removeSoundIndex
    MidiOutputBuffer midiOutBuffer; // sized by the constructor and prepareToPlay
    int horizontalDivider = 4;
    RelaxedAtomic<bool> playAnimation { true };
    std::atomic<bool> clearAllSoundsRequest { false };

    // One bit per track whose playing voices take their loop fade step again from their own sounds' loopDecay
    // (the sound panel sets it after changing a loop decay); the voices belong to the audio thread.
    std::atomic<juce::uint32> loopDecayRequests { 0 };
    std::atomic<int> flashWindowToClose { -1 };
    bool showKeyEditingMessage = true;
    int trackSelector = 0;
    RelaxedAtomic<int> midiChannel { 0 }; // 1..16, 0 = omni
    OwnedWindow<juce::AlertWindow> settingsWindow;
    bool reopenSettings = false;
    int dividerStyle = 4; // 0..5, shown "A".."F"
    std::atomic<int> transportRequest { (int) TransportRequest::none };
    std::atomic<bool> transportDisplayRequest { false };
    std::atomic<bool> playColumnRequest { false };
    std::atomic<juce::uint32> flashRequests { 0 };
    std::atomic<juce::uint32> euclideanRequests { 0 };

    /** When the audio thread last produced a block with output channels (the millisecond counter, 0 = never). */
    std::atomic<juce::uint32> lastOutputBlockTime { 0 };

    /** How long a running device may go between two blocks: longer than any block a device plays. */
    static constexpr juce::uint32 outputBlockTimeout = 2000;

    /** Seconds of audio between two readings of the time into lastOutputBlockTime, and the samples played since
        the last one. [audio thread] */
    static constexpr double outputTimeInterval = 0.1;
    int samplesSinceOutputTime = 0;

    /** Set by the standalone program before its device opens: the thread that calls processBlock runs nothing
        but the program's own audio, so the denormal flags set for the first block may stay (DenormalGuard). */
    std::atomic<bool> audioThreadIsOwn { false };

    /** TrackSound::swapRequestsRaised when the audio thread last went through the sounds' swap requests. */
    std::uint32_t swapRequestsSeen = 0;

    /** True when an audio device has played a block with outputs lately, so a transport request would be served
        and heard. Only the standalone program owns its device; in other hosts this is always true. [message
        thread] */
    bool isAudioOutputRunning() const;

    juce::MemoryBlock keptState;

    // The sound loaders' failures: shown one by one, or collected while a state loads and kept until the editor
    // shows them as one message.
    SoundLoadReport soundLoadReport;

    /** What the last state load has to say beyond its sounds (a state cut short), until an editor shows it; empty
        when nothing. [message thread] */
    juce::String stateLoadNotice;
    InterfaceHooks interfaceHooks; // filled by the interface; every hook may be empty

    // The editor's request counters, kept here so the audio thread never has to reach the editor.
    std::atomic<int> refreshRequests { 0 };
    std::atomic<int> patternLabelRequests { 0 };

    // How a message-thread handler waits for the audio thread: every 100 ms, at most 40 rounds.
    int requestWaitIntervalMs = 100;
    int requestWaitRounds = 40;

    static constexpr const char* dataFolderMissingMessage =
        "Click here to find the location of the Data folder.\n(it should contain the sounds and skins folders)";

private:
    // The requests the audio thread serves; also served by waitForSoundRequests while processing is suspended.
    void serveClearAllRequest() noexcept;
    void serveSwapRequests (int track) noexcept;
    void serveAuditionRequest (int track) noexcept;
    void serveRemoveRequest() noexcept;
    void serveLoopDecayRequests() noexcept;

    void copyBackUndoEntry (UndoEntry& entry, int copyIndex);

    void handleMidiEvent (const juce::MidiMessage& message) noexcept;
    void sendTrackHit (int track, float velocity, int samplePosition) noexcept;
    void sendStopNoteOffs (int samplePosition) noexcept;

    std::atomic<bool> editorActive { false };
    std::atomic<bool> holdSoundLoads { false };
    std::atomic<int> soundDataHolds { 0 };

    // What the rate converter asks of its owner.
    double soundsSampleRate() const noexcept override { return (double) sampleRate.load(); }
    SequencerTrack* soundTracks() noexcept override { return sequencer.tracks; }
    bool soundDataHeldElsewhere() const noexcept override { return isSoundDataHeld(); }
    bool soundLoadsHeldOff() const noexcept override { return soundLoadsHeld(); }
    bool soundListsMayChange() const noexcept override;
    bool soundsPlaying() const override { return isAudioOutputRunning(); }
    void holdSoundProcessing (bool held) override { suspendProcessing (held); }
    bool soundProcessingHeld() const noexcept override { return isSuspended(); }
    void serveSoundRequests() override { waitForSoundRequests(); }
    void reportSoundLoadFailures (std::vector<SoundLoadFailure> failures) override;

public:
    // Last, so that its work stops before anything it reads goes.
    SoundRateConverter rateConverter { *this };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeloxKvt1AudioProcessor)
};
