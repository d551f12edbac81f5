// The help texts of the data folder's "Help" folder as the three help views read them (HelpFile): well-formed
// text splits into the lines the framework's readLines gives, and a file that is not a regular file, is too
// large or is not UTF-8 text shows one line naming it and the reason. A regression on a FIFO blocks the test
// instead of failing it (the FIFO has no writer); one on the link to /dev/zero reads until memory runs out.

#include "DataFolderFixture.h"
#include "EditorFixture.h"

#include "ui/controls/HelpFile.h"
#include "ui/settings/PSettings.h"
#include "ui/sounds/SoundSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::String dataPathOf (const TempDataFolder& folder)
    {
        return juce::File::addTrailingSeparator (folder.path());
    }

    void writeBytes (const juce::File& file, const std::string& bytes)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();

        // replaceWithData deletes the file when it is given no bytes.
        if (bytes.empty())
            ASSERT_TRUE (file.create());
        else
            ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    /** Text of lines of 99 letters and a line feed, of exactly numBytes bytes. */
    std::string textOfSize (size_t numBytes)
    {
        std::string text (numBytes, 'a');

        for (size_t i = 99; i < numBytes; i += 100)
            text[i] = '\n';

        return text;
    }

    juce::String messageFor (const juce::File& file, const juce::String& reason)
    {
        return "The help file could not be read: " + file.getFullPathName() + " " + reason + ".";
    }
} // namespace

// Well-formed UTF-8 gives the lines juce::File::readLines gives, so the bundled help reads as before.
TEST (HelpFile, WellFormedTextSplitsAsTheFrameworkSplitsIt)
{
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "empty", "" },
        { "one line", "One line" },
        { "line feeds and a last empty line", "Line 1\nLine 2\n" },
        { "CR LF and empty lines", "One\r\n\r\nTwo\r\n" },
        { "lone CRs", "One\rTwo\r\rThree" },
        { "byte order mark", "\xef\xbb\xbfHeading\nText" },
        { "characters beyond ASCII", "Caf\xc3\xa9 \xe2\x80\x93 \xf0\x9f\x8e\xb5\n" },
        { "exactly the limit", textOfSize ((size_t) HelpFile::maxBytes) },
    };

    TempDataFolder folder;
    const auto file = folder.file ("Help/Interface.txt");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeBytes (file, c.bytes);
        juce::StringArray expected;
        file.readLines (expected);

        const auto lines =
            HelpFile::readLines (dataPathOf (folder), "Interface.txt", HelpFile::WhenMissing::sayMissing);
        EXPECT_EQ (lines, expected) << lines.joinIntoString ("|") << " / " << expected.joinIntoString ("|");
    }
}

// Bytes that are not well-formed UTF-8 are not taken for text, however the framework would decode them.
TEST (HelpFile, BytesThatAreNotUtf8AreRefused)
{
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "a Latin-1 letter", "Caf\xe9" },
        { "a stray continuation byte", "One\x80Two" },
        { "an overlong slash", "a\xc0\xaf." },
        { "an encoded surrogate", "a\xed\xa0\x80." },
        { "a sequence cut short at the end", "Line\xe2\x80" },
        { "a zero byte", std::string ("One\0Two", 7) },
        { "UTF-16 with its byte order mark", std::string ("\xff\xfeH\0e\0l\0p\0", 10) },
    };

    TempDataFolder folder;
    const auto file = folder.file ("Help/Sounds.txt");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeBytes (file, c.bytes);
        EXPECT_EQ (HelpFile::readLines (dataPathOf (folder), "Sounds.txt", HelpFile::WhenMissing::showNothing),
                   juce::StringArray (messageFor (file, "is not UTF-8 text")));
    }
}

// Each help view with a help file it cannot use: the view opens at once and shows, in place of the file's text,
// the line that names the file and the reason. The settings help still lists the generated lines after it. A
// missing file is said to be missing by the "?" help; the two panels show nothing of it, as they always did.
TEST (HelpFile, EachHelpViewShowsWhyItsFileCannotBeUsed)
{
    enum class Kind
    {
        fifo,
        linkToDevZero,
        folder,
        tooLarge,
        notUtf8,
        missing
    };

    const struct
    {
        Kind kind;
        const char* name;
        const char* reason;
    } cases[] = {
        { Kind::fifo, "a FIFO", "is not a regular file" },
        { Kind::linkToDevZero, "a link to /dev/zero", "is not a regular file" },
        { Kind::folder, "a folder", "is not a regular file" },
        { Kind::tooLarge, "one byte over the limit", "is larger than 1 MB" },
        { Kind::notUtf8, "not UTF-8", "is not UTF-8 text" },
        { Kind::missing, "missing", "does not exist" },
    };

    // Each view shown as its button shows it, on one loaded editor; the text it shows.
    LoadedEditor fixture;
    auto& processor = *fixture.harness;

    const struct
    {
        const char* fileName;
        bool saysMissing;
        std::function<juce::String (const juce::String& dataPath)> shownText;
    } views[] = {
        { "Interface.txt", true,
          [&] (const juce::String& dataPath)
          {
              processor.dataPath = dataPath;
              return fixture.editor->makeInterfaceHelpText()->getText();
          } },
        { "Sounds.txt", false,
          [&] (const juce::String& dataPath)
          {
              SoundSettings panel;
              panel.processor = &processor;
              panel.dataPath = dataPath;
              panel.buttonClicked (panel.helpButton.get());
              EXPECT_TRUE (panel.helpText->isVisible());
              return panel.helpText->getText();
          } },
        { "Settings.txt", false,
          [&] (const juce::String& dataPath)
          {
              PSettings panel;
              panel.processor = &processor;
              panel.dataPath = dataPath;
              panel.buttonClicked (&panel.helpButton);
              EXPECT_TRUE (panel.helpEditor.isVisible());
              return panel.helpEditor.getText();
          } },
    };

    // The settings help's own lines, which follow the file's.
    PSettings withoutFile;
    withoutFile.processor = &processor;
    const auto generatedLines = withoutFile.buildHelpText();
    ASSERT_TRUE (generatedLines.startsWith ("MIDI CC Options allow you"));

    for (const auto& view : views)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (view.fileName) + " is " + c.name);
            TempDataFolder folder;
            ASSERT_TRUE (folder.file ("Help").createDirectory());
            const auto file = folder.file ("Help").getChildFile (view.fileName);
            const auto path = file.getFullPathName().toStdString();

            switch (c.kind)
            {
                case Kind::fifo: ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0); break;
                case Kind::linkToDevZero: ASSERT_EQ (::symlink ("/dev/zero", path.c_str()), 0); break;
                case Kind::folder: ASSERT_TRUE (file.createDirectory()); break;
                case Kind::tooLarge: writeBytes (file, textOfSize ((size_t) HelpFile::maxBytes + 1)); break;
                case Kind::notUtf8: writeBytes (file, "Help \xff\xfe text"); break;
                case Kind::missing: break;
            }

            const auto shown = view.shownText (dataPathOf (folder));
            const bool saysWhy = c.kind != Kind::missing || view.saysMissing;
            juce::String expected = saysWhy ? messageFor (file, c.reason) : juce::String();

            if (juce::String (view.fileName) == "Settings.txt")
                expected = saysWhy ? expected + "\n" + generatedLines : generatedLines;

            EXPECT_EQ (shown, expected);
        }
    }
}
