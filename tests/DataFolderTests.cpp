/*
 * Checks how the processor finds its data folder and loads the settings file, the controller map
 * and the skin file from it. Each test builds a temporary folder, then either sets the registry's
 * "Data Path" through ScopedDataPath before constructing a processor, whose constructor loads, or
 * hands the folder to UnloadedProcessor::load the way the editor's chooser does. A failure that
 * stops the load leaves isLoaded false, dataPath empty and the reason in dataFolderMessage. A
 * failure the load can survive is told once in a message box, which UnloadedProcessor records as
 * "title|text", and the load goes on. An unusable settings file is moved aside as "….damaged".
 */
#include "DataFolderFixture.h"
#include "engine/platform/BoundedXml.h"

#include <sys/stat.h>

namespace
{
    // The platform's separator, used to build the exact paths the processor puts into its messages
    // and into dataPath.
    const juce::String separator = juce::File::getSeparatorString();
} // namespace

// The click-here state is the same for no registry key, an empty value, a path that does not exist
// and a folder without "Skins".
TEST (DataFolder, RegistryWithoutAValidFolderLeavesTheClickHereMessage)
{
    // withoutSkins is a real folder with no "Skins" sub-folder; withSkins only supplies an
    // existing parent for the "nowhere" path, so that path fails because the folder itself is
    // missing.
    TempDataFolder withoutSkins;
    TempDataFolder withSkins;
    withSkins.addSkin ("Default");

    struct Case
    {
        const char* name;
        juce::String registryValue;
    };

    const Case cases[] = {
        { "empty value", {} },
        { "missing folder", withSkins.path() + separator + "nowhere" },
        { "folder without Skins", withoutSkins.path() },
    };

    // The full waiting state: not loaded, the standard click-here text, no data path kept and no
    // settings file opened.
    auto expectWaitingForAFolder = [] (const PeloxKvt1AudioProcessor& processor)
    {
        EXPECT_FALSE (processor.isLoaded());
        EXPECT_EQ (processor.dataFolderMessage, "Click here to find the location of the Data folder.\n"
                                                "(it should contain the sounds and skins folders)");
        EXPECT_TRUE (processor.dataPath.isEmpty());
        EXPECT_EQ (processor.settingsFile, nullptr);
    };

    {
        SCOPED_TRACE ("no registry key at all");
        Registry::getStandInFile().deleteFile();
        PeloxKvt1AudioProcessor processor;
        expectWaitingForAFolder (processor);
    }

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The value must be written before the processor is built, because its constructor reads
        // the registry; the scope clears it again at the end of each pass.
        ScopedDataPath registry (c.registryValue);
        PeloxKvt1AudioProcessor processor;
        expectWaitingForAFolder (processor);
    }

    // Refusing a folder writes nothing into it, not even when the processors built on it are
    // destroyed.
    EXPECT_FALSE (withoutSkins.file ("Pelox KVT0 Settings.xml").exists());
}

TEST (DataFolder, ADamagedRegistryIsNamedInTheClickHereMessage)
{
    const auto standIn = Registry::getStandInFile();
    standIn.deleteFile();
    ASSERT_EQ (::mkfifo (standIn.getFullPathName().toRawUTF8(), 0600), 0);

    PeloxKvt1AudioProcessor processor;
    const auto kept = standIn.getSiblingFile (standIn.getFileName() + ".damaged");

    EXPECT_FALSE (processor.isLoaded());
    EXPECT_TRUE (processor.dataFolderMessage.contains (standIn.getFullPathName())) << processor.dataFolderMessage;
    EXPECT_TRUE (processor.dataFolderMessage.contains ("not a regular file")) << processor.dataFolderMessage;
    EXPECT_TRUE (processor.dataFolderMessage.contains (kept.getFullPathName())) << processor.dataFolderMessage;
    EXPECT_TRUE (processor.dataFolderMessage.endsWith (PeloxKvt1AudioProcessor::dataFolderMissingMessage));
    // The exact layout: the registry problem, one blank line, then the standard missing-folder
    // message.
    EXPECT_EQ (processor.registryProblem + "\n\n" + PeloxKvt1AudioProcessor::dataFolderMissingMessage,
               processor.dataFolderMessage);
    // Removes the moved-aside entry so no later test finds it.
    kept.deleteFile();
}

