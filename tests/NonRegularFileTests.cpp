// Files that are not regular files, named where the program expects one of its own: a FIFO without a writer
// and a link to an endless device. Each is refused at once, as a file that cannot be opened is refused; a
// regression here blocks the test (the FIFO) or runs it out of memory (the device) instead of failing it.

#include "DataFolderFixture.h"
#include "MessageRecorder.h"
#include "ProcessorHarness.h"
#include "SoundTestHelpers.h"
#include "engine/datafolder/DataFolderFiles.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** Puts a FIFO or a link to /dev/zero at a path. */
    void makeNonRegular (const juce::File& file, bool fifo)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();

        if (fifo)
            ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        else
            ASSERT_EQ (::symlink ("/dev/zero", file.getFullPathName().toRawUTF8()), 0);
    }

    const char* kindName (bool fifo)
    {
        return fifo ? "FIFO" : "link to /dev/zero";
    }

    const juce::String notRegular { "it is not a regular file (a device, a pipe or a broken link)" };
} // namespace

TEST (NonRegularFile, SoundFilesAndContainersAreRefused)
{
    ProcessorHarness harness;
    harness->formatManager.registerBasicFormats();
    ScratchFolder scratch;
    MessageRecorder recorder;

    for (const bool fifo : { true, false })
    {
        for (const char* name : { "sound.wav", "sound.aif", "kit.peloxsound" })
        {
            SCOPED_TRACE (juce::String (kindName (fifo)) + " as " + name);
            const auto file = scratch.folder.getChildFile (name);
            makeNonRegular (file, fifo);
            TrackSound sound;
            fillWithOldSound (sound);
            const SoundSnapshot before (sound);
            recorder.messages.clear();

            EXPECT_FALSE (harness->loadSoundFile (file, &sound, 0));
            before.expectSame (sound);

            // An audio file that cannot be opened fails silently; a container says its format is not known.
            if (file.getFileExtension() == ".peloxsound")
                EXPECT_EQ (recorder.titles(), juce::StringArray ("Error Loading File: format not recognized!"));
            else
                EXPECT_TRUE (recorder.messages.empty());
        }
    }
}

TEST (NonRegularFile, SettingsFileIsRefusedAndStopsTheLoad)
{
    for (const bool fifo : { true, false })
    {
        SCOPED_TRACE (kindName (fifo));
        TempDataFolder folder;
        folder.addSkin ("Default");
        const auto settings = folder.file ("Pelox KVT0 Settings.xml");
        makeNonRegular (settings, fifo);

        UnloadedProcessor chooser;
        chooser.load (folder.path());

        EXPECT_FALSE (chooser.processor.isLoaded());
        EXPECT_EQ (chooser.processor.dataFolderMessage,
                   "Fatal error loading/creating the settings file:\n\n" + settings.getFullPathName() +
                       "\n\nThe file cannot be used: " + notRegular + ".");
        EXPECT_TRUE (chooser.processor.dataPath.isEmpty());
    }
}

TEST (NonRegularFile, ControllerMapIsRefusedAndTheLoadGoesOn)
{
    for (const bool fifo : { true, false })
    {
        SCOPED_TRACE (kindName (fifo));
        TempDataFolder folder;
        folder.addSkin ("Default");
        const auto map = folder.file ("Pelox KVT0 MIDI CC.xml");
        makeNonRegular (map, fifo);

        UnloadedProcessor chooser;
        chooser.processor.startStopCc = 12;
        chooser.load (folder.path());

        EXPECT_EQ (chooser.messageBoxes,
                   juce::StringArray ("Error Reading MIDI CC Settings File!|" + map.getFullPathName() +
                                      "\n\nThe file cannot be used: " + notRegular + "."));
        EXPECT_EQ (chooser.processor.startStopCc, 12);
        EXPECT_TRUE (chooser.processor.isLoaded()) << chooser.processor.dataFolderMessage;
    }
}

// A property file larger than any real one is refused like one that cannot be opened; one just within the
// limit is read. (The files end in white space up to their size.)
TEST (NonRegularFile, PropertyFilesAreReadOnlyUpToTheirLimit)
{
    for (const bool tooLarge : { false, true })
    {
        SCOPED_TRACE (tooLarge ? "too large" : "at the limit");
        TempDataFolder folder;
        folder.addSkin ("Default");
        const auto map = folder.file ("Pelox KVT0 MIDI CC.xml");
        TempDataFolder::writeProperties (map, { { "Start Stop", "20" } });
        const auto size = DataFolderFiles::maxPropertiesFileBytes + (tooLarge ? 1 : 0);
        {
            juce::FileOutputStream out (map);
            ASSERT_TRUE (out.openedOk());
            out.writeRepeatedByte (' ', (size_t) (size - map.getSize()));
        }
        ASSERT_EQ (map.getSize(), size);

        UnloadedProcessor chooser;
        chooser.load (folder.path());

        EXPECT_EQ (chooser.messageBoxes.size(), tooLarge ? 1 : 0);
        EXPECT_EQ (chooser.processor.startStopCc, tooLarge ? -1 : 20);
    }
}
