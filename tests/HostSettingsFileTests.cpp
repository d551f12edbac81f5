/*
 * Tests for the settings-file guard of the standalone host. The guard checks a settings file
 * before the framework reads it, keeps a damaged file aside, saves atomically through links, and
 * clears leftovers of a killed save. Helpers build session values and files in the framework's own
 * format. `ScratchFolder` gives each case a fresh folder. Most tests call
 * `HostSettingsFile::prepare` and then inspect its result: `damaged`, `dropSession`, `keptCopy`,
 * `reason`, `message`, `title` and the `values` the program will use. Other tests cover the
 * session check, the codec, `save`, the failure messages and `removeStaleTemporaries` on their
 * own.
 */
#include "ui/standalone/HostSettingsFile.h"

#include "engine/platform/RegularFile.h"
#include "engine/state/StateStreamFormat.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Base64 of numBytes of fixed filler in the framework's "size.characters" form, with no state
    // header. It passes the encoding check, but short values fail the session-start check.
    juce::String encode (int numBytes)
    {
        // The block is sized first, so the indexed writes below stay in range; zero bytes gives an
        // empty block.
        juce::MemoryBlock block ((size_t) numBytes);

        for (int i = 0; i < numBytes; ++i)
            block[i] = (char) (i * 37 + 11);

        return block.toBase64Encoding();
    }

    // A stored session that starts as the program's states do (header, version), then numBytes of filler.
    juce::String encodeState (int numBytes, int version = StateStreamFormat::currentVersion,
                              const juce::String& header = StateStreamFormat::headerText)
    {
        // The header is written as UTF-8 with a terminating zero, then the version as a four-byte
        // int. This is the start the session-start check looks for; the filler bytes follow.
        juce::MemoryOutputStream out;
        out.writeString (header);
        out.writeInt (version);

        for (int i = 0; i < numBytes; ++i)
            out.writeByte ((char) (i * 37 + 11));

        return out.getMemoryBlock().toBase64Encoding();
    }

    // A settings file as the framework writes it, with this session value and an audio setup.
    void writeSettings (const juce::File& file, const juce::String& session)
    {
        // Default options and the framework's own PropertiesFile, so the file has the exact text
        // the framework writes and later tests can search it for entries.
        juce::PropertiesFile::Options options;
        juce::PropertiesFile properties (file, options);
        properties.setValue ("filterState", session);
        // An audio setup stored as an XML element, so tests can see whether it survives when only
        // the session is dropped.
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        properties.setValue ("audioSetup", &setup);
        // A failed assertion here only returns from this helper, not from the calling test, which
        // then goes on with a missing or partial file.
        ASSERT_TRUE (properties.save());
    }

    // Each case gets its own folder: the unique temporary name is used as a directory path. The
    // destructor deletes it with every copy, link and pipe a case left, so cases never see each
    // other's files.
    struct ScratchFolder
    {
        ScratchFolder() { folder.createDirectory(); }
        ~ScratchFolder() { folder.deleteRecursively(); }

        juce::File folder = juce::File::createTempFile ("pelox-host-settings");
        // The settings path and the first name `prepare` uses for a kept copy; tests compare
        // `keptCopy` against `copy`.
        juce::File settings = folder.getChildFile ("Pelox KVT0.settings");
        juce::File copy = folder.getChildFile ("Pelox KVT0.settings.damaged");
    };
} // namespace

