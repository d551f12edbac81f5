// Pattern text files: the writer, and the sequencer's rows as the codec sees them. [message thread]

#include "engine/patterns/PatternTextFile.h"

#include "engine/sequencer/Sequencer.h"

#include <string>

namespace PatternTextFile
{
    namespace
    {
        constexpr const char* lineEnd = "\r\n";
        constexpr uint8_t fullValue = 127; // the velocity the one-character tokens stand for

        /** A track name on one line: carriage returns and line feeds are dropped. */
        juce::String withoutLineBreaks (const juce::String& name)
        {
            return name.removeCharacters ("\r\n");
        }

        // Always three digits with leading zeros, as the reader's threeDigitsAt needs them: 7
        // gives "007" and 200 gives "200". Any uint8_t up to 255 fits, so the chance flag in bit 7
        // of a track's first half survives.
        void appendThreeDigits (std::string& text, uint8_t value)
        {
            text += (char) ('0' + value / 100);
            text += (char) ('0' + value / 10 % 10);
            text += (char) ('0' + value % 10);
        }

        // Picks the shortest token. The four one-character forms cover both halves being 0 or 127.
        // Otherwise it writes "(aaa)" when the second half is 0, which the reader takes back as 0,
        // and "(aaa|bbb)" in every other case. For example, (200, 0) gives "(200)" and (5, 127)
        // gives "(005|127)".
        void appendToken (std::string& text, uint8_t firstHalf, uint8_t secondHalf)
        {
            if (secondHalf == 0 && (firstHalf == 0 || firstHalf == fullValue))
            {
                text += firstHalf == 0 ? '_' : '*';
                return;
            }

            if (secondHalf == fullValue && (firstHalf == 0 || firstHalf == fullValue))
            {
                text += firstHalf == 0 ? '/' : 'D';
                return;
            }

            text += '(';
            appendThreeDigits (text, firstHalf);

            if (secondHalf != 0)
            {
                text += '|';
                appendThreeDigits (text, secondHalf);
            }

            text += ')';
        }

        // Any selection that is neither the accent row nor a track 0..7 is written as "All
        // Tracks". That includes allRows and out-of-range values. In each of these cases write
        // puts out every row.
        juce::String selectionLine (int selection)
        {
            if (selection == EngineLimits::accentRow)
                return "Accent Track";

            if (juce::isPositiveAndBelow (selection, EngineLimits::numTracks))
                return "Track " + juce::String (selection + 1);

            return "All Tracks";
        }

        // A track name of "Name", or a missing one, leaves the bare "T1".."T8" header. The reader
        // looks only at the character after "T", so the appended name never changes which row a
        // section fills.
        juce::String sectionHeader (const Contents& contents, int row)
        {
            if (row == EngineLimits::accentRow)
                return "TA";

            const juce::String header = "T" + juce::String (row + 1);
            const auto name = row < contents.trackNames.size() ? contents.trackNames[row] : juce::String ("Name");
            return name == "Name" ? header : header + " - " + withoutLineBreaks (name);
        }
    } // namespace

    Rows rowsOf (Sequencer& sequencer)
    {
        Rows rows;

        for (int track = 0; track < EngineLimits::numTracks; ++track)
            rows[(size_t) track] = &sequencer.tracks[track].steps;

        rows[EngineLimits::accentRow] = &sequencer.accentSteps;
        return rows;
    }

    ConstRows rowsOf (const Sequencer& sequencer)
    {
        ConstRows rows;

        for (int track = 0; track < EngineLimits::numTracks; ++track)
            rows[(size_t) track] = &sequencer.tracks[track].steps;

        rows[EngineLimits::accentRow] = &sequencer.accentSteps;
        return rows;
    }

    Contents currentPatternOf (const Sequencer& sequencer, int selection)
    {
        Contents contents;
        contents.rows = rowsOf (sequencer);
        // The atomic current pattern is limited first because it indexes maxVariations and
        // maxSteps on the next lines.
        contents.pattern = sequencer.currentPattern.load();
        contents.pattern = juce::jlimit (0, EngineLimits::numPatterns - 1, contents.pattern);
        // The variation and step counts are copied as the engine holds them. write limits them to
        // the grid.
        contents.variations = sequencer.maxVariations[contents.pattern].load();
        contents.steps = sequencer.maxSteps[contents.pattern].load();
        contents.selection = selection;

        for (int track = 0; track < EngineLimits::numTracks; ++track)
            contents.trackNames.add (sequencer.tracks[track].name);

        return contents;
    }

    juce::String write (const Contents& contents)
    {
        // Counts from engine fields are limited as the clock limits them before they index a row.
        const int pattern = juce::jlimit (0, EngineLimits::numPatterns - 1, contents.pattern);
        const int variations = juce::jlimit (1, EngineLimits::numVariations, contents.variations);
        const int steps = juce::jlimit (1, EngineLimits::numSteps, contents.steps);

        // Built as UTF-8 bytes: a file of nine full rows has some 5000 characters.
        std::string text;
        const auto addLine = [&text] (const juce::String& line) { text += line.toStdString() + lineEnd; };

        addLine ("Pelox KVT0 Pattern V100");
        addLine (selectionLine (contents.selection));
        addLine ("Variations: " + juce::String (variations));
        addLine ("Steps: " + juce::String (steps));

        for (int row = 0; row < numRows; ++row)
        {
            // A selection outside 0..numRows-1 chooses every row. A row whose pointer is null gets
            // no section at all.
            const bool chosen = contents.selection == row || ! juce::isPositiveAndBelow (contents.selection, numRows);
            const auto* rowSteps = contents.rows[(size_t) row];

            if (! chosen || rowSteps == nullptr)
                continue;

            addLine (sectionHeader (contents, row));
            addLine ("{");

            for (int variation = 0; variation < variations; ++variation)
            {
                // Built by hand so the variation digit sits at index 5 and the first token at
                // index 7. Those are the positions where the reader looks for them.
                text += "    V" + std::to_string (variation + 1) + ":";

                for (int step = 0; step < steps; ++step)
                    appendToken (text, rowSteps->at (pattern, variation, 0, step),
                                 rowSteps->at (pattern, variation, 1, step));

                text += lineEnd;
            }

            addLine ("}");
        }

        // toStdString produced UTF-8, so the bytes are decoded as UTF-8 again. A non-ASCII track
        // name comes back intact.
        return juce::String::fromUTF8 (text.data(), (int) text.size());
    }

    bool writeFileReplacing (const juce::File& target, const juce::String& text)
    {
        // A file cannot replace an empty path or a directory, so nothing is created.
        if (target.getFullPathName().isEmpty() || target.isDirectory())
            return false;

        // The hidden temporary file lives beside target. On every early return below, its
        // destructor deletes it and target is left as it was.
        juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

        {
            // Unbuffered, so a short write shows in write()'s result rather than being lost in a later flush.
            juce::FileOutputStream out (temporary.getFile(), 0);

            if (! out.openedOk())
                return false;

            const char* bytes = text.toRawUTF8();
            const auto numBytes = text.getNumBytesAsUTF8();

            if (! out.write (bytes, numBytes))
                return false;

            // The flush and the status check catch a failure the stream reports only after write()
            // returned.
            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        // Moves the complete temporary file over target. The result is false when that move fails.
        return temporary.overwriteTargetFileWithTemporary();
    }
} // namespace PatternTextFile
