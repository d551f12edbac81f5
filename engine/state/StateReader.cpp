// Reads the plug-in state stream of any version. Nothing in a stream is trusted: every count is bounded by the
// bytes left, every float that is not finite gets its field's default, and every field with a range is clamped
// into it, so a damaged stream leaves a consistent state. [message thread, processing suspended]

#include "engine/processor/PluginProcessor.h"
#include "engine/sounds/SoundFileLoader.h"
#include "engine/sounds/SoundLimits.h"
#include "engine/state/StateStreamFormat.h"
#include "engine/state/StreamText.h"

#include <cmath>
#include <limits>

namespace
{
    namespace Added = StateStreamFormat::Added;

    constexpr int minimumBpm = 20;
    constexpr int maximumBpm = 999;
    constexpr int maximumMidiChannel = 16; // input filter: 1..16, 0 = omni
    constexpr int maximumDividerStyle = 5;
    constexpr int maximumMidiOutChannel = 15; // output: 0..15, -1 = none
    constexpr int maximumMidiNote = 127;
    constexpr float maximumSpeed = 4.0f;
    constexpr float maximumTrackVolume = 2.0f;
    constexpr float maximumSoundVolume = 4.0f;
    constexpr int sampleBytes = (int) sizeof (float);

    class StateReader
    {
    public:
        StateReader (PeloxKvt1AudioProcessor& processorToFill, juce::InputStream& input)
            : processor (processorToFill), sequencer (processorToFill.sequencer), in (input)
        {
        }

        void read()
        {
            skipStreamText (in); // header: not compared
            version = in.readInt();

            readHead();

            for (auto& tick : sequencer.clockMatrix)
                tick = in.readBool();

            for (int track = 0; track < EngineLimits::numTracks; ++track)
                readTrack (sequencer.tracks[track]);

            readBytes (sequencer.accentSteps.bytes.data(), EngineLimits::bytesPerRow);

            if (version >= Added::loopsAndFlashWindows)
                readFlashWindows();
        }

    private:
        bool has (int addedIn) const noexcept { return version >= addedIn; }

        juce::int64 bytesLeft() const { return juce::jmax ((juce::int64) 0, in.getNumBytesRemaining()); }

        /** A count that the bytes left could hold, each item taking at least itemBytes. */
        int readCount (int itemBytes, int limit)
        {
            const auto count = (juce::int64) in.readInt();
            const auto affordable = bytesLeft() / itemBytes;
            return (int) juce::jlimit ((juce::int64) 0, juce::jmin ((juce::int64) limit, affordable), count);
        }

        int readInt (int minimum, int maximum) { return juce::jlimit (minimum, maximum, in.readInt()); }

        float readFloat (float defaultValue, float minimum, float maximum)
        {
            const float value = in.readFloat();
            return std::isfinite (value) ? juce::jlimit (minimum, maximum, value) : defaultValue;
        }

        /** Reads up to numBytes; what the stream no longer holds becomes 0. */
        void readBytes (uint8_t* destination, int numBytes)
        {
            const int got = juce::jmax (0, in.read (destination, numBytes));
            std::fill (destination + got, destination + numBytes, (uint8_t) 0);
        }

        void readHead()
        {
            processor.embeddedAudio = in.readBool();
            processor.fullScreenMode = in.readBool();
            sequencer.internalBpm = readInt (minimumBpm, maximumBpm);
            sequencer.useInternalBpm = in.readBool();
            sequencer.editAllVariations = in.readBool();
            sequencer.showMuteSoloColumn = in.readBool();
            sequencer.showEditColumn = in.readBool();
            sequencer.currentPattern = readInt (0, EngineLimits::numPatterns - 1);
            sequencer.reserved1 = in.readInt();
            sequencer.reserved2 = in.readInt();
            processor.accentsEnabled = in.readBool();
            processor.trackNameShowTime = in.readInt();
            processor.trackNameJustification = in.readInt();
            sequencer.clockTriggerMode = readInt (0, ClockTriggerMode::count - 1);
            sequencer.remotePatternMode = readInt (0, RemotePatternMode::count - 1);

            if (! has (Added::soundLists))
                return; // a first-version stream leaves these settings as they are

            processor.midiChannel = 0;
            processor.dividerStyle = 4;
            processor.showRedSections = false;
            processor.midiCcEnabled = in.readBool();

            if (has (Added::dividerStyle))
                processor.dividerStyle = juce::jlimit (0, maximumDividerStyle, (int) (signed char) in.readByte());

            if (has (Added::horizontalDivider))
                processor.horizontalDivider = in.readInt();

            if (has (Added::playAnimation))
                processor.playAnimation = in.readBool();

            if (has (Added::randomAndEuclidean))
                processor.showRandomColumn = in.readBool();

            if (has (Added::midiChannel))
                processor.midiChannel = readInt (0, maximumMidiChannel);

            if (has (Added::redSections))
                processor.showRedSections = in.readBool();
        }

