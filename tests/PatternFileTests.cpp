// Pattern text files: the writer against a golden file, the reader on valid files and on a table of damaged
// ones (every byte outside what the file lists must keep its value), and the "Export" and "Import" commands
// through a scripted modal seam.

#include "DataFolderFixture.h"
#include "EditorFixture.h"
#include "MessageRecorder.h"
#include "ScriptedModalSeam.h"
#include "SoundTestHelpers.h"

#include "engine/patterns/PatternTextFile.h"
#include "ui/editor/PatternFileCommands.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
    namespace ptf = PatternTextFile;
    using Ending = ptf::ReadReport::Ending;

    // The accent row's index among the nine rows. differencesFrom prints this row as "A", and a
    // selection equal to it picks the accent row alone.
    constexpr int accentRow = EngineLimits::accentRow;

    /** Nine rows of their own (tracks 0..7, the accent row), every byte of every pattern set to a mark. */
    struct TestRows
    {
        // Sets half 0 of every step to firstHalfMark and half 1 to secondHalfMark, in each row,
        // pattern and variation. With the nonzero default marks, a step the reader sets to 0 still
        // shows up as a change in differencesFrom.
        explicit TestRows (uint8_t firstHalfMark = 0x11, uint8_t secondHalfMark = 0x22)
        {
            for (auto& row : rows)
                for (int p = 0; p < EngineLimits::numPatterns; ++p)
                    for (int v = 0; v < EngineLimits::numVariations; ++v)
                        for (int s = 0; s < EngineLimits::numSteps; ++s)
                        {
                            row.at (p, v, 0, s) = firstHalfMark;
                            row.at (p, v, 1, s) = secondHalfMark;
                        }
        }

        // Mutable pointers into this object's rows, in row order, for ptf::read to write through.
        // The TestRows must outlive every use of them.
        ptf::Rows pointers()
        {
            ptf::Rows result;

            for (int r = 0; r < ptf::numRows; ++r)
                result[(size_t) r] = &rows[(size_t) r];

            return result;
        }

        // The read-only counterpart of pointers(), used as Contents.rows so the writer reads this
        // object's rows.
        ptf::ConstRows constPointers() const
        {
            ptf::ConstRows result;

            for (int r = 0; r < ptf::numRows; ++r)
                result[(size_t) r] = &rows[(size_t) r];

            return result;
        }

        // Writes both halves of one step. Row takes 0..7 for the tracks or accentRow; pattern,
        // variation and step are 0-based indices.
        void set (int row, int pattern, int variation, int step, uint8_t firstHalf, uint8_t secondHalf)
        {
            rows[(size_t) row].at (pattern, variation, 0, step) = firstHalf;
            rows[(size_t) row].at (pattern, variation, 1, step) = secondHalf;
        }

        /** Every step whose bytes differ from other's, as "row.variation.step=a/b" (rows 1..8 and A, variations
            and steps from 1), in storage order; a step in another pattern than onlyPattern reads "pP:...". */
        juce::String differencesFrom (const TestRows& other, int onlyPattern) const
        {
            // Compares every byte in all patterns, so a write that leaks into an unexpected
            // pattern is reported as well.
            juce::StringArray found;

            // The loop runs row, then pattern, then variation, then step, which fixes the order of
            // the entries in the result.
            for (int r = 0; r < ptf::numRows; ++r)
                for (int p = 0; p < EngineLimits::numPatterns; ++p)
                    for (int v = 0; v < EngineLimits::numVariations; ++v)
                        for (int s = 0; s < EngineLimits::numSteps; ++s)
                        {
                            const auto& row = rows[(size_t) r];
                            const auto& otherRow = other.rows[(size_t) r];

                            // A step counts as changed if either of its halves differs.
                            if (row.at (p, v, 0, s) == otherRow.at (p, v, 0, s) &&
                                row.at (p, v, 1, s) == otherRow.at (p, v, 1, s))
                                continue;

                            // Row index 2 prints as "3" and accentRow as "A". Row names are
                            // therefore only digits or "A", and never contain a "p".
                            const juce::String rowName = r == accentRow ? "A" : juce::String (r + 1);
                            // Example: row 2, pattern 1, variation 0, step 0 holding 127 and 0
                            // reads "3.1.1=127/0" when onlyPattern is 1, and "p2:3.1.1=127/0" when
                            // onlyPattern is 0.
                            found.add ((p == onlyPattern ? juce::String() : "p" + juce::String (p + 1) + ":") +
                                       rowName + "." + juce::String (v + 1) + "." + juce::String (s + 1) + "=" +
                                       juce::String (row.at (p, v, 0, s)) + "/" + juce::String (row.at (p, v, 1, s)));
                        }

            // Entries are separated by single spaces. With no differences the result is the empty
            // string, which the tests compare against directly.
            return found.joinIntoString (" ");
        }

        // Indexed like ptf::numRows: tracks 0..7 first, then the accent row at accentRow.
        std::array<TrackSteps, ptf::numRows> rows;
    };

    /** The rows behind tests/fixtures/all-tracks-golden.PKVT0Pattern (pattern 2, 2 variations of 4 steps),
        with values beyond those steps and variations that the file must not hold. */
    TestRows goldenRows()
    {
        // All bytes start at 0, so only the values set below differ from an empty pattern.
        TestRows rows (0, 0);
        // Pattern index 1, which is the pattern the golden file was written from.
        constexpr int p = 1;
        // A track's first half carrying the chance flag, so the golden file has to keep the flag
        // through writing and reading.
        constexpr uint8_t chance100 = TrackSteps::chanceFlag | 100; // 228

        // Track 1's first variation uses the three steps that the reader tests spell with one
        // character each ('*' 127/0, '/' 0/127, 'D' 127/127). Its second variation needs numeric
        // tokens.
        rows.set (0, p, 0, 0, 127, 0);
        rows.set (0, p, 0, 1, 0, 127);
        rows.set (0, p, 0, 2, 127, 127);
        rows.set (0, p, 1, 0, 64, 0);
        rows.set (0, p, 1, 1, 0, 90);
        rows.set (0, p, 1, 2, chance100, 0);
        rows.set (0, p, 1, 3, 100, 50);
        rows.set (1, p, 0, 0, 127, 0);
        // 255 and 127 are the highest values of a track's first and second half, as the reader's
        // "values above their range" case shows.
        rows.set (1, p, 1, 3, 255, 127);
        rows.set (2, p, 0, 1, 127, 0);
        // The accent row's steps go from 0 up to 127 and include 1 and 126 near both ends of its
        // range.
        rows.set (accentRow, p, 0, 0, 127, 127);
        rows.set (accentRow, p, 0, 1, 90, 80);
        rows.set (accentRow, p, 0, 2, 0, 127);
        rows.set (accentRow, p, 0, 3, 127, 0);
        rows.set (accentRow, p, 1, 0, 1, 0);
        rows.set (accentRow, p, 1, 1, 0, 1);
        rows.set (accentRow, p, 1, 2, 126, 126);

        // Outside the 4 steps and 2 variations, and in other patterns: not written.
        rows.set (0, p, 0, 4, 99, 99);
        // Variation index 2 lies past the 2 variations written, and the accent step below lies
        // past the 4 steps. Pattern 0 at the end is another pattern entirely. None of these may
        // appear in the file.
        rows.set (3, p, 2, 0, 99, 99);
        rows.set (accentRow, p, 3, 15, 99, 99);
        rows.set (0, 0, 0, 0, 55, 55);
        return rows;
    }

    // Describes what the golden file holds. The rows are only pointed to, so the TestRows passed
    // in must outlive the returned Contents.
    ptf::Contents goldenContents (const TestRows& rows)
    {
        ptf::Contents contents;
        contents.rows = rows.constPointers();
        // One name per track. As the selection test below shows, a track named "Name" gets a bare
        // section header such as "T1", while "Kick" gives "T2 - Kick".
        contents.trackNames = { "Name", "Kick", "Snare Drum", "Name", "Name", "Name", "Name", "Name" };
        contents.pattern = 1;
        contents.variations = 2;
        contents.steps = 4;
        // allRows writes every track and the accent row, one section each.
        contents.selection = ptf::allRows;
        return contents;
    }

    // Fixtures are found under the source tree named by PELOX_SOURCE_DIR, not next to the test
    // program.
    juce::File fixture (const char* name)
    {
        return juce::File (PELOX_SOURCE_DIR).getChildFile ("tests/fixtures").getChildFile (name);
    }

    // Passes the UTF-8 bytes and their byte count rather than a character count, so a two-byte
    // character reaches the reader as two bytes.
    ptf::ReadReport readText (const juce::String& text, TestRows& rows, int pattern)
    {
        return ptf::read (text.toRawUTF8(), text.getNumBytesAsUTF8(), rows.pointers(), pattern);
    }

    /** The file's lines split at CR LF; the text must end with CR LF and hold no other line break. */
    juce::StringArray crLfLines (const juce::String& text)
    {
        // The file must end in CR LF, or its last line would be lost or kept as part of the line
        // before it.
        EXPECT_TRUE (text.endsWith ("\r\n"));
        // Only the final '\n' is dropped before splitting at '\n', so each line keeps its '\r'.
        // For example, "A\r\nB\r\n" gives "A\r" and "B\r".
        auto lines = juce::StringArray::fromTokens (text.dropLastCharacters (1), "\n", {});

        for (auto& line : lines)
        {
            // A line without a trailing CR means a bare LF break, and a CR left inside the line
            // means a bare CR break. Either one fails the test.
            EXPECT_TRUE (line.endsWith ("\r")) << line;
            line = line.trimCharactersAtEnd ("\r");
            EXPECT_FALSE (line.containsChar ('\r')) << line;
        }

        return lines;
    }
} // namespace

