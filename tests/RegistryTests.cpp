// The registry stand-in: the one place the data folder's path is kept between runs.

#include "engine/platform/RegistryStandIn.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    struct StandInFileRemover
    {
        ~StandInFileRemover() { Registry::getStandInFile().deleteFile(); }
    };
} // namespace

TEST (RegistryStandIn, MissingOrEmptyValuesGiveTheDefault)
{
    StandInFileRemover remover;
    // Deleting first makes the read meet no file at all, whatever an earlier run left behind.
    Registry::getStandInFile().deleteFile();
    EXPECT_EQ (readRegistryString ("Data Path", "fallback"), "fallback");

    // A value stored under another name does not satisfy a read of "Data Path", which still gives
    // the default.
    ASSERT_TRUE (writeRegistryString ("Other", "x"));
    EXPECT_EQ (readRegistryString ("Data Path", "fallback"), "fallback");

    // An empty stored value reads as the default, so empty counts the same as missing.
    ASSERT_TRUE (writeRegistryString ("Data Path", ""));
    EXPECT_EQ (readRegistryString ("Data Path", "fallback"), "fallback");
}

TEST (RegistryStandIn, ValuesSurviveAndOverwrite)
{
    StandInFileRemover remover;
    ASSERT_TRUE (writeRegistryString ("Data Path", "/one/"));
    ASSERT_TRUE (writeRegistryString ("Other", "kept"));
    // The second write to "Data Path" replaces the first, and the quotes, ampersand and angle
    // brackets check that the value comes back unchanged through the XML file.
    ASSERT_TRUE (writeRegistryString ("Data Path", "/two/with \"quotes\" & <marks>/"));

    EXPECT_EQ (readRegistryString ("Data Path", {}), "/two/with \"quotes\" & <marks>/");
    EXPECT_EQ (readRegistryString ("Other", {}), "kept");

    // Parses the file directly to check the layout: values sit under a child element whose path
    // attribute is the key path.
    auto xml = juce::parseXML (Registry::getStandInFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (xml->getChildByAttribute ("path", "HKEY_CURRENT_USER\\Software\\Pelox\\Pelox KVT0\\"), nullptr);
}

TEST (RegistryStandIn, AnUnreadableFileReadsAsEmptyAndIsReplacedOnWrite)
{
    StandInFileRemover remover;
    // The unterminated attribute makes the XML unparsable; the read falls back to the default and
    // the later write replaces the file instead of failing.
    ASSERT_TRUE (Registry::getStandInFile().replaceWithText ("<REGISTRY><KEY path=\"unterminated"));
    EXPECT_EQ (readRegistryString ("Data Path", "none"), "none");

    ASSERT_TRUE (writeRegistryString ("Data Path", "/data/"));
    EXPECT_EQ (readRegistryString ("Data Path", {}), "/data/");
}

TEST (RegistryStandIn, ADamagedFileIsKeptAsideAndSaysWhy)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        const char* reason;
    };

    // Builds a well-formed file with depth nested empty elements, 7 bytes per level: 300,000
    // levels is about 2,100,000 bytes, over the 1048576-byte limit, while 100,000 levels is about
    // 700,000 bytes, under it, so that case is refused for its nesting instead.
    const auto nested = [] (int depth) {
        return "<REGISTRY><KEY path=\"HKEY_CURRENT_USER\\Software\\Pelox\\Pelox KVT0\\\">" +
               juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth) +
               "</KEY></REGISTRY>";
    };

    // Each case makes one kind of damaged file and gives the phrase the problem text must contain.
    const Case cases[] = {
        // Each of these stopped or ended every start: a pipe blocks the read, a device is read until memory runs
        // out, a deep file overflows the parser's stack.
        { "a FIFO", [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); },
          "not a regular file" },
        { "a link to /dev/zero", [] (const juce::File& f) { ::symlink ("/dev/zero", f.getFullPathName().toRawUTF8()); },
          "not a regular file" },
        { "300,000 levels", [&] (const juce::File& f) { f.replaceWithText (nested (300000)); },
          "more than the 1048576 bytes" },
        { "100,000 levels", [&] (const juce::File& f) { f.replaceWithText (nested (100000)); }, "nests elements" },
        { "a document type naming a device",
          [] (const juce::File& f) {
              f.replaceWithText ("<!DOCTYPE REGISTRY SYSTEM \"/dev/zero\"><REGISTRY>&x;</REGISTRY>");
          },
          "document type" },
        { "the path twice",
          [] (const juce::File& f) {
              f.replaceWithText ("<REGISTRY><KEY path=\"HKEY_CURRENT_USER\\Software\\Pelox\\Pelox KVT0\\\">"
                                 "<VALUE name=\"Data Path\" data=\"/one/\"/><VALUE name=\"Data Path\" data=\"/two/\"/>"
                                 "</KEY></REGISTRY>");
          },
          "\"Data Path\" twice" },
        { "another program's file", [] (const juce::File& f) { f.replaceWithText ("<SETTINGS/>"); },
          "not the program's registry file" },
    };

    StandInFileRemover remover;
    const auto file = Registry::getStandInFile();
    // A damaged file is moved aside to this sibling, named with ".damaged" appended.
    const auto copy = file.getSiblingFile (file.getFileName() + ".damaged");

    for (const auto& c : cases)
    {
        file.deleteFile();
        copy.deleteFile();
        c.make (file);

        juce::String problem;
        EXPECT_EQ (readRegistryString ("Data Path", "none", problem), "none") << c.what;
        EXPECT_TRUE (problem.contains (file.getFullPathName())) << c.what << ": " << problem;
        EXPECT_TRUE (problem.contains (c.reason)) << c.what << ": " << problem;
        EXPECT_TRUE (problem.contains (copy.getFullPathName())) << c.what << ": " << problem;
        // Checking isSymbolicLink as well covers the link case, where the entry moved aside is the
        // link itself.
        EXPECT_FALSE (file.exists() || file.isSymbolicLink()) << c.what;
        EXPECT_TRUE (copy.exists() || copy.isSymbolicLink()) << c.what;

        // The next write makes a new stand-in and leaves the kept file as it was.
        const auto keptSize = copy.isSymbolicLink() ? -1 : copy.getSize();
        // A symbolic link's kept size is recorded as -1 rather than read, and the write must leave
        // that size unchanged.
        ASSERT_TRUE (writeRegistryString ("Data Path", "/data/")) << c.what;
        EXPECT_EQ (readRegistryString ("Data Path", {}, problem), "/data/") << c.what;
        EXPECT_TRUE (problem.isEmpty()) << c.what;
        EXPECT_EQ (copy.isSymbolicLink() ? -1 : copy.getSize(), keptSize) << c.what;
    }

    file.deleteFile();
    copy.deleteFile();
}
