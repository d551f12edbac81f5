// The audio block: requests, tempo, then sample by sample MIDI input, the clock, hits, the requests that touch
// one track's sounds, voices and the copy of the bus accumulators to the output; the samples between two events
// are rendered as one run. [audio thread]

#include "engine/processor/DenormalGuard.h"
#include "engine/processor/PluginProcessor.h"

namespace
{
    constexpr double minimumHostBpm = 20.0; // a host tempo must be above this to be taken
    constexpr int allNotesOffController = 123;
    constexpr int numMidiChannels = 16;

    // Only short messages (notes, controllers) drive the engine; longer ones are never copied on this thread.
    constexpr int longestHandledMessage = 3;
} // namespace

void PeloxKvt1AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const DenormalGuard noDenormals (audioThreadIsOwn.load (std::memory_order_relaxed));

    if (! settingsLoaded.load (std::memory_order_acquire))
        return;

    midiOutBuffer.clear();
    const float currentRate = (float) getSampleRate();

    // The time is read once every outputTimeInterval of audio (a clock read costs more than the rest of a small
    // block's fixed work), and at the first block after it was cleared: the message thread asks only whether a
    // block came within outputBlockTimeout, far longer.
    if (buffer.getNumChannels() > 0 && getTotalNumOutputChannels() > 0)
    {
        samplesSinceOutputTime += buffer.getNumSamples();

        if (samplesSinceOutputTime >= (double) currentRate * outputTimeInterval ||
            lastOutputBlockTime.load (std::memory_order_relaxed) == 0)
        {
            lastOutputBlockTime.store (juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter()),
                                       std::memory_order_relaxed);
            samplesSinceOutputTime = 0;
        }
    }

    if (clearAllSoundsRequest.load())
        serveClearAllRequest();

    if (loopDecayRequests.load() != 0)
        serveLoopDecayRequests();

    // Stored only when it changed: a store for every block would cost a locked exchange each.
    if (currentRate > 0.0f && currentRate != sampleRate.load (std::memory_order_relaxed))
        sampleRate.store (currentRate);

    if (auto* playHead = getPlayHead())
        if (auto position = playHead->getPosition())
            if (auto bpm = position->getBpm(); bpm.hasValue() && *bpm > minimumHostBpm && std::isfinite (*bpm))
                hostBpm = (float) *bpm;

    const int numOutputs =
        juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels(), (int) EngineLimits::numBusChannels);

    for (int channel = 0; channel < numOutputs; ++channel)
        outputChannels[channel] = buffer.getWritePointer (channel);

    // Most blocks find no request: a load spares them the exchange.
    const auto request = transportRequest.load (std::memory_order_relaxed) == (int) TransportRequest::none
                             ? TransportRequest::none
                             : (TransportRequest) transportRequest.exchange ((int) TransportRequest::none);

    switch (request)
    {
        case TransportRequest::start: sequencer.start(); break;
        case TransportRequest::stop: sequencer.stop(); break;
        case TransportRequest::restart:
            sequencer.stop();
            sequencer.start();
            break;
        case TransportRequest::none: break;
    }

    auto nextMidiEvent = midiMessages.cbegin();
    const auto midiEnd = midiMessages.cend();
    const int numSamples = buffer.getNumSamples();

    // The channels of the buses that reach the output are mixed straight into it; the others into busRuns.
    float* runChannels[EngineLimits::numBusChannels];

    for (int channel = numOutputs; channel < EngineLimits::numBusChannels; ++channel)
        runChannels[channel] = busRuns[channel];

    // The block goes in runs. A run's first sample takes its MIDI events, advances the clock with its hits and
    // serves the requests; then the run goes on for as long as the following samples bring neither a MIDI event
    // nor a clock event, and every voice renders the whole run at once. Each sample's arithmetic (the bus
    // accumulators start at 0 and take the voices in track and list order) is that of one sample at a time, so
    // the output does not depend on where the runs or the blocks begin.
    bool clockEventAtRunStart = false; // found by the previous run's look-ahead, which already ticked the clock

    for (int runStart = 0; runStart < numSamples;)
    {
        for (; nextMidiEvent != midiEnd && (*nextMidiEvent).samplePosition <= runStart; ++nextMidiEvent)
        {
            const auto event = *nextMidiEvent;

            if (event.numBytes > longestHandledMessage)
                continue;

            midiEventPosition = runStart;
            midiMessage = juce::MidiMessage (event.data, event.numBytes, (double) runStart);
            handleMidiEvent (midiMessage);
        }

        const bool clockEvent = clockEventAtRunStart || (sequencer.playing && sequencer.clockTick());
        clockEventAtRunStart = false;

        if (clockEvent)
        {
            for (int track = 0; track < EngineLimits::numTracks; ++track)
            {
                const float velocity = sequencer.getStepVelocity (track);

                if (velocity > 0.0f)
                    sendTrackHit (track, velocity, runStart);
            }

            if (playAnimation)
                playColumnRequest.store (true);
        }

        // The tracks are gone through, in the order of their requests, only when a request waits: most runs
        // find none. A swap asked for after the count was read is seen at the next run.
        const auto swapsRaised = TrackSound::swapRequestsRaised.load (std::memory_order_acquire);
        const bool swapsWaiting = swapsRaised != swapRequestsSeen;

        if (swapsWaiting || auditionTrack.load (std::memory_order_relaxed) != -1 ||
            removeSoundIndex.load (std::memory_order_relaxed) != -1)
        {
            swapRequestsSeen = swapsRaised;

            for (int trackIndex = 0; trackIndex < EngineLimits::numTracks; ++trackIndex)
            {
                if (swapsWaiting)
                    serveSwapRequests (trackIndex);

                serveAuditionRequest (trackIndex);

                if (trackIndex == 0)
                    serveRemoveRequest();
            }
        }

        // A stop's note-offs go at the sample of the stop, after that sample's own events.
        if (sequencer.allNotesOffRequest.load())
            sendStopNoteOffs (runStart);

        // The run goes on up to the next MIDI event, and up to the next clock event, whose sample starts the
        // next run.
        int lookAheadEnd = juce::jmin (numSamples, runStart + maxRunLength);

        if (nextMidiEvent != midiEnd)
            lookAheadEnd = juce::jmin (lookAheadEnd, juce::jmax (runStart + 1, (*nextMidiEvent).samplePosition));

        int runEnd = lookAheadEnd;

        if (sequencer.playing && lookAheadEnd > runStart + 1)
        {
            bool eventAhead = false;
            const int advanced = sequencer.advanceClock (lookAheadEnd - (runStart + 1), eventAhead);

            if (eventAhead)
            {
                runEnd = runStart + advanced;
                clockEventAtRunStart = true;
            }
        }

        const int runLength = runEnd - runStart;

        for (int channel = 0; channel < numOutputs; ++channel)
            runChannels[channel] = outputChannels[channel] + runStart;

        // Only the buses some track plays into are cleared and mixed; the others stay silent for the run.
        bool busInUse[EngineLimits::numBuses] {};

        for (auto& track : sequencer.tracks)
        {
            if (track.voices.isEmpty())
                continue;

            const int bus = track.clampedOutputBus();
            float* const left = runChannels[2 * bus];
            float* const right = runChannels[2 * bus + 1];

            if (! busInUse[bus])
            {
                std::fill (left, left + runLength, 0.0f);
                std::fill (right, right + runLength, 0.0f);
                busInUse[bus] = true;
            }

            bool anyFinished = false;
            TrackVoice::TrackRun trackRun (track, left, right, runLength);

            for (auto& voice : track.voices)
                anyFinished = voice.renderRun (trackRun) || anyFinished;

            if (anyFinished)
                track.voices.removeFinished();
        }

        for (int channel = 0; channel < numOutputs; ++channel)
            if (! busInUse[channel / 2])
                std::fill (runChannels[channel], runChannels[channel] + runLength, 0.0f);

        for (int channel = 0; channel < EngineLimits::numBusChannels; ++channel)
            busAccumulators[channel] = busInUse[channel / 2] ? runChannels[channel][runLength - 1] : 0.0f;

        runStart = runEnd;
    }

    if (sequencer.allNotesOffRequest.load())
        sendStopNoteOffs (0);

    // When the engine made events, the host receives only those, in the buffer it passed for this block; the
    // incoming ones are dropped. Otherwise the incoming events pass through. See MidiOutputBuffer::handTo for
    // when the host's buffer may grow.
    if (! midiOutBuffer.isEmpty())
        midiOutBuffer.handTo (midiMessages);
}