//==============================================================================
TEST (PatternTextFile, WritesTheGoldenFileByteForByte)
{
    // The golden rows also hold values outside the written area, so this write checks that the
    // writer leaves them out.
    const auto rows = goldenRows();
    const auto written = ptf::write (goldenContents (rows));

    juce::MemoryBlock expected;
    ASSERT_TRUE (fixture ("all-tracks-golden.PKVT0Pattern").loadFileAsData (expected));
    // Compares as strings and then by byte count, so a size difference is reported on its own.
    EXPECT_EQ (written.toStdString(), expected.toString().toStdString());
    EXPECT_EQ (written.getNumBytesAsUTF8(), expected.getSize());
}

TEST (PatternTextFile, SelectionsWriteTheirOwnSections)
{
    // Track 2 (row 1) is set in variations 1 and 2, and the accent row is set in variation 1.
    // Contents' pattern, variations and steps stay at their defaults, which the expected header
    // lines show as 2 and 16.
    TestRows rows (0, 0);
    rows.set (1, 0, 0, 0, 127, 0);
    rows.set (1, 0, 1, 15, 64, 0);
    rows.set (accentRow, 0, 0, 0, 0, 90);

    struct Case
    {
        int selection;
        juce::String trackName; // the name of the selected track (track 2 for the accent row's case)
        juce::StringArray expectedLines;
    };

    // The line an unset variation is written as: sixteen empty steps.
    const juce::String emptyLine = "    V1:" + juce::String::repeatedString ("_", 16);
    const juce::String emptySecond = "    V2:" + juce::String::repeatedString ("_", 16);

    // Each expectation is compared as a prefix of the output, so a short list such as the bare
    // "T2" case checks only the header and the opening brace.
    const Case cases[] = {
        { 1,
          "Kick",
          { "Pelox KVT0 Pattern V100", "Track 2", "Variations: 2", "Steps: 16", "T2 - Kick", "{",
            "    V1:*" + juce::String::repeatedString ("_", 15),
            "    V2:" + juce::String::repeatedString ("_", 15) + "(064)", "}" } },
        { 1, "Name", { "Pelox KVT0 Pattern V100", "Track 2", "Variations: 2", "Steps: 16", "T2", "{" } },
        // A name from a damaged state cannot start a line of its own.
        { 1, "Kick\r\nT9\n{", { "Pelox KVT0 Pattern V100", "Track 2", "Variations: 2", "Steps: 16", "T2 - KickT9{" } },
        { accentRow,
          "Kick",
          { "Pelox KVT0 Pattern V100", "Accent Track", "Variations: 2", "Steps: 16", "TA", "{",
            "    V1:(000|090)" + juce::String::repeatedString ("_", 15), emptySecond, "}" } },
        { 7, "", { "Pelox KVT0 Pattern V100", "Track 8", "Variations: 2", "Steps: 16", "T8 - ", "{", emptyLine } },
    };

    for (const auto& c : cases)
    {
        // The trace names the selection line of the expected output and the name used.
        SCOPED_TRACE (c.expectedLines[1] + " named \"" + c.trackName + "\"");
        ptf::Contents contents;
        contents.rows = rows.constPointers();
        contents.trackNames = { "Name", "Name", "Name", "Name", "Name", "Name", "Name", "Name" };
        // For the accent row's case, track 2's name is set, which shows that the accent section
        // header "TA" takes no track name.
        contents.trackNames.set (c.selection == accentRow ? 1 : c.selection, c.trackName);
        contents.selection = c.selection;

        const auto lines = crLfLines (ptf::write (contents));
        // Nine lines in all: the four header lines, then the section header, "{", two variation
        // lines and "}".
        EXPECT_EQ (lines.size(), 4 + 2 + 3); // header lines, then one section of two variations
        // Cuts the written text to the length of the expected text before comparing, so only the
        // start of the output is checked.
        EXPECT_EQ (lines.joinIntoString ("\n").substring (0, c.expectedLines.joinIntoString ("\n").length()),
                   c.expectedLines.joinIntoString ("\n"));
    }
}

TEST (PatternTextFile, WriterLimitsCountsAndPatternFromTheEngine)
{
    // Only pattern index 3 has a set step: the last step of track 1's first variation.
    TestRows rows (0, 0);
    rows.set (0, 3, 0, 15, 127, 0);

    struct Case
    {
        int pattern, variations, steps;
        juce::String variationsLine, stepsLine;
        int numLines;
    };

    // The first case has counts above their range (0 variations, 40 steps) and the second below it
    // (7 variations, -5 steps). Each count is written within its range, and the line count
    // follows: 4 + 2 + variations + 1.
    const Case cases[] = {
        { 9, 0, 40, "Variations: 1", "Steps: 16", 4 + 2 + 1 + 1 },
        { -3, 7, -5, "Variations: 4", "Steps: 1", 4 + 2 + 4 + 1 },
    };

    for (const auto& c : cases)
    {
        ptf::Contents contents;
        contents.rows = rows.constPointers();
        contents.pattern = c.pattern;
        contents.variations = c.variations;
        contents.steps = c.steps;
        contents.selection = 0;

        // With selection 0, lines[6] is the first variation line of track 1: four header lines,
        // the section header and "{" come before it.
        const auto lines = crLfLines (ptf::write (contents));
        ASSERT_EQ (lines.size(), c.numLines);
        EXPECT_EQ (lines[2], c.variationsLine);
        EXPECT_EQ (lines[3], c.stepsLine);

        // Pattern 9 reads pattern 4, whose last step of track 1 is set; pattern -3 reads pattern 1 (empty).
        EXPECT_EQ (lines[6].getLastCharacters (1), c.pattern > 0 ? "*" : "_");
    }
}

