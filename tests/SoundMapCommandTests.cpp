// The sound map commands through a scripted modal seam, the import of damaged files (each leaves every sound
// as it was and says why), and the install when no audio thread runs. The commands' windows need a display.

#include "EditorFixture.h"
#include "ProcessorHarness.h"
#include "ScriptedModalSeam.h"
#include "SoundMapBuilder.h"
#include "SoundTestHelpers.h"

#include "engine/sounds/SoundMapFile.h"
#include "engine/sounds/SoundMapInstall.h"
#include "ui/sounds/SoundMapCommands.h"

#include <gtest/gtest.h>

namespace
{
    namespace smb = SoundMapBuilder;

    /** The scripted seam, with file choosers that answer from the test and a record of the export options. */
    struct SoundMapSeam : ScriptedModalSeam
    {
        // One entry per file chooser the command opens, holding the arguments it was opened with,
        // so a test can check the title, starting folder and patterns it asked for.
        struct ShownChooser
        {
            juce::String title;
            juce::File initial;
            juce::String patterns;
        };

        // The "Tracks" combo box as it stood when the options window was about to run: the text
        // and id of every item, and the id it had selected before the test made its own choice.
        struct ShownOptions
        {
            juce::StringArray items;
            juce::Array<int> ids;
            int selectedId = 0;
        };

        // Every call is recorded first, and then answered. When nameToOpen is set, the answer
        // comes from the chooser's listing, so a name the patterns or the folder would hide yields
        // an empty File, just as a user could not pick it.
        juce::File chooseFileToOpen (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                                     juce::FilePreviewComponent*) override
        {
            // Recorded before answering, so a chooser whose answer is empty still counts as shown.
            choosers.push_back ({ title, initial, patterns });

            // A user picks a name from the list the chooser shows; a file it does not list cannot be picked.
            if (nameToOpen.isNotEmpty())
                return namesAChooserLists (initial, patterns).contains (nameToOpen) ? initial.getChildFile (nameToOpen)
                                                                                    : juce::File();

            // With nothing set this is an empty File. The import takes that as a cancel: it shows
            // no message and changes nothing, as the cancelling block of
            // AsksForAMapAndReplacesEverySoundOnlyWhenOneWasChosen shows.
            return fileToOpen;
        }

        // Same record as for opening. An empty fileToSave makes the export write nothing and say
        // nothing, as the "Cancel in the file chooser" case shows.
        juce::File chooseFileToSave (const juce::String& title, const juce::File& initial,
                                     const juce::String& patterns) override
        {
            choosers.push_back ({ title, initial, patterns });
            return fileToSave;
        }

        // Only windows holding a combo box named "Tracks" are recorded. The snapshot is taken
        // before the test's choice is applied, so selectedId shows the window's own default (the
        // panel's track).
        int runDialog (juce::AlertWindow& dialog) override
        {
            if (auto* tracks = dialog.getComboBoxComponent ("Tracks"))
            {
                ShownOptions shown;

                for (int i = 0; i < tracks->getNumItems(); ++i)
                {
                    shown.items.add (tracks->getItemText (i));
                    shown.ids.add (tracks->getItemId (i));
                }

                shown.selectedId = tracks->getSelectedId();
                options.push_back (shown);

                // dontSendNotification changes the selected id quietly. The export reads the
                // selection after the window returns, so the file it writes follows this choice.
                if (tracksItemToChoose != 0)
                    tracks->setSelectedId (tracksItemToChoose, juce::dontSendNotification);
            }

            // The button result still comes from the scripted base seam, so this override only
            // watches the track list and adjusts it.
            return ScriptedModalSeam::runDialog (dialog);
        }

        juce::File fileToOpen, fileToSave;
        juce::String nameToOpen;    // when set, opened from the chooser's list instead of fileToOpen
        int tracksItemToChoose = 0; // 0: leave the item the window selected
        // These lists grow by one for each chooser or options window over the seam's life. Tests
        // compare their sizes with 0 or 1 to prove a window was shown once or never.
        std::vector<ShownChooser> choosers;
        std::vector<ShownOptions> options;
    };

    // One channel of three frames. withSamples turns it into a channel byte of 1 and a frame count
    // of 3. The imports later check frame 1 (-0.5) and frame 2 (0.25) to show the map's own data
    // arrived.
    const std::vector<std::vector<float>> mapSamples { { 0.5f, -0.5f, 0.25f } };