void PeloxKvt1AudioProcessor::sendTrackHit (int trackIndex, float velocity, int samplePosition) noexcept
{
    auto& track = sequencer.tracks[trackIndex];
    track.trigger (velocity, busAccumulators, sequencer, -1);

    // A hit whose two events do not fit is not sent at all, and lastMidiNote keeps the note that is sounding,
    // so the next note-off still ends it.
    if (const int channel = track.midiOutChannel; channel != -1 && midiOutBuffer.hasRoomForHit())
    {
        const int note = track.clampedMidiOutNote();
        midiOutBuffer.add (juce::MidiMessage::noteOff (channel + 1, track.lastMidiNote), samplePosition);
        midiOutBuffer.add (juce::MidiMessage::noteOn (channel + 1, note, juce::jlimit (0.0f, 1.0f, velocity)),
                           samplePosition);
        track.lastMidiNote = note;
    }

    flashRequests.fetch_or (1u << (unsigned) trackIndex);
}

void PeloxKvt1AudioProcessor::sendStopNoteOffs (int samplePosition) noexcept
{
    sequencer.allNotesOffRequest.store (false);

    int tracksWithChannel = 0;

    for (auto& track : sequencer.tracks)
        if (track.midiOutChannel != -1)
            ++tracksWithChannel;

    // A stop is sent whole or not at all. Hits always leave room for one, so a stop that follows a note-on of
    // this block always fits; one that does not fit follows only stops, whose note-offs were sent.
    if (! midiOutBuffer.hasRoomFor (2 * tracksWithChannel + numMidiChannels))
        return;

    for (auto& track : sequencer.tracks)
    {
        if (const int channel = track.midiOutChannel; channel != -1)
        {
            midiOutBuffer.add (juce::MidiMessage::noteOff (channel + 1, track.lastMidiNote), samplePosition);
            midiOutBuffer.add (juce::MidiMessage::noteOff (channel + 1, track.clampedMidiOutNote()), samplePosition);
        }
    }

    for (int channel = 1; channel <= numMidiChannels; ++channel)
        midiOutBuffer.add (juce::MidiMessage::controllerEvent (channel, allNotesOffController, 0), samplePosition);
}