//==============================================================================
TEST (PatternTextFile, GoldenFileReadsIntoAnotherPatternAsItWasWritten)
{
    // Reads the golden file into pattern index 3, a pattern other than the one it was written
    // from, so a copy that ignores the target pattern would fail.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (fixture ("all-tracks-golden.PKVT0Pattern").loadFileAsData (bytes));
    const auto source = goldenRows();

    // before keeps the untouched marks that every unlisted byte of rows must still hold after the
    // read.
    TestRows before;
    TestRows rows;
    const auto report = ptf::read (bytes.getData(), bytes.getSize(), rows.pointers(), 3);

    EXPECT_TRUE (report.isClean());
    EXPECT_EQ (report.ending, Ending::complete);
    EXPECT_EQ (report.variations, 2);
    EXPECT_EQ (report.steps, 4);
    EXPECT_TRUE (report.allTracks);
    EXPECT_EQ (report.sectionsRead, 9);
    // 49 lines is 4 header lines plus nine sections of 5 lines each (header, "{", two variation
    // lines, "}").
    EXPECT_EQ (report.linesConsumed, 49);
    // One bit per row written, with bit r for row r. 0x1ff sets all nine.
    EXPECT_EQ (report.rowsWritten, 0x1ffu);
    // Nine rows times 2 variations times 4 steps gives 72 steps, each counted once.
    EXPECT_EQ (report.stepsWritten, 9 * 2 * 4);
    EXPECT_EQ (report.firstProblemLine, 0);

    // Pattern 4 now holds pattern 2's first 4 steps of the first 2 variations, chance flags included; the
    // rest of pattern 4 and the other patterns keep their marks.
    for (int r = 0; r < ptf::numRows; ++r)
        for (int v = 0; v < EngineLimits::numVariations; ++v)
            for (int s = 0; s < EngineLimits::numSteps; ++s)
                for (int half = 0; half < EngineLimits::numHalves; ++half)
                {
                    // Only the first 2 variations and 4 steps are listed in the file. Everything
                    // else in pattern 3 must keep its mark.
                    const bool listed = v < 2 && s < 4;
                    EXPECT_EQ (rows.rows[(size_t) r].at (3, v, half, s),
                               listed ? source.rows[(size_t) r].at (1, v, half, s)
                                      : before.rows[(size_t) r].at (3, v, half, s))
                        << "row " << r << " variation " << v << " half " << half << " step " << s;
                }

    // Row names never contain a "p", so a "p" can only come from the prefix that marks a change
    // outside pattern 3.
    EXPECT_FALSE (rows.differencesFrom (before, 3).contains ("p")) << "another pattern changed";
}

TEST (PatternTextFile, ExportedFilesReadBackForEveryCountAndSelection)
{
    // Every value a half can hold, spread over the rows by a fixed rule.
    TestRows source (0, 0);

    for (int r = 0; r < ptf::numRows; ++r)
        for (int v = 0; v < EngineLimits::numVariations; ++v)
            for (int s = 0; s < EngineLimits::numSteps; ++s)
            {
                // A fixed spread: row 1, variation 0, step 3 gives (64 + 3) × 37 = 2479, so the
                // first half is 2479 % 256 = 175 and the second is 826 % 128 = 58.
                const int n = ((r * 4 + v) * 16 + s) * 37;
                // The accent row's first half stays below 128, since its halves top out at 127.
                // Tracks' first halves take any byte, including values with the chance flag.
                const auto firstHalf = (uint8_t) (r == accentRow ? n % 128 : n % 256);
                source.set (r, 2, v, s, firstHalf, (uint8_t) ((n / 3) % 128));
            }

    struct Case
    {
        int variations, steps, selection;
    };

    // Full size with all rows, the smallest size, one track (index 5) in a partial size, and the
    // accent row alone.
    const Case cases[] = { { 4, 16, ptf::allRows }, { 1, 1, ptf::allRows }, { 2, 7, 5 }, { 3, 16, accentRow } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.variations) + " variations, " + juce::String (c.steps) + " steps, selection " +
                      juce::String (c.selection));
        ptf::Contents contents;
        contents.rows = source.constPointers();
        contents.pattern = 2;
        contents.variations = c.variations;
        contents.steps = c.steps;
        contents.selection = c.selection;

        // Writes from pattern index 2 and reads into pattern index 0 of a fresh TestRows, so the
        // data has to move between patterns.
        const TestRows before;
        TestRows target;
        const auto report = readText (ptf::write (contents), target, 0);
        EXPECT_TRUE (report.isClean());

        // Listed steps of the chosen rows equal the source's; all else keeps its mark.
        int mismatches = 0;

        for (int r = 0; r < ptf::numRows; ++r)
            for (int v = 0; v < EngineLimits::numVariations; ++v)
                for (int s = 0; s < EngineLimits::numSteps; ++s)
                    for (int half = 0; half < EngineLimits::numHalves; ++half)
                    {
                        // A step is listed only if its row is selected and it lies within the
                        // written variations and steps.
                        const bool listed =
                            (c.selection == ptf::allRows || c.selection == r) && v < c.variations && s < c.steps;
                        const auto& expectedRow = listed ? source.rows[(size_t) r] : before.rows[(size_t) r];
                        // A listed step must equal the source's pattern 2. Any other step must
                        // equal the untouched mark in pattern 0.
                        const int expectedPattern = listed ? 2 : 0;
                        // Each mismatching half adds one. The comparison's bool counts as 0 or 1.
                        mismatches +=
                            target.rows[(size_t) r].at (0, v, half, s) != expectedRow.at (expectedPattern, v, half, s);
                    }

        EXPECT_EQ (mismatches, 0);
        EXPECT_EQ (target.differencesFrom (before, 0).contains ("p"), false) << "another pattern changed";
    }
}