    // Version 2 with an end marker. Record 0 is track 0 with one sound, round robin. Record 1 is
    // track 1 with no sounds, random. countOfSounds makes the counts written 1 and 0. Because
    // record 1 is last, a single-map import ends with the random style.
    smb::Map validMap()
    {
        smb::Map map;
        map.tracks = { { 0, PlayStyle::roundRobin, smb::countOfSounds, { smb::SoundRecord::withSamples (mapSamples) } },
                       { 1, PlayStyle::random, smb::countOfSounds, {} } };
        return map;
    }

    /** The processor's sound lists, play styles and selection, to show that nothing changed. */
    struct ProcessorSounds
    {
        // Holds pointers, not copies. An equal comparison therefore shows the very same sound
        // objects are still in place: an import that swapped in equal data would still compare
        // unequal.
        explicit ProcessorSounds (PeloxKvt1AudioProcessor& processor) : selected (processor.selectedSound)
        {
            for (auto& track : processor.sequencer.tracks)
            {
                std::vector<const TrackSound*> list;

                for (auto& sound : track.sounds)
                    list.push_back (sound.get());

                sounds.push_back (list);
                playStyles.push_back (track.playStyle);
            }
        }

        // The sounds are compared track by track and in order, together with every track's play
        // style and the selected sound's address.
        bool operator== (const ProcessorSounds& other) const
        {
            return sounds == other.sounds && playStyles == other.playStyles && selected == other.selected;
        }

        std::vector<std::vector<const TrackSound*>> sounds;
        std::vector<int> playStyles;
        const TrackSound* selected;
    };

    /** A processor whose tracks already hold sounds, one of them selected, and whose data path is a folder of
        the test's own. */
    struct LoadedProcessor
    {
        // Tracks 0, 2 and 7 each get a one-channel sound. All three tracks are set to step select,
        // so an import that resets or sets styles can be told apart from one that did nothing.
        LoadedProcessor()
        {
            // The data path ends in a separator. Both choosers start in its "Sound Maps" child, as
            // the checks on their initial folder show.
            harness->dataPath = folder.folder.getFullPathName() + juce::File::getSeparatorString();
            harness->requestWaitIntervalMs = 1; // no audio runs: the waits give up at once

            for (int track : { 0, 2, 7 })
            {
                harness.addSound (
                    track, ProcessorHarness::makeSound (1, 4, [] (int, int frame) { return 0.1f * (float) frame; }));
                harness->sequencer.tracks[track].playStyle = PlayStyle::stepSelect;
            }

            // The sound on track 2 is selected, so an import that replaces every sound must clear
            // the selection, which the test checking for a null selectedSound expects.
            harness->selectedSound = harness->sequencer.tracks[2].sounds[0].get();
            harness.processBlock (16);
        }

        ScratchFolder folder;
        ProcessorHarness harness;
    };

    // Used to build a path of 70000 characters, longer than the reader accepts, so its error names
    // the path.
    juce::String repeated (const char* text, int times)
    {
        return juce::String::repeatedString (text, times);
    }
} // namespace

