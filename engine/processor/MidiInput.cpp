// MIDI input: the channel filter, clock trigger modes, remote pattern selection and the controller map.
// Each event is handled at its own sample, before that sample's clock (processBlock calls in that order).
// [audio thread]

#include "engine/processor/PluginProcessor.h"

namespace
{
    constexpr int shortMessageBytes = 3; // status, note or controller number, velocity or value
    constexpr float controllerMaximum = 127.0f;

    // Remote pattern selection by note number: notes from the first one up to the last select patterns.
    constexpr int firstPatternNote = 48;
    constexpr int lastPatternNote = 111;

    // Remote pattern selection by controller number, by controller value, and by next/previous controllers.
    constexpr int firstPatternController = 2;
    constexpr int lastPatternController = 63;
    constexpr int patternValueController = 2;
    constexpr int previousPatternController = 20;
    constexpr int nextPatternController = 21;

    // Clock note velocities: mode 3 ticks above this, modes 4 and 5 tick below the other; the rest resets.
    constexpr int lowestTickVelocity = 20;
    constexpr int highestTickVelocity = 120;

    // Scaling of a controller's 0..1 value onto the track parameters it drives.
    constexpr float maximumVolume = 2.0f;
    constexpr float maximumSpeed = 4.0f;
    constexpr float maximumEuclideanBeats = 16.0f;
    constexpr float maximumEuclideanOffset = 15.0f;

    constexpr int lastPattern = EngineLimits::numPatterns - 1;

    /** Selects a pattern remotely: queued while playing, current at once while stopped. */
    void selectPattern (PeloxKvt1AudioProcessor& processor, int target) noexcept
    {
        auto& sequencer = processor.sequencer;
        sequencer.previousPattern = sequencer.currentPattern;
        target = juce::jlimit (0, lastPattern, target);

        if (sequencer.playing)
            sequencer.queuedPattern = target;
        else
            sequencer.currentPattern = target;

        processor.requestEditorRefresh();
    }

    /** Moves the pattern one place down (-1) or up (+1), within the four patterns. */
    void stepPattern (PeloxKvt1AudioProcessor& processor, int direction) noexcept
    {
        auto& sequencer = processor.sequencer;
        sequencer.previousPattern = sequencer.currentPattern;

        auto& moved = sequencer.playing ? sequencer.queuedPattern : sequencer.currentPattern;
        const int base = (sequencer.playing && sequencer.queuedPattern == -1) ? sequencer.currentPattern : moved;

        if (const int target = base + direction; juce::isPositiveAndNotGreaterThan (target, lastPattern))
            moved = target;

        processor.requestEditorRefresh();
    }

    void handleNoteOn (PeloxKvt1AudioProcessor& processor, int note, int velocity) noexcept
    {
        auto& sequencer = processor.sequencer;

        if (sequencer.remotePatternMode == RemotePatternMode::noteNumber && firstPatternNote <= note &&
            note <= lastPatternNote)
            selectPattern (processor, note - firstPatternNote);

        const int mode = sequencer.clockTriggerMode;

        switch (mode)
        {
            case ClockTriggerMode::noteOnOff:
                sequencer.start();
                processor.requestEditorRefresh();
                break;

            case ClockTriggerMode::noteOnPlayOnce:
                sequencer.playOnce = true;
                sequencer.start();
                processor.requestEditorRefresh();
                break;

            case ClockTriggerMode::notes32VelBelow20Resets:
            case ClockTriggerMode::notes32VelAbove120Resets:
            case ClockTriggerMode::notes16OnOffVelAbove120Resets:
            {
                const bool isTick = mode == ClockTriggerMode::notes32VelBelow20Resets ? velocity > lowestTickVelocity
                                                                                      : velocity < highestTickVelocity;

                if (isTick && sequencer.playing)
                {
                    sequencer.midiTickPending = true;
                    break;
                }

                if (! isTick)
                    sequencer.stop();

                // The first clock call after the start plays step 0 and takes the pending tick with it.
                sequencer.start();
                sequencer.midiTickPending = true;
                processor.requestEditorRefresh();
                break;
            }

            default: break;
        }
    }

    void handleNoteOff (PeloxKvt1AudioProcessor& processor) noexcept
    {
        auto& sequencer = processor.sequencer;

        if (sequencer.clockTriggerMode == ClockTriggerMode::noteOnOff)
        {
            sequencer.stop();
            processor.requestEditorRefresh();
        }
        else if (sequencer.clockTriggerMode == ClockTriggerMode::notes16OnOffVelAbove120Resets)
        {
            sequencer.midiTickPending = true; // a note's end is the second 1/32 of its 1/16
        }
    }

