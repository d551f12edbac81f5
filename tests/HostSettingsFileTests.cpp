#include "ui/standalone/HostSettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::String encode (int numBytes)
    {
        juce::MemoryBlock block ((size_t) numBytes);

        for (int i = 0; i < numBytes; ++i)
            block[i] = (char) (i * 37 + 11);

        return block.toBase64Encoding();
    }

    // A settings file as the framework writes it, with this session value and an audio setup.
    void writeSettings (const juce::File& file, const juce::String& session)
    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile properties (file, options);
        properties.setValue ("filterState", session);
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        properties.setValue ("audioSetup", &setup);
        ASSERT_TRUE (properties.save());
    }

    struct ScratchFolder
    {
        ScratchFolder() { folder.createDirectory(); }
        ~ScratchFolder() { folder.deleteRecursively(); }

        juce::File folder = juce::File::createTempFile ("pelox-host-settings");
        juce::File settings = folder.getChildFile ("Pelox KVT0.settings");
        juce::File copy = folder.getChildFile ("Pelox KVT0.settings.damaged");
    };
} // namespace

TEST (HostSettingsFile, StoredSessionIsCheckedBeforeAnythingDecodesIt)
{
    struct Case
    {
        juce::String value;
        bool sound;
    };

    const Case cases[] = {
        { "", true },
        { encode (0), true },
        { encode (1), true },
        { encode (5), true },
        { encode (1000), true },
        // Sizes the framework's decoder turns into a request for gigabytes.
        { "-1.", false },
        { "-5.ABCDEF", false },
        { "3000000000.AAAA", false },
        { "4294967295.AAAA", false },
        { "99999999999999999999.AA", false },
        // Sizes that disagree with the text, and text that is not the encoding.
        { "5", false },
        { ".AAAA", false },
        { "5.AB", false },
        { "1.ABC", false },
        { "2.A!A", false },
        { " 2.AAA", false },
        { "1e3.AA", false },
        { "+2.AAA", false },
    };

    for (const auto& c : cases)
    {
        const auto reason = HostSettingsFile::checkStoredSession (c.value);
        EXPECT_EQ (reason.isEmpty(), c.sound) << c.value << ": " << reason;

        if (c.sound && c.value.isNotEmpty())
        {
            juce::MemoryBlock decoded;
            EXPECT_TRUE (decoded.fromBase64Encoding (c.value));
            EXPECT_EQ (decoded.toBase64Encoding(), c.value);
        }
    }
}