// `checkStoredSession` returns an empty reason for a value it accepts and the reason otherwise; it
// must decide this from the text alone.
TEST (HostSettingsFile, StoredSessionIsCheckedBeforeAnythingDecodesIt)
{
    struct Case
    {
        juce::String value;
        bool sound;
    };

    // The empty value counts as sound: it means no stored session. In "5.AB" the size says five
    // bytes, but two characters carry 12 bits, at most one byte. Leading spaces, signs and
    // exponent forms are refused even where a number parser would take them.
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
        // Printing the value with the reason makes a failing row identifiable.
        EXPECT_EQ (reason.isEmpty(), c.sound) << c.value << ": " << reason;

        // Each accepted non-empty value must decode in the framework and re-encode to the same
        // text, so the check accepts only the canonical form.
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

    // With no file there, nothing is reported and `prepare` does not create one.
    auto nothing = HostSettingsFile::prepare (scratch.settings);
    EXPECT_FALSE (nothing.damaged);
    EXPECT_TRUE (nothing.message.isEmpty());
    EXPECT_FALSE (scratch.settings.exists());

    // A link to nowhere reads as no file; the first save replaces it.
    ::symlink ("/nonexistent/x", scratch.settings.getFullPathName().toRawUTF8());
    // A symlink whose target is missing reads as absent, not as damaged.
    EXPECT_FALSE (HostSettingsFile::prepare (scratch.settings).damaged);
    // Clears the link before the sound file is written in its place.
    scratch.settings.deleteFile();

    writeSettings (scratch.settings, encodeState (300));
    const auto before = scratch.settings.loadFileAsString();
    const auto sound = HostSettingsFile::prepare (scratch.settings);
    EXPECT_FALSE (sound.damaged);
    EXPECT_FALSE (sound.dropSession);
    EXPECT_TRUE (sound.message.isEmpty());
    // A sound file is left byte for byte as it was.
    EXPECT_EQ (scratch.settings.loadFileAsString(), before);
    // Only the settings file is in the folder: no copy is made for a sound file.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// Session values whose size field is negative or huge make the file damaged. Only the session is
// dropped; the file is copied, not moved.
TEST (HostSettingsFile, DamagedSessionIsCopiedAsideAndDroppedKeepingTheRest)
{
    for (const auto* session : { "-1.", "-5.ABCDEF", "3000000000.AAAA", "4294967295.AAAA" })
    {
        ScratchFolder scratch;
        writeSettings (scratch.settings, session);
        const auto before = scratch.settings.loadFileAsString();

        // `prepare` writes the copy but leaves the settings file itself untouched.
        const auto result = HostSettingsFile::prepare (scratch.settings);

        EXPECT_TRUE (result.damaged) << session;
        EXPECT_TRUE (result.dropSession) << session;
        EXPECT_EQ (result.keptCopy, scratch.copy);
        EXPECT_EQ (scratch.copy.loadFileAsString(), before);
        EXPECT_EQ (scratch.settings.loadFileAsString(), before); // the audio setup stays where it was
        // The message names the settings path, the copy's path and the reason, so the user can
        // find both files.
        EXPECT_TRUE (result.message.contains (scratch.settings.getFullPathName()));
        EXPECT_TRUE (result.message.contains (scratch.copy.getFullPathName()));
        EXPECT_TRUE (result.message.contains (result.reason));

        // What the program then does: the framework reads the file and finds no session to decode.
        juce::PropertiesFile properties (scratch.settings, {});
        // This mimics the program acting on `dropSession`. `getValue` of the removed key gives an
        // empty string, which the decoder refuses, so no session is restored.
        properties.removeValue ("filterState");
        juce::MemoryBlock data;
        EXPECT_FALSE (data.fromBase64Encoding (properties.getValue ("filterState")));
        // The audio setup is still read from the same file after the session is gone.
        EXPECT_NE (properties.getXmlValue ("audioSetup"), nullptr);
    }
}

// Files that cannot be read as settings at all are moved whole to the copy's name. `dropSession`
// stays false because there is no session in the file left to drop.
TEST (HostSettingsFile, UnusableFilesAreMovedAsideWhole)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
    };

    // The rows cover broken XML, the wrong root element, binary bytes, a FIFO, a directory and an
    // over-limit size. The FIFO and the directory are not regular files, so reading them would
    // block or fail.
    const Case cases[] = {
        { "not XML", [] (const juce::File& f) { f.replaceWithText ("<PROPERTIES><VALUE name="); } },
        { "another document", [] (const juce::File& f) { f.replaceWithText ("<SESSION/>"); } },
        { "binary", [] (const juce::File& f) { f.replaceWithData ("\0\x01\xff\xfe", 4); } },
        { "a FIFO", [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); } },
        { "a folder", [] (const juce::File& f) { f.createDirectory(); } },
        { "larger than the limit",
          [] (const juce::File& f) {
              // `create` makes an empty file, then `truncate` extends it to maxBytes + 1 without
              // writing data: one byte over the limit.
              f.create();
              ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) HostSettingsFile::maxBytes + 1), 0);
          } },
    };

    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        // Each maker builds its damage in the settings file's place inside a fresh folder.
        c.make (scratch.settings);

        const auto result = HostSettingsFile::prepare (scratch.settings);

        EXPECT_TRUE (result.damaged) << c.name;
        EXPECT_FALSE (result.dropSession) << c.name;
        // `isSymbolicLink` is checked as well, so a dangling link left at the path also counts as
        // still there.
        EXPECT_FALSE (scratch.settings.exists() || scratch.settings.isSymbolicLink()) << c.name;
        EXPECT_EQ (result.keptCopy, scratch.copy) << c.name;
        // The copy may be a FIFO or a directory, so existence is checked, not file content.
        EXPECT_TRUE (scratch.copy.exists() || scratch.copy.isSymbolicLink()) << c.name;
        EXPECT_TRUE (result.message.contains (scratch.copy.getFullPathName())) << c.name;
        EXPECT_FALSE (result.reason.isEmpty()) << c.name;
    }
}