//==============================================================================
TEST (SoundMapImport, DamagedFilesChangeNoSoundAndSayWhy)
{
    SKIP_WITHOUT_DISPLAY(); // the map is read under a progress window

    using MakeBytes = std::function<juce::MemoryBlock()>;

    // Returns a maker rather than bytes. Each call builds a fresh valid map, applies the one
    // change and compresses the result, so cases share no state and the data is only built when
    // the loop reaches its case.
    const auto compressedMap = [] (std::function<void (smb::Map&)> change) -> MakeBytes
    {
        return [change]
        {
            auto map = validMap();
            change (map);
            return smb::compress (smb::data (map));
        };
    };

    // The change goes to the first sound of track 0, the only sound validMap holds.
    const auto withSound = [compressedMap] (std::function<void (smb::SoundRecord&)> change)
    { return compressedMap ([change] (smb::Map& map) { change (map.tracks[0].sounds[0]); }); };

    // Message fragments: each case expects the reader's error to contain one of these, so the
    // check shows which rule refused the file.
    const juce::String damaged = "damaged or incomplete", tracks = "track number", counts = "sound count",
                       sizes = "size is out of range", notANumber = "not a number";
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    // An empty expected fragment is contained in every string, so such a case accepts any message
    // as long as exactly one is shown.
    struct Case
    {
        const char* name;
        MakeBytes bytes;
        juce::String expected; // part of the message; empty: any message
    };

    const Case cases[] = {
        { "a file of one byte", [] { return juce::MemoryBlock ("x", 1); }, damaged },
        { "data that is not a zlib stream", [] { return smb::data (validMap()); }, damaged },
        { "a file cut in its middle",
          []
          {
              // Half of a valid compressed map: the stream ends before the data it promises.
              const auto whole = smb::compress (smb::data (validMap()));
              return juce::MemoryBlock (whole.getData(), whole.getSize() / 2);
          },
          damaged },
        { "deflate data overwritten",
          []
          {
              // Every byte except the first four and the last four becomes 0xff. The body then
              // cannot inflate to the map, and where the decoder stops is not fixed, so this case
              // expects no particular wording.
              auto bytes = smb::compress (smb::data (validMap()));
              for (size_t i = 4; i < bytes.getSize() - 4; ++i)
                  bytes[i] = (char) 0xff;
              return bytes;
          },
          {} },
        { "no end marker", compressedMap ([] (smb::Map& map) { map.endMarker = false; }), damaged },
        { "track 200", compressedMap ([] (smb::Map& map) { map.tracks[1].trackByte = 200; }), tracks },
        { "track 8", compressedMap ([] (smb::Map& map) { map.tracks[1].trackByte = 8; }), tracks },
        { "a negative sound count", compressedMap ([] (smb::Map& map) { map.tracks[1].count = -1; }), counts },
        { "more sounds than a list holds", compressedMap ([] (smb::Map& map) { map.tracks[1].count = 1001; }), counts },
        { "more sounds than the data holds", compressedMap ([] (smb::Map& map) { map.tracks[0].count = 5; }), damaged },
        { "an endless path", withSound ([] (auto& sound) { sound.path = repeated ("a", 70000); }), "path" },
        { "a sample rate that is not a number", withSound ([=] (auto& sound) { sound.sampleRate = nan; }), notANumber },
        { "an infinite pan", withSound ([] (auto& sound) { sound.pan = std::numeric_limits<float>::infinity(); }),
          notANumber },
        { "a volume that is not a number", withSound ([=] (auto& sound) { sound.volume = nan; }), notANumber },
        { "a loop decay that is not a number", withSound ([=] (auto& sound) { sound.loopDecay = nan; }), notANumber },
        { "a negative channel count", withSound ([] (auto& sound) { sound.channelByte = -1; }), sizes },
        { "a negative frame count", withSound ([] (auto& sound) { sound.frames = -3; }), sizes },
        { "frames beyond a buffer's length", withSound ([] (auto& sound) { sound.frames = (juce::int64) 1 << 40; }),
          sizes },
        { "a stereo sound longer than a sound may be",
          withSound (
              [] (auto& sound)
              {
                  // The limit is on channels times frames. Two channels of maxSamples / 2 + 1
                  // frames come to maxSamples + 2 when maxSamples is even, and maxSamples + 1 when
                  // it is odd, so the sound is just over the limit.
                  sound.channelByte = 2;
                  sound.frames = SoundLimits::maxSamples / 2 + 1;
              }),
          sizes },
        { "a long sound whose samples are missing",
          withSound ([] (auto& sound) { sound.frames = SoundLimits::maxSamples / 2; }), damaged },
        { "a small file unpacking to more silence than its size allows",
          [] { return smb::compressedSilence ({ 10 * 1000 * 1000 }, juce::MemoryBlock ("\x63", 1)); },
          "more sample data than a file of its size holds" },
        { "endless empty track records",
          []
          {
              // Eight million records of nine bytes each (track 3, style 0, count 0) make
              // 72,000,000 bytes with no end marker. Each record is valid on its own, so only a
              // bound on the number of records stops the reader.
              smb::ByteWriter w;
              w.text ("Pelox KVT0 Sound Map");
              w.byte (2);
              for (int i = 0; i < 8 * 1000 * 1000; ++i)
                  for (int byte : { 3, 0, 0, 0, 0, 0, 0, 0, 0 }) // track 3, style 0, no sounds
                      w.byte (byte);
              return smb::compress (w.block());
          },
          "more records" },
    };

    // Every case gets a fresh processor, folder and seam, so one refused file cannot hide
    // another's effects.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoadedProcessor loaded;
        const ProcessorSounds before (*loaded.harness);
        SoundMapSeam seam;
        // The multi-map extension makes the file read as a multi map, the kind in which track
        // bytes 8 and 200 are refused.
        seam.fileToOpen = loaded.folder.write ("kit.PKVT1MultiSoundMap", c.bytes());
        Notifier::ScopedSeam scoped (seam);

        // The import is run for panel track 1 with no look and feel. It must return false for
        // every case.
        EXPECT_FALSE (SoundMapCommands::importSoundMap (*loaded.harness, 1, nullptr));

        EXPECT_TRUE (ProcessorSounds (*loaded.harness) == before);
        // A failed import must not leave a clear-all request behind for the audio thread to serve
        // later.
        EXPECT_FALSE (loaded.harness->hasPendingSoundRequests()) << "no clear-all is left to fire later";
        // Messages are recorded as the title, a bar, then the text. Exactly one is shown, titled
        // "Error Loading Sound Map" and naming the file.
        ASSERT_EQ (seam.messages.size(), 1);
        EXPECT_TRUE (seam.messages[0].startsWith ("Error Loading Sound Map|" + seam.fileToOpen.getFullPathName()))
            << seam.messages[0];
        EXPECT_TRUE (seam.messages[0].contains (c.expected)) << seam.messages[0];
    }
}

