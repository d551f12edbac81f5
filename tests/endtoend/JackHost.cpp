// The engine heard end to end: the processor runs in a small host built on the classes the standalone
// application uses (AudioDeviceManager, AudioProcessorPlayer) against a JACK server with its dummy driver,
// started here under a server name of its own. The recorder jack_capture records what the processor sends.
//
//   pelox_jack_host --check        restores a saved state with two patterns and two sounds of the bundled
//                                  kit, plays it, switches patterns by MIDI note, and checks that every hit
//                                  comes out on the sample the pattern and the tempo put it on.
//   pelox_jack_host --onsets <wav> <left sound> <right sound>
//                                  prints the hits found in a stereo recording, one line per channel
//                                  ("onsets <channel> <sample>...", after "length <samples>"), each less its sound's
//                                  own lag before its onset (the sound file's, at the recording's rate); for the
//                                  standalone's test.
//   pelox_jack_host --speed <wav> <sound>
//                                  prints the speed at which each whole hit of the sound in a recording plays it
//                                  (1: the sound's own pitch and length at the recording's rate), and how well
//                                  the sound played at that speed matches the hit.
//   pelox_jack_host --soak <s>     plays a dense pattern for s seconds while MIDI controllers move, and prints
//                                  the xruns and the CPU load.
//
// Everything started here (the server, the recorder, the JACK client) is stopped before the program ends.

#include "ChildProcess.h"
#include "engine/processor/PluginProcessor.h"
#include "engine/platform/RegistryStandIn.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_events/juce_events.h>

#include <sys/resource.h>

#include <iostream>

namespace
{
    constexpr int serverSampleRate = 48000;
    constexpr int checkPeriod = 1024;    // frames per JACK cycle in the check: safe on a busy 2-core machine
    constexpr int soakPeriod = 256;      // frames per JACK cycle in the soak: a short period, as live use has
    constexpr int samplesPerStep = 6000; // 120 BPM at 48 kHz: a 1/32 is 3000 samples, a step two of them
    constexpr int samplesPerQuarter = 4 * samplesPerStep;
    constexpr int samplesPerBar = 16 * samplesPerStep;
    constexpr int serverWaitSeconds = 10;
    constexpr int clientTimeoutMs = 5000; // how long the server waits for a late client before dropping it
    constexpr int connectWaitMs = 10000;
    constexpr int uniqueNameRange = 1000000; // a random part of the server name, beside the process id
    constexpr int patternSwitchNote = 49;    // remote pattern selection by note: 48 + pattern 1
    constexpr int firstEventOffset = 1;      // the start's event, relative to the grid of the later events

    // Onsets: a channel's first sample above the threshold after at least this many quiet samples.
    constexpr float onsetThreshold = 1.0e-3f;
    constexpr int quietBeforeOnset = 2000;

    const juce::String clientName = "Pelox KVT0"; // the JACK client name is the plug-in's name

    void fail (const juce::String& message)
    {
        std::cerr << "FAILED: " << message << std::endl;
    }

    void waitMs (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    //==============================================================================
    /** A JACK server with the dummy driver, under a name no other run uses; clients of this process and the
        programs it starts reach it through JACK_DEFAULT_SERVER. */
    class DummyJackServer
    {
    public:
        DummyJackServer (const juce::File& folder, int period, bool synchronous)
            : name ("pelox-" + juce::String (getpid()) + "-" +
                    juce::String (juce::Random::getSystemRandom().nextInt (uniqueNameRange))),
              logFile (folder.getChildFile ("jackd.log")), scratch (folder.getChildFile ("jack-tool.txt"))
        {
            setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
            setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);

            // In synchronous mode each cycle waits for every client to finish, so a late wake-up on a busy machine
            // delays a cycle instead of dropping one, and a recording stays sample-exact.
            juce::StringArray arguments { "jackd", "--name", name, "--no-realtime" };

            if (synchronous)
                arguments.addArray ({ "--sync", "--timeout", juce::String (clientTimeoutMs) });

            arguments.addArray (
                { "-d", "dummy", "--rate", juce::String (serverSampleRate), "--period", juce::String (period) });
            started = server.start (arguments, logFile);
        }

        ~DummyJackServer() { server.stop (SIGTERM); }

        bool waitUntilReady()
        {
            if (! started)
                return false;

            const auto reply =
                runAndRead ({ "jack_wait", "--server", name, "--wait", "--timeout", juce::String (serverWaitSeconds) },
                            scratch, (serverWaitSeconds + 2) * 1000);
            return reply.contains ("server is available") && server.isRunning();
        }

        /** The ports connected to this port, as jack_lsp lists them. */
        juce::String connectionsOf (const juce::String& port)
        {
            return runAndRead ({ "jack_lsp", "--server", name, "-c", port }, scratch);
        }

        juce::String getLog() const { return logFile.loadFileAsString(); }

    private:
        juce::String name;
        juce::File logFile, scratch;
        ChildProcess server;
        bool started = false;
    };