//==============================================================================
void PeloxKvt1AudioProcessor::serveClearAllRequest() noexcept
{
    // Requests that change a track's list of sounds are reset only after the work, so a message thread
    // waiting for them never touches a list the audio thread is still changing.
    if (! clearAllSoundsRequest.load())
        return;

    for (auto& track : sequencer.tracks)
    {
        track.clearVoices();
        track.clearSounds();
    }

    clearAllSoundsRequest.store (false);
}

void PeloxKvt1AudioProcessor::serveSwapRequests (int trackIndex) noexcept
{
    auto& track = sequencer.tracks[trackIndex];
    bool anySwapped = false;

    for (auto& sound : track.sounds)
    {
        // Only the loader sets the request, and never while it is pending, so a load and a store serve it
        // (cheaper than an exchange at every sound and sample). The request is reset after the flip: a message
        // thread that sees it served also sees the new active buffer, and loads into the other one.
        if (sound->swapRequest.load (std::memory_order_acquire))
        {
            sound->activeBuffer = 1 - sound->activeBuffer;
            sound->swapRequest.store (false, std::memory_order_release);
            anySwapped = true;
        }
    }

    if (anySwapped)
        track.clearVoices();
}

void PeloxKvt1AudioProcessor::serveAuditionRequest (int trackIndex) noexcept
{
    if (auditionTrack.load() != trackIndex)
        return;

    sequencer.tracks[trackIndex].trigger (1.0f, busAccumulators, sequencer, auditionSoundIndex);
    auditionTrack.store (-1);
}

void PeloxKvt1AudioProcessor::serveRemoveRequest() noexcept
{
    const int soundIndex = removeSoundIndex.load();

    if (soundIndex == -1)
        return;

    if (juce::isPositiveAndBelow (removeSoundTrack, EngineLimits::numTracks))
    {
        auto& track = sequencer.tracks[removeSoundTrack];
        track.clearVoices();

        if (juce::isPositiveAndBelow (soundIndex, track.getNumSounds()))
            track.sounds.erase (track.sounds.begin() + soundIndex); // deletes the sound; keeps the storage
    }

    removeSoundIndex.store (-1);
}

void PeloxKvt1AudioProcessor::serveLoopDecayRequests() noexcept
{
    const auto tracks = loopDecayRequests.exchange (0);

    for (int trackIndex = 0; trackIndex < EngineLimits::numTracks; ++trackIndex)
    {
        if ((tracks & (1u << (unsigned) trackIndex)) == 0)
            continue;

        auto& track = sequencer.tracks[trackIndex];

        for (auto& voice : track.voices)
            if (auto* sound = track.getSound (voice.soundIndex))
                voice.loopDecayStep = TrackVoice::loopDecayStepFor (sound->loopDecay);
    }
}