        void readTrack (SequencerTrack& track)
        {
            track.clearSounds();
            track.sounds.shrink_to_fit();

            track.speed = readFloat (1.0f, 0.0f, maximumSpeed);
            track.volume = readFloat (1.0f, 0.0f, maximumTrackVolume);
            track.pan = readFloat (0.0f, -1.0f, 1.0f);
            track.attack = readFloat (0.0f, 0.0f, 1.0f);
            track.decay = readFloat (1.0f, 0.0f, 1.0f);
            track.mute = in.readBool();
            track.solo = in.readBool();
            track.reverse = in.readBool();
            track.name = readStreamText (in);

            juce::String singleSoundPath;

            if (! has (Added::soundLists))
                singleSoundPath = readStreamText (in);

            track.useAccent = in.readBool();
            track.outputBus = readInt (0, EngineLimits::numBuses - 1);
            track.lastSoundFolder = readStreamText (in);
            track.playStyle = readInt (0, PlayStyle::count - 1);

            track.rndVelMin = track.rndVelMax = track.probability = 0.0f;
            track.euclideanOffset = track.euclideanBeats = 0.0f;

            if (! has (Added::soundLists))
            {
                auto& sound = *track.addSound (std::make_unique<TrackSound>()); // the list was just emptied
                sound.path = singleSoundPath;
                loadFromFile (sound);
            }
            else
            {
                if (has (Added::midiOutput))
                {
                    track.midiOutChannel = readInt (-1, maximumMidiOutChannel);
                    track.midiOutNote = readInt (0, maximumMidiNote);
                }

                if (has (Added::randomAndEuclidean))
                {
                    track.rndVelMin = readFloat (0.0f, 0.0f, 1.0f);
                    track.rndVelMax = readFloat (0.0f, 0.0f, 1.0f);
                    track.euclideanOffset = readFloat (0.0f, 0.0f, (float) (EngineLimits::numSteps - 1));
                    track.euclideanBeats = readFloat (0.0f, 0.0f, (float) EngineLimits::numSteps);
                    in.readBool(); // reserved
                    track.probability = readFloat (0.0f, 0.0f, 1.0f);
                }

                // Sounds beyond the track's limit are read past and dropped, like any other value out of its
                // range, so the rest of the stream still reads from where the format puts it.
                const int numSounds = readCount (StateStreamFormat::minimumSoundBytes, std::numeric_limits<int>::max());

                for (int i = 0; i < numSounds; ++i)
                {
                    if (auto* sound = track.addSound (std::make_unique<TrackSound>()))
                        readSound (*sound);
                    else
                        skipSound();
                }
            }

            for (int pattern = 0; pattern < EngineLimits::numPatterns; ++pattern)
            {
                sequencer.maxVariations[pattern] = readInt (1, EngineLimits::numVariations);
                sequencer.maxSteps[pattern] = readInt (1, EngineLimits::numSteps);
                sequencer.nextPattern[pattern] = readInt (-1, EngineLimits::numPatterns - 1);
                sequencer.loopPattern[pattern] = readInt (1, std::numeric_limits<int>::max());
                readBytes (track.steps.pattern (pattern), EngineLimits::bytesPerPattern);
            }
        }

        /** Marks a sound named by its file to be loaded: only a full path names a file; anything else leaves the
            sound silent. The file is read and converted to the device's rate off the message thread, once the
            device's rate is known (SoundRateConverter), so a state of hundreds of sounds loads without holding up
            the window; the sound plays from when its data arrives. */
        void loadFromFile (TrackSound& sound)
        {
            if (juce::File::isAbsolutePath (sound.path))
                sound.awaitingLoad = true;
        }

