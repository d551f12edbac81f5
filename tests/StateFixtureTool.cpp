// Test helper around the state builder, for the standalone round trip and the fuzzing seeds:
//   pelox_state_fixture seeds <folder>                  streams of several versions, from the builder and the writer
//   pelox_state_fixture settings <settings> <expected>  a host settings file whose "filterState" holds a random
//                                                       state of an older version; its newest form goes to
//                                                       <expected>
//   pelox_state_fixture compare <settings> <expected>   0 when the settings file's "filterState" holds <expected>
//   pelox_state_fixture steps <settings>                the step bytes of the saved state's pattern 1, variation
//                                                       A: a line "track <t> <first halves> | <second halves>"
//                                                       for each track, then "accent <first halves> | <second
//                                                       halves>" for the accent row
//   pelox_state_fixture clock <settings>                the saved state's clock and divider settings:
//                                                       "bpm <internal tempo>", "sync <0|1>", "dividerStyle
//                                                       <0..5>" and "ticks <the set ticks of the clock matrix>"
//   pelox_state_fixture sounds <settings>               the sounds of the saved state: a line
//                                                       "sound <track> <frames> <path>" for each, in list order
//   pelox_state_fixture device <settings>               settings with only the standalone's audio device: JACK
//   pelox_state_fixture session <settings>              a standalone session on the registry's data folder:
//                                                       track 1 plays the kit's kick on every quarter (hard
//                                                       left), track 2 its snare on the second and fourth
//                                                       (hard right), internal tempo 120; the audio device
//                                                       is JACK's
//   pelox_state_fixture windows-session <settings>      the same session in full-screen mode, with one flash
//                                                       window that follows track 1 at 40,640 (400 x 300)
//   pelox_state_fixture flash-windows <settings>        the saved state's flash windows, one line each:
//                                                       "flash <track> <time> <full screen> <x> <y> <w> <h>"
//   pelox_state_fixture large-session <settings> <MB>   a session of about that many megabytes: track 1 plays
//                                                       one long stereo sound kept in it (Embedded Audio) on
//                                                       every quarter; the audio device is JACK's
//   pelox_state_fixture large-recovery <settings> <MB> such a session as the recovery file beside the settings
//                                                       file, a minute newer than it
//   pelox_state_fixture get-session <settings> <file>   the saved session's bytes written into the file
//   pelox_state_fixture set-session <settings> <file>   the saved session replaced by the file's bytes, in the
//                                                       stored form
//   pelox_state_fixture many-sounds-session <settings> <folder> <tracks> <files> <seconds> [missing]
//                                                       <files> stereo WAV files of <seconds> each (44.1 kHz,
//                                                       16 bits) written into <folder>, and a session whose
//                                                       first <tracks> tracks each name all of them, in order,
//                                                       and play on every quarter; [missing] more sounds of
//                                                       track 1 name files that do not exist; the device is
//                                                       JACK's

#include "ProcessorHarness.h"
#include "StateStreamBuilder.h"
#include "engine/platform/Notifier.h"
#include "ui/windows/FlashWindowHooks.h"
#include "ui/windows/FullScreenFlashWindow.h"

#include <cmath>
#include <iostream>
#include <utility>

namespace
{
    // Where the windows session puts its flash window: left of the program's window, clear of it.
    const juce::Rectangle<int> flashWindowBounds (40, 640, 400, 300);