// An earlier `.damaged` file is kept, and the new copy gets a different name.
TEST (HostSettingsFile, AnEarlierCopyIsNeverOverwritten)
{
    ScratchFolder scratch;
    // The first copy takes the `.damaged` name before `prepare` runs.
    scratch.copy.replaceWithText ("the first damaged file");
    scratch.settings.replaceWithText ("the second damaged file");

    const auto result = HostSettingsFile::prepare (scratch.settings);

    EXPECT_EQ (scratch.copy.loadFileAsString(), "the first damaged file");
    // Asserted so that the content check below never reads from an empty File.
    ASSERT_NE (result.keptCopy, juce::File());
    EXPECT_NE (result.keptCopy, scratch.copy);
    EXPECT_EQ (result.keptCopy.loadFileAsString(), "the second damaged file");
}

// `describeWriteFailure (file, bytes)` explains why writing that many bytes to the file would
// fail. `saveFailedMessage` then wraps the explanation with the path.
TEST (HostSettingsFile, AFailedSaveIsExplained)
{
    ScratchFolder scratch;

    // A file where the settings folder should be.
    const auto blocked = scratch.folder.getChildFile ("config");
    // A plain file named "config" makes any path beneath it impossible to create.
    blocked.replaceWithText ("not a folder");
    // The explanation names the blocking file itself, not just the settings path.
    const auto underFile = HostSettingsFile::describeWriteFailure (blocked.getChildFile ("Pelox KVT0.settings"), 100);
    EXPECT_TRUE (underFile.contains (blocked.getFullPathName())) << underFile;
    EXPECT_TRUE (underFile.contains ("not a folder")) << underFile;

    // A folder where the file should be.
    scratch.settings.createDirectory();
    // The reverse case: a directory in the settings file's place.
    EXPECT_TRUE (HostSettingsFile::describeWriteFailure (scratch.settings, 100).contains ("folder"));
    scratch.settings.deleteRecursively();

    // A full disk: a small memory file system, when this process may make one.
    const auto small = scratch.folder.getChildFile ("small");
    small.createDirectory();

    // Mounting needs privileges. Without them the test is skipped from here on, and the
    // expectations above have still been checked.
    if (::mount ("tmpfs", small.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k") != 0)
    {
        GTEST_SKIP() << "no permission to mount a small file system";
    }

    const auto target = small.getChildFile ("Pelox KVT0.settings");
    // Asks for 1 MiB on a 64 KiB file system, so the write runs out of space. The text must say
    // so.
    const auto full = HostSettingsFile::describeWriteFailure (target, 1024 * 1024);
    ::umount (small.getFullPathName().toRawUTF8());
    EXPECT_TRUE (full.containsIgnoreCase ("space")) << full;

    // The message carries both the target path and the explanation unchanged.
    const auto message = HostSettingsFile::saveFailedMessage (target, full);
    EXPECT_TRUE (message.contains (target.getFullPathName()));
    EXPECT_TRUE (message.contains (full));
}

namespace
{
    // depth copies of open followed by depth copies of close; ("<a>", "</a>", 2) gives
    // "<a><a></a></a>".
    juce::String nestedText (const juce::String& open, const juce::String& close, int depth)
    {
        return juce::String::repeatedString (open, depth) + juce::String::repeatedString (close, depth);
    }

    // Little-endian UTF-16 with a byte order mark: bytes FF FE, then each character as a 16-bit
    // unit. The settings text used here is ASCII, so each character fits in one unit.
    juce::MemoryBlock utf16WithByteOrderMark (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeByte ((char) 0xff);
        out.writeByte ((char) 0xfe);

        // Steps through the text one character at a time until the end.
        for (auto c = text.toUTF16(); ! c.isEmpty(); ++c)
            out.writeShort ((short) *c);

        return out.getMemoryBlock();
    }
} // namespace

// Files that look sound at first but hold something the framework would read differently or stall
// on. For each, `values` holds only the parts that passed, the file is kept aside as it was, and
// it is moved rather than copied when nothing of it is used.
TEST (HostSettingsFile, WhatTheProgramUsesIsWhatWasCheckedAndADamagedPartIsKeptAside)
{
    // A sound file as the framework writes it, and its two entries.
    const auto session = encodeState (300);
    // The lambda's ScratchFolder is deleted when it returns; only the file's text is kept for the
    // cases.
    const auto sound = [&] {
        ScratchFolder scratch;
        writeSettings (scratch.settings, session);
        return scratch.settings.loadFileAsString();
    }();
    // The exact text the framework writes for the session, so cases can insert entries beside it
    // or replace it.
    const auto sessionEntry = "<VALUE name=\"filterState\" val=\"" + session + "\"/>";
    // Cuts the audio-setup entry from its opening VALUE tag through the first closing tag, so it
    // can be swapped out whole.
    const auto setupEntry = sound.fromFirstOccurrenceOf ("<VALUE name=\"audioSetup\">", true, false)
                                .upToFirstOccurrenceOf ("</VALUE>", true, false);
    // If either entry were not found, the replacements below would change nothing; `ASSERT_NE` in
    // the loop catches that too.
    ASSERT_TRUE (sound.contains (sessionEntry) && setupEntry.contains ("<DEVICESETUP deviceType=\"JACK\"/>")) << sound;

    // A fixed seed gives the same garbage on every run, so failures repeat.
    juce::Random random (29);
    juce::MemoryBlock garbage (1000);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());

    // `reason` is a substring expected in the result's reason. `sessionKept` and `setupKept` say
    // which entries remain in `values`. `wholeFile` says whether the settings file is moved away
    // rather than copied.
    struct Case
    {
        const char* what;
        std::function<juce::MemoryBlock (const juce::String&)> make; // from the text of the sound file
        const char* reason;
        bool sessionKept;
        bool setupKept;
        bool wholeFile;
    };

    // Builds a maker that replaces one text with another and returns the UTF-8 bytes without a
    // terminating zero.
    const auto replaced = [] (const juce::String& from, const juce::String& to) {
        return [from, to] (const juce::String& soundText) {
            const auto text = soundText.replace (from, to);
            return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
        };
    };

    // In the rows, a damaged audio setup alone keeps the session and copies the file. Damage the
    // whole document depends on moves the file and keeps nothing. The 2 MB setup reports 2000045
    // bytes: 400000 × "text " is 2,000,000, and the 31-character opening tag and 14-character
    // closing tag add 45. A session with a valid encoding but the wrong start drops only the
    // session.
    const Case cases[] = {
        // The framework takes the last of two values of a name; a check that read the first let a damaged
        // session through (the decoder then aborted the program) or one that decoded to garbage.
        { "the session twice, the second damaged", replaced (sessionEntry, sessionEntry + "<VALUE name=\"filterState\" val=\"-1.\"/>"),
          "\"filterState\" twice", false, true, false },
        { "the session twice, the second with a huge size",
          replaced (sessionEntry, sessionEntry + "<VALUE name=\"filterState\" val=\"4294967295.AAAA\"/>"),
          "\"filterState\" twice", false, true, false },
        // The parser's recursion overflowed the stack at every start.
        { "a value nested 100,000 deep",
          replaced (sessionEntry, sessionEntry + "<VALUE name=\"x\">" + nestedText ("<a>", "</a>", 100000) + "</VALUE>"),
          "nests elements more than 32 deep", false, false, true },
        { "a value nested 1,000,000 deep",
          replaced (sessionEntry, sessionEntry + "<VALUE name=\"x\">" + nestedText ("<a>", "</a>", 1000000) + "</VALUE>"),
          "nests elements more than 32 deep", false, false, true },
        // The audio setup is parsed again as XML when the device opens. Each reference in an attribute made the
        // parser copy the value again: 19 MB of them kept a start busy for minutes.
        { "the audio setup nested as text",
          replaced (setupEntry, "<VALUE name=\"audioSetup\" val=\"" + nestedText ("&lt;a&gt;", "&lt;/a&gt;", 100) + "\"/>"),
          "\"audioSetup\" could not be used: it nests elements more than 32 deep", true, false, false },
        { "the audio setup nested as text, 1.8 MB of it",
          replaced (setupEntry, "<VALUE name=\"audioSetup\" val=\"" + nestedText ("&lt;a&gt;", "&lt;/a&gt;", 100000) + "\"/>"),
          "more character references", false, false, true },
        { "an audio setup of 2 MB",
          replaced ("<DEVICESETUP deviceType=\"JACK\"/>",
                    "<DEVICESETUP deviceType=\"JACK\">" + juce::String::repeatedString ("text ", 400000) + "</DEVICESETUP>"),
          "\"audioSetup\" could not be used: it is 2000045 bytes long, more than the 1048576 bytes", true, false,
          false },
        { "an audio setup of two elements",
          replaced ("<DEVICESETUP deviceType=\"JACK\"/>", "<DEVICESETUP/><DEVICESETUP deviceType=\"JACK\"/>"),
          "\"audioSetup\": it holds more than one value", true, false, false },
        // The framework's parser loaded the named file as the document type.
        { "a document type naming /dev/zero",
          replaced ("<PROPERTIES>", "<!DOCTYPE PROPERTIES SYSTEM \"/dev/zero\">\n<PROPERTIES><VALUE name=\"windowX\" val=\"&x;\"/>"),
          "document type", false, false, true },
        // The framework read a UTF-16 file as nothing at all, and the session was replaced on quit.
        { "UTF-16", [] (const juce::String& soundText) { return utf16WithByteOrderMark (soundText); }, "UTF-16", false,
          false, true },
        // Sound as an encoding, but not a state of this program.
        { "1,000 random bytes as the session", replaced (session, garbage.toBase64Encoding()),
          "not a session of this program", false, true, false },
        { "a header of another program", replaced (session, encodeState (300, StateStreamFormat::currentVersion, "Other plug-in state")),
          "not a session of this program", false, true, false },
        { "the product's name with no end to its header",
          replaced (session, encodeState (0, 1, "Pelox KVT0" + juce::String::repeatedString ("x", 2000))),
          "not a session of this program", false, true, false },
        { "a session of ten bytes", replaced (session, encode (10)), "too few", false, true, false },
    };

    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        const auto damaged = c.make (sound);
        // Proves the replacement matched something, so each row tests real damage.
        ASSERT_NE (damaged.toString(), sound) << c.what << ": the damage was not made";
        ASSERT_TRUE (scratch.settings.replaceWithData (damaged.getData(), damaged.getSize()));

        const auto result = HostSettingsFile::prepare (scratch.settings);

        EXPECT_TRUE (result.damaged) << c.what;
        EXPECT_TRUE (result.reason.contains (c.reason)) << c.what << ": " << result.reason;
        // `values` is what the program will use; a key appears only if that entry passed every
        // check.
        EXPECT_EQ (result.values.containsKey ("filterState"), c.sessionKept) << c.what;
        EXPECT_EQ (result.values.containsKey ("audioSetup"), c.setupKept) << c.what;

        if (c.sessionKept)
            EXPECT_EQ (result.values["filterState"], session) << c.what;

        if (c.setupKept)
            EXPECT_EQ (result.values["audioSetup"], "<DEVICESETUP deviceType=\"JACK\"/>") << c.what;

        // The title depends on what was lost: "settings" when the session survives, "session"
        // otherwise.
        EXPECT_EQ (result.title, c.sessionKept ? "Saved settings not loaded" : "Saved session not loaded") << c.what;

        // The file as it was, beside: moved when nothing of it is used, else copied.
        juce::MemoryBlock kept;
        EXPECT_EQ (result.keptCopy, scratch.copy) << c.what;
        // The kept copy holds the damaged bytes exactly, including UTF-16 and binary content.
        EXPECT_TRUE (scratch.copy.loadFileAsData (kept) && kept == damaged) << c.what;
        // The settings file remains only when part of it is still used.
        EXPECT_EQ (scratch.settings.exists(), ! c.wholeFile) << c.what;

        // Every message names the settings file, the copy and the reason.
        for (const auto& part : { scratch.settings.getFullPathName(), scratch.copy.getFullPathName(), result.reason })
            EXPECT_TRUE (result.message.contains (part)) << c.what << ": " << result.message;
    }
}