    bool switchValue (bool current, bool toggles, float normalised) noexcept
    {
        return toggles ? ! current : normalised > 0.0f;
    }

    /** The rows of the controller map that listen to this controller number, track by track. */
    void applyControllerMap (PeloxKvt1AudioProcessor& processor, int controller, float normalised) noexcept
    {
        for (int trackIndex = 0; trackIndex < EngineLimits::numTracks; ++trackIndex)
        {
            auto& track = processor.sequencer.tracks[trackIndex];

            // Each row that changes a control the editor shows asks it for a refresh.
            auto applyValue = [&] (int mappedController, RelaxedAtomic<float>& parameter, float value)
            {
                if (mappedController == controller)
                {
                    parameter = value;
                    processor.requestEditorRefresh();
                }
            };

            auto applySwitch = [&] (int mappedController, RelaxedAtomic<bool>& parameter, bool toggles)
            {
                if (mappedController == controller)
                {
                    parameter = switchValue (parameter, toggles, normalised);
                    processor.requestEditorRefresh();
                }
            };

            // The Euclidean values stay fractional while the controller moves; the generator truncates them.
            auto applyEuclidean = [&] (int mappedController, RelaxedAtomic<float>& parameter, float value)
            {
                if (mappedController == controller && parameter != value)
                {
                    parameter = value;
                    processor.euclideanRequests.fetch_or (1u << (unsigned) trackIndex);
                }
            };

            applyValue (track.attackCc, track.attack, normalised);
            applyValue (track.decayCc, track.decay, normalised);
            applyValue (track.volumeCc, track.volume, maximumVolume * normalised);
            applyValue (track.panCc, track.pan, 2.0f * normalised - 1.0f);
            applyValue (track.speedCc, track.speed, maximumSpeed * normalised);
            applySwitch (track.reverseCc, track.reverse, track.reverseToggle);
            applySwitch (track.muteCc, track.mute, track.muteToggle);
            applySwitch (track.soloCc, track.solo, track.soloToggle);
            applyEuclidean (track.euclideanBeatsCc, track.euclideanBeats, maximumEuclideanBeats * normalised);
            applyValue (track.probabilityCc, track.probability, normalised);
            applyEuclidean (track.euclideanOffsetCc, track.euclideanOffset, maximumEuclideanOffset * normalised);

            if (track.soundsLoopedCc == controller)
                for (auto& sound : track.sounds)
                    sound->looped = switchValue (sound->looped, track.loopToggle, normalised);

            if (track.loopDecayCc == controller)
            {
                for (auto& sound : track.sounds)
                    sound->loopDecay = normalised;

                const double fadeStep = TrackVoice::loopDecayStepFor (normalised);

                for (auto& voice : track.voices)
                    if (voice.isLooped())
                        voice.loopDecayStep = fadeStep;
            }
        }
    }

    void handleController (PeloxKvt1AudioProcessor& processor, int controller, int value) noexcept
    {
        auto& sequencer = processor.sequencer;

        if (processor.midiCcEnabled)
        {
            if (controller == processor.startStopCc)
            {
                if (sequencer.playing)
                    sequencer.stop();
                else
                    sequencer.start();
            }

            applyControllerMap (processor, controller, (float) value / controllerMaximum);
        }

        switch (sequencer.remotePatternMode)
        {
            case RemotePatternMode::ccNumber:
                if (firstPatternController <= controller && controller <= lastPatternController)
                    selectPattern (processor, controller - firstPatternController);
                break;

            case RemotePatternMode::ccValue:
                if (controller == patternValueController)
                    selectPattern (processor, value / 2); // two controller values per pattern
                break;

            case RemotePatternMode::ccNextPrevious:
                if (controller == previousPatternController)
                    stepPattern (processor, -1);
                else if (controller == nextPatternController)
                    stepPattern (processor, 1);
                break;

            default: break;
        }
    }
} // namespace

void PeloxKvt1AudioProcessor::handleMidiEvent (const juce::MidiMessage& message) noexcept
{
    if (midiChannel != 0 && message.getChannel() != midiChannel)
        return;

    // A note or controller cut short by the host carries no number or value to act on.
    if (message.getRawDataSize() < shortMessageBytes)
        return;

    if (message.isNoteOn())
        handleNoteOn (*this, message.getNoteNumber(), message.getVelocity());
    else if (message.isNoteOff())
        handleNoteOff (*this);
    else if (message.isController())
        handleController (*this, message.getControllerNumber(), message.getControllerValue());
}