    juce::PropertiesFile::Options hostSettingsOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Pelox KVT0";
        options.filenameSuffix = ".settings";
        return options;
    }

    int writeSeeds (const juce::File& folder)
    {
        folder.createDirectory();
        juce::Random random (2024);

        for (int version : { 1, 2, 4, 6, 8, 12, 13, 14, 16, 18, 20 })
            for (bool embedded : { false, true })
            {
                if (embedded && version < 2)
                    continue;

                const auto stream = buildStateStream (randomStateModel (random, embedded, 1, 4), version);
                folder.getChildFile ("v" + juce::String (version) + (embedded ? "-embedded" : "") + ".state")
                    .replaceWithData (stream.getData(), stream.getSize());
            }

        // And one from the program's own writer, with a sound of real samples.
        ProcessorHarness harness;
        harness.addSound (0, ProcessorHarness::makeSound (2, 8, [] (int c, int i) { return (float) (c + i) / 16.0f; }));
        harness->embeddedAudio = true;
        juce::MemoryBlock written;
        harness->getStateInformation (written);
        folder.getChildFile ("writer-embedded.state").replaceWithData (written.getData(), written.getSize());
        return 0;
    }

    int writeSettings (const juce::File& settingsFile, const juce::File& expectedFile)
    {
        juce::Random random (juce::Time::currentTimeMillis());
        auto model = randomStateModel (random, true, 2, 64);
        model.flashWindows.clear(); // the interface owns flash windows; none are built yet
        model.midiChannel = 0;      // what a reader gives a stream older than these two fields
        model.showRedSections = false;

        // The program is handed an older version, so the newest version in the settings file afterwards can
        // only come from the program having read the state and written it again.
        const auto older = buildStateStream (model, 16);
        const auto stream = buildStateStream (model, 20);

        juce::PropertiesFile settings (settingsFile, hostSettingsOptions());
        settings.setValue ("filterState", older.toBase64Encoding());

        if (! settings.save() || ! expectedFile.replaceWithData (stream.getData(), stream.getSize()))
        {
            std::cerr << "cannot write " << settingsFile.getFullPathName() << std::endl;
            return 1;
        }

        return 0;
    }

    int compare (const juce::File& settingsFile, const juce::File& expectedFile)
    {
        juce::PropertiesFile settings (settingsFile, hostSettingsOptions());
        juce::MemoryBlock saved, expected;
        expectedFile.loadFileAsData (expected);

        if (! saved.fromBase64Encoding (settings.getValue ("filterState")))
        {
            std::cerr << "no saved state in " << settingsFile.getFullPathName() << std::endl;
            return 1;
        }

        if (saved != expected)
        {
            std::cerr << "the saved state differs: " << saved.getSize() << " bytes saved, " << expected.getSize()
                      << " expected" << std::endl;
            return 1;
        }

        std::cout << "saved state matches (" << saved.getSize() << " bytes)" << std::endl;
        return 0;
    }

    /** The standalone's device setup as its settings keep it: JACK (whose server the program's environment
        names) at its usual rate, two outputs and no input. Without the channel masks the device is made but
        never opened. */
    juce::XmlElement jackDeviceSetup()
    {
        constexpr int jackSampleRate = 48000, jackPeriod = 1024;
        juce::XmlElement audioSetup ("DEVICESETUP");
        audioSetup.setAttribute ("deviceType", "JACK");
        audioSetup.setAttribute ("audioOutputDeviceName", "system");
        audioSetup.setAttribute ("audioInputDeviceName", "");
        audioSetup.setAttribute ("audioDeviceRate", jackSampleRate);
        audioSetup.setAttribute ("audioDeviceBufferSize", jackPeriod);
        audioSetup.setAttribute ("audioDeviceInChans", "0");
        audioSetup.setAttribute ("audioDeviceOutChans", "11"); // a bit mask in binary: outputs 1 and 2
        return audioSetup;
    }

    /** Settings that give the standalone only its JACK device, no saved state. */
    int writeDeviceOnly (const juce::File& settingsFile)
    {
        const auto audioSetup = jackDeviceSetup();
        juce::PropertiesFile settings (settingsFile, hostSettingsOptions());
        settings.setValue ("audioSetup", &audioSetup);

        if (! settings.save())
        {
            std::cerr << "cannot write " << settingsFile.getFullPathName() << std::endl;
            return 1;
        }

        return 0;
    }

    int writeSession (const juce::File& settingsFile, bool withWindows, bool withDevice = true)
    {
        const Notifier::ScopedHandler printMessages (
            [] (Notifier::Icon, const juce::String& title, const juce::String& text)
            { std::cerr << title << ": " << text << std::endl; });
        PeloxKvt1AudioProcessor author;

        if (! author.isLoaded())
        {
            std::cerr << "the data folder did not load: " << author.dataFolderMessage << std::endl;
            return 1;
        }

        auto& sequencer = author.sequencer;
        sequencer.internalBpm = 120;
        sequencer.maxVariations[0] = 1;
        const auto kit = juce::File (author.dataPath).getChildFile ("Sounds").getChildFile ("Pelox Kit");
        const struct
        {
            const char* soundFile;
            float pan;
            std::vector<int> steps;
        } tracks[] = { { "Kick.wav", -1.0f, { 0, 4, 8, 12 } }, { "Snare.wav", 1.0f, { 4, 12 } } };

        for (int track = 0; track < (int) std::size (tracks); ++track)
        {
            auto& target = sequencer.tracks[track];
            target.pan = tracks[track].pan;

            for (int step : tracks[track].steps)
                target.steps.at (0, 0, 0, step) = 127;

            auto sound = std::make_unique<TrackSound>();
            sound->path = kit.getChildFile (tracks[track].soundFile).getFullPathName();
            target.sounds.push_back (std::move (sound)); // kept by its file; no audio runs in this processor
        }

        if (withWindows)
        {
            author.fullScreenMode = true;
            installFlashWindowHooks (author);
            author.flashWindows.emplace_back (new FullScreenFlashWindow (author));
            auto& window = *author.flashWindows.back();
            window.flashTrack = 0;
            window.setBounds (flashWindowBounds);
        }

        juce::MemoryBlock state;
        author.getStateInformation (state);

        const auto audioSetup = jackDeviceSetup();
        juce::PropertiesFile settings (settingsFile, hostSettingsOptions());
        settings.setValue ("filterState", state.toBase64Encoding());

        if (withDevice)
            settings.setValue ("audioSetup", &audioSetup);

        if (state.isEmpty() || ! settings.save())
        {
            std::cerr << "cannot write " << settingsFile.getFullPathName() << std::endl;
            return 1;
        }

        return 0;
    }

    /** A session of about this many megabytes: the bytes of one long stereo sound of track 1, kept in the session
        (Embedded Audio), which plays it on every quarter; the audio device is JACK's. */
    /** The state of a session of about that many megabytes: track 1 plays one long stereo sound kept in it on every
        quarter. */
    juce::MemoryBlock largeState (int megabytes, int& frames)
    {
        ProcessorHarness harness;
        frames = (int) (((juce::int64) megabytes << 20) / (2 * (juce::int64) sizeof (float)));
        harness.addSound (0, ProcessorHarness::makeSound (2, frames, [] (int channel, int frame) {
            return 0.25f * std::sin ((float) frame * (channel == 0 ? 0.05f : 0.07f));
        }));
        harness->embeddedAudio = true;

        for (int step : { 0, 4, 8, 12 })
            harness->sequencer.tracks[0].steps.at (0, 0, 0, step) = 127;

        juce::MemoryBlock state;
        harness->getStateInformation (state);
        return state;
    }

    /** A large session as the recovery file beside the settings file holds it, written after the settings file. */
    int writeLargeRecovery (const juce::File& settingsFile, int megabytes)
    {
        int frames = 0;
        const auto state = largeState (megabytes, frames);
        const auto recovery = settingsFile.getSiblingFile (settingsFile.getFileName() + ".recovery");

        if (! recovery.replaceWithData (state.getData(), state.getSize()) ||
            ! recovery.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::minutes (1)))
        {
            std::cerr << "cannot write " << recovery.getFullPathName() << std::endl;
            return 1;
        }

        std::cout << "recovery file of " << state.getSize() << " bytes, its sound " << frames << " frames" << std::endl;
        return 0;
    }

    int writeLargeSession (const juce::File& settingsFile, int megabytes)
    {
        int frames = 0;
        const auto state = largeState (megabytes, frames);
        const auto audioSetup = jackDeviceSetup();
        juce::PropertiesFile settings (settingsFile, hostSettingsOptions());
        settings.setValue ("filterState", state.toBase64Encoding());
        settings.setValue ("audioSetup", &audioSetup);

        if (! settings.save())
        {
            std::cerr << "cannot write " << settingsFile.getFullPathName() << std::endl;
            return 1;
        }

        std::cout << "session of " << state.getSize() << " bytes, its sound " << frames << " frames" << std::endl;
        return 0;
    }

    /** A session whose sounds are kept by their files: many tracks naming the same set of long stereo files, as a
        large kit does; a few files that do not exist, when asked, for the one load-error message. */
    int writeManySoundsSession (const juce::File& settingsFile, const juce::File& folder, int numTracks, int numFiles,
                                double seconds, int numMissing)
    {
        constexpr double fileRate = 44100.0;
        constexpr int bitsPerSample = 16;
        folder.createDirectory();
        juce::WavAudioFormat wav;
        juce::Array<juce::File> files;
        const auto frames = (int) (seconds * fileRate);

        for (int index = 0; index < numFiles; ++index)
        {
            const auto file = folder.getChildFile ("Sound " + juce::String (index + 1).paddedLeft ('0', 3) + ".wav");
            juce::AudioBuffer<float> samples (2, frames);

            for (int channel = 0; channel < 2; ++channel)
                for (int frame = 0; frame < frames; ++frame)
                    samples.setSample (channel, frame,
                                       0.25f * std::sin ((float) frame * 0.01f * (float) (index + channel + 1)));

            file.deleteFile();
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (file.createOutputStream().release(), fileRate, 2, bitsPerSample, {}, 0));

            if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (samples, 0, frames))
            {
                std::cerr << "cannot write " << file.getFullPathName() << std::endl;
                return 1;
            }

            files.add (file);
        }

        ProcessorHarness harness;

        for (int track = 0; track < juce::jmin (numTracks, EngineLimits::numTracks); ++track)
        {
            for (int step : { 0, 4, 8, 12 })
                harness->sequencer.tracks[track].steps.at (0, 0, 0, step) = 127;

            for (const auto& file : files)
            {
                auto sound = std::make_unique<TrackSound>();
                sound->path = file.getFullPathName();
                harness->sequencer.tracks[track].sounds.push_back (std::move (sound));
            }
        }

        for (int index = 0; index < numMissing; ++index)
        {
            auto sound = std::make_unique<TrackSound>();
            sound->path = folder.getChildFile ("Missing " + juce::String (index + 1) + ".wav").getFullPathName();
            harness->sequencer.tracks[0].sounds.push_back (std::move (sound));
        }

        juce::MemoryBlock state;
        harness->getStateInformation (state);

        const auto audioSetup = jackDeviceSetup();
        juce::PropertiesFile settings (settingsFile, hostSettingsOptions());
        settings.setValue ("filterState", state.toBase64Encoding());
        settings.setValue ("audioSetup", &audioSetup);

        if (state.isEmpty() || ! settings.save())
        {
            std::cerr << "cannot write " << settingsFile.getFullPathName() << std::endl;
            return 1;
        }

        return 0;
    }

    /** Writes the saved session's bytes, as the program reads them, into a file. */
    int getSession (const juce::File& settingsFile, const juce::File& bytesFile)
    {
        juce::PropertiesFile settings (settingsFile, hostSettingsOptions());
        juce::MemoryBlock saved;

        if (! saved.fromBase64Encoding (settings.getValue ("filterState")) || saved.isEmpty() ||
            ! bytesFile.replaceWithData (saved.getData(), saved.getSize()))
        {
            std::cerr << "no saved state in " << settingsFile.getFullPathName() << std::endl;
            return 1;
        }

        return 0;
    }

    /** Replaces the saved session with these bytes, in the stored form, leaving the rest of the file alone. */
    int setSession (const juce::File& settingsFile, const juce::File& bytesFile)
    {
        juce::MemoryBlock bytes;
        juce::PropertiesFile settings (settingsFile, hostSettingsOptions());

        if (! bytesFile.loadFileAsData (bytes) || ! settings.containsKey ("filterState"))
        {
            std::cerr << "no bytes in " << bytesFile.getFullPathName() << " or no session in "
                      << settingsFile.getFullPathName() << std::endl;
            return 1;
        }

        settings.setValue ("filterState", bytes.toBase64Encoding());
        return settings.save() ? 0 : 1;
    }

    int printFlashWindows (const juce::File& settingsFile)
    {
        juce::PropertiesFile settings (settingsFile, hostSettingsOptions());
        juce::MemoryBlock saved;

        if (! saved.fromBase64Encoding (settings.getValue ("filterState")) || saved.isEmpty())
        {
            std::cerr << "no saved state in " << settingsFile.getFullPathName() << std::endl;
            return 1;
        }

        // The records as the reader hands them to the interface, before any window is made of them.
        ProcessorHarness harness;
        std::vector<FlashWindowRecord> records;
        harness->interfaceHooks.createFlashWindow = [&records] (const FlashWindowRecord& record)
        {
            records.push_back (record);
            return (FullScreenFlashWindow*) nullptr;
        };
        harness->setStateInformation (saved.getData(), (int) saved.getSize());

        for (const auto& record : records)
            std::cout << "flash " << record.flashTrack << " " << record.flashTime << " " << (int) record.fullScreen
                      << " " << record.bounds.getX() << " " << record.bounds.getY() << " " << record.bounds.getWidth()
                      << " " << record.bounds.getHeight() << "\n";

        std::cout << "fullscreen " << (int) harness->fullScreenMode << "\n";
        return 0;
    }

    /** Reads the state the standalone saved into a processor; false (with a message) when there is none. */
    bool loadSavedState (const juce::File& settingsFile, ProcessorHarness& harness)
    {
        juce::PropertiesFile settings (settingsFile, hostSettingsOptions());
        juce::MemoryBlock saved;

        if (! saved.fromBase64Encoding (settings.getValue ("filterState")) || saved.isEmpty())
        {
            std::cerr << "no saved state in " << settingsFile.getFullPathName() << std::endl;
            return false;
        }

        const Notifier::ScopedHandler printMessages (
            [] (Notifier::Icon, const juce::String& title, const juce::String& text)
            { std::cerr << title << ": " << text << std::endl; });
        harness->setStateInformation (saved.getData(), (int) saved.getSize());
        return true;
    }

    int printClock (const juce::File& settingsFile)
    {
        ProcessorHarness harness;

        if (! loadSavedState (settingsFile, harness))
            return 1;

        const auto& sequencer = harness->sequencer;
        std::cout << "bpm " << sequencer.internalBpm.load() << "\n";
        std::cout << "sync " << (sequencer.useInternalBpm ? 0 : 1) << "\n";
        std::cout << "dividerStyle " << harness->dividerStyle << "\n";
        std::cout << "ticks";

        for (int tick = 0; tick < EngineLimits::ticksPerBar; ++tick)
            if (sequencer.clockMatrix[tick])
                std::cout << " " << tick;

        std::cout << "\n";
        return 0;
    }

    /** A state stream as it stands in a file (the program's recovery file). */
    bool loadStateFile (const juce::File& stateFile, ProcessorHarness& harness)
    {
        juce::MemoryBlock state;

        if (! stateFile.loadFileAsData (state) || state.isEmpty())
        {
            std::cerr << "no state in " << stateFile.getFullPathName() << std::endl;
            return false;
        }

        harness->setStateInformation (state.getData(), (int) state.getSize());
        return true;
    }

    int printSteps (const juce::File& file, bool rawState)
    {
        ProcessorHarness harness;

        if (! (rawState ? loadStateFile (file, harness) : loadSavedState (file, harness)))
            return 1;

        for (int row = 0; row <= EngineLimits::accentRow; ++row)
        {
            const auto& steps = *std::as_const (harness->sequencer).rowSteps (row);

            if (row == EngineLimits::accentRow)
                std::cout << "accent";
            else
                std::cout << "track " << row;

            for (int half = 0; half < EngineLimits::numHalves; ++half)
            {
                std::cout << (half == 0 ? "" : " |");

                for (int step = 0; step < EngineLimits::numSteps; ++step)
                    std::cout << " " << (int) steps.at (0, 0, half, step);
            }

            std::cout << "\n";
        }

        return 0;
    }

    int printSounds (const juce::File& settingsFile)
    {
        ProcessorHarness harness;

        if (! loadSavedState (settingsFile, harness))
            return 1;

        // The files the session names load off the message thread: wait for them, telling what did not load.
        const Notifier::ScopedHandler toStderr ([] (Notifier::Icon, const juce::String& title, const juce::String& text) {
            std::cerr << title << ": " << text << std::endl;
        });
        harness->rateConverter.finishAll();
        harness->waitForSoundRequests(); // the loaded sounds' hand-overs

        for (int track = 0; track < EngineLimits::numTracks; ++track)
            for (auto& sound : harness->sequencer.tracks[track].sounds)
                std::cout << "sound " << track << " " << sound->activeSamples().getNumSamples() << " " << sound->path
                          << "\n";

        return 0;
    }
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::String command = argc > 1 ? argv[1] : "";
    const auto argument = [&] (int index)
    { return juce::File::getCurrentWorkingDirectory().getChildFile (argv[index]); };

    if (command == "seeds" && argc == 3)
        return writeSeeds (argument (2));

    if (command == "settings" && argc == 4)
        return writeSettings (argument (2), argument (3));

    if (command == "compare" && argc == 4)
        return compare (argument (2), argument (3));

    if (command == "steps" && argc == 3)
        return printSteps (argument (2), false);

    if (command == "steps-of-state" && argc == 3)
        return printSteps (argument (2), true);

    if (command == "clock" && argc == 3)
        return printClock (argument (2));

    if (command == "sounds" && argc == 3)
        return printSounds (argument (2));

    if (command == "device" && argc == 3)
        return writeDeviceOnly (argument (2));

    if (command == "session" && argc == 3)
        return writeSession (argument (2), false);

    // The session alone, as on a first start: the program chooses its audio device itself.
    if (command == "session-no-device" && argc == 3)
        return writeSession (argument (2), false, false);

    if (command == "windows-session" && argc == 3)
        return writeSession (argument (2), true);

    if (command == "flash-windows" && argc == 3)
        return printFlashWindows (argument (2));

    if (command == "large-session" && argc == 4)
        return writeLargeSession (argument (2), juce::String (argv[3]).getIntValue());

    if (command == "large-recovery" && argc == 4)
        return writeLargeRecovery (argument (2), juce::String (argv[3]).getIntValue());

    if (command == "get-session" && argc == 4)
        return getSession (argument (2), argument (3));

    if (command == "set-session" && argc == 4)
        return setSession (argument (2), argument (3));

    if (command == "many-sounds-session" && (argc == 7 || argc == 8))
        return writeManySoundsSession (argument (2), argument (3), juce::String (argv[4]).getIntValue(),
                                       juce::String (argv[5]).getIntValue(), juce::String (argv[6]).getDoubleValue(),
                                       argc == 8 ? juce::String (argv[7]).getIntValue() : 0);

    std::cerr << "usage: pelox_state_fixture seeds <folder> | settings <file> <expected> | compare <file> <expected>"
                 " | steps <file> | steps-of-state <file> | clock <file> | sounds <file> | device <file> | session <file> | session-no-device <file>"
                  " | windows-session <file> | flash-windows <file> | large-session <file> <megabytes>"
                 " | large-recovery <file> <megabytes>"
                 " | get-session <file> <bytes file> | set-session <file> <bytes file>"
                 " | many-sounds-session <file> <folder> <tracks> <files> <seconds> [missing]"
              << std::endl;
    return 2;
}