// The state's header is an identification text that begins with the product name and is not compared further, and
// every version is read: sessions of other writers of the stream, and of any version, pass the session check.
TEST (HostSettingsFile, AnyHeaderThatNamesTheProductAndAnyVersionPassTheSessionCheck)
{
    struct Case
    {
        const char* what;
        juce::String header;
        int version;
    };

    // Headers that begin with the product name, and versions at, below and above the newest, must
    // all pass.
    const Case cases[] = {
        { "another text beginning with the product's name", "Pelox KVT0 state, written elsewhere", 20 },
        { "the product's name alone", "Pelox KVT0", 20 },
        { "version 0", StateStreamFormat::headerText, 0 },
        { "a negative version", StateStreamFormat::headerText, -7 },
        { "a version above the newest", StateStreamFormat::headerText, 1000 },
    };

    for (const auto& c : cases)
    {
        const auto value = encodeState (300, c.version, c.header);
        // `checkSessionStart` returns an empty string when the value's start passes.
        EXPECT_EQ (HostSettingsFile::checkSessionStart (value), "") << c.what;

        ScratchFolder scratch;
        writeSettings (scratch.settings, value);
        const auto result = HostSettingsFile::prepare (scratch.settings);
        EXPECT_FALSE (result.damaged) << c.what << ": " << result.reason;
        // The session reaches `values` unchanged.
        EXPECT_EQ (result.values["filterState"], value) << c.what;
    }
}