    //==============================================================================
    /** Passes the device's callbacks to the player and times each one: the longest, and how many took longer than
        the audio they had to produce. */
    class TimedCallback : public juce::AudioIODeviceCallback
    {
    public:
        explicit TimedCallback (juce::AudioIODeviceCallback& callbackToTime) : timed (callbackToTime) {}

        void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                               int numOutputs, int numSamples,
                                               const juce::AudioIODeviceCallbackContext& context) override
        {
            const auto start = juce::Time::getHighResolutionTicks();
            timed.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
            const double seconds =
                juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);

            if (seconds > longestSeconds.load())
                longestSeconds.store (seconds);

            if (seconds * serverSampleRate > numSamples)
                ++overruns;

            ++callbacks;
        }

        void audioDeviceAboutToStart (juce::AudioIODevice* device) override { timed.audioDeviceAboutToStart (device); }
        void audioDeviceStopped() override { timed.audioDeviceStopped(); }

        std::atomic<double> longestSeconds { 0.0 };
        std::atomic<int> overruns { 0 }, callbacks { 0 };

    private:
        juce::AudioIODeviceCallback& timed;
    };

    //==============================================================================
    /** The processor in the framework's player on the JACK device, as the standalone host runs it. */
    class PluginHost
    {
    public:
        explicit PluginHost (int period) : requestedPeriod (period) {}

        ~PluginHost() { close(); }

        juce::String open()
        {
            deviceManager.getAvailableDeviceTypes(); // creates the device types
            deviceManager.setCurrentAudioDeviceType ("JACK", true);

            if (deviceManager.getCurrentDeviceTypeObject() == nullptr ||
                deviceManager.getCurrentDeviceTypeObject()->getTypeName() != "JACK")
                return "this build has no JACK device type";

            juce::AudioDeviceManager::AudioDeviceSetup setup;
            setup.outputDeviceName = "system";
            setup.inputDeviceName = {};
            setup.sampleRate = serverSampleRate;
            setup.bufferSize = requestedPeriod;
            setup.useDefaultInputChannels = false;
            setup.inputChannels.clear();
            setup.useDefaultOutputChannels = true;

            if (auto error = deviceManager.initialise (0, 2, nullptr, false, {}, &setup); error.isNotEmpty())
                return error;

            if (auto error = deviceManager.setAudioDeviceSetup (setup, true); error.isNotEmpty())
                return error;

            if (deviceManager.getCurrentAudioDevice() == nullptr)
                return "no JACK device opened";

            player.setProcessor (&processor);
            deviceManager.addAudioCallback (&timedPlayer);
            return {};
        }

        void close()
        {
            deviceManager.removeAudioCallback (&timedPlayer);
            player.setProcessor (nullptr);
            deviceManager.closeAudioDevice();
        }

        void sendMidi (const juce::MidiMessage& message)
        {
            auto timed = message;
            timed.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
            player.getMidiMessageCollector().addMessageToQueue (timed);
        }

        PeloxKvt1AudioProcessor processor;
        juce::AudioDeviceManager deviceManager;
        juce::AudioProcessorPlayer player;
        TimedCallback timedPlayer { player };

    private:
        int requestedPeriod;
    };

    //==============================================================================
    /** How far into a sound, played at full gain, its onset is found. */
    int onsetLagOf (const juce::AudioBuffer<float>& samples, int channel)
    {
        const auto* data = samples.getReadPointer (juce::jmin (channel, samples.getNumChannels() - 1));

        for (int i = 0; i < samples.getNumSamples(); ++i)
            if (std::abs (data[i]) > onsetThreshold)
                return i;

        return 0;
    }

    /**
        Loads a sound of the bundled kit into a track's list the way the sound panel does: the loader fills the
        sound's inactive buffer at the processor's current rate, the sound joins the list while processing is
        suspended, and the audio thread swaps its buffers in.
    */
    bool addKitSound (PeloxKvt1AudioProcessor& processor, int track, const juce::String& fileName,
                      int* onsetLag = nullptr, int lagChannel = 0)
    {
        const auto file =
            juce::File (processor.dataPath).getChildFile ("Sounds").getChildFile ("Pelox Kit").getChildFile (fileName);
        auto sound = std::make_unique<TrackSound>();

        bool samplesLoaded = false;

        if (! processor.loadSoundFile (file, sound.get(), 0, &samplesLoaded) || ! samplesLoaded)
        {
            fail ("the kit sound " + file.getFullPathName() + " did not load");
            return false;
        }

        if (onsetLag != nullptr)
            *onsetLag = onsetLagOf (sound->loadingSamples(), lagChannel);

        sound->path = file.getFullPathName();
        processor.suspendProcessing (true);
        auto& added = *sound;
        processor.sequencer.tracks[track].sounds.push_back (std::move (sound));
        processor.suspendProcessing (false);
        added.requestSwap();
        return true;
    }

    void setStep (PeloxKvt1AudioProcessor& processor, int track, int pattern, int step, int half = 0)
    {
        processor.sequencer.tracks[track].steps.at (pattern, 0, half, step) = 127;
    }

    /** Points the processor's data folder at a copy of the bundled one, so the files the program writes there
        stay out of the source tree. */
    bool useBundledDataFolder (const juce::File& workFolder)
    {
        const auto copy = workFolder.getChildFile ("data");

        if (! juce::File (PELOX_SOURCE_DIR).getChildFile ("data").copyDirectoryTo (copy))
        {
            fail ("could not copy the bundled data folder");
            return false;
        }

        Registry::setStandInFile (workFolder.getChildFile ("registry.xml"));
        return writeRegistryString ("Data Path", copy.getFullPathName());
    }

    //==============================================================================
    std::vector<int> findOnsets (const float* samples, int numSamples)
    {
        std::vector<int> onsets;
        int quietRun = 0; // a sound already under way when the recording starts is not an onset

        for (int i = 0; i < numSamples; ++i)
        {
            if (std::abs (samples[i]) <= onsetThreshold)
            {
                ++quietRun;
                continue;
            }

            if (quietRun >= quietBeforeOnset)
                onsets.push_back (i);

            quietRun = 0;
        }

        return onsets;
    }

    juce::String describe (const std::vector<int>& positions)
    {
        juce::StringArray texts;

        for (auto position : positions)
            texts.add (juce::String (position));

        return "{ " + texts.joinIntoString (", ") + " }";
    }

    /**
        Checks the recorded hits: the kick (left) plays every quarter note in pattern 0 and every half note in
        pattern 1, the snare (right) plays on the second and fourth quarter in pattern 1 only, and pattern 1
        takes over at the start of a bar. Positions are taken relative to the first kick, so a recording that
        started before the transport in any way gives the same result.
    */
    bool checkRecording (const juce::File& recording, int kickLag, int snareLag, int xruns)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (recording.createInputStream().release(), true));

        if (reader == nullptr || reader->numChannels != 2 || reader->lengthInSamples <= 0)
        {
            fail ("no stereo recording in " + recording.getFullPathName());
            return false;
        }

        const int length = (int) reader->lengthInSamples;
        juce::AudioBuffer<float> audio (2, length);
        reader->read (&audio, 0, length, 0, true, true);

        // A hit's sample is where its onset is found less the sound's own lag before its onset.
        auto kicks = findOnsets (audio.getReadPointer (0), length);
        auto snares = findOnsets (audio.getReadPointer (1), length);

        for (auto& kick : kicks)
            kick -= kickLag;

        for (auto& snare : snares)
            snare -= snareLag;

        std::cout << "recorded " << length << " samples, " << kicks.size() << " kicks, " << snares.size() << " snares, "
                  << xruns << " xruns while playing" << std::endl;

        if (kicks.empty() || snares.empty())
        {
            fail ("missing hits: kicks " + describe (kicks) + ", snares " + describe (snares));
            return false;
        }

        // The transport's first event plays at once, on the sample the start is served; the clock counts its
        // first tick on that same sample, so every later event lies on a grid that begins one sample before
        // it. The grid's origin is taken from the second kick.
        if (kicks.size() < 2)
        {
            fail ("fewer than two kicks");
            return false;
        }

        const int origin = kicks[1] - samplesPerQuarter;
        std::vector<int> kickOffsets, snareOffsets;

        for (auto kick : kicks)
            kickOffsets.push_back (kick - origin);

        for (auto snare : snares)
            snareOffsets.push_back (snare - origin);

        // The bar in which pattern 1 took over: its first snare is on the bar's second quarter.
        const int firstSnare = snareOffsets.front() - samplesPerQuarter;
        const int switchBar = firstSnare / samplesPerBar;

        if (firstSnare < 0 || firstSnare % samplesPerBar != 0 || switchBar < 1)
        {
            fail ("the first snare is not on the second quarter of a bar after the first: " + describe (snareOffsets));
            return false;
        }

        std::vector<int> expectedKicks { firstEventOffset }, expectedSnares;
        const int numBars = (kickOffsets.back() + snareOffsets.back()) / samplesPerBar + 2;

        for (int bar = 0; bar < numBars; ++bar)
        {
            const int barStart = bar * samplesPerBar;

            if (bar < switchBar)
            {
                for (int quarter = bar == 0 ? 1 : 0; quarter < 4; ++quarter)
                    expectedKicks.push_back (barStart + quarter * samplesPerQuarter);
            }
            else
            {
                expectedKicks.push_back (barStart);
                expectedKicks.push_back (barStart + 2 * samplesPerQuarter);
                expectedSnares.push_back (barStart + samplesPerQuarter);
                expectedSnares.push_back (barStart + 3 * samplesPerQuarter);
            }
        }

        const auto matchesPrefix = [] (const std::vector<int>& actual, const std::vector<int>& expected)
        { return actual.size() <= expected.size() && std::equal (actual.begin(), actual.end(), expected.begin()); };

        bool passed = true;

        if (! matchesPrefix (kickOffsets, expectedKicks))
        {
            fail ("kicks off their positions: " + describe (kickOffsets));
            passed = false;
        }

        if (! matchesPrefix (snareOffsets, expectedSnares))
        {
            fail ("snares off their positions: " + describe (snareOffsets));
            passed = false;
        }

        // Enough of both patterns must have been heard for the check to mean something.
        if ((int) snareOffsets.size() < 4)
        {
            fail ("too few bars of the second pattern: " + describe (snareOffsets));
            passed = false;
        }

        if (! passed && xruns > 0)
            std::cerr << "(the audio path reported " << xruns << " xruns)" << std::endl;

        if (passed)
            std::cout << "pattern 1 took over at bar " << switchBar << "; every hit on its sample" << std::endl;

        return passed;
    }

    //==============================================================================
    /** Starts jack_capture on the host's outputs and waits until both are connected to it. */
    bool startRecorder (ChildProcess& recorder, DummyJackServer& server, const juce::File& recording,
                        const juce::File& log, int maximumSeconds)
    {
        if (! recorder.start ({ "jack_capture", "--daemon", "--recording-time", juce::String (maximumSeconds), "--port",
                                clientName + ":out_1", "--port", clientName + ":out_2", recording.getFullPathName() },
                              log))
            return false;

        for (int waited = 0; waited < connectWaitMs; waited += 50)
        {
            if (server.connectionsOf (clientName + ":out_1").contains ("jack_capture") &&
                server.connectionsOf (clientName + ":out_2").contains ("jack_capture"))
                return true;

            if (! recorder.isRunning())
                return false;

            waitMs (50);
        }

        return false;
    }

    /** Waits until a track has hit this many times, as the engine's flash requests report it. */
    bool waitForHits (PeloxKvt1AudioProcessor& processor, int track, int count)
    {
        constexpr int pollMs = 10; // far below the 500 ms between two hits of a track here
        constexpr int longestWaitMs = 60000;
        const auto bit = 1u << (unsigned) track;
        int hits = 0;

        for (int waited = 0; waited < longestWaitMs; waited += pollMs)
        {
            if ((processor.flashRequests.fetch_and (~bit) & bit) != 0 && ++hits == count)
                return true;

            waitMs (pollMs);
        }

        fail ("track " + juce::String (track + 1) + " hit only " + juce::String (hits) + " times");
        return false;
    }

    /**
        The session as the standalone program keeps it: a saved state, written here by a processor of its own on
        the same data folder. Pattern 0: kick on every quarter. Pattern 1: kick on 1 and 3, snare on 2 and 4. One
        bar each; the kick is panned hard left and the snare hard right, so each has a channel of its own. The
        sounds are the kit's kick and snare, kept by their files; notes 48 and up select patterns.
    */
    bool makeSessionState (juce::MemoryBlock& state)
    {
        PeloxKvt1AudioProcessor author;

        if (! author.isLoaded())
        {
            fail ("the bundled data folder did not load: " + author.dataFolderMessage);
            return false;
        }

        auto& sequencer = author.sequencer;
        sequencer.tracks[0].pan = -1.0f;
        sequencer.tracks[1].pan = 1.0f;

        for (int pattern = 0; pattern < 2; ++pattern)
            sequencer.maxVariations[pattern] = 1;

        for (int step : { 0, 4, 8, 12 })
            setStep (author, 0, 0, step);

        for (int step : { 0, 8 })
            setStep (author, 0, 1, step);

        for (int step : { 4, 12 })
            setStep (author, 1, 1, step);

        sequencer.remotePatternMode = RemotePatternMode::noteNumber;
        const auto kit = juce::File (author.dataPath).getChildFile ("Sounds").getChildFile ("Pelox Kit");
        const char* const soundFiles[] = { "Kick.wav", "Snare.wav" };

        for (int track = 0; track < 2; ++track)
        {
            auto sound = std::make_unique<TrackSound>();
            sound->path = kit.getChildFile (soundFiles[track]).getFullPathName();
            sequencer.tracks[track].sounds.push_back (std::move (sound)); // no audio runs in this processor
        }

        author.getStateInformation (state);

        if (state.isEmpty())
            fail ("no state was written");

        return ! state.isEmpty();
    }

    /** The buffer of a newly added sound that holds its samples, whether or not the audio thread swapped it in
        yet (the other one is empty); nullptr when neither does. */
    const juce::AudioBuffer<float>* loadedSamplesOf (const TrackSound& sound)
    {
        for (auto& buffer : sound.buffers)
            if (buffer.getNumSamples() > 0)
                return &buffer;

        return nullptr;
    }

    int runCheck (const juce::File& workFolder)
    {
        DummyJackServer server (workFolder, checkPeriod, true);

        if (! server.waitUntilReady())
        {
            fail ("the JACK server did not start:\n" + server.getLog());
            return 1;
        }

        if (! useBundledDataFolder (workFolder))
            return 1;

        juce::MemoryBlock sessionState;

        if (! makeSessionState (sessionState))
            return 1;

        PluginHost host (checkPeriod);
        auto& processor = host.processor;

        if (! processor.isLoaded())
        {
            fail ("the bundled data folder did not load: " + processor.dataFolderMessage);
            return 1;
        }

        // The device runs the processor at the server's rate before the state is restored and its sounds load,
        // as in the standalone program.
        if (auto error = host.open(); error.isNotEmpty())
        {
            fail ("could not open the JACK device: " + error);
            return 1;
        }

        processor.setStateInformation (sessionState.getData(), (int) sessionState.getSize());
        processor.rateConverter.finishAll(); // the files the state names load off the message thread
        processor.waitForSoundRequests();
        int lags[2] = {};

        for (int track = 0; track < 2; ++track)
        {
            auto* sound = processor.sequencer.tracks[track].getSound (0);
            const auto* samples = sound == nullptr ? nullptr : loadedSamplesOf (*sound);

            if (samples == nullptr)
            {
                fail ("the state's sound of track " + juce::String (track + 1) + " did not load");
                return 1;
            }

            // Every hit here plays at full gain on its side (step and accent at 127, the pan sending all of it to
            // one channel), so each sound's lag before its onset is read from its own data.
            lags[track] = onsetLagOf (*samples, track);
        }

        const int kickLag = lags[0], snareLag = lags[1];

        // The recorder stops by itself after this long, counted in recorded frames, and then finishes its file.
        constexpr int recordingSeconds = 16;
        const auto recording = workFolder.getChildFile ("check.wav");
        ChildProcess recorder;

        if (! startRecorder (recorder, server, recording, workFolder.getChildFile ("jack_capture.log"),
                             recordingSeconds))
        {
            fail ("jack_capture did not connect:\n" + workFolder.getChildFile ("jack_capture.log").loadFileAsString());
            return 1;
        }

        // The recorder is connected: start the transport through the processor's own request, switch to
        // pattern 1 by MIDI note in the third bar, let three bars of it play, stop. The steps are timed by the
        // hits the engine reports, so a slow machine stretches the wall-clock time but not the music.
        constexpr int startDelayMs = 250;
        waitMs (startDelayMs);
        const int xrunsBeforeStart = host.deviceManager.getXRunCount();
        processor.transportRequest.store ((int) TransportRequest::start);
        constexpr int kicksBeforeSwitch = 10;
        constexpr int snaresBeforeStop = 6;

        if (! waitForHits (processor, 0, kicksBeforeSwitch))
            return 1;

        host.sendMidi (juce::MidiMessage::noteOn (1, patternSwitchNote, (juce::uint8) 100));
        host.sendMidi (juce::MidiMessage::noteOff (1, patternSwitchNote));

        if (! waitForHits (processor, 1, snaresBeforeStop))
            return 1;

        processor.transportRequest.store ((int) TransportRequest::stop);

        const int xruns = host.deviceManager.getXRunCount() - xrunsBeforeStart;
        constexpr int recorderEndWaitMs = 60000;

        if (! recorder.waitForExit (recorderEndWaitMs))
        {
            fail ("jack_capture did not finish its recording");
            return 1;
        }

        host.close();

        return checkRecording (recording, kickLag, snareLag, xruns) ? 0 : 1;
    }

    //==============================================================================
    int printOnsets (const juce::File& recording, const juce::File& leftSound, const juce::File& rightSound)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (recording));

        if (reader == nullptr || reader->numChannels != 2 || reader->lengthInSamples <= 0)
        {
            fail ("no stereo recording in " + recording.getFullPathName());
            return 1;
        }

        const int length = (int) reader->lengthInSamples;
        juce::AudioBuffer<float> audio (2, length);
        reader->read (&audio, 0, length, 0, true, true);
        const juce::File sounds[] = { leftSound, rightSound };
        std::cout << "length " << length << "\n";

        for (int channel = 0; channel < 2; ++channel)
        {
            std::unique_ptr<juce::AudioFormatReader> soundReader (formats.createReaderFor (sounds[channel]));

            if (soundReader == nullptr || soundReader->lengthInSamples <= 0)
            {
                fail ("cannot read " + sounds[channel].getFullPathName());
                return 1;
            }

            juce::AudioBuffer<float> sound ((int) soundReader->numChannels, (int) soundReader->lengthInSamples);
            soundReader->read (&sound, 0, sound.getNumSamples(), 0, true, true);
            const int lag =
                juce::roundToInt (onsetLagOf (sound, channel) * reader->sampleRate / soundReader->sampleRate);

            std::cout << "onsets " << channel;

            for (auto onset : findOnsets (audio.getReadPointer (channel), length))
                std::cout << " " << onset - lag;

            std::cout << "\n";
        }

        return 0;
    }

    //==============================================================================
    // How fast a recorded hit plays its sound: the sound file is played here at candidate speeds from candidate
    // start points between the recording's samples, and the speed whose rendering matches the hit best (the
    // normalised cross-correlation over the rendering's length) is the hit's. Speed 1 plays the file's seconds in
    // as many of the recording's seconds, whatever the two rates are.

    constexpr double slowestSpeed = 0.4;  // 44.1 kHz data taken for 96 kHz data plays at 0.46
    constexpr double fastestSpeed = 2.5;  // 44.1 kHz data played unconverted at 96 kHz plays at 2.18
    constexpr int startsBeforeOnset = 64; // the sound's own lag before its onset, in the recording's samples, at most
    constexpr int fractionsOfASample = 8; // start points tried between two of the recording's samples

    /** A mono sound and the two rates: its own and the recording's. */
    struct SpeedProbe
    {
        std::vector<float> sound;
        double soundRate = 0.0, recordingRate = 0.0;

        /** The sound at a position between its samples (Catmull-Rom); silence outside it. */
        float at (double position) const
        {
            const auto sample = [this] (long i)
            { return i < 0 || i >= (long) sound.size() ? 0.0f : sound[(size_t) i]; };
            const long i = (long) std::floor (position);
            const auto t = (float) (position - (double) i);
            const float a = sample (i - 1), b = sample (i), c = sample (i + 1), d = sample (i + 2);
            return b + 0.5f * t * (c - a + t * (2.0f * a - 5.0f * b + 4.0f * c - d + t * (3.0f * (b - c) + d - a)));
        }

        /** How many of the recording's samples the sound lasts at this speed. */
        int lengthAt (double speed) const
        {
            return (int) std::ceil ((double) sound.size() * recordingRate / (soundRate * speed));
        }

        /** The sound at this speed at the recording's rate, begun this fraction of a sample before the first. */
        void render (double speed, double fraction, std::vector<float>& out) const
        {
            const double step = speed * soundRate / recordingRate; // the sound's samples per recorded sample
            out.resize ((size_t) lengthAt (speed));

            for (size_t n = 0; n < out.size(); ++n)
                out[n] = at (((double) n + fraction) * step);
        }
    };

    struct SpeedMatch
    {
        double speed = 0.0, fraction = 0.0, score = -1.0;
        int start = 0;
    };

    /**
        The best match of the sound with the recording near a hit, over the speeds from `lowest` to `highest` in
        steps of `step`, the start points from `firstStart` to `lastStart` and, with `fractions`, the start points
        between those samples. `energy` holds the recording's running sum of squares (one more entry than samples).
    */
    SpeedMatch bestMatch (const SpeedProbe& probe, const std::vector<float>& recording,
                          const std::vector<double>& energy, double lowest, double highest, double step, int firstStart,
                          int lastStart, bool fractions)
    {
        SpeedMatch best;
        std::vector<float> rendered;
        const int numSteps = (int) std::lround ((highest - lowest) / step);
        const int numFractions = fractions ? fractionsOfASample : 1;

        for (int s = 0; s <= numSteps; ++s)
        {
            const double speed = lowest + s * step;

            for (int f = 0; f < numFractions; ++f)
            {
                const double fraction = (double) f / numFractions;
                probe.render (speed, fraction, rendered);
                double renderedEnergy = 0.0;

                for (auto value : rendered)
                    renderedEnergy += (double) value * value;

                for (int start = firstStart; start <= lastStart; ++start)
                {
                    const int length = (int) rendered.size();

                    if (start < 0 || start + length > (int) recording.size())
                        continue;

                    double product = 0.0;

                    for (int n = 0; n < length; ++n)
                        product += (double) recording[(size_t) (start + n)] * rendered[(size_t) n];

                    const double heard = energy[(size_t) (start + length)] - energy[(size_t) start];
                    const double score = product / std::sqrt (juce::jmax (1.0e-30, heard * renderedEnergy));

                    if (score > best.score)
                        best = { speed, fraction, score, start };
                }
            }
        }

        return best;
    }

    /**
        Prints the speed of every whole hit of the sound in the recording (its two channels summed): "length
        <samples> rate <Hz>", then per hit found "hit <onset> speed <speed> match <score>", or "hit <onset> cut"
        for a hit that has too little room (before the recording's end or the next hit) to be measured at the
        slowest speed. A search over coarse steps of speed is refined twice around its best.
    */
    int printSpeeds (const juce::File& recording, const juce::File& soundFile)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (recording));
        std::unique_ptr<juce::AudioFormatReader> soundReader (formats.createReaderFor (soundFile));

        if (reader == nullptr || reader->lengthInSamples <= 0 || soundReader == nullptr ||
            soundReader->lengthInSamples <= 0)
        {
            fail ("cannot read " + recording.getFullPathName() + " or " + soundFile.getFullPathName());
            return 1;
        }

        const int length = (int) reader->lengthInSamples;
        juce::AudioBuffer<float> audio ((int) reader->numChannels, length);
        reader->read (&audio, 0, length, 0, true, true);
        std::vector<float> heard ((size_t) length, 0.0f);

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < length; ++i)
                heard[(size_t) i] += audio.getSample (channel, i);

        std::vector<double> energy ((size_t) length + 1, 0.0);

        for (int i = 0; i < length; ++i)
            energy[(size_t) i + 1] = energy[(size_t) i] + (double) heard[(size_t) i] * heard[(size_t) i];

        SpeedProbe probe;
        probe.soundRate = soundReader->sampleRate;
        probe.recordingRate = reader->sampleRate;
        juce::AudioBuffer<float> sound (1, (int) soundReader->lengthInSamples);
        soundReader->read (&sound, 0, sound.getNumSamples(), 0, true, false); // the first channel
        probe.sound.assign (sound.getReadPointer (0), sound.getReadPointer (0) + sound.getNumSamples());

        std::cout << "length " << length << " rate " << reader->sampleRate << "\n";
        const auto onsets = findOnsets (heard.data(), length);

        for (size_t h = 0; h < onsets.size(); ++h)
        {
            const int onset = onsets[h];
            const int room = (h + 1 < onsets.size() ? onsets[h + 1] : length) - onset;

            if (room < probe.lengthAt (slowestSpeed) + startsBeforeOnset)
            {
                std::cout << "hit " << onset << " cut\n";
                continue;
            }

            // Coarse: whole samples; then finer around the best, with start points between samples.
            constexpr double coarseStep = 0.01, middleStep = 0.001, fineStep = 0.0001;
            auto best = bestMatch (probe, heard, energy, slowestSpeed, fastestSpeed, coarseStep,
                                   onset - startsBeforeOnset, onset, false);
            best = bestMatch (probe, heard, energy, best.speed - coarseStep, best.speed + coarseStep, middleStep,
                              best.start - 2, best.start + 2, true);
            best = bestMatch (probe, heard, energy, best.speed - middleStep, best.speed + middleStep, fineStep,
                              best.start - 1, best.start + 1, true);

            std::cout << "hit " << onset << " speed " << juce::String (best.speed, 4) << " match "
                      << juce::String (best.score, 4) << "\n";
        }

        return 0;
    }

    //==============================================================================
    double processCpuSeconds()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1.0e-6 + (double) usage.ru_stime.tv_sec +
               usage.ru_stime.tv_usec * 1.0e-6;
    }

    int runSoak (const juce::File& workFolder, int seconds, int period)
    {
        DummyJackServer server (workFolder, period, false); // as JACK usually runs

        if (! server.waitUntilReady())
        {
            fail ("the JACK server did not start:\n" + server.getLog());
            return 1;
        }

        if (! useBundledDataFolder (workFolder))
            return 1;

        PluginHost host (period);
        auto& processor = host.processor;

        if (! processor.isLoaded())
        {
            fail ("the bundled data folder did not load: " + processor.dataFolderMessage);
            return 1;
        }

        // Every half of every step on all eight tracks, four kit sounds per track: each 1/32 starts 32 voices.
        const juce::StringArray kit { "Kick.wav",     "Snare.wav",        "Hat Closed.wav",  "Hat Open.wav",
                                      "Clap.wav",     "Rim.wav",          "Tom Low.wav",     "Tom Mid.wav",
                                      "Tom High.wav", "Cymbal Crash.wav", "Cymbal Ride.wav", "Cowbell.wav",
                                      "Shaker.wav" };
        constexpr int soundsPerTrack = 4;
        constexpr int controllerBase = 40; // numbers the bundled controller map leaves free
        auto& sequencer = processor.sequencer;
        processor.midiCcEnabled = true;

        for (int track = 0; track < EngineLimits::numTracks; ++track)
        {
            for (int step = 0; step < EngineLimits::numSteps; ++step)
                for (int half = 0; half < EngineLimits::numHalves; ++half)
                    for (int variation = 0; variation < EngineLimits::numVariations; ++variation)
                        sequencer.tracks[track].steps.at (0, variation, half, step) = 127;

            sequencer.tracks[track].volume = 0.1f;
            sequencer.tracks[track].panCc = controllerBase + track;
            sequencer.tracks[track].speedCc = controllerBase + EngineLimits::numTracks + track;
        }

        if (auto error = host.open(); error.isNotEmpty())
        {
            fail ("could not open the JACK device: " + error);
            return 1;
        }

        for (int track = 0; track < EngineLimits::numTracks; ++track)
            for (int sound = 0; sound < soundsPerTrack; ++sound)
                if (! addKitSound (processor, track, kit[(track * soundsPerTrack + sound) % kit.size()]))
                    return 1;

        auto* device = host.deviceManager.getCurrentAudioDevice();
        std::cout << "soak: " << seconds << " s, " << device->getCurrentSampleRate() << " Hz, "
                  << device->getCurrentBufferSizeSamples() << " frames per period, " << juce::SystemStats::getNumCpus()
                  << " CPUs" << std::endl;

        // A fifth of the time with the transport stopped first: the xruns the machine and the server cause
        // by themselves, without the engine's work.
        const int idleSeconds = juce::jmax (1, seconds / 5);
        waitMs (idleSeconds * 1000);
        const int idleXruns = host.deviceManager.getXRunCount();
        processor.transportRequest.store ((int) TransportRequest::start);

        constexpr int sliceMs = 100;
        double loadSum = 0.0, loadPeak = 0.0;
        int slices = 0;
        const double cpuAtStart = processCpuSeconds();
        const double wallAtStart = juce::Time::getMillisecondCounterHiRes();

        for (int elapsed = 0; elapsed < seconds * 1000; elapsed += sliceMs)
        {
            // Controllers keep moving pan and speed while the pattern plays.
            const int value = (slices * 7) % 128;
            host.sendMidi (
                juce::MidiMessage::controllerEvent (1, controllerBase + slices % EngineLimits::numTracks, value));
            host.sendMidi (juce::MidiMessage::controllerEvent (
                1, controllerBase + EngineLimits::numTracks + slices % EngineLimits::numTracks, 32 + value / 4));
            waitMs (sliceMs);

            const double load = host.deviceManager.getCpuUsage();
            loadSum += load;
            loadPeak = juce::jmax (loadPeak, load);
            ++slices;
        }

        const double wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallAtStart) * 0.001;
        const double cpuSeconds = processCpuSeconds() - cpuAtStart;
        const int xruns = host.deviceManager.getXRunCount() - idleXruns;
        const double periodMs = 1000.0 * period / serverSampleRate;
        int voices = 0;

        for (auto& track : sequencer.tracks)
            voices += track.voices.size();

        processor.transportRequest.store ((int) TransportRequest::stop);
        waitMs (sliceMs);
        host.close();

        std::cout << "xruns while stopped: " << idleXruns << " in " << idleSeconds << " s\n"
                  << "xruns while playing: " << xruns << " in " << juce::String (wallSeconds, 1) << " s\n"
                  << "callback load (share of the period): mean " << juce::String (100.0 * loadSum / slices, 1)
                  << " %, peak " << juce::String (100.0 * loadPeak, 1) << " %\n"
                  << "process CPU: " << juce::String (cpuSeconds, 1) << " s in " << juce::String (wallSeconds, 1)
                  << " s (" << juce::String (100.0 * cpuSeconds / wallSeconds, 1) << " % of one core)\n"
                  << "longest callback: " << juce::String (1000.0 * host.timedPlayer.longestSeconds.load(), 2)
                  << " ms of a " << juce::String (periodMs, 2)
                  << " ms period; callbacks longer than their period: " << host.timedPlayer.overruns.load() << " of "
                  << host.timedPlayer.callbacks.load() << "\n"
                  << "voices playing at the end: " << voices << std::endl;
        return 0;
    }
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray arguments (argv + 1, argc - 1);

    auto workFolder = juce::File::createTempFile ("pelox-jack");
    workFolder.createDirectory();
    int result = 1;

    if (arguments[0] == "--check")
    {
        result = runCheck (workFolder);
    }
    else if (arguments[0] == "--soak")
    {
        const int seconds = juce::jmax (1, arguments[1].getIntValue());
        const int period = arguments[2].getIntValue() > 0 ? arguments[2].getIntValue() : soakPeriod;
        result = runSoak (workFolder, seconds, period);
    }
    else if (arguments[0] == "--onsets" && arguments.size() == 4)
    {
        const auto file = [] (const juce::String& path)
        { return juce::File::getCurrentWorkingDirectory().getChildFile (path); };
        result = printOnsets (file (arguments[1]), file (arguments[2]), file (arguments[3]));
    }
    else if (arguments[0] == "--speed" && arguments.size() == 3)
    {
        const auto file = [] (const juce::String& path)
        { return juce::File::getCurrentWorkingDirectory().getChildFile (path); };
        result = printSpeeds (file (arguments[1]), file (arguments[2]));
    }
    else
    {
        std::cerr << "usage: pelox_jack_host --check | --onsets <wav> <left sound> <right sound> | --speed <wav> "
                     "<sound> | --soak <seconds> [<frames per period>]"
                  << std::endl;
    }

    if (result == 0)
        workFolder.deleteRecursively();
    else
        std::cerr << "files kept in " << workFolder.getFullPathName() << std::endl;

    return result;
}