TEST (DataFolder, EmptyFolderLoadsWithDefaultsAndCreatesSettingsOnlyWhenSaved)
{
    TempDataFolder folder;
    folder.addSkin ("Default");
    // The settings path the processor derives from the data folder; the test shows it stays absent
    // while the processor lives.
    const auto settings = folder.file ("Pelox KVT0 Settings.xml");

    {
        // The registry value lacks the trailing separator: it is added before anything is built from it.
        ScopedDataPath registry (folder.path());
        PeloxKvt1AudioProcessor processor;

        ASSERT_TRUE (processor.isLoaded()) << processor.dataFolderMessage;
        EXPECT_TRUE (processor.dataFolderMessage.isEmpty());
        // The separator is appended once: a registry value ending in "pelox-data" becomes a
        // dataPath ending in "pelox-data" plus the separator.
        EXPECT_EQ (processor.dataPath, folder.path() + separator);
        EXPECT_EQ (processor.skinName, "Default");
        EXPECT_FALSE (processor.fullScreenMode);
        // With no settings and no map file these are the starting values: track selector 1, at
        // least one audio format registered and -1 for the start/stop controller.
        EXPECT_EQ (processor.trackSelector, 1);
        EXPECT_GT (processor.formatManager.getNumKnownFormats(), 0);
        EXPECT_EQ (processor.startStopCc, -1);

        for (auto& track : processor.sequencer.tracks)
        {
            EXPECT_EQ (track.volumeCc, -1);
            EXPECT_EQ (track.probabilityCc, -1);
            // With no map file every toggle keeps its starting value of true.
            EXPECT_TRUE (track.muteToggle && track.soloToggle && track.reverseToggle && track.loopToggle);
        }

        // Loading alone creates no settings file; only the save at destruction does.
        EXPECT_FALSE (settings.exists());
    }

    // The destructor stores the full-screen flag and saves.
    ASSERT_TRUE (settings.existsAsFile());
    // The saved file is parsed directly: JUCE's property format stores each value as an element
    // whose "name" and "val" attributes hold the key and the value.
    auto xml = juce::parseXML (settings);
    ASSERT_NE (xml, nullptr);
    auto* fullscreen = xml->getChildByAttribute ("name", "Fullscreen");
    ASSERT_NE (fullscreen, nullptr);
    // fullScreenMode was false, so the stored flag is "0".
    EXPECT_EQ (fullscreen->getStringAttribute ("val"), "0");
}

// A stored "Fullscreen" of "1" is ignored at load, while the stored "Skin" picks the skin folder.
TEST (DataFolder, SettingsChooseTheSkinButNeverTheFullScreenMode)
{
    TempDataFolder folder;
    // The skin file carries its own background colour, so the colour read back proves this skin
    // file was loaded.
    folder.addSkin ("Night", { { "backgroundColour", "FF123456" } });
    TempDataFolder::writeProperties (folder.file ("Pelox KVT0 Settings.xml"),
                                     { { "Fullscreen", "1" }, { "Skin", "Night" } });

    ScopedDataPath registry (folder.path());
    PeloxKvt1AudioProcessor processor;

    ASSERT_TRUE (processor.isLoaded()) << processor.dataFolderMessage;
    EXPECT_EQ (processor.skinName, "Night");
    // The hex string "FF123456" read as an ARGB value.
    EXPECT_EQ (processor.skin.backgroundColour.getARGB(), 0xFF123456u);
    EXPECT_FALSE (processor.fullScreenMode);
}

// A settings file that cannot be parsed reads as empty and the load goes on; what it held is moved aside, and the
// message says where.
TEST (DataFolder, UnparsableSettingsFileReadsAsEmpty)
{
    TempDataFolder folder;
    folder.addSkin ("Default");
    const auto settings = folder.file ("Pelox KVT0 Settings.xml");
    // Cut off inside an attribute value, so the parser cannot finish the document.
    settings.replaceWithText ("<PROPERTIES><VALUE name=\"Skin\" val=\"Nig");

    // Loading through the chooser path, so the error box is recorded rather than shown.
    UnloadedProcessor chooser;
    chooser.load (folder.path());

    EXPECT_TRUE (chooser.processor.isLoaded()) << chooser.processor.dataFolderMessage;
    // Read as empty, the settings name no skin and "Default" is used.
    EXPECT_EQ (chooser.processor.skinName, "Default");
    ASSERT_EQ (chooser.messageBoxes.size(), 1);
    EXPECT_TRUE (chooser.messageBoxes[0].startsWith ("Error Reading Settings File!|" + settings.getFullPathName() +
                                                     "\n\nThe file cannot be used: "))
        << chooser.messageBoxes[0];
    EXPECT_TRUE (chooser.messageBoxes[0].endsWith (
        "\nIt was moved aside as \"Pelox KVT0 Settings.xml.damaged\"; the settings start from their defaults."));
    // The moved-aside file keeps exactly the bytes that were there.
    EXPECT_EQ (folder.file ("Pelox KVT0 Settings.xml.damaged").loadFileAsString(),
               "<PROPERTIES><VALUE name=\"Skin\" val=\"Nig");
}