TEST (HostSettingsFile, EveryVersionOfTheProgramsStatePassesTheSessionCheck)
{
    // Streams of each stored version and of each writer, from the state reader's fuzz corpus.
    const auto corpus = juce::File (PELOX_SOURCE_DIR).getChildFile ("fuzz/corpus/fuzz_state_reader");
    auto streams = corpus.findChildFiles (juce::File::findFiles, false, "v*.state");
    streams.addArray (corpus.findChildFiles (juce::File::findFiles, false, "writer*.state"));
    // At least 20 streams must be found, so a renamed folder or pattern fails instead of testing
    // nothing.
    ASSERT_GE (streams.size(), 20);

    for (const auto& stream : streams)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (stream.loadFileAsData (data));
        const auto value = data.toBase64Encoding();
        EXPECT_EQ (HostSettingsFile::checkStoredSession (value), "") << stream.getFileName();
        EXPECT_EQ (HostSettingsFile::checkSessionStart (value), "") << stream.getFileName();
        // `storedSessionBytes` reports the size the value decodes to, which must equal the stream
        // file's byte count.
        EXPECT_EQ (HostSettingsFile::storedSessionBytes (value), (juce::int64) data.getSize());
    }
}

// A save writes what the framework and the next `prepare` read back identically, in the same key
// order, and leaves no temporary file.
TEST (HostSettingsFile, ASaveWritesWhatTheFrameworkAndTheNextStartReadAndLeavesNoOtherFile)
{
    ScratchFolder scratch;
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    // `&` and `<` in an attribute check the escaping of the nested setup element.
    setup.setAttribute ("audioOutputDeviceName", "system & <others>");
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", "Keys");

    juce::StringPairArray values (false);
    values.set ("filterState", encodeState (5000));
    values.set ("audioSetup", setup.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    values.set ("windowX", "12");
    // Control characters, a tab, a non-ASCII letter, CR LF and XML specials must all survive the
    // round trip.
    values.set ("lastStateFile", juce::String::fromUTF8 ("/home/a <b> & \"c\"/\x01\td\xc3\xbc\r\n.state"));
    // The array is case-sensitive, so "WindowX" and "windowX" are separate keys and both must be
    // kept.
    values.set ("WindowX", "case matters");
    values.set ("x", "<a  y='1'/>"); // XML, but not as the framework writes it: kept as the text it is

    for (int round = 0; round < 2; ++round) // a new file, then one replaced
    {
        ASSERT_TRUE (HostSettingsFile::save (scratch.settings, values).wasOk());
        // One entry in the folder: the temporary file a save writes has taken the settings file's
        // place.
        EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

        // The audio setup is an element, as the framework writes it.
        const auto parsed = juce::parseXML (scratch.settings);
        ASSERT_NE (parsed, nullptr);
        // The audio setup is written as a child element, as the framework expects, not as escaped
        // attribute text.
        EXPECT_NE (parsed->getChildByAttribute ("name", "audioSetup")->getChildByName ("DEVICESETUP"), nullptr);

        juce::PropertiesFile framework (scratch.settings, {});
        EXPECT_EQ (framework.getAllProperties(), values);

        const auto next = HostSettingsFile::prepare (scratch.settings);
        EXPECT_FALSE (next.damaged) << next.message;
        EXPECT_EQ (next.values, values);
        // Comparing keys separately checks the order too, not only the pairs.
        EXPECT_EQ (next.values.getAllKeys(), values.getAllKeys());

        // A larger session for the second round, which replaces an existing file.
        values.set ("filterState", encodeState (7000));
    }

    // A save that cannot be made leaves the file as it was and no file of its own, and says why.
    const auto before = scratch.settings.loadFileAsString();
    // This path cannot exist, because "config" is a plain file created next.
    const auto blockedSettings = scratch.folder.getChildFile ("config").getChildFile ("Pelox KVT0.settings");
    scratch.folder.getChildFile ("config").replaceWithText ("a file where the folder should be");
    const auto blocked = HostSettingsFile::save (blockedSettings, values);
    EXPECT_TRUE (blocked.failed());
    EXPECT_TRUE (blocked.getErrorMessage().contains ("is a file, not a folder")) << blocked.getErrorMessage();
    EXPECT_EQ (scratch.settings.loadFileAsString(), before);
    // Two entries are left: the untouched settings file and "config", with no temporary from the
    // failed save.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

// Saving through a link rewrites the file at the end of the chain. The link stays in place,
// whether the target existed or not.
TEST (HostSettingsFile, ALinkedSettingsFileStaysALinkToTheFileItNames)
{
    ScratchFolder scratch;
    const auto dotfiles = scratch.folder.getChildFile ("dotfiles");
    const auto config = scratch.folder.getChildFile ("config");
    dotfiles.createDirectory();
    config.createDirectory();
    const auto target = dotfiles.getChildFile ("pelox.settings");
    const auto settings = config.getChildFile ("Pelox KVT0.settings");
    const auto middle = config.getChildFile ("middle.settings");

    juce::StringPairArray values (false);
    values.set ("filterState", encodeState (100));

    struct Case
    {
        const char* what;
        std::function<void()> link;
    };

    const Case cases[] = {
        { "a relative link", [&] { ::symlink ("../dotfiles/pelox.settings", settings.getFullPathName().toRawUTF8()); } },
        { "an absolute link", [&] { ::symlink (target.getFullPathName().toRawUTF8(), settings.getFullPathName().toRawUTF8()); } },
        { "a link to a link",
          [&] {
              ::symlink ("../dotfiles/pelox.settings", middle.getFullPathName().toRawUTF8());
              ::symlink ("middle.settings", settings.getFullPathName().toRawUTF8());
          } },
    };

    for (const auto& c : cases)
    {
        // Each link shape is tried with the target present and with it missing.
        for (bool targetExists : { true, false })
        {
            // The link, the middle link and the target are cleared before each round, so nothing
            // from the last round carries over.
            settings.deleteFile();
            middle.deleteFile();
            target.deleteFile();
            c.link();

            if (targetExists)
                writeSettings (target, encodeState (10));

            // `fileToReplace` follows every link to the final target, even when the target does
            // not exist yet.
            EXPECT_EQ (HostSettingsFile::fileToReplace (settings), target) << c.what;
            // `prepare` reads through the link; a missing target reads as no file, so there is no
            // session.
            EXPECT_EQ (HostSettingsFile::prepare (settings).values.containsKey ("filterState"), targetExists) << c.what;

            // A value that changes each round, so each save's contents differ.
            values.set ("windowX", juce::String ((int) targetExists));
            ASSERT_TRUE (HostSettingsFile::save (settings, values).wasOk()) << c.what;

            // The settings path is still a link after the save, and the target is a regular file,
            // not a new link.
            EXPECT_TRUE (settings.isSymbolicLink()) << c.what;
            EXPECT_FALSE (target.isSymbolicLink()) << c.what;
            EXPECT_EQ (HostSettingsFile::prepare (target).values, values) << c.what;
            EXPECT_EQ (HostSettingsFile::prepare (settings).values, values) << c.what;
            // One file in dotfiles: the save's temporary was written beside the target and took
            // its place.
            EXPECT_EQ (dotfiles.getNumberOfChildFiles (juce::File::findFiles), 1) << c.what;
        }
    }
}

// A save writes through a link only to a regular file: a link to a pipe (as to a device), or a pipe in the settings
// file's place, is refused with the reason, and nothing takes its place.
TEST (HostSettingsFile, ASaveNeverReplacesADeviceOrAPipe)
{
    ScratchFolder scratch;
    const auto pipe = scratch.folder.getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    juce::StringPairArray values (false);
    values.set ("filterState", encodeState (100));

    struct Case
    {
        const char* what;
        const char* linkTo; // null: the pipe stands in the settings file's place
        const char* reason;
    };

    const Case cases[] = {
        { "a link to a pipe", "pipe", "which is not a regular file" },
        { "a pipe", nullptr, "it is not a regular file" },
    };

    for (const auto& c : cases)
    {
        // The settings path is either the link or the pipe itself.
        const auto settings = c.linkTo != nullptr ? scratch.settings : pipe;
        // Removes the link from an earlier case. In the pipe case this deletes the link path, not
        // the pipe.
        scratch.settings.deleteFile();

        if (c.linkTo != nullptr)
            ASSERT_EQ (::symlink (c.linkTo, settings.getFullPathName().toRawUTF8()), 0) << c.what;

        const auto result = HostSettingsFile::save (settings, values);
        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << c.what << ": " << result.getErrorMessage();
        // The pipe was not replaced by a regular file through the link or in its own place.
        EXPECT_FALSE (RegularFile::isRegular (pipe)) << c.what << ": the pipe is still a pipe";
        EXPECT_EQ (c.linkTo != nullptr, settings.isSymbolicLink()) << c.what << ": the link is still a link";
    }
}

// `removeStaleTemporaries` deletes regular files whose names match a save's temporary, beside the
// file a link leads to. It skips other names, links and any file held under an exclusive lock.
TEST (HostSettingsFile, TheRemainsOfAKilledSaveGoAtTheNextStartAndARunningSaveKeepsItsOwn)
{
    ScratchFolder scratch;
    writeSettings (scratch.settings, encodeState (10));
    const auto file = [&] (const char* name) { return scratch.folder.getChildFile (name); };

    // What juce::TemporaryFile names the file a save writes before it takes the settings file's place.
    const juce::File stale[] = { file ("Pelox KVT0_temp1a2b3c4d.settings"), file ("Pelox KVT0_tempffffffff2.settings"),
                                 file ("Pelox KVT0_temp12ab3_2.settings") };

    // Stale temporaries hold partial XML, as a killed save might leave.
    for (const auto& f : stale)
        ASSERT_TRUE (f.replaceWithText (juce::String::repeatedString ("<PROPERTIES>", 1000)));

    // These differ from the stale names in the characters after "_temp", in the extension or in
    // the stem, and must survive.
    const juce::File others[] = { file ("Pelox KVT0_tempXYZ.settings"), file ("Pelox KVT0_temp12.txt"),
                                  file ("Other_temp12.settings"), file ("Pelox KVT0.settings.damaged"),
                                  file ("Pelox KVT0_temp.settings") };

    for (const auto& f : others)
        ASSERT_TRUE (f.replaceWithText ("kept"));

    // A link of such a name is not a file a save wrote; and a save of another instance holds its file locked.
    const auto linkNamed = file ("Pelox KVT0_temp99.settings");
    // A link whose name matches the pattern is not a file a save wrote, so it is skipped.
    ASSERT_EQ (::symlink ("Pelox KVT0.settings", linkNamed.getFullPathName().toRawUTF8()), 0);
    const auto running = file ("Pelox KVT0_temp77.settings");
    ASSERT_TRUE (running.replaceWithText ("being written"));
    // The file is opened separately and locked exclusively with `flock`, as a save still running
    // elsewhere would hold it.
    const int descriptor = ::open (running.getFullPathName().toRawUTF8(), O_RDWR);
    ASSERT_GE (descriptor, 0);
    ASSERT_EQ (::flock (descriptor, LOCK_EX), 0);

    // The lock is held for the whole call; the descriptor is closed only afterwards.
    const auto removed = HostSettingsFile::removeStaleTemporaries (scratch.settings);
    ::close (descriptor);

    // Exactly the three stale files are removed: not the link, not the locked file, not the
    // others.
    EXPECT_EQ (removed.size(), 3);

    for (const auto& f : stale)
    {
        EXPECT_TRUE (removed.contains (f)) << f.getFileName();
        EXPECT_FALSE (f.exists()) << f.getFileName();
    }

    for (const auto& f : others)
        EXPECT_TRUE (f.existsAsFile()) << f.getFileName();

    EXPECT_TRUE (linkNamed.isSymbolicLink());
    EXPECT_TRUE (running.existsAsFile());
    EXPECT_TRUE (scratch.settings.existsAsFile());

    // The message names the settings file and the removed files it refers to.
    const auto message = HostSettingsFile::unfinishedSaveMessage (scratch.settings, removed);
    EXPECT_TRUE (message.contains (scratch.settings.getFullPathName())) << message;
    EXPECT_TRUE (message.contains (stale[0].getFullPathName())) << message;

    // Beside the file a link leads to, too.
    const auto dotfiles = scratch.folder.getChildFile ("dotfiles");
    dotfiles.createDirectory();
    const auto linked = scratch.folder.getChildFile ("linked.settings");
    // A relative link; temporaries are looked for beside its target and named after the target's
    // stem.
    ASSERT_EQ (::symlink ("dotfiles/pelox.settings", linked.getFullPathName().toRawUTF8()), 0);
    const auto besideTarget = dotfiles.getChildFile ("pelox_temp0042.settings");
    ASSERT_TRUE (besideTarget.replaceWithText ("<PROPERTIES>"));
    // Only the file beside the target is removed. The folder the link sits in has no names
    // matching "linked".
    EXPECT_EQ (HostSettingsFile::removeStaleTemporaries (linked), juce::Array<juce::File> { besideTarget });
    EXPECT_FALSE (besideTarget.exists());
}

// `encodeSession` and `decodeStoredSession` must produce and accept exactly what the framework's
// MemoryBlock encoding does.
TEST (HostSettingsFile, TheSessionCodecMatchesTheFrameworksByteForByte)
{
    // A fixed seed. Sizes 0 to 69 with eight rounds each cover every remainder of three, and so
    // every kind of final character group.
    juce::Random random (7);

    for (int size = 0; size < 70; ++size)
    {
        for (int round = 0; round < 8; ++round)
        {
            juce::MemoryBlock state ((size_t) size);
            random.fillBitsRandomly (state.getData(), state.getSize());

            const auto encoded = HostSettingsFile::encodeSession (state);
            // `ASSERT_EQ` stops at the first mismatch, so one size's failure does not flood the
            // output.
            ASSERT_EQ (encoded, state.toBase64Encoding()) << size;

            juce::MemoryBlock decoded;
            ASSERT_TRUE (HostSettingsFile::decodeStoredSession (encoded, decoded)) << size;
            EXPECT_TRUE (decoded == state) << size;
        }
    }

    // Characters whose bits lie past the last byte are dropped by both.
    for (const auto* value : { "1.AB", "2.++A", "1.+." })
    {
        // The framework's decoder and the session decoder both accept these values and must give
        // the same bytes.
        juce::MemoryBlock framework, fast;
        ASSERT_TRUE (framework.fromBase64Encoding (value));
        ASSERT_TRUE (HostSettingsFile::decodeStoredSession (value, fast)) << value;
        EXPECT_TRUE (fast == framework) << value;
    }

    juce::MemoryBlock none;
    // A size larger than the characters can carry, and a negative size, are both refused.
    EXPECT_FALSE (HostSettingsFile::decodeStoredSession ("5.AB", none));
    EXPECT_FALSE (HostSettingsFile::decodeStoredSession ("-1.", none));
}