TEST (SoundMapImport, FilesThatCannotBeReadChangeNothing)
{
    SKIP_WITHOUT_DISPLAY(); // the map is read under a progress window

    LoadedProcessor loaded;
    const ProcessorSounds before (*loaded.harness);
    // A directory that carries the single-map extension. Both it and a file that does not exist
    // must give the same "cannot be read" message.
    const auto folderNamedLikeAMap = loaded.folder.folder.getChildFile ("folder.PKVT1SoundMap");
    folderNamedLikeAMap.createDirectory();

    for (auto& file : { folderNamedLikeAMap, loaded.folder.folder.getChildFile ("gone.PKVT1SoundMap") })
    {
        SoundMapSeam seam;
        seam.fileToOpen = file;
        Notifier::ScopedSeam scoped (seam);
        EXPECT_FALSE (SoundMapCommands::importSoundMap (*loaded.harness, 1, nullptr));
        EXPECT_TRUE (ProcessorSounds (*loaded.harness) == before);
        EXPECT_EQ (seam.messages, juce::StringArray ("Error Loading Sound Map|" + file.getFullPathName() +
                                                     "\nThe file cannot be read."));
    }
}

TEST (SoundMapImport, AsksForAMapAndReplacesEverySoundOnlyWhenOneWasChosen)
{
    SKIP_WITHOUT_DISPLAY(); // the map is read under a progress window

    LoadedProcessor loaded;
    const ProcessorSounds before (*loaded.harness);

    {
        SoundMapSeam cancelling;
        Notifier::ScopedSeam scoped (cancelling);
        EXPECT_FALSE (SoundMapCommands::importSoundMap (*loaded.harness, 1, nullptr));
        ASSERT_EQ (cancelling.choosers.size(), 1u);
        EXPECT_EQ (cancelling.choosers[0].title, "Import Sound Map(s)");
        // The chooser starts in "Sound Maps" under the data path even though the test never
        // creates that folder.
        EXPECT_EQ (cancelling.choosers[0].initial, loaded.folder.folder.getChildFile ("Sound Maps"));
        EXPECT_EQ (cancelling.choosers[0].patterns, "*.PKVT1SoundMap;*.PKVT1MultiSoundMap");
        EXPECT_TRUE (cancelling.messages.isEmpty());
        EXPECT_TRUE (ProcessorSounds (*loaded.harness) == before);
    }

    SoundMapSeam choosing;
    choosing.fileToOpen = loaded.folder.write ("kit.PKVT1SoundMap", smb::compress (smb::data (validMap())));
    Notifier::ScopedSeam scoped (choosing);
    // A single map imported for panel track 5. Every track is emptied, and track 5 ends with the
    // map's one sound and the style of its last record.
    EXPECT_TRUE (SoundMapCommands::importSoundMap (*loaded.harness, 5, nullptr));
    EXPECT_TRUE (choosing.messages.isEmpty());
    // The selected sound was replaced along with the rest, so no selection may survive.
    EXPECT_EQ (loaded.harness->selectedSound, nullptr);

    auto& tracks = loaded.harness->sequencer.tracks;

    for (int track = 0; track < EngineLimits::numTracks; ++track)
        EXPECT_EQ (tracks[track].getNumSounds(), track == 5 ? 1 : 0) << "track " << track;

    EXPECT_EQ (tracks[5].playStyle.load(), PlayStyle::random) << "the last record of a single map sets the style";
}