// Something other than a file at the settings path stops the load before the map is read or any
// format is registered.
TEST (DataFolder, SettingsFileThatCannotBeOpenedStopsTheLoad)
{
    TempDataFolder folder;
    folder.addSkin ("Default");
    // The map holds a value, so its not being read shows as startStopCc staying at -1.
    TempDataFolder::writeProperties (folder.file ("Pelox KVT0 MIDI CC.xml"), { { "Start Stop", "20" } });
    folder.file ("Pelox KVT0 Settings.xml").createDirectory(); // something other than a file in its place

    UnloadedProcessor chooser;
    chooser.load (folder.path());
    auto& p = chooser.processor;

    EXPECT_FALSE (p.isLoaded());
    // The message is the fatal-error heading, the full settings path built from the folder plus
    // separator, and the reason.
    EXPECT_EQ (p.dataFolderMessage, "Fatal error loading/creating the settings file:\n\n" + folder.path() + separator +
                                        "Pelox KVT0 Settings.xml\n\nThe file cannot be used: it is a folder, not a file.");
    EXPECT_TRUE (p.dataPath.isEmpty());
    EXPECT_EQ (p.startStopCc, -1) << "the map must not be read";
    // No format was registered, so the load stopped before registration.
    EXPECT_EQ (p.formatManager.getNumKnownFormats(), 0);
}

// A "Skins" folder without a "Default" skin lets settings and map load, then the skin file is not
// found.
TEST (DataFolder, MissingSkinFileKeepsSettingsAndMapAndAllowsAnotherTry)
{
    TempDataFolder folder;
    // "Skins" exists, so the folder passes the first check; the skin inside it does not.
    folder.file ("Skins").createDirectory();
    TempDataFolder::writeProperties (folder.file ("Pelox KVT0 MIDI CC.xml"), { { "Start Stop", "20" } });

    ScopedDataPath registry (folder.path());
    PeloxKvt1AudioProcessor processor;
    const auto skinPath =
        folder.path() + separator + "Skins" + separator + "Default" + separator + "Pelox KVT0 Skin.xml";

    EXPECT_FALSE (processor.isLoaded());
    EXPECT_EQ (processor.dataFolderMessage, "Could not find the skin file:\n\n" + skinPath);
    EXPECT_TRUE (processor.dataPath.isEmpty());
    // The settings file is open and the map was read, so both come before the skin file in the
    // load order.
    EXPECT_NE (processor.settingsFile, nullptr);
    EXPECT_EQ (processor.startStopCc, 20);

    // The chooser runs the whole loader again; the formats are not registered a second time.
    const int formats = processor.formatManager.getNumKnownFormats();
    folder.addSkin ("Default");
    // The separator is appended here as the chooser's load appends it.
    processor.dataPath = folder.path() + separator;
    processor.loadSettingsAndSkin();

    EXPECT_TRUE (processor.isLoaded()) << processor.dataFolderMessage;
    // A second full load leaves the number of formats unchanged, so formats are registered only
    // once per processor.
    EXPECT_EQ (processor.formatManager.getNumKnownFormats(), formats);
}