        void readSound (TrackSound& sound)
        {
            sound.path = readStreamText (in);
            sound.containerIndex = in.readInt();

            // Embedded samples always take the sound's place, as the stream gives them (even none); a file's data
            // is swapped in when it has loaded.
            const bool swapIn = processor.embeddedAudio;

            if (processor.embeddedAudio)
                readEmbeddedSamples (sound);
            else
                loadFromFile (sound);

            readSoundSettings (sound);

            if (swapIn)
                sound.requestSwap();
        }

        /** Reads past a sound record that is not kept: no file is opened and no samples are held. */
        void skipSound()
        {
            skipStreamText (in); // path
            in.readInt();        // container index

            if (processor.embeddedAudio)
            {
                in.readBool(); // embedded
                in.readInt();  // reserved
                const int numChannels = juce::jmax (0, in.readInt());
                const int numFrames = juce::jmax (0, in.readInt());
                skipSampleData (numChannels, numFrames);
            }

            TrackSound dropped;
            readSoundSettings (dropped);
        }

        void readSoundSettings (TrackSound& sound)
        {
            sound.velocityLow = readFloat (0.0f, 0.0f, 1.0f);
            sound.velocityHigh = readFloat (1.0f, 0.0f, 1.0f);
            sound.volume = readFloat (1.0f, 0.0f, maximumSoundVolume);
            sound.pan = readFloat (0.0f, -1.0f, 1.0f);

            if (has (Added::loopsAndFlashWindows))
            {
                sound.looped = in.readBool();
                sound.loopDecay = readFloat (TrackSound().loopDecay, 0.0f, 1.0f);
            }
        }

        /** Moves past numChannels channels of numFrames samples each; a stream that does not hold them all is
            left at its end. */
        void skipSampleData (juce::int64 numChannels, juce::int64 numFrames)
        {
            if (numChannels <= 0 || numFrames <= 0)
                return;

            const auto channelBytes = numFrames * sampleBytes;
            const auto left = bytesLeft();

            // The product is tested by division: channels x frames x 4 may not fit in 64 bits.
            if (numChannels > left / channelBytes)
                in.skipNextBytes (left);
            else
                in.skipNextBytes (numChannels * channelBytes);
        }

        /** Reads numFrames raw samples; InputStream::read takes at most an int of bytes at a time. */
        void readSamples (float* destination, int numFrames)
        {
            constexpr int framesPerRead = 1 << 26;

            for (int done = 0; done < numFrames;)
            {
                const int frames = juce::jmin (framesPerRead, numFrames - done);

                if (in.read (destination + done, frames * sampleBytes) <= 0)
                    return; // the stream has ended; the rest stays silent

                done += frames;
            }
        }

        /** Sizes the sound's loading buffer from its channel and frame counts and reads its samples. The buffer
            holds no more than the bytes left can fill: channels beyond the most a sound may have are read past,
            and when the stream ends inside the sound, every channel is cut to the frames the bytes left would
            give each of them. Each channel's samples are read from where the stream puts them; what it no longer
            holds is silence. */
        void readEmbeddedSamples (TrackSound& sound)
        {
            sound.embedded = in.readBool();
            sound.sampleRate = StateStreamFormat::embeddedRateOf (in.readInt());

            const int claimedChannels = juce::jmax (0, in.readInt());
            const int claimedFrames = juce::jmax (0, in.readInt());
            const int numChannels = juce::jmin (claimedChannels, StateStreamFormat::maxEmbeddedChannels);

            // A sound without channels holds no samples, whatever its frame count says.
            int numFrames = 0;

            if (numChannels > 0)
                numFrames = (int) juce::jmin ((juce::int64) claimedFrames,
                                              bytesLeft() / ((juce::int64) numChannels * sampleBytes));

            auto& samples = sound.loadingSamples();
            samples.setSize (numChannels, numFrames, false, true, false);
            samples.clear();

            if (numFrames == 0)
            {
                skipSampleData (claimedChannels, claimedFrames);
                return;
            }

            const auto framesNotHeld = (juce::int64) (claimedFrames - numFrames);

            for (int channel = 0; channel < numChannels; ++channel)
            {
                float* data = samples.getWritePointer (channel);
                readSamples (data, numFrames);
                skipSampleData (1, framesNotHeld);

                for (int i = 0; i < numFrames; ++i)
                {
#if JUCE_BIG_ENDIAN
                    data[i] = juce::ByteOrder::swap (data[i]);
#endif
                    if (! std::isfinite (data[i]))
                        data[i] = 0.0f;
                }
            }

            skipSampleData (claimedChannels - numChannels, claimedFrames);

            // Played at the device's rate; the samples as stored are kept, to be converted from again when that
            // rate changes. Until the rate is known they stay as they are.
            if (! processor.soundLoadsHeld())
                SoundFileLoader::convertLoadingData (processor.soundLoadReport, sound, processor.sampleRate.load(), true,
                                                     &conversionBudget);
        }