TEST (HostSettingsFile, SoundOrMissingFilesAreLeftAlone)
{
    ScratchFolder scratch;

    auto nothing = HostSettingsFile::prepare (scratch.settings);
    EXPECT_FALSE (nothing.damaged);
    EXPECT_TRUE (nothing.message.isEmpty());
    EXPECT_FALSE (scratch.settings.exists());

    // A link to nowhere reads as no file; the first save replaces it.
    ::symlink ("/nonexistent/x", scratch.settings.getFullPathName().toRawUTF8());
    EXPECT_FALSE (HostSettingsFile::prepare (scratch.settings).damaged);
    scratch.settings.deleteFile();

    writeSettings (scratch.settings, encode (300));
    const auto before = scratch.settings.loadFileAsString();
    const auto sound = HostSettingsFile::prepare (scratch.settings);
    EXPECT_FALSE (sound.damaged);
    EXPECT_FALSE (sound.dropSession);
    EXPECT_TRUE (sound.message.isEmpty());
    EXPECT_EQ (scratch.settings.loadFileAsString(), before);
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (HostSettingsFile, DamagedSessionIsCopiedAsideAndDroppedKeepingTheRest)
{
    for (const auto* session : { "-1.", "-5.ABCDEF", "3000000000.AAAA", "4294967295.AAAA" })
    {
        ScratchFolder scratch;
        writeSettings (scratch.settings, session);
        const auto before = scratch.settings.loadFileAsString();

        const auto result = HostSettingsFile::prepare (scratch.settings);

        EXPECT_TRUE (result.damaged) << session;
        EXPECT_TRUE (result.dropSession) << session;
        EXPECT_EQ (result.keptCopy, scratch.copy);
        EXPECT_EQ (scratch.copy.loadFileAsString(), before);
        EXPECT_EQ (scratch.settings.loadFileAsString(), before); // the audio setup stays where it was
        EXPECT_TRUE (result.message.contains (scratch.settings.getFullPathName()));
        EXPECT_TRUE (result.message.contains (scratch.copy.getFullPathName()));
        EXPECT_TRUE (result.message.contains (result.reason));

        // What the program then does: the framework reads the file and finds no session to decode.
        juce::PropertiesFile properties (scratch.settings, {});
        properties.removeValue ("filterState");
        juce::MemoryBlock data;
        EXPECT_FALSE (data.fromBase64Encoding (properties.getValue ("filterState")));
        EXPECT_NE (properties.getXmlValue ("audioSetup"), nullptr);
    }
}

TEST (HostSettingsFile, UnusableFilesAreMovedAsideWhole)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
    };

    const Case cases[] = {
        { "not XML", [] (const juce::File& f) { f.replaceWithText ("<PROPERTIES><VALUE name="); } },
        { "another document", [] (const juce::File& f) { f.replaceWithText ("<SESSION/>"); } },
        { "binary", [] (const juce::File& f) { f.replaceWithData ("\0\x01\xff\xfe", 4); } },
        { "a FIFO", [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); } },
        { "a folder", [] (const juce::File& f) { f.createDirectory(); } },
        { "larger than the limit",
          [] (const juce::File& f) {
              f.create();
              ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) HostSettingsFile::maxBytes + 1), 0);
          } },
    };

    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        c.make (scratch.settings);

        const auto result = HostSettingsFile::prepare (scratch.settings);

        EXPECT_TRUE (result.damaged) << c.name;
        EXPECT_FALSE (result.dropSession) << c.name;
        EXPECT_FALSE (scratch.settings.exists() || scratch.settings.isSymbolicLink()) << c.name;
        EXPECT_EQ (result.keptCopy, scratch.copy) << c.name;
        EXPECT_TRUE (scratch.copy.exists() || scratch.copy.isSymbolicLink()) << c.name;
        EXPECT_TRUE (result.message.contains (scratch.copy.getFullPathName())) << c.name;
        EXPECT_FALSE (result.reason.isEmpty()) << c.name;
    }
}

TEST (HostSettingsFile, AnEarlierCopyIsNeverOverwritten)
{
    ScratchFolder scratch;
    scratch.copy.replaceWithText ("the first damaged file");
    scratch.settings.replaceWithText ("the second damaged file");

    const auto result = HostSettingsFile::prepare (scratch.settings);

    EXPECT_EQ (scratch.copy.loadFileAsString(), "the first damaged file");
    ASSERT_NE (result.keptCopy, juce::File());
    EXPECT_NE (result.keptCopy, scratch.copy);
    EXPECT_EQ (result.keptCopy.loadFileAsString(), "the second damaged file");
}

TEST (HostSettingsFile, AFailedSaveIsExplained)
{
    ScratchFolder scratch;

    // A file where the settings folder should be.
    const auto blocked = scratch.folder.getChildFile ("config");
    blocked.replaceWithText ("not a folder");
    const auto underFile = HostSettingsFile::describeWriteFailure (blocked.getChildFile ("Pelox KVT0.settings"), 100);
    EXPECT_TRUE (underFile.contains (blocked.getFullPathName())) << underFile;
    EXPECT_TRUE (underFile.contains ("not a folder")) << underFile;

    // A folder where the file should be.
    scratch.settings.createDirectory();
    EXPECT_TRUE (HostSettingsFile::describeWriteFailure (scratch.settings, 100).contains ("folder"));
    scratch.settings.deleteRecursively();

    // A full disk: a small memory file system, when this process may make one.
    const auto small = scratch.folder.getChildFile ("small");
    small.createDirectory();

    if (::mount ("tmpfs", small.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k") != 0)
    {
        GTEST_SKIP() << "no permission to mount a small file system";
    }

    const auto target = small.getChildFile ("Pelox KVT0.settings");
    const auto full = HostSettingsFile::describeWriteFailure (target, 1024 * 1024);
    ::umount (small.getFullPathName().toRawUTF8());
    EXPECT_TRUE (full.containsIgnoreCase ("space")) << full;

    const auto message = HostSettingsFile::saveFailedMessage (target, full);
    EXPECT_TRUE (message.contains (target.getFullPathName()));
    EXPECT_TRUE (message.contains (full));
}