TEST (SoundMapImport, ASingleMapLoadsIntoThePanelTrackWhateverTrackItStores)
{
    SKIP_WITHOUT_DISPLAY(); // the map is read under a progress window

    struct Case
    {
        const char* name;
        int trackByte;
        int count;            // smb::countOfSounds: the number of its sounds
        const char* fileName; // the extension decides the kind of map
        juce::String refusal; // empty: the map loads into the panel's track
    };

    const Case cases[] = {
        { "single, track 0", 0, smb::countOfSounds, "kit.PKVT1SoundMap", {} },
        { "single, track 7", 7, smb::countOfSounds, "kit.PKVT1SoundMap", {} },
        { "single, track 8", 8, smb::countOfSounds, "kit.PKVT1SoundMap", {} },
        { "single, track 255", 255, smb::countOfSounds, "kit.PKVT1SoundMap", {} },
        // Whatever the track byte, the counts and sizes after it are still bounded.
        { "single, track 200, too many sounds", 200, 1001, "kit.PKVT1SoundMap", "A sound count is out of range: 1001" },
        { "multi, track 8", 8, smb::countOfSounds, "kit.PKVT1MultiSoundMap", "A track number is out of range: 8." },
        { "multi, track 255", 255, smb::countOfSounds, "kit.PKVT1MultiSoundMap",
          "A track number is out of range: 255." },
    };

    constexpr int panelTrack = 5;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoadedProcessor loaded;
        const ProcessorSounds before (*loaded.harness);

        // A single record in velocity select, a style no loaded track has, so the check after
        // loading shows the record's style was applied.
        smb::Map map;
        map.tracks = {
            { c.trackByte, PlayStyle::velocitySelect, c.count, { smb::SoundRecord::withSamples (mapSamples) } }
        };
        SoundMapSeam seam;
        // The same bytes are read as a single or a multi map depending only on the case's
        // extension.
        seam.fileToOpen = loaded.folder.write (c.fileName, smb::compress (smb::data (map)));
        Notifier::ScopedSeam scoped (seam);

        const bool loadedMap = SoundMapCommands::importSoundMap (*loaded.harness, panelTrack, nullptr);

        if (c.refusal.isNotEmpty())
        {
            EXPECT_FALSE (loadedMap);
            EXPECT_TRUE (ProcessorSounds (*loaded.harness) == before) << "nothing already loaded is lost";
            ASSERT_EQ (seam.messages.size(), 1);
            EXPECT_TRUE (seam.messages[0].contains (c.refusal)) << seam.messages[0];
            continue;
        }

        EXPECT_TRUE (loadedMap);
        EXPECT_TRUE (seam.messages.isEmpty()) << seam.messages.joinIntoString ("\n");
        auto& tracks = loaded.harness->sequencer.tracks;

        for (int track = 0; track < EngineLimits::numTracks; ++track)
            EXPECT_EQ (tracks[track].getNumSounds(), track == panelTrack ? 1 : 0) << "track " << track;

        ASSERT_EQ (tracks[panelTrack].getNumSounds(), 1);
        EXPECT_EQ (tracks[panelTrack].playStyle.load(), PlayStyle::velocitySelect);
        EXPECT_EQ (tracks[panelTrack].sounds[0]->loadingSamples().getSample (0, 1), mapSamples[0][1])
            << "the map's data waits to be swapped in";
    }
}

//==============================================================================
TEST (SoundMapInstall, AWaitThatGivesUpLeavesNoRequestToDeleteTheNewSounds)
{
    LoadedProcessor loaded;
    auto& processor = *loaded.harness;
    // The wait for the audio thread gives up after a few rounds, because no audio runs in this
    // test.
    processor.requestWaitRounds = 3;

    // A remove aimed at the old list is still pending when the audio device is stopped.
    processor.removeSoundTrack = 0;
    // This is a remove request aimed at index 0 of track 0 in the old list. Left alone, it would
    // remove the imported sound, which takes that same index.
    processor.removeSoundIndex.store (0);

    // true keeps a copy in the stream, because the data made by smb::data is a temporary.
    juce::MemoryInputStream in (smb::data (validMap()), true);
    auto map = SoundMapFile::readData (in, -1);
    ASSERT_TRUE (map.succeeded()) << map.error;

    // The install reports false because nobody served its clear-all. Even so, the new sounds stay
    // installed, as the checks below show.
    EXPECT_FALSE (SoundMapInstall::replaceAllSounds (processor, map)) << "no audio thread served the clear-all";
    // The unserved clear-all is withdrawn, the stale remove is reset to -1 and the processor is
    // not left suspended.
    EXPECT_FALSE (processor.clearAllSoundsRequest.load());
    EXPECT_EQ (processor.removeSoundIndex.load(), -1);
    EXPECT_FALSE (processor.isSuspended());

    auto& track = processor.sequencer.tracks[0];
    ASSERT_EQ (track.getNumSounds(), 1);
    const auto* imported = track.sounds[0].get();
    EXPECT_TRUE (imported->isSwapRequested()) << "the new data waits for the audio thread";

    // When audio starts again, the new sounds stay and their data plays.
    loaded.harness.processBlock (64);
    ASSERT_EQ (track.getNumSounds(), 1);
    EXPECT_EQ (track.sounds[0].get(), imported);
    EXPECT_FALSE (imported->isSwapRequested());
    EXPECT_EQ (imported->activeSamples().getSample (0, 2), mapSamples[0][2]);
    EXPECT_EQ (processor.sequencer.tracks[2].getNumSounds(), 0);
}