// Map keys are "Track 0" plus the track number 1 to 8, then a space and the key's name.
TEST (DataFolder, ControllerMapKeysNameTracksOneToEightWithALeadingZero)
{
    const char* const suffixes[] = {
        " Mute",          " Solo",       " Volume",     " Attack",           " Decay",
        " Reverse",       " Pan",        " Speed",      " Euclidean Offset", " Euclidean Beats",
        " Sounds Looped", " Loop Decay", " Probability"
    };
    // Maps a key index to the track field it must land in, in the same order as suffixes, so
    // indices 0 to 12 pair each key name with its field.
    const auto fieldOf = [] (SequencerTrack& t, int key) -> int&
    {
        int* fields[] = { &t.muteCc,         &t.soloCc,      &t.volumeCc,     &t.attackCc,          &t.decayCc,
                          &t.reverseCc,      &t.panCc,       &t.speedCc,      &t.euclideanOffsetCc, &t.euclideanBeatsCc,
                          &t.soundsLoopedCc, &t.loopDecayCc, &t.probabilityCc };
        return *fields[key];
    };

    // Every key of every track gets its own number, so a key read into the wrong field or track shows.
    TempDataFolder folder;
    folder.addSkin ("Default");
    const auto mapFile = folder.file ("Pelox KVT0 MIDI CC.xml");
    {
        juce::PropertiesFile map (mapFile, {});

        // Each value is n * 13 + key, unique because key stays below 13: track 3's " Volume" (key
        // 2) gets 41, and track 4's " Mute" gets 52.
        for (int n = 1; n <= 8; ++n)
            for (int key = 0; key < 13; ++key)
                map.setValue ("Track 0" + juce::String (n) + suffixes[key], n * 13 + key);

        map.setValue ("Start Stop", 3);
        map.setValue ("Track 09 Volume", 99);          // no ninth track in the map
        map.setValue ("Track 1 Pan", 98);              // not a key: the 0 is missing
        map.setValue ("Track 01 Mute Toggle", "true"); // read as an integer: 0
        map.setValue ("Track 02 Mute Toggle", "1");
        map.setValue ("Track 03 Solo Toggle", "0");
        map.setValue ("Track 04 Reverse Toggle", "0");
        map.setValue ("Track 05 Loop Toggle", "0");
        ASSERT_TRUE (map.save());
    }

    UnloadedProcessor chooser;
    chooser.load (folder.path());
    auto& tracks = chooser.processor.sequencer.tracks;

    EXPECT_EQ (chooser.processor.startStopCc, 3);

    for (int n = 1; n <= 8; ++n)
        for (int key = 0; key < 13; ++key)
            EXPECT_EQ (fieldOf (tracks[n - 1], key), n * 13 + key) << "Track 0" << n << suffixes[key];

    // Toggle values: "true" reads as 0 and turns mute off, "1" keeps it on and "0" turns solo,
    // reverse and loop off.
    EXPECT_FALSE (tracks[0].muteToggle);
    EXPECT_TRUE (tracks[1].muteToggle);
    EXPECT_FALSE (tracks[2].soloToggle);
    EXPECT_FALSE (tracks[3].reverseToggle);
    EXPECT_FALSE (tracks[4].loopToggle);
    // Track 6 has no toggle keys, so all four keep their starting value of true.
    EXPECT_TRUE (tracks[5].muteToggle && tracks[5].soloToggle && tracks[5].reverseToggle && tracks[5].loopToggle);
    // None of the stray keys raises a message box.
    EXPECT_TRUE (chooser.messageBoxes.isEmpty());
}

// A map path that is a folder is told in a box, leaves the controllers as they were and does not
// stop the load.
TEST (DataFolder, UnreadableControllerMapShowsItsBoxAndLeavesTheControllersAlone)
{
    TempDataFolder folder;
    folder.addSkin ("Default");
    folder.file ("Pelox KVT0 MIDI CC.xml").createDirectory();

    UnloadedProcessor chooser;
    // Values that differ from the starting ones, so a reset caused by the failed read would show.
    chooser.processor.sequencer.tracks[2].volumeCc = 11;
    chooser.processor.sequencer.tracks[2].muteToggle = false;
    chooser.processor.startStopCc = 12;
    chooser.load (folder.path());

    ASSERT_EQ (chooser.messageBoxes.size(), 1);
    // The box title names the map file, the text gives its full path and the reason.
    EXPECT_EQ (chooser.messageBoxes[0],
               "Error Reading MIDI CC Settings File!|" + folder.path() + separator +
                   "Pelox KVT0 MIDI CC.xml\n\nThe file cannot be used: it is a folder, not a file.");
    EXPECT_EQ (chooser.processor.sequencer.tracks[2].volumeCc, 11);
    EXPECT_FALSE (chooser.processor.sequencer.tracks[2].muteToggle);
    EXPECT_EQ (chooser.processor.startStopCc, 12);
    EXPECT_TRUE (chooser.processor.isLoaded()) << "the load goes on";
}

