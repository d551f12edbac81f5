#include "DataFolderFixture.h"

#include <sys/stat.h>

namespace
{
    const juce::String separator = juce::File::getSeparatorString();
} // namespace

TEST (DataFolder, RegistryWithoutAValidFolderLeavesTheClickHereMessage)
{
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
        ScopedDataPath registry (c.registryValue);
        PeloxKvt1AudioProcessor processor;
        expectWaitingForAFolder (processor);
    }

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
    EXPECT_EQ (processor.registryProblem + "\n\n" + PeloxKvt1AudioProcessor::dataFolderMissingMessage,
               processor.dataFolderMessage);
    kept.deleteFile();
}

TEST (DataFolder, EmptyFolderLoadsWithDefaultsAndCreatesSettingsOnlyWhenSaved)
{
    TempDataFolder folder;
    folder.addSkin ("Default");
    const auto settings = folder.file ("Pelox KVT0 Settings.xml");

    {
        // The registry value lacks the trailing separator: it is added before anything is built from it.
        ScopedDataPath registry (folder.path());
        PeloxKvt1AudioProcessor processor;

        ASSERT_TRUE (processor.isLoaded()) << processor.dataFolderMessage;
        EXPECT_TRUE (processor.dataFolderMessage.isEmpty());
        EXPECT_EQ (processor.dataPath, folder.path() + separator);
        EXPECT_EQ (processor.skinName, "Default");
        EXPECT_FALSE (processor.fullScreenMode);
        EXPECT_EQ (processor.trackSelector, 1);
        EXPECT_GT (processor.formatManager.getNumKnownFormats(), 0);
        EXPECT_EQ (processor.startStopCc, -1);

        for (auto& track : processor.sequencer.tracks)
        {
            EXPECT_EQ (track.volumeCc, -1);
            EXPECT_EQ (track.probabilityCc, -1);
            EXPECT_TRUE (track.muteToggle && track.soloToggle && track.reverseToggle && track.loopToggle);
        }

        EXPECT_FALSE (settings.exists());
    }

    // The destructor stores the full-screen flag and saves.
    ASSERT_TRUE (settings.existsAsFile());
    auto xml = juce::parseXML (settings);
    ASSERT_NE (xml, nullptr);
    auto* fullscreen = xml->getChildByAttribute ("name", "Fullscreen");
    ASSERT_NE (fullscreen, nullptr);
    EXPECT_EQ (fullscreen->getStringAttribute ("val"), "0");
}

TEST (DataFolder, SettingsChooseTheSkinButNeverTheFullScreenMode)
{
    TempDataFolder folder;
    folder.addSkin ("Night", { { "backgroundColour", "FF123456" } });
    TempDataFolder::writeProperties (folder.file ("Pelox KVT0 Settings.xml"),
                                     { { "Fullscreen", "1" }, { "Skin", "Night" } });

    ScopedDataPath registry (folder.path());
    PeloxKvt1AudioProcessor processor;

    ASSERT_TRUE (processor.isLoaded()) << processor.dataFolderMessage;
    EXPECT_EQ (processor.skinName, "Night");
    EXPECT_EQ (processor.skin.backgroundColour.getARGB(), 0xFF123456u);
    EXPECT_FALSE (processor.fullScreenMode);
}

TEST (DataFolder, UnparsableSettingsFileReadsAsEmpty)
{
    TempDataFolder folder;
    folder.addSkin ("Default");
    folder.file ("Pelox KVT0 Settings.xml").replaceWithText ("<PROPERTIES><VALUE name=\"Skin\" val=\"Nig");

    UnloadedProcessor chooser;
    chooser.load (folder.path());

    EXPECT_TRUE (chooser.processor.isLoaded()) << chooser.processor.dataFolderMessage;
    EXPECT_EQ (chooser.processor.skinName, "Default");
}