TEST (PatternTextFile, ReaderTakesTheFileAsEditorsLeaveIt)
{
    // Track 3 with 2 variations of 2 steps: "*" and "(100|050)" in the first variation, "/" and
    // "D" in the second.
    const juce::String exported =
        "Pelox KVT0 Pattern V100\r\nTrack 3\r\nVariations: 2\r\nSteps: 2\r\nT3 - Snare\r\n{\r\n"
        "    V1:*(100|050)\r\n    V2:/D\r\n}\r\n";
    const juce::String written = "3.1.1=127/0 3.1.2=100/50 3.2.1=0/127 3.2.2=127/127";

    struct Case
    {
        const char* name;
        juce::String text;
        juce::String expectedChanges;
        bool clean;
    };

    // Each variant below must read exactly like the exported text unless its expected changes say
    // otherwise, and all of them stay clean.
    const Case cases[] = {
        { "as exported", exported, written, true },
        { "tab indentation", exported.replace ("    V", "\tV"), written, true },
        { "LF line breaks", exported.replace ("\r\n", "\n"), written, true },
        { "CR line breaks", exported.replace ("\r\n", "\r"), written, true },
        { "no final line break", exported.dropLastCharacters (2), written, true },
        { "tab after the colon", exported.replace ("Steps: 2", "Steps:\t2"), written, true },
        // The number after "Track " plays no part; the section header names the row.
        { "selection names another track", exported.replace ("Track 3", "Track 7"), written, true },
        // A one-variation file reads one variation line and takes the next line as the closing one.
        { "one variation announced", exported.replace ("Variations: 2", "Variations: 1"), "3.1.1=127/0 3.1.2=100/50",
          true },
        // A character stands for one character, also when UTF-8 spells it in two bytes.
        { "two-byte character as a token", exported.replace ("V2:/D", juce::CharPointer_UTF8 ("V2:\xc3\xa9*")),
          "3.1.1=127/0 3.1.2=100/50 3.2.1=0/0 3.2.2=127/0", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestRows before;
        TestRows rows;
        // Reads into pattern index 1, the pattern that differencesFrom then leaves without a
        // prefix.
        const auto report = readText (c.text, rows, 1);
        EXPECT_EQ (rows.differencesFrom (before, 1), c.expectedChanges);
        EXPECT_EQ (report.isClean(), c.clean);
        // Bit 2 is row index 2, which is track 3, named by the section header whatever the "Track"
        // line says.
        EXPECT_EQ (report.rowsWritten, 1u << 2);
    }
}

TEST (PatternTextFile, DamagedFilesWriteOnlyWhatTheyListWithinThePattern)
{
    // The four header lines for track 1 with 2 variations of 2 steps. allHead is the same with the
    // "All Tracks" selection.
    const juce::String head = "Pelox KVT0 Pattern V100\r\nTrack 1\r\nVariations: 2\r\nSteps: 2\r\n";
    const juce::String allHead = head.replace ("Track 1", "All Tracks");
    const juce::String body = "{\r\n    V1:*/\r\n    V2:D_\r\n}\r\n";
    const juce::String t1Written = "1.1.1=127/0 1.1.2=0/127 1.2.1=127/127 1.2.2=0/0";

    struct Case
    {
        const char* name;
        juce::String text;
        // The reader writes only into pattern index 1, so any change elsewhere would show a "p"
        // prefix and fail the comparison.
        juce::String expectedChanges; // in pattern 2 (index 1); any other pattern must keep its marks
        Ending ending;
        int firstProblemLine;
    };

    // Problem lines count from 1, and 0 means none. A header line with a bad count stops
    // everything, while a bad line inside a section only skips that line. Some files that end
    // early still report their ending as fileEnded.
    const Case cases[] = {
        { "empty file", "", "", Ending::fileEnded, 1 },
        { "header lines only", head, "", Ending::fileEnded, 5 },
        { "no number of variations", head.replace ("Variations: 2", "Variations:") + "T1\r\n" + body, "",
          Ending::complete, 3 },
        { "no number of steps", head.replace ("Steps: 2", "Steps 2") + "T1\r\n" + body, "", Ending::complete, 4 },
        { "negative variations", head.replace ("Variations: 2", "Variations: -3") + "T1\r\n" + body, "",
          Ending::complete, 3 },
        // Counts far beyond int are kept within bounds; the reader runs out of lines.
        { "huge variations", head.replace ("Variations: 2", "Variations: 99999999999999999999") + "T1\r\n" + body,
          "1.1.1=127/0 1.1.2=0/127 1.2.1=127/127 1.2.2=0/0", Ending::fileEnded, 3 },
        { "steps above 16",
          head.replace ("Steps: 2", "Steps: 40") + "T1\r\n{\r\n    V1:" + juce::String::repeatedString ("*", 17) +
              "\r\n    V2:\r\n}\r\n",
          []
          {
              // Only the first 16 of the 17 "*" tokens are written, as steps 1..16 of variation 1.
              juce::StringArray s;
              for (int i = 1; i <= 16; ++i)
                  s.add ("1.1." + juce::String (i) + "=127/0");
              return s.joinIntoString (" ");
          }(),
          Ending::complete, 4 },
        { "header digit outside 1..8", head + "T9\r\n" + body, "", Ending::complete, 5 },
        { "header without a digit", head + "T\r\n" + body, "", Ending::complete, 5 },
        { "accent header with more after it", head + "TA - Accent\r\n" + body, "", Ending::complete, 5 },
        { "named header", head + "T1 - Kick\r\n" + body, t1Written, Ending::complete, 0 },
        { "no section header", head + "X1\r\n" + body, "", Ending::notASection, 5 },
        { "no opening brace", head + "T1\r\n(\r\n    V1:**\r\n}\r\n", "", Ending::noOpeningBrace, 6 },
        { "variation digit outside 1..4", head + "T1\r\n{\r\n    V5:**\r\n    V2:D_\r\n}\r\n",
          "1.2.1=127/127 1.2.2=0/0", Ending::complete, 7 },
        { "variation line too short for its digit", head + "T1\r\n{\r\n  V1\r\n    V2:D_\r\n}\r\n",
          "1.2.1=127/127 1.2.2=0/0", Ending::complete, 7 },
        { "line ends before its tokens", head + "T1\r\n{\r\n    V1:*\r\n    V2:\r\n}\r\n", "1.1.1=127/0",
          Ending::complete, 7 },
        { "token cut by the line end", head + "T1\r\n{\r\n    V1:*(06\r\n    V2:D_\r\n}\r\n",
          "1.1.1=127/0 1.2.1=127/127 1.2.2=0/0", Ending::complete, 7 },
        { "token with a letter", head + "T1\r\n{\r\n    V1:(1a0)*\r\n    V2:(100|0x0)*\r\n}\r\n", "", Ending::complete,
          7 },
        // Three digits above a half's range are written as its highest value.
        { "values above their range", head + "T1\r\n{\r\n    V1:(300|200)(999)\r\n    V2:(128)_\r\n}\r\n",
          "1.1.1=255/127 1.1.2=255/0 1.2.1=128/0 1.2.2=0/0", Ending::complete, 7 },
        { "accent value above 127",
          head.replace ("Track 1", "Accent Track") + "TA\r\n{\r\n    V1:(228)(127|128)\r\n    V2:__\r\n}\r\n",
          "A.1.1=127/0 A.1.2=127/127 A.2.1=0/0 A.2.2=0/0", Ending::complete, 7 },
        { "file ends inside a section", head + "T1\r\n{\r\n    V1:*/\r\n", "1.1.1=127/0 1.1.2=0/127", Ending::fileEnded,
          8 },
        { "file ends before the closing line", head + "T1\r\n{\r\n    V1:*/\r\n    V2:D_", t1Written, Ending::fileEnded,
          9 },
        { "all tracks with two sections", allHead + "T1\r\n" + body + "T2\r\n" + body,
          t1Written + " 2.1.1=127/0 2.1.2=0/127 2.2.1=127/127 2.2.2=0/0", Ending::fileEnded, 15 },
        { "all tracks stopped by a stray line", allHead + "T1\r\n" + body + "}\r\nT2\r\n" + body, t1Written,
          Ending::notASection, 10 },
        { "control character as a token",
          head + "T1\r\n{\r\n    V1:" + juce::String::charToString (0x7f) + "*\r\n    V2:__\r\n}\r\n",
          "1.1.1=0/0 1.1.2=127/0 1.2.1=0/0 1.2.2=0/0", Ending::complete, 0 },
    };

    // Each case starts from fresh marks, so changes from one case cannot carry into the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestRows before;
        TestRows rows;
        const auto report = readText (c.text, rows, 1);
        EXPECT_EQ (rows.differencesFrom (before, 1), c.expectedChanges);
        EXPECT_EQ (report.ending, c.ending);
        EXPECT_EQ (report.firstProblemLine, c.firstProblemLine);
        // The rule held in every case: a report is clean exactly when it names no problem line.
        EXPECT_EQ (report.isClean(), c.firstProblemLine == 0);
    }
}