// The data folder's own XML files are read through the bounded reader before the framework's parser sees them: a
// file nested tens of thousands of elements deep (which would recurse the parser off its stack), a document type
// naming an endless device (which it would read without end), more elements than any real file holds, or text that
// is no XML is told once, with the file's name and the reason, and the rest starts: the settings from their
// defaults (the file moved aside), the map not read, the skin with its defaults. A file of white space is empty.
TEST (DataFolder, PropertyFilesTheFrameworkCannotSafelyParseAreToldAndTheRestStarts)
{
    // Thirty thousand nested elements inside the root, far past the depth of 32 named in the
    // expected reason.
    const auto deep = []
    {
        constexpr int depth = 30000;
        juce::String open, close;

        for (int i = 0; i < depth; ++i)
        {
            open << "<a>";
            close << "</a>";
        }

        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + open + close + "</PROPERTIES>\n";
    }();

    // Thirty thousand flat VALUE elements, past the limit of 20000 named in the expected reason.
    const auto manyValues = []
    {
        juce::String text ("<PROPERTIES>");

        for (int i = 0; i < 30000; ++i)
            text << "<VALUE name=\"k" << i << "\" val=\"1\"/>";

        return text + "</PROPERTIES>";
    }();

    struct Case
    {
        const char* name;
        juce::String text;
        juce::String reason; // empty: any reason
    };

    // Each case gives the text written into the file and the start of the reason the message must
    // give; white space must give no message at all.
    const Case cases[] = {
        { "nested 30000 elements deep", deep, "it nests elements more than 32 deep" },
        { "a document type naming /dev/zero",
          "<?xml version=\"1.0\"?>\n<!DOCTYPE PROPERTIES SYSTEM \"/dev/zero\">\n<PROPERTIES/>\n",
          "it declares a document type" },
        { "more elements than a real file", manyValues, "it holds more than 20000" },
        { "text that is no XML", "Start Stop = 20\n", "" },
        { "white space", " \n\t\n", "" },
    };

    enum class Which
    {
        settings,
        map,
        skin
    };

    for (const auto& c : cases)
    {
        // Each text is tried in each of the three files in turn, on a fresh folder every time.
        for (const auto which : { Which::settings, Which::map, Which::skin })
        {
            TempDataFolder folder;
            folder.addSkin ("Default");
            // The map always holds 20 for "Start Stop", so a read map shows as 20 and a refused
            // one leaves the preset 12.
            TempDataFolder::writeProperties (folder.file ("Pelox KVT0 MIDI CC.xml"), { { "Start Stop", "20" } });
            const auto file = which == Which::settings ? folder.file ("Pelox KVT0 Settings.xml")
                              : which == Which::map    ? folder.file ("Pelox KVT0 MIDI CC.xml")
                                                       : folder.file ("Skins/Default/Pelox KVT0 Skin.xml");
            SCOPED_TRACE (juce::String (c.name) + " as " + file.getFileName());
            // No byte-order mark, no Unicode header and plain line feeds, so the file holds
            // exactly c.text and the later byte comparisons hold.
            ASSERT_TRUE (file.replaceWithText (c.text, false, false, "\n"));

            // Held by pointer so the processor can be destroyed mid-pass, before the files it
            // saves at exit are checked.
            auto chooser = std::make_unique<UnloadedProcessor>();
            chooser->processor.startStopCc = 12;
            chooser->load (folder.path());
            const auto& p = chooser->processor;
            const auto messages = chooser->messageBoxes;

            EXPECT_TRUE (p.isLoaded()) << "the rest starts: " << p.dataFolderMessage;

            // White space alone reads as an empty file and raises no message.
            if (c.text.trim().isEmpty())
            {
                EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("; ");
                continue;
            }

            ASSERT_EQ (messages.size(), 1) << "told once";
            const auto title = which == Which::settings ? "Error Reading Settings File!"
                               : which == Which::map    ? "Error Reading MIDI CC Settings File!"
                                                        : "Error Reading Skin File!";
            EXPECT_TRUE (messages[0].startsWith (juce::String (title) + "|" + file.getFullPathName() +
                                                 "\n\nThe file cannot be used: " + c.reason))
                << messages[0].substring (0, 400);
            EXPECT_EQ (p.startStopCc, which == Which::map ? 12 : 20) << "a refused map gives no values";

            // Destroying the processor makes it save its settings.
            chooser.reset();

            if (which == Which::settings)
            {
                // The settings file's text is kept beside it under the ".damaged" name.
                EXPECT_TRUE (folder.file ("Pelox KVT0 Settings.xml.damaged").loadFileAsString() == c.text)
                    << "what the file held is kept beside it";
                // The new settings file passes the bounded reader and has a root element, so it
                // was written anew.
                EXPECT_TRUE (BoundedXml::readFile (file, {}).root != nullptr) << "the settings are saved anew";
            }
            else
            {
                // The map and skin files are only read, so their bytes stay unchanged.
                EXPECT_TRUE (file.loadFileAsString() == c.text) << "a file that is only read stays as it was";
            }
        }
    }
}
