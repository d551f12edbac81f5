#include "engine/processor/PluginProcessor.h"
#include "engine/platform/RegistryStandIn.h"

PeloxKvt1AudioProcessor::PeloxKvt1AudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), false)),
      sequencer (*this, sampleRate, hostBpm)
{
    midiOutBuffer.reserve (MidiOutputBuffer::defaultSampleRate, MidiOutputBuffer::defaultMaximumBlockSize);

    // The standalone program restores its session before its device opens: the sounds wait for its rate.
    holdSoundLoads.store (wrapperType == wrapperType_Standalone);

    auto registryValue = readRegistryString ("Data Path", {}, registryProblem);

    if (registryValue.isNotEmpty())
        dataPath = juce::File::addTrailingSeparator (registryValue);

    const bool folderIsValid =
        registryValue.isNotEmpty() && juce::File (dataPath).exists() && juce::File (dataPath + "Skins").exists();

    if (folderIsValid)
    {
        loadSettingsAndSkin();
    }
    else
    {
        dataPath = {};
        dataFolderMessage = dataFolderMissingMessage;

        if (registryProblem.isNotEmpty())
            dataFolderMessage = registryProblem + "\n\n" + dataFolderMessage;
    }
}

PeloxKvt1AudioProcessor::~PeloxKvt1AudioProcessor()
{
    if (isLoaded() && settingsFile != nullptr)
    {
        settingsFile->setValue ("Fullscreen", fullScreenMode);
        settingsFile->saveIfNeeded();
    }

    // The members go in reverse order of declaration: the windows first, the sequencer last.
}

void PeloxKvt1AudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate.store ((float) newSampleRate);

    // The framework never runs processBlock during prepareToPlay, so the MIDI output storage can be replaced.
    midiOutBuffer.reserve (newSampleRate, maximumExpectedSamplesPerBlock);

    // Sounds made for another rate are made again for this one, off the audio thread; and sounds waiting for the
    // device's rate now have it.
    holdSoundLoads.store (false);
    rateConverter.soundsMayNeedWork();
}

void PeloxKvt1AudioProcessor::releaseSoundLoads()
{
    holdSoundLoads.store (false);
    rateConverter.soundsMayNeedWork();
}

bool PeloxKvt1AudioProcessor::isAudioOutputRunning() const
{
    if (wrapperType != wrapperType_Standalone)
        return true;

    const auto last = lastOutputBlockTime.load (std::memory_order_relaxed);
    return last != 0 && juce::Time::getMillisecondCounter() - last < outputBlockTimeout;
}

bool PeloxKvt1AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty())
        return false;

    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void PeloxKvt1AudioProcessor::clearUndoHistory()
{
    while (! undoHistory.empty())
        undoHistory.pop_back();
}

void PeloxKvt1AudioProcessor::requestEditorRefresh() noexcept
{
    if (isEditorActive())
        refreshRequests.fetch_add (1);
}

void PeloxKvt1AudioProcessor::requestEditorPatternLabel() noexcept
{
    if (isEditorActive())
        patternLabelRequests.fetch_add (1);
}

//==============================================================================
bool PeloxKvt1AudioProcessor::hasPendingSoundRequests() const noexcept
{
    if (clearAllSoundsRequest.load() || removeSoundIndex.load() != -1 || auditionTrack.load() != -1)
        return true;

    // No remove or clear-all is pending, so the audio thread is not changing any track's list of sounds.
    for (auto& track : sequencer.tracks)
        for (auto& sound : track.sounds)
            if (sound->isSwapRequested())
                return true;

    return false;
}

bool PeloxKvt1AudioProcessor::waitForSoundRequests()
{
    for (int round = 0; round < requestWaitRounds; ++round)
    {
        if (! hasPendingSoundRequests())
            return true;

        juce::Thread::sleep (requestWaitIntervalMs);
    }

    if (! hasPendingSoundRequests())
        return true;

    // The audio thread is not running: serve the requests here, with processing held off, so none of them can
    // fire later on a list of sounds that has changed meanwhile.
    suspendProcessing (true);
    serveClearAllRequest();

    for (int track = 0; track < EngineLimits::numTracks; ++track)
    {
        serveSwapRequests (track);
        serveAuditionRequest (track);
    }

    serveRemoveRequest();

    suspendProcessing (false);
    return false;
}

//==============================================================================
bool PeloxKvt1AudioProcessor::soundListsMayChange() const noexcept
{
    // The audio thread deletes sounds only for these requests.
    return clearAllSoundsRequest.load() || removeSoundIndex.load() != -1;
}

void PeloxKvt1AudioProcessor::reportSoundLoadFailures (std::vector<SoundLoadFailure> failures)
{
    soundLoadReport.addToPending (std::move (failures));
    requestEditorRefresh();
}