TEST (PatternTextFile, ReaderRefusesDataAboveTheSizeLimit)
{
    const juce::String text =
        "Pelox KVT0 Pattern V100\r\nTrack 1\r\nVariations: 1\r\nSteps: 1\r\nT1\r\n{\r\n    V1:*\r\n}\r\n";
    // Only the text itself is copied here. setSize below pads it with zero bytes up to the limit.
    juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());

    for (const bool oneByteMore : { false, true })
    {
        // At exactly maxFileBytes the text is still read despite the trailing zero bytes. One byte
        // more and the data is refused with tooLarge, and nothing is written.
        bytes.setSize ((size_t) ptf::maxFileBytes + (oneByteMore ? 1 : 0), true);
        TestRows before;
        TestRows rows;
        const auto report = ptf::read (bytes.getData(), bytes.getSize(), rows.pointers(), 0);
        EXPECT_EQ (rows.differencesFrom (before, 0), oneByteMore ? "" : "1.1.1=127/0");
        EXPECT_EQ (report.ending, oneByteMore ? Ending::tooLarge : Ending::complete);
    }
}

TEST (PatternTextFile, ReaderLimitsThePatternItWritesInto)
{
    // One variation of one step, track 1, with "*", so a read writes exactly 127/0 at 1.1.1.
    const juce::String text =
        "Pelox KVT0 Pattern V100\r\nTrack 1\r\nVariations: 1\r\nSteps: 1\r\nT1\r\n{\r\n    V1:*\r\n}\r\n";

    for (const int pattern : { -5, 4, 1000 })
    {
        TestRows before;
        TestRows rows;
        readText (text, rows, pattern);
        // The pattern is brought into range: -5 writes pattern index 0, while 4 and 1000 write
        // pattern index 3.
        EXPECT_EQ (rows.differencesFrom (before, pattern < 0 ? 0 : 3), "1.1.1=127/0") << pattern;
    }
}

//==============================================================================
namespace
{
    /** A scripted seam that also answers the file choosers, picks an item of a dialog's "Tracks" combo box, and
        keeps what each chooser was asked. */
    struct PatternFileSeam : ScriptedModalSeam
    {
        // What one file-chooser call was given, so a test can check its title, patterns and
        // starting folder.
        struct ChooserCall
        {
            juce::String kind, title, patterns;
            juce::File initial;
        };

        // The combo box items and text are recorded before tracksChoice is applied, so a test sees
        // what the dialog opened with.
        int runDialog (juce::AlertWindow& dialog) override
        {
            if (auto* combo = dialog.getComboBoxComponent ("Tracks"))
            {
                comboItems.clear();

                for (int i = 0; i < combo->getNumItems(); ++i)
                    comboItems.add (combo->getItemText (i));

                comboTextWhenShown = combo->getText();

                // An empty tracksChoice leaves the selection the dialog opened with.
                if (tracksChoice.isNotEmpty())
                    combo->setSelectedItemIndex (comboItems.indexOf (tracksChoice), juce::dontSendNotification);
            }

            // The picture is taken before the scripted answer is given. When several dialogs are
            // shown, each one saved overwrites the one before it.
            if (snapshot != juce::File())
            {
                const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds());
                snapshot.deleteFile();
                juce::FileOutputStream out (snapshot);
                juce::PNGImageFormat().writeImageToStream (image, out);
            }

            // The base seam gives the scripted answer, or cancels when no answer is left.
            return ScriptedModalSeam::runDialog (dialog);
        }

        // Records the call and returns chosenFile. A default File stands for a cancelled chooser.
        juce::File chooseFileToOpen (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                                     juce::FilePreviewComponent*) override
        {
            choosers.push_back ({ "open", title, patterns, initial });
            return chosenFile;
        }

        // Same as the open chooser. Returning an existing file here does not raise an overwrite
        // question by itself.
        juce::File chooseFileToSave (const juce::String& title, const juce::File& initial,
                                     const juce::String& patterns) override
        {
            choosers.push_back ({ "save", title, patterns, initial });
            return chosenFile;
        }

        // Written as PNG on each dialog shown while it is set.
        juce::File snapshot;   // where a shown dialog is saved as a picture (none: not saved)
        juce::File chosenFile; // a default File answers "Cancel"
        juce::String tracksChoice;
        // The combo box items of the last dialog that had a "Tracks" box.
        juce::StringArray comboItems;
        juce::String comboTextWhenShown;
        // One entry per chooser call, in call order.
        std::vector<ChooserCall> choosers;
    };

    /** A loaded processor with a data folder path, a scripted seam and recorded messages. */
    struct PatternFileRig
    {
        // The trailing separator matters because code builds the export folder by appending
        // "Patterns" to dataPath.
        PatternFileRig()
        {
            harness->dataPath = juce::File::addTrailingSeparator (scratch.folder.getFullPathName());
            // Tests that need the folder missing, or replaced by a file, delete it afterwards.
            patterns.createDirectory();
        }

        Sequencer& sequencer() { return harness->sequencer; }

        /** The nine rows of the sequencer as test rows, to compare with differencesFrom. */
        TestRows snapshot()
        {
            // Copies the bytes of each of the sequencer's nine rows, in the order that ptf::rowsOf
            // returns them.
            TestRows copy;

            for (int r = 0; r < ptf::numRows; ++r)
                copy.rows[(size_t) r].bytes = ptf::rowsOf (sequencer())[(size_t) r]->bytes;

            return copy;
        }

        // The callback only counts calls, so tests can check that a successful import repaints
        // once and a failed one not at all.
        bool import()
        {
            return PatternFileCommands::importPattern (*harness, [this] { ++repaints; });
        }

        // The declaration order matters: scratch comes before patterns, which is built from it,
        // and seam comes before scopedSeam, so the seam is taken out again before it is destroyed.
        ProcessorHarness harness;
        ScratchFolder scratch;
        juce::File patterns { scratch.folder.getChildFile ("Patterns") };
        PatternFileSeam seam;
        Notifier::ScopedSeam scopedSeam { seam };
        MessageRecorder recorder;
        int repaints = 0;
    };

    /** Raises the limit of the size of files this process may write for its lifetime; writes beyond it fail. */
    struct FileSizeLimit
    {
        // Saves the current limit, then sets the soft limit to bytes. SIGXFSZ is ignored, so a
        // write past the limit fails with an error instead of ending the process.
        explicit FileSizeLimit (rlim_t bytes)
        {
            getrlimit (RLIMIT_FSIZE, &previous);
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            rlimit limited = previous;
            limited.rlim_cur = bytes;
            setrlimit (RLIMIT_FSIZE, &limited);
        }

        // Restores the saved limit and the signal handler, so later tests can write files of any
        // size again.
        ~FileSizeLimit()
        {
            setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

        rlimit previous {};
        void (*previousHandler) (int) = nullptr;
    };
} // namespace