//==============================================================================
TEST (SoundMapDialogs, ExportAsksWhichTracksAndWhereAndWritesOnlyWhenBothAreAnswered)
{
    SKIP_WITHOUT_DISPLAY();

    struct Case
    {
        const char* name;
        // 1 answers Export and 0 answers Cancel, as the cases below use them.
        int dialogResult;
        int itemToChoose; // 0: the one the window selected
        bool fileChosen;
        const char* expectedPattern; // nullptr: no chooser
        int expectedFirstTrack, expectedLastTrack;
    };

    // Ids 1 to 4 name tracks 0 to 3, so "Track 2" (id 2) exports track 1. Id 5 exports tracks 0
    // through 7. The panel's track 2 preselects id 3.
    const Case cases[] = {
        { "Cancel in the options window", 0, 0, true, nullptr, -1, -1 },
        { "Cancel in the file chooser", 1, 0, false, "*.PKVT1SoundMap", -1, -1 },
        { "the panel's own track", 1, 0, true, "*.PKVT1SoundMap", 2, 2 },
        { "Track 2", 1, 2, true, "*.PKVT1SoundMap", 1, 1 },
        { "All Tracks", 1, 5, true, "*.PKVT1MultiSoundMap", 0, 7 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoadedProcessor loaded;
        loaded.harness->sequencer.tracks[1].playStyle = PlayStyle::positionSelect;
        const ProcessorSounds before (*loaded.harness);
        // Skipping the pattern's first character drops the asterisk: "*.PKVT1MultiSoundMap" gives
        // "out.PKVT1MultiSoundMap". Cases without a chooser fall back to the single-map extension.
        const auto target = loaded.folder.folder.getChildFile (
            "out" + juce::String (c.expectedPattern != nullptr ? c.expectedPattern + 1 : ".PKVT1SoundMap"));

        SoundMapSeam seam;
        seam.answerDialog (c.dialogResult);
        seam.tracksItemToChoose = c.itemToChoose;
        seam.fileToSave = c.fileChosen ? target : juce::File();
        Notifier::ScopedSeam scoped (seam);

        SoundMapCommands::exportSoundMap (*loaded.harness, 2, nullptr);

        ASSERT_EQ (seam.dialogs.size(), 1u);
        EXPECT_EQ (seam.dialogs[0].title, "Export Sound Map Options");
        EXPECT_EQ (seam.dialogs[0].textBlocks, "(sounds will compressed and embebed)");
        EXPECT_EQ (seam.dialogs[0].buttons, juce::StringArray ({ "Export", "Cancel" }));
        ASSERT_EQ (seam.options.size(), 1u);
        EXPECT_EQ (seam.options[0].items,
                   juce::StringArray ({ "Track 1", "Track 2", "Track 3", "Track 4", "All Tracks" }));
        EXPECT_EQ (seam.options[0].ids, juce::Array<int> ({ 1, 2, 3, 4, 5 }));
        EXPECT_EQ (seam.options[0].selectedId, 3) << "the panel's track";

        if (c.expectedPattern == nullptr)
        {
            EXPECT_TRUE (seam.choosers.empty());
        }
        else
        {
            ASSERT_EQ (seam.choosers.size(), 1u);
            EXPECT_EQ (seam.choosers[0].title, "Export Sound Map(s)");
            EXPECT_EQ (seam.choosers[0].initial, loaded.folder.folder.getChildFile ("Sound Maps"));
            EXPECT_EQ (seam.choosers[0].patterns, c.expectedPattern);
        }

        EXPECT_TRUE (ProcessorSounds (*loaded.harness) == before) << "an export changes nothing in the program";

        // A negative first track marks the two cancelled cases, in which no file may exist and no
        // message be shown.
        if (c.expectedFirstTrack < 0)
        {
            EXPECT_FALSE (target.exists());
            EXPECT_TRUE (seam.messages.isEmpty());
            continue;
        }

        EXPECT_EQ (seam.messages, juce::StringArray ("OK|File Exported!"));
        juce::MemoryBlock written;
        ASSERT_TRUE (target.loadFileAsData (written));
        juce::MemoryOutputStream expected;
        // The expected bytes come from the file writer itself over the same track range. An equal
        // result shows the command writes that range as writeCompressed does, with nothing added.
        ASSERT_TRUE (SoundMapFile::writeCompressed (expected, loaded.harness->sequencer.tracks, c.expectedFirstTrack,
                                                    c.expectedLastTrack));
        EXPECT_EQ (written, expected.getMemoryBlock());
    }
}

TEST (SoundMapDialogs, AnExportIsFoundAgainByTheImportChooserAndLoadsAsItsKind)
{
    SKIP_WITHOUT_DISPLAY();

    enum class Folder
    {
        present,
        missing,
        aFileOfThatName // cannot be created
    };

    constexpr int singleItem = 3, allItem = 5; // "Track 3" and "All Tracks"

    struct Case
    {
        const char* name;
        int item;
        const char* typed;
        Folder folder;
        const char* written; // nullptr: nothing is written
    };

    const Case cases[] = {
        { "single, no extension", singleItem, "exp-t2", Folder::present, "exp-t2.PKVT1SoundMap" },
        { "single, the extension typed", singleItem, "exp-t2.PKVT1SoundMap", Folder::present, "exp-t2.PKVT1SoundMap" },
        // Only the exact extension makes a single map: another letter case would load as a multi map.
        { "single, the extension in other letter case", singleItem, "exp-t2.pkvt1soundmap", Folder::present,
          "exp-t2.PKVT1SoundMap" },
        { "single, the multi extension typed", singleItem, "kit.PKVT1MultiSoundMap", Folder::present,
          "kit.PKVT1MultiSoundMap.PKVT1SoundMap" },
        { "multi, no extension", allItem, "all", Folder::present, "all.PKVT1MultiSoundMap" },
        { "multi, the extension in other letter case", allItem, "all.pkvt1multisoundmap", Folder::present,
          "all.pkvt1multisoundmap" },
        { "single, the folder missing", singleItem, "exp-t2", Folder::missing, "exp-t2.PKVT1SoundMap" },
        { "multi, the folder missing", allItem, "all", Folder::missing, "all.PKVT1MultiSoundMap" },
        { "the folder cannot be created", singleItem, "exp-t2", Folder::aFileOfThatName, nullptr },
    };

    // Track 6 holds no sound beforehand, so a single-map import shows up there alone.
    constexpr int importPanelTrack = 6;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoadedProcessor loaded; // sounds in tracks 0, 2 and 7
        const auto maps = loaded.folder.folder.getChildFile ("Sound Maps");

        // A missing folder must be created by the export. A plain file of that name blocks the
        // creation and must be left as it was.
        if (c.folder == Folder::present)
            maps.createDirectory();
        else if (c.folder == Folder::aFileOfThatName)
            maps.replaceWithText ("not a folder");

        {
            SoundMapSeam exporting;
            exporting.answerDialog (1);
            exporting.tracksItemToChoose = c.item;
            // The typed name joined to the folder, as a chooser would return it. The export then
            // decides which extension to append.
            exporting.fileToSave = maps.getChildFile (c.typed);
            Notifier::ScopedSeam scoped (exporting);

            // Panel track 0, but the tracks item chosen in the options window overrides it.
            SoundMapCommands::exportSoundMap (*loaded.harness, 0, nullptr);

            ASSERT_EQ (exporting.choosers.size(), 1u);
            EXPECT_EQ (exporting.choosers[0].initial, maps);

            if (c.written == nullptr)
            {
                // Told, naming the folder and the reason; the file then cannot be made, and no success is told.
                EXPECT_EQ (exporting.messages,
                           juce::StringArray ("Export Sound Map(s)|The folder for exports could not be created:\n" +
                                                  maps.getFullPathName() + "\n\nFile exists",
                                              "Error Creating File!|" +
                                                  maps.getChildFile ("exp-t2.PKVT1SoundMap").getFullPathName() +
                                                  "\n\nNot a directory"));
                EXPECT_EQ (maps.loadFileAsString(), "not a folder");
                continue;
            }

            EXPECT_EQ (exporting.messages, juce::StringArray ("OK|File Exported!"));
            EXPECT_TRUE (maps.isDirectory());
            // Exactly one entry in the folder: the exported map, with no temporary file beside it.
            EXPECT_EQ (maps.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        }

        // The import chooser lists the export, and the map loads as the kind it was written as.
        SoundMapSeam importing;
        // Imported by name from the chooser's listing, so the case fails if the import patterns
        // would not show the exported file.
        importing.nameToOpen = c.written;
        Notifier::ScopedSeam scoped (importing);
        ASSERT_TRUE (SoundMapCommands::importSoundMap (*loaded.harness, importPanelTrack, nullptr));
        // The listing holds the exported file and nothing else.
        EXPECT_EQ (namesAChooserLists (importing.choosers[0].initial, importing.choosers[0].patterns),
                   juce::StringArray (c.written));

        for (int track = 0; track < EngineLimits::numTracks; ++track)
        {
            // An "All Tracks" export brings back the sounds of tracks 0, 2 and 7. A "Track 3"
            // export (track 2, which holds a sound) loads as a single map into the import's panel
            // track.
            const bool holdsASound =
                c.item == allItem ? (track == 0 || track == 2 || track == 7) : track == importPanelTrack;
            EXPECT_EQ (loaded.harness->sequencer.tracks[track].getNumSounds(), holdsASound ? 1 : 0)
                << "track " << track;
        }
    }
}

TEST (SoundMapDialogs, AFailedExportKeepsTheOldMapAndSaysSo)
{
    SKIP_WITHOUT_DISPLAY();

    LoadedProcessor loaded;
    const juce::MemoryBlock oldMap ("old map", 7);
    const auto target = loaded.folder.write ("kit.PKVT1SoundMap", oldMap);
    // A sound with 128 channels added to track 0 cannot be written, because the reason text allows
    // at most 127 channels.
    loaded.harness.addSound (0, ProcessorHarness::makeSound (128, 1, [] (int, int) { return 0.0f; }));

    struct Case
    {
        juce::File file;
        const char* expectedTitle;
        const char* expectedReason;
    };

    // The first case fails while writing over an existing map. The second fails to create a file
    // in a folder that does not exist. Each must show one titled error naming the file and the
    // reason.
    for (auto& c : { Case { target, "Error Writing File!", "A sound has more than 127 channels." },
                     Case { loaded.folder.folder.getChildFile ("no folder/kit.PKVT1SoundMap"), "Error Creating File!",
                            "No such file or directory" } })
    {
        SoundMapSeam seam;
        seam.answerDialog (1);
        // Item 1 exports track 0, the track holding the 128-channel sound.
        seam.tracksItemToChoose = 1;
        seam.fileToSave = c.file;
        Notifier::ScopedSeam scoped (seam);

        SoundMapCommands::exportSoundMap (*loaded.harness, 0, nullptr);

        EXPECT_EQ (seam.messages, juce::StringArray (juce::String (c.expectedTitle) + "|" + c.file.getFullPathName() +
                                                     "\n\n" + c.expectedReason));
    }

    juce::MemoryBlock kept;
    ASSERT_TRUE (target.loadFileAsData (kept));
    // The failed write left the old map's bytes as they were.
    EXPECT_EQ (kept, oldMap);
    EXPECT_EQ (loaded.folder.folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file is left";
}

TEST (SoundMapDialogs, OptionsWindowShowsItsTextInBothLooks)
{
    SKIP_WITHOUT_DISPLAY();

    for (int skinVersion : { 1, 2 })
    {
        LoadedEditor loaded (skinVersion);

        struct SnapshotSeam : SoundMapSeam
        {
            int runDialog (juce::AlertWindow& dialog) override
            {
                // The window is captured as drawn, then 0 cancels it, so no file chooser follows.
                snapshot = dialog.createComponentSnapshot (dialog.getLocalBounds());
                return 0;
            }

            juce::Image snapshot;
        } seam;

        Notifier::ScopedSeam scoped (seam);
        // The editor's own look and feel is passed, so the window is drawn in the chosen skin.
        SoundMapCommands::exportSoundMap (*loaded.harness, 0, loaded.editor->lookAndFeel.get());
        ASSERT_TRUE (seam.snapshot.isValid());
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("sound-map-options-skin" +
                                                                                 juce::String (skinVersion) + ".png");
        juce::FileOutputStream out (file);
        // A JUCE FileOutputStream opened on an existing file writes at its end, so the file is
        // rewound and truncated before a previous run's image is overwritten.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (seam.snapshot, out);

        // The title and message are drawn in the window's upper part in both looks (the version-2 look draws no
        // alert text of its own).
        int lightPixels = 0;

        // Only the top third of the window is scanned. Pixels brighter than 0.6 there are counted
        // as drawn text.
        for (int y = 0; y < seam.snapshot.getHeight() / 3; ++y)
            for (int x = 0; x < seam.snapshot.getWidth(); ++x)
                if (seam.snapshot.getPixelAt (x, y).getBrightness() > 0.6f)
                    ++lightPixels;

        EXPECT_GT (lightPixels, 0) << "skin version " << skinVersion;
    }
}
