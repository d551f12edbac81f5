// Writes the plug-in state stream. [message thread]

#include "engine/processor/PluginProcessor.h"
#include "engine/state/StateStreamFormat.h"

namespace
{
    void writeSamples (juce::OutputStream& out, const juce::AudioBuffer<float>& samples)
    {
        const int numSamples = samples.getNumSamples();

        if (numSamples <= 0)
            return;

        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        {
            const float* data = samples.getReadPointer (channel);
#if JUCE_LITTLE_ENDIAN
            out.write (data, (size_t) numSamples * sizeof (float)); // one write per channel
#else
            for (int i = 0; i < numSamples; ++i)
                out.writeFloat (data[i]);
#endif
        }
    }

    void writeSound (juce::OutputStream& out, const TrackSound& sound, bool withSamples)
    {
        out.writeString (sound.path);
        out.writeInt (sound.containerIndex);

        if (withSamples)
        {
            // The data the sound was given, at its own rate, where what plays was converted from it: a session
            // saved and opened again at other rates plays the same samples. Otherwise the newest samples: a swap
            // that is still pending holds the ones that will play.
            const auto& samples = sound.original != nullptr ? sound.original->samples : sound.newestSamples();
            const auto rate = sound.original != nullptr ? (float) sound.original->sampleRate : sound.sampleRate;

            out.writeBool (true);
            out.writeInt (StateStreamFormat::embeddedRateField (rate));
            out.writeInt (samples.getNumChannels());
            out.writeInt (samples.getNumSamples());
            writeSamples (out, samples);
        }

        out.writeFloat (sound.velocityLow);
        out.writeFloat (sound.velocityHigh);
        out.writeFloat (sound.volume);
        out.writeFloat (sound.pan);
        out.writeBool (sound.looped);
        out.writeFloat (sound.loopDecay);
    }

    void writeTrack (juce::OutputStream& out, const SequencerTrack& track, const Sequencer& sequencer, bool withSamples)
    {
        for (float value : { track.speed, track.volume, track.pan, track.attack, track.decay })
            out.writeFloat (value);

        out.writeBool (track.mute);
        out.writeBool (track.solo);
        out.writeBool (track.reverse);
        out.writeString (track.name);
        out.writeBool (track.useAccent);
        out.writeInt (track.outputBus);
        out.writeString (track.lastSoundFolder);
        out.writeInt (track.playStyle);
        out.writeInt (track.midiOutChannel);
        out.writeInt (track.midiOutNote);

        for (float value : { track.rndVelMin, track.rndVelMax, track.euclideanOffset, track.euclideanBeats })
            out.writeFloat (value);

        out.writeBool (false); // reserved
        out.writeFloat (track.probability);

        out.writeInt (track.getNumSounds());

        for (auto& sound : track.sounds)
            writeSound (out, *sound, withSamples);

        for (int pattern = 0; pattern < EngineLimits::numPatterns; ++pattern)
        {
            out.writeInt (sequencer.maxVariations[pattern]);
            out.writeInt (sequencer.maxSteps[pattern]);
            out.writeInt (sequencer.nextPattern[pattern]);
            out.writeInt (sequencer.loopPattern[pattern]);
            out.write (track.steps.pattern (pattern), EngineLimits::bytesPerPattern);
        }
    }
} // namespace

void PeloxKvt1AudioProcessor::writeState (juce::OutputStream& out)
{
    // The audio thread changes a track's list of sounds only on a remove or clear-all request, and flips a
    // sound's buffers only on a swap request; none can be made while this runs on the message thread. When one
    // is pending, processing is held off for the write, so the lists and buffers stay as they are read.
    const bool holdProcessing = hasPendingSoundRequests() && ! isSuspended();

    if (holdProcessing)
        suspendProcessing (true);

    out.writeString (StateStreamFormat::headerText);
    out.writeInt (StateStreamFormat::currentVersion);

    out.writeBool (embeddedAudio);
    out.writeBool (fullScreenMode);
    out.writeInt (sequencer.internalBpm);
    out.writeBool (sequencer.useInternalBpm);
    out.writeBool (sequencer.editAllVariations);
    out.writeBool (sequencer.showMuteSoloColumn);
    out.writeBool (sequencer.showEditColumn);
    out.writeInt (sequencer.currentPattern);
    out.writeInt (sequencer.reserved1);
    out.writeInt (sequencer.reserved2);
    out.writeBool (accentsEnabled);
    out.writeInt (trackNameShowTime);
    out.writeInt (trackNameJustification);
    out.writeInt (sequencer.clockTriggerMode);
    out.writeInt (sequencer.remotePatternMode);
    out.writeBool (midiCcEnabled);
    out.writeByte ((char) dividerStyle);
    out.writeInt (horizontalDivider);
    out.writeBool (playAnimation);
    out.writeBool (showRandomColumn);
    out.writeInt (midiChannel);
    out.writeBool (showRedSections);

    for (bool tick : sequencer.clockMatrix)
        out.writeBool (tick);

    for (auto& track : sequencer.tracks)
        writeTrack (out, track, sequencer, embeddedAudio);

    out.write (sequencer.accentSteps.bytes.data(), sequencer.accentSteps.bytes.size());

    out.writeInt ((int) flashWindows.size());

    for (auto& window : flashWindows)
    {
        const auto record = (window != nullptr && interfaceHooks.describeFlashWindow)
                                ? interfaceHooks.describeFlashWindow (*window)
                                : FlashWindowRecord();
        record.write (out);
    }

    if (holdProcessing)
        suspendProcessing (false);
}