// The current pattern is index 1, and every byte is 0x21, so each byte the import writes differs
// from before.
TEST (PatternFileImport, SingleTrackFileChangesOnlyThatTrackOfTheCurrentPatternAndUndoes)
{
    PatternFileRig rig;
    rig.sequencer().currentPattern = 1;

    // Fills every byte of each row, across all patterns, through the same row pointers the
    // importer uses.
    for (int r = 0; r < ptf::numRows; ++r)
        std::fill (ptf::rowsOf (rig.sequencer())[(size_t) r]->bytes.begin(),
                   ptf::rowsOf (rig.sequencer())[(size_t) r]->bytes.end(), (uint8_t) 0x21);

    rig.seam.chosenFile = rig.patterns.getChildFile ("snare.PKVT0Pattern");
    // Track 3, one variation of 2 steps: "(228)" keeps the chance flag as 228/0, and "/" writes
    // 0/127.
    rig.seam.chosenFile.replaceWithText ("Pelox KVT0 Pattern V100\r\nTrack 3\r\nVariations: 1\r\nSteps: 2\r\n"
                                         "T3 - Snare\r\n{\r\n    V1:(228)/\r\n}\r\n");
    const auto before = rig.snapshot();
    const auto undoEntries = rig.harness->undoHistory.size();

    EXPECT_TRUE (rig.import());
    EXPECT_EQ (rig.snapshot().differencesFrom (before, 1), "3.1.1=228/0 3.1.2=0/127");
    // A single import adds exactly one undo entry, however many steps it writes.
    EXPECT_EQ (rig.harness->undoHistory.size(), undoEntries + 1);
    EXPECT_EQ (rig.repaints, 1);
    EXPECT_TRUE (rig.recorder.messages.empty());

    ASSERT_EQ (rig.seam.choosers.size(), 1u);
    EXPECT_EQ (rig.seam.choosers[0].kind, "open");
    EXPECT_EQ (rig.seam.choosers[0].title, "Import Pattern Track(s)");
    EXPECT_EQ (rig.seam.choosers[0].patterns, "*.PKVT0Pattern");
    EXPECT_EQ (rig.seam.choosers[0].initial, rig.patterns);

    // Undoing that entry must restore every byte, so the snapshot matches before.
    rig.harness->applyUndo (false);
    EXPECT_EQ (rig.snapshot().differencesFrom (before, 1), "");
}