        void readFlashWindows()
        {
            const int numWindows = readCount (FlashWindowRecord::minimumBytes, StateStreamFormat::maxFlashWindows);
            const auto& hooks = processor.interfaceHooks;
            const auto displays = hooks.getDisplayAreas ? hooks.getDisplayAreas() : juce::Array<juce::Rectangle<int>>();

            for (int i = 0; i < numWindows; ++i)
            {
                auto record = FlashWindowRecord::read (in);
                record.fitOntoDisplays (displays);

                // Without an interface the records are read and dropped; a load never closes open windows, and
                // adds none beyond the limit, however often a state is loaded.
                const bool roomLeft = (int) processor.flashWindows.size() < StateStreamFormat::maxFlashWindows;

                if (hooks.createFlashWindow && roomLeft)
                    if (auto* window = hooks.createFlashWindow (record))
                        processor.flashWindows.emplace_back (window);
            }
        }

        PeloxKvt1AudioProcessor& processor;
        Sequencer& sequencer;
        juce::InputStream& in;
        int version = 0;
        juce::int64 conversionBudget = SoundLimits::maxConvertedSamples; // of the embedded sounds together
    };
    /** Passes a stream on and notes whether anything was asked of it past its end: a state cut short. */
    class EndWatchingStream final : public juce::InputStream
    {
    public:
        explicit EndWatchingStream (juce::InputStream& sourceToUse) : source (sourceToUse) {}

        bool ranOut() const noexcept { return endPassed; }

        juce::int64 getTotalLength() override { return source.getTotalLength(); }
        bool isExhausted() override { return source.isExhausted(); }
        juce::int64 getPosition() override { return source.getPosition(); }
        bool setPosition (juce::int64 position) override { return source.setPosition (position); }

        int read (void* destination, int numBytes) override
        {
            const auto numRead = source.read (destination, numBytes);
            endPassed = endPassed || numRead < numBytes;
            return numRead;
        }

        void skipNextBytes (juce::int64 numBytes) override
        {
            endPassed = endPassed || numBytes > source.getNumBytesRemaining();
            source.skipNextBytes (numBytes);
        }

    private:
        juce::InputStream& source;
        bool endPassed = false;
    };
} // namespace

void PeloxKvt1AudioProcessor::readState (juce::InputStream& in)
{
    if (! isLoaded())
        return;

    // Counts are bounded by the bytes left, so a stream of unknown length is taken into memory first.
    if (in.getTotalLength() < 0)
    {
        juce::MemoryBlock copy;
        in.readIntoMemoryBlock (copy);
        juce::MemoryInputStream memory (copy, false);
        readState (memory);
        return;
    }

    const bool wasSuspended = isSuspended();
    suspendProcessing (true);

    // The sound lists are about to be replaced: requests aimed at the old lists, and voices of the old sounds,
    // must not act on the new ones.
    selectedSound = nullptr;
    removeSoundIndex.store (-1);
    auditionTrack.store (-1);

    for (auto& track : sequencer.tracks)
        track.clearVoices();

    // The sounds' load failures make one report for the whole state, shown once an editor exists and the sounds
    // it names have loaded; failures of the sounds replaced here are of no interest any more.
    rateConverter.forgetFailures();
    soundLoadReport.beginCollecting();
    EndWatchingStream watched (in);
    StateReader (*this, watched).read();
    soundLoadReport.endCollecting();

    // A state cut short loads as far as it goes; what it did not hold stays as a new session has it. Said once an
    // editor shows the state.
    stateLoadNotice = watched.ranOut()
                          ? "The session ended after " + juce::String (in.getTotalLength()) +
                                " bytes, before all of it was read: it was loaded as far as it goes, and what it "
                                "did not hold (later tracks, their sounds and settings) is as a new session has it."
                          : juce::String();

    requestEditorRefresh();
    requestEditorPatternLabel();

    // The sounds named by their files load from here on, off the message thread.
    rateConverter.soundsMayNeedWork();

    clearUndoHistory();
    undoHistory.shrink_to_fit();

    if (! wasSuspended)
        suspendProcessing (false);
}