TEST (DataFolder, SettingsFileThatCannotBeOpenedStopsTheLoad)
{
    TempDataFolder folder;
    folder.addSkin ("Default");
    TempDataFolder::writeProperties (folder.file ("Pelox KVT0 MIDI CC.xml"), { { "Start Stop", "20" } });
    folder.file ("Pelox KVT0 Settings.xml").createDirectory(); // something other than a file in its place

    UnloadedProcessor chooser;
    chooser.load (folder.path());
    auto& p = chooser.processor;

    EXPECT_FALSE (p.isLoaded());
    EXPECT_EQ (p.dataFolderMessage, "Fatal error loading/creating the settings file:\n\n" + folder.path() + separator +
                                        "Pelox KVT0 Settings.xml");
    EXPECT_TRUE (p.dataPath.isEmpty());
    EXPECT_EQ (p.startStopCc, -1) << "the map must not be read";
    EXPECT_EQ (p.formatManager.getNumKnownFormats(), 0);
}

TEST (DataFolder, MissingSkinFileKeepsSettingsAndMapAndAllowsAnotherTry)
{
    TempDataFolder folder;
    folder.file ("Skins").createDirectory();
    TempDataFolder::writeProperties (folder.file ("Pelox KVT0 MIDI CC.xml"), { { "Start Stop", "20" } });

    ScopedDataPath registry (folder.path());
    PeloxKvt1AudioProcessor processor;
    const auto skinPath =
        folder.path() + separator + "Skins" + separator + "Default" + separator + "Pelox KVT0 Skin.xml";

    EXPECT_FALSE (processor.isLoaded());
    EXPECT_EQ (processor.dataFolderMessage, "Could not find the skin file:\n\n" + skinPath);
    EXPECT_TRUE (processor.dataPath.isEmpty());
    EXPECT_NE (processor.settingsFile, nullptr);
    EXPECT_EQ (processor.startStopCc, 20);

    // The chooser runs the whole loader again; the formats are not registered a second time.
    const int formats = processor.formatManager.getNumKnownFormats();
    folder.addSkin ("Default");
    processor.dataPath = folder.path() + separator;
    processor.loadSettingsAndSkin();

    EXPECT_TRUE (processor.isLoaded()) << processor.dataFolderMessage;
    EXPECT_EQ (processor.formatManager.getNumKnownFormats(), formats);
}

TEST (DataFolder, ControllerMapKeysNameTracksOneToEightWithALeadingZero)
{
    const char* const suffixes[] = {
        " Mute",          " Solo",       " Volume",     " Attack",           " Decay",
        " Reverse",       " Pan",        " Speed",      " Euclidean Offset", " Euclidean Beats",
        " Sounds Looped", " Loop Decay", " Probability"
    };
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

    EXPECT_FALSE (tracks[0].muteToggle);
    EXPECT_TRUE (tracks[1].muteToggle);
    EXPECT_FALSE (tracks[2].soloToggle);
    EXPECT_FALSE (tracks[3].reverseToggle);
    EXPECT_FALSE (tracks[4].loopToggle);
    EXPECT_TRUE (tracks[5].muteToggle && tracks[5].soloToggle && tracks[5].reverseToggle && tracks[5].loopToggle);
    EXPECT_TRUE (chooser.messageBoxes.isEmpty());
}

TEST (DataFolder, UnreadableControllerMapShowsItsBoxAndLeavesTheControllersAlone)
{
    TempDataFolder folder;
    folder.addSkin ("Default");
    folder.file ("Pelox KVT0 MIDI CC.xml").createDirectory();

    UnloadedProcessor chooser;
    chooser.processor.sequencer.tracks[2].volumeCc = 11;
    chooser.processor.sequencer.tracks[2].muteToggle = false;
    chooser.processor.startStopCc = 12;
    chooser.load (folder.path());

    ASSERT_EQ (chooser.messageBoxes.size(), 1);
    EXPECT_EQ (chooser.messageBoxes[0],
               "Error Reading MIDI CC Settings File!|" + folder.path() + separator + "Pelox KVT0 MIDI CC.xml");
    EXPECT_EQ (chooser.processor.sequencer.tracks[2].volumeCc, 11);
    EXPECT_FALSE (chooser.processor.sequencer.tracks[2].muteToggle);
    EXPECT_EQ (chooser.processor.startStopCc, 12);
    EXPECT_TRUE (chooser.processor.isLoaded()) << "the load goes on";
}