TEST (PatternFileImport, FilesThatCannotBeReadChangeNothingAndSaySo)
{
    struct Case
    {
        const char* name;
        std::function<juce::File (const juce::File& folder)> make; // null file: the chooser is cancelled
        juce::String messageStart;
    };

    // A cancelled chooser stays silent. Each of the other cases gives exactly one message, whose
    // text begins with messageStart.
    const Case cases[] = {
        { "chooser cancelled", [] (const juce::File&) { return juce::File(); }, {} },
        { "missing file", [] (const juce::File& folder) { return folder.getChildFile ("gone.PKVT0Pattern"); },
          "This file cannot be read:" },
        { "FIFO",
          [] (const juce::File& folder)
          {
              // A FIFO without a writer. Opening it to read would block, so the import must refuse
              // it without reading.
              const auto fifo = folder.getChildFile ("fifo.PKVT0Pattern");
              EXPECT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
              return fifo;
          },
          "This file cannot be read:" },
        { "one byte over the limit",
          [] (const juce::File& folder)
          {
              // A valid start, so only the size refuses it.
              auto text = juce::String ("Pelox KVT0 Pattern V100\r\nTrack 1\r\nVariations: 1\r\nSteps: 1\r\nT1\r\n{\r\n"
                                        "    V1:*\r\n}\r\n");
              const auto file = folder.getChildFile ("large.PKVT0Pattern");
              juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
              // The new bytes are zeros, so the file is one byte over maxFileBytes while still
              // starting like a valid pattern file.
              bytes.setSize ((size_t) ptf::maxFileBytes + 1, true);
              file.replaceWithData (bytes.getData(), bytes.getSize());
              return file;
          },
          "This file is too large to be a pattern file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PatternFileRig rig;
        rig.seam.chosenFile = c.make (rig.patterns);
        const auto before = rig.snapshot();

        // Nothing changed, no undo entry, no repaint. A refusal leaves the sequencer exactly as it
        // was.
        EXPECT_FALSE (rig.import());
        EXPECT_EQ (rig.snapshot().differencesFrom (before, 0), "");
        EXPECT_TRUE (rig.harness->undoHistory.empty());
        EXPECT_EQ (rig.repaints, 0);

        if (c.messageStart.isEmpty())
        {
            EXPECT_TRUE (rig.recorder.messages.empty());
        }
        else
        {
            ASSERT_EQ (rig.recorder.messages.size(), 1u);
            EXPECT_EQ (rig.recorder.messages[0].title, "Import Pattern Track(s)");
            EXPECT_TRUE (rig.recorder.messages[0].text.startsWith (c.messageStart)) << rig.recorder.messages[0].text;
        }
    }
}

TEST (PatternFileImport, DamagedFileIsReadAsFarAsItGoesAndSaysWhere)
{
    PatternFileRig rig;
    rig.seam.chosenFile = rig.patterns.getChildFile ("cut.PKVT0Pattern");
    rig.seam.chosenFile.replaceWithText ("Pelox KVT0 Pattern V100\r\nAll Tracks\r\nVariations: 1\r\nSteps: 1\r\n"
                                         "T1\r\n{\r\n    V1:*\r\n}\r\nT2\r\n{\r\n");
    const auto before = rig.snapshot();

    // A damaged file still counts as imported, since what it held was written: track 1's one step.
    EXPECT_TRUE (rig.import());
    EXPECT_EQ (rig.snapshot().differencesFrom (before, 0), "1.1.1=127/0");
    EXPECT_EQ (rig.repaints, 1);
    ASSERT_EQ (rig.recorder.messages.size(), 1u);
    EXPECT_EQ (rig.recorder.messages[0].text,
               "This pattern file is damaged or incomplete (first at line 11): what could be read was imported.\n\n"
               "Undo takes the import back.");

    rig.harness->applyUndo (false);
    EXPECT_EQ (rig.snapshot().differencesFrom (before, 0), "");
}

//==============================================================================
// The export dialog is an alert window, which needs a display: these run in EditorWithDisplay.

TEST (PatternFileDialogs, ExportWritesTheChosenRowsOfTheCurrentPattern)
{
    // Returns early when no display is present.
    SKIP_WITHOUT_DISPLAY();

    struct Case
    {
        juce::String choice; // "" keeps the selection the dialog opens with
        int selection;
    };

    // An empty choice keeps "All Tracks". The others select track 2 (row 1), track 4 (row 3) or
    // the accent row.
    const Case cases[] = { { "", ptf::allRows }, { "Track 2", 1 }, { "Track 4", 3 }, { "Accent Track", accentRow } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choice);
        PatternFileRig rig;
        // Pattern index 2 with 5 steps. The accent step set below is the fifth step, the last one
        // inside that length.
        rig.sequencer().currentPattern = 2;
        rig.sequencer().maxSteps[2] = 5;
        rig.sequencer().tracks[1].name = "Kick";
        rig.sequencer().tracks[1].steps.at (2, 0, 0, 0) = 127;
        rig.sequencer().accentSteps.at (2, 1, 1, 4) = 90;
        // An answer of 1 goes on past the options dialog, while 0 cancels it, as
        // CancelAtEachStepChangesNothing shows.
        rig.seam.answerDialog (1);
        rig.seam.tracksChoice = c.choice;
        rig.seam.chosenFile = rig.patterns.getChildFile ("out.PKVT0Pattern");
        // The chosen file already exists. Since the chooser's answer already carries the
        // extension, no overwrite question is expected, and one dialog is counted below.
        rig.seam.chosenFile.replaceWithText ("old");
        const auto before = rig.snapshot();

        PatternFileCommands::exportPattern (*rig.harness, nullptr);

        ASSERT_EQ (rig.seam.dialogs.size(), 1u);
        EXPECT_EQ (rig.seam.dialogs[0].title, "Export Pattern Options");
        EXPECT_EQ (rig.seam.dialogs[0].buttons, juce::StringArray ("Export", "Cancel"));
        EXPECT_EQ (rig.seam.comboItems,
                   juce::StringArray ("Track 1", "Track 2", "Track 3", "Track 4", "Accent Track", "All Tracks"));
        EXPECT_EQ (rig.seam.comboTextWhenShown, "All Tracks");

        ASSERT_EQ (rig.seam.choosers.size(), 1u);
        EXPECT_EQ (rig.seam.choosers[0].kind, "save");
        EXPECT_EQ (rig.seam.choosers[0].title, "Export Pattern Track(s)");
        EXPECT_EQ (rig.seam.choosers[0].patterns, "*.PKVT0Pattern");
        EXPECT_EQ (rig.seam.choosers[0].initial, rig.patterns);

        // The export must equal the writer's output for the current pattern with the chosen
        // selection.
        EXPECT_EQ (rig.seam.chosenFile.loadFileAsString(),
                   ptf::write (ptf::currentPatternOf (rig.sequencer(), c.selection)));
        EXPECT_TRUE (rig.seam.chosenFile.loadFileAsString().contains ("Steps: 5\r\n"));
        EXPECT_EQ (rig.snapshot().differencesFrom (before, 2), "");
        EXPECT_TRUE (rig.harness->undoHistory.empty());
        EXPECT_TRUE (rig.recorder.messages.empty());
        // A single entry in the folder means no temporary file was left beside the export.
        EXPECT_EQ (rig.patterns.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    }
}

TEST (PatternFileDialogs, AnExportIsFoundAgainByTheImportChooser)
{
    SKIP_WITHOUT_DISPLAY();

    enum class Folder
    {
        present,
        missing,
        // A plain file where the Patterns folder should be, so the folder cannot be created.
        aFileOfThatName // cannot be created
    };

    struct Case
    {
        const char* name;
        const char* typed;
        Folder folder;
        const char* oldFile;      // a file already in "Patterns" (nullptr: none)
        int overwriteAnswer;      // -1: no overwrite question expected
        const char* written;      // the file the export writes (nullptr: none)
        juce::StringArray listed; // what the import chooser then lists in "Patterns"
    };

    // Each case sets what is typed in the chooser and the state of the folder. The results are the
    // file written and what the import chooser lists afterwards.
    const Case cases[] = {
        { "no extension", "p2all", Folder::present, nullptr, -1, "p2all.PKVT0Pattern", { "p2all.PKVT0Pattern" } },
        { "the extension typed",
          "p2all.PKVT0Pattern",
          Folder::present,
          nullptr,
          -1,
          "p2all.PKVT0Pattern",
          { "p2all.PKVT0Pattern" } },
        { "the extension in other letter case",
          "p2all.pkvt0pattern",
          Folder::present,
          nullptr,
          -1,
          "p2all.pkvt0pattern",
          { "p2all.pkvt0pattern" } },
        { "another extension",
          "groove.v2",
          Folder::present,
          nullptr,
          -1,
          "groove.v2.PKVT0Pattern",
          { "groove.v2.PKVT0Pattern" } },
        { "the folder missing", "p2all", Folder::missing, nullptr, -1, "p2all.PKVT0Pattern", { "p2all.PKVT0Pattern" } },
        // The chooser asked about "p2all" only: the file the extension leads to needs a question of its own.
        { "the extended name taken, overwritten",
          "p2all",
          Folder::present,
          "p2all.PKVT0Pattern",
          1,
          "p2all.PKVT0Pattern",
          { "p2all.PKVT0Pattern" } },
        { "the extended name taken, kept",
          "p2all",
          Folder::present,
          "p2all.PKVT0Pattern",
          0,
          nullptr,
          { "p2all.PKVT0Pattern" } },
        { "the folder cannot be created", "p2all", Folder::aFileOfThatName, nullptr, -1, nullptr, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PatternFileRig rig;
        // A set step in track 3 of pattern index 0 makes the export differ from an empty pattern.
        rig.sequencer().tracks[2].steps.at (0, 0, 0, 3) = 127;
        const juce::String oldText = "old pattern";

        // Both the missing case and the file-in-its-place case start without the folder.
        if (c.folder != Folder::present)
            rig.patterns.deleteRecursively();

        if (c.folder == Folder::aFileOfThatName)
            rig.patterns.replaceWithText ("not a folder");

        if (c.oldFile != nullptr)
            rig.patterns.getChildFile (c.oldFile).replaceWithText (oldText);

        // Scripted answers are used in order: first the options dialog, then the overwrite
        // question if one is expected.
        rig.seam.answerDialog (1); // "Export" with "All Tracks"

        if (c.overwriteAnswer >= 0)
            rig.seam.answerDialog (c.overwriteAnswer);

        rig.seam.chosenFile = rig.patterns.getChildFile (c.typed);

        PatternFileCommands::exportPattern (*rig.harness, nullptr);

        // Because the chooser opens even when the folder could not be made, one chooser call is
        // expected in every case.
        ASSERT_EQ (rig.seam.choosers.size(), 1u) << "the chooser opens whether or not its folder could be made";
        EXPECT_EQ (rig.seam.choosers[0].initial, rig.patterns);
        // Only the cases with an existing extended name raise the second dialog.
        ASSERT_EQ (rig.seam.dialogs.size(), c.overwriteAnswer >= 0 ? 2u : 1u);

        if (c.overwriteAnswer >= 0)
        {
            EXPECT_EQ (rig.seam.dialogs[1].title, "File already exists") << "the window manager shows its name";
            EXPECT_EQ (rig.seam.dialogs[1].textBlocks, juce::String (c.oldFile) + "\n\nOverwrite it?");
            EXPECT_EQ (rig.seam.dialogs[1].buttons, juce::StringArray ("Overwrite", "Cancel"));
        }

        // The reason text "File exists" comes from the failed folder creation. The file standing
        // in the folder's place must keep its text.
        if (c.folder == Folder::aFileOfThatName)
        {
            // Told, naming the folder and the reason; the write into it then fails and says so too.
            ASSERT_EQ (rig.recorder.messages.size(), 2u);
            EXPECT_EQ (rig.recorder.messages[0].title, "Export Pattern Track(s)");
            EXPECT_EQ (rig.recorder.messages[0].text, "The folder for exports could not be created:\n" +
                                                          rig.patterns.getFullPathName() + "\n\nFile exists");
            EXPECT_TRUE (rig.recorder.messages[1].text.startsWith ("The pattern file could not be written:"));
            EXPECT_EQ (rig.patterns.loadFileAsString(), "not a folder");
            continue;
        }

        // In every other case the export runs silently, and the folder exists afterwards,
        // including when it was missing at the start.
        EXPECT_TRUE (rig.recorder.messages.empty());
        EXPECT_TRUE (rig.patterns.isDirectory());

        if (c.written != nullptr)
            EXPECT_EQ (rig.patterns.getChildFile (c.written).loadFileAsString(),
                       ptf::write (ptf::currentPatternOf (rig.sequencer(), ptf::allRows)));
        else
            EXPECT_EQ (rig.patterns.getChildFile (c.oldFile).loadFileAsString(), oldText);

        // The import chooser, opened on the same folder with its own patterns, lists the export and only it.
        rig.seam.chosenFile = juce::File();
        EXPECT_FALSE (rig.import());
        ASSERT_EQ (rig.seam.choosers.size(), 2u);
        EXPECT_EQ (namesAChooserLists (rig.seam.choosers[1].initial, rig.seam.choosers[1].patterns), c.listed);
    }
}

TEST (PatternFileDialogs, ExportDialogInEachBundledSkin)
{
    SKIP_WITHOUT_DISPLAY();

    // The pictures are left beside the test program to be looked at.
    for (const char* skinName : { "Default", "Graphite" })
    {
        SCOPED_TRACE (skinName);
        TempDataFolder data;
        // Copies the bundled data folder so the skins are loaded from real files, then picks the
        // skin through the settings file.
        ASSERT_TRUE (juce::File (juce::String (PELOX_SOURCE_DIR) + "/data").copyDirectoryTo (data.root));
        TempDataFolder::writeProperties (data.file ("Pelox KVT0 Settings.xml"), { { "Skin", skinName } });
        ScopedDataPath registry (data.path());
        PeloxKvt1AudioProcessor processor;
        ASSERT_TRUE (processor.isLoaded()) << processor.dataFolderMessage;
        PeloxKvt1AudioProcessorEditor editor (processor);

        PatternFileSeam seam;
        Notifier::ScopedSeam scopedSeam { seam };
        // The picture file sits next to the test program and is named after the skin.
        seam.snapshot = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getSiblingFile ("screenshot-export-pattern-dialog-" + juce::String (skinName) + ".png");

        // No answer is scripted, so the options dialog is cancelled and no chooser opens.
        PatternFileCommands::exportPattern (processor, editor.lookAndFeel.get());

        ASSERT_EQ (seam.dialogs.size(), 1u);
        EXPECT_TRUE (seam.snapshot.existsAsFile());
        EXPECT_TRUE (seam.choosers.empty()); // the unscripted dialog was cancelled

        // The question about a name the extension leads to, in the same look (its picture is taken last).
        const auto taken = juce::File (processor.dataPath + "Patterns").getChildFile ("p2all.PKVT0Pattern");
        ASSERT_TRUE (taken.replaceWithText ("old"));
        seam.answerDialog (1);
        seam.chosenFile = taken.getSiblingFile ("p2all");
        // Reassigned before the second export: the options dialog is saved here first, then
        // replaced by the question's picture.
        seam.snapshot =
            seam.snapshot.getSiblingFile ("screenshot-export-overwrite-question-" + juce::String (skinName) + ".png");

        PatternFileCommands::exportPattern (processor, editor.lookAndFeel.get());

        // Three dialogs in all: the first export's options, the second export's options, and the
        // overwrite question.
        ASSERT_EQ (seam.dialogs.size(), 3u);
        EXPECT_EQ (seam.dialogs[2].title, "File already exists");
        EXPECT_TRUE (seam.dialogs[2].textBlocks.contains ("p2all.PKVT0Pattern\n\nOverwrite it?"));
        EXPECT_TRUE (seam.snapshot.existsAsFile());
        EXPECT_EQ (taken.loadFileAsString(), "old") << "the unscripted question was cancelled";
        // Tells the processor the editor is going away before it is destroyed at the end of the
        // loop body.
        processor.editorBeingDeleted (&editor);
    }
}

TEST (PatternFileDialogs, CancelAtEachStepChangesNothing)
{
    SKIP_WITHOUT_DISPLAY();

    for (const bool cancelDialog : { true, false })
    {
        SCOPED_TRACE (cancelDialog ? "dialog cancelled" : "chooser cancelled");
        PatternFileRig rig;
        // 0 cancels the options dialog. 1 goes on to the chooser, which is then cancelled because
        // chosenFile is left as a default File.
        rig.seam.answerDialog (cancelDialog ? 0 : 1);
        const auto before = rig.snapshot();

        PatternFileCommands::exportPattern (*rig.harness, nullptr);

        EXPECT_EQ (rig.seam.dialogs.size(), 1u);
        EXPECT_EQ (rig.seam.choosers.size(), cancelDialog ? 0u : 1u);
        EXPECT_EQ (rig.snapshot().differencesFrom (before, 0), "");
        EXPECT_TRUE (rig.harness->undoHistory.empty());
        EXPECT_TRUE (rig.recorder.messages.empty());
        // No file appears in the Patterns folder, temporary or final.
        EXPECT_EQ (rig.patterns.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    }
}

TEST (PatternFileDialogs, ExportFailureKeepsTheOldFileAndSaysSo)
{
    SKIP_WITHOUT_DISPLAY();

    struct Case
    {
        const char* name;
        juce::String target;  // below the patterns folder
        // 300 bytes is oldText's length: "old pattern " is 12 characters, repeated 25 times.
        bool oldFile;         // an old file of 300 bytes is there
        rlim_t fileSizeLimit; // 0: none
    };

    const Case cases[] = {
        { "folder missing", "missing/out.PKVT0Pattern", false, 0 },
        { "a folder of that name", "folder.PKVT0Pattern", false, 0 },
        // The new text (about 1 KB) is cut short by the file size limit: the old file must stay whole.
        { "write cut short", "out.PKVT0Pattern", true, 400 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PatternFileRig rig;
        rig.seam.answerDialog (1);
        rig.seam.chosenFile = rig.patterns.getChildFile (c.target);
        // Bigger than nothing but below the roughly 1 KB export, so the 400-byte limit cuts the
        // new text off.
        const juce::String oldText = juce::String::repeatedString ("old pattern ", 25);

        if (c.oldFile)
            rig.seam.chosenFile.replaceWithText (oldText);

        // Putting a file inside the target's path makes the target a folder, which the export
        // cannot replace with a file.
        if (juce::String (c.name).startsWith ("a folder"))
            rig.seam.chosenFile.getChildFile ("inside").create();

        {
            // The limit is scoped to the export call, so the checks below run with the normal
            // limit restored.
            std::unique_ptr<FileSizeLimit> limit;

            if (c.fileSizeLimit > 0)
                limit = std::make_unique<FileSizeLimit> (c.fileSizeLimit);

            PatternFileCommands::exportPattern (*rig.harness, nullptr);
        }

        ASSERT_EQ (rig.recorder.messages.size(), 1u);
        EXPECT_EQ (rig.recorder.messages[0].title, "Export Pattern Track(s)");
        // The message names the chosen path in every case, including the missing folder.
        EXPECT_TRUE (rig.recorder.messages[0].text.startsWith ("The pattern file could not be written:\n" +
                                                               rig.seam.chosenFile.getFullPathName()));

        if (c.oldFile)
            EXPECT_EQ (rig.seam.chosenFile.loadFileAsString(), oldText);

        // No temporary file is left behind.
        const int expectedEntries = c.oldFile || juce::String (c.name).startsWith ("a folder") ? 1 : 0;
        EXPECT_EQ (rig.patterns.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), expectedEntries);
    }
}
