// Pattern text files: the reader. Every line is taken through a cursor that stops at the end of the data, and
// only the first characters of a line that the format can use are looked at. [message thread]

#include "engine/patterns/PatternTextFile.h"

#include <string>

namespace PatternTextFile
{
    namespace
    {
        constexpr int tabWidth = 4;            // a tab reads as four spaces
        constexpr int variationDigitIndex = 5; // "    V1:" : the digit after four spaces and "V"
        constexpr int firstTokenIndex = 7;     // the first token follows the ":"
        constexpr int longestTokenLength = 9;  // "(aaa|bbb)"
        constexpr int shortTokenLength = 5;    // "(aaa)"
        constexpr int digitsPerValue = 3;
        constexpr int firstHalfLimitOnTracks = 255; // bit 7 is the chance flag
        constexpr int valueLimit = 127;             // accent levels and second halves
        constexpr uint8_t fullValue = 127;

        // No line the reader uses is looked at past its last possible token.
        constexpr size_t charactersLookedAt = firstTokenIndex + EngineLimits::numSteps * longestTokenLength;

        // Counts read from the file are kept far from int overflow; any count this large already exceeds the
        // lines a file of the size limit can hold.
        constexpr int countLimit = 1 << 30;

        /** One line of the data, without its line break. */
        struct LineSpan
        {
            const unsigned char* start = nullptr;
            size_t length = 0;
        };

        /** Hands out the lines of the data one at a time; CR LF, LF and CR end a line, and a line break at the
            very end starts no further line. */
        class LineCursor
        {
        public:
            LineCursor (const void* data, size_t numBytes)
                : bytes (static_cast<const unsigned char*> (data)), size (data == nullptr ? 0 : numBytes)
            {
            }

            bool next (LineSpan& line)
            {
                if (position >= size)
                    return false;

                const size_t start = position;

                while (position < size && bytes[position] != '\r' && bytes[position] != '\n')
                    ++position;

                line = { bytes + start, position - start };

                if (position < size && bytes[position] == '\r')
                    ++position;

                // A line feed ends the line on its own, or completes the carriage return before it.
                if (position < size && bytes[position] == '\n')
                    ++position;

                ++lineNumber;
                return true;
            }

            /** 1-based number of the line last handed out. */
            int currentLineNumber() const noexcept { return lineNumber; }

        private:
            const unsigned char* bytes;
            size_t size;
            size_t position = 0;
            int lineNumber = 0;
        };

        /**
            The first characters of a line as the format counts them: a tab becomes four spaces, and each other
            character (a UTF-8 sequence counts as one) becomes one char, non-ASCII characters a placeholder that
            matches nothing in the format. Returns false when the line holds more than maxCharacters.
        */
        bool expandLine (const LineSpan& line, size_t maxCharacters, std::string& characters)
        {
            constexpr char placeholder = '\x7f';
            characters.clear();
            size_t i = 0;

            while (i < line.length)
            {
                if (characters.size() >= maxCharacters)
                {
                    characters.resize (maxCharacters);
                    return false;
                }

                const unsigned char byte = line.start[i++];

                if (byte == '\t')
                {
                    characters.append ((size_t) tabWidth, ' ');
                    continue;
                }

                if (byte < 0x80)
                {
                    characters.push_back ((char) byte);
                    continue;
                }

                // A lead byte takes up to three continuation bytes (10xxxxxx) with it; a stray one stands alone.
                const int continuationBytes = byte >= 0xf0 ? 3 : (byte >= 0xe0 ? 2 : (byte >= 0xc0 ? 1 : 0));

                for (int n = 0; n < continuationBytes && i < line.length && (line.start[i] & 0xc0) == 0x80; ++n)
                    ++i;

                characters.push_back (placeholder);
            }

            const bool allTaken = characters.size() <= maxCharacters; // a final tab may reach past the limit
            characters.resize (juce::jmin (characters.size(), maxCharacters));
            return allTaken;
        }

        bool isDigit (char c) noexcept
        {
            return c >= '0' && c <= '9';
        }

        /** The integer after the first ": " of a line, read as the framework reads an integer (leading
            spaces, an optional "-", then digits), kept within +-countLimit; 0 when there is none. */
        int countAfterColon (const LineSpan& line)
        {
            size_t i = 0;

            // A tab reads as spaces, so ":" and a tab count as ": " too.
            const auto isSpace = [] (unsigned char c) { return c == ' ' || c == '\t'; };

            while (i + 1 < line.length && ! (line.start[i] == ':' && isSpace (line.start[i + 1])))
                ++i;

            if (i + 1 >= line.length)
                return 0;

            i += 2;

            while (i < line.length && isSpace (line.start[i]))
                ++i;

            const bool negative = i < line.length && line.start[i] == '-';

            if (negative)
                ++i;

            juce::int64 value = 0;

            for (; i < line.length && isDigit ((char) line.start[i]); ++i)
                value = juce::jmin ((juce::int64) countLimit, value * 10 + (line.start[i] - '0'));

            return (int) (negative ? -value : value);
        }

        /** The three digits at index, or -1 when the line ends or one of them is not a digit. */
        int threeDigitsAt (const std::string& characters, size_t index)
        {
            if (index + digitsPerValue > characters.size())
                return -1;

            int value = 0;

            for (size_t i = index; i < index + digitsPerValue; ++i)
            {
                if (! isDigit (characters[i]))
                    return -1;

                value = value * 10 + (characters[i] - '0');
            }

            return value;
        }

        /** Reads the tokens of one variation line into the row; false when the line gave out before S tokens. */
        bool readVariationLine (const std::string& characters, int steps, TrackSteps& row, bool accentRow, int pattern,
                                int variation, ReadReport& report)
        {
            size_t index = firstTokenIndex;
            const int firstHalfLimit = accentRow ? valueLimit : firstHalfLimitOnTracks;

            const auto limited = [&report] (int value, int limit)
            {
                if (value <= limit)
                    return value;

                ++report.valuesLimited;
                return limit;
            };

            for (int step = 0; step < steps; ++step)
            {
                if (index >= characters.size())
                    return false;

                int firstHalf = 0, secondHalf = 0;
                size_t tokenLength = 1;

                switch (characters[index])
                {
                    case '_': break;
                    case '*': firstHalf = fullValue; break;
                    case '/': secondHalf = fullValue; break;
                    case 'D': firstHalf = secondHalf = fullValue; break;

                    case '(':
                    {
                        firstHalf = threeDigitsAt (characters, index + 1);

                        if (firstHalf < 0)
                            return false;

                        const size_t afterDigits = index + 1 + digitsPerValue;
                        tokenLength = shortTokenLength;

                        if (afterDigits < characters.size() && characters[afterDigits] == '|')
                        {
                            secondHalf = threeDigitsAt (characters, afterDigits + 1);

                            if (secondHalf < 0)
                                return false;

                            tokenLength = longestTokenLength;
                        }

                        firstHalf = limited (firstHalf, firstHalfLimit);
                        secondHalf = limited (secondHalf, valueLimit);
                        break;
                    }

                    default: break; // any other character is an empty one-character token
                }

                row.at (pattern, variation, 0, step) = (uint8_t) firstHalf;
                row.at (pattern, variation, 1, step) = (uint8_t) secondHalf;
                ++report.stepsWritten;
                index += tokenLength;
            }

            return true;
        }

        /** Reads the section whose header is the line just taken; false when reading ends inside it. */
        bool readSection (LineCursor& lines, const std::string& header, const Rows& rows, int pattern,
                          ReadReport& report)
        {
            std::string characters;
            LineSpan line;
            const auto problemAt = [&report] (int lineNumber)
            {
                if (report.firstProblemLine == 0)
                    report.firstProblemLine = lineNumber;
            };

            // "TA" is the accent row; otherwise the digit after the "T" names the track and a name may follow.
            int row = -1;

            if (header == "TA")
                row = EngineLimits::accentRow;
            else if (header.size() > 1 && header[1] >= '1' && header[1] < '1' + EngineLimits::numTracks)
                row = header[1] - '1';

            if (row < 0 || rows[(size_t) row] == nullptr)
            {
                ++report.sectionsSkipped;
                problemAt (lines.currentLineNumber());
            }

            if (! lines.next (line))
            {
                report.ending = ReadReport::Ending::fileEnded;
                return false;
            }

            ++report.linesConsumed;
            expandLine (line, 1, characters);

            if (characters.empty() || characters[0] != '{')
            {
                report.ending = ReadReport::Ending::noOpeningBrace;
                problemAt (lines.currentLineNumber());
                return false;
            }

            const int steps = juce::jlimit (0, EngineLimits::numSteps, report.steps);

            for (int n = 0; n < report.variations; ++n)
            {
                if (! lines.next (line))
                {
                    report.ending = ReadReport::Ending::fileEnded;
                    return false;
                }

                ++report.linesConsumed;

                if (row < 0 || rows[(size_t) row] == nullptr)
                    continue;

                expandLine (line, charactersLookedAt, characters);
                const int variation = characters.size() > (size_t) variationDigitIndex
                                          ? characters[(size_t) variationDigitIndex] - '1'
                                          : -1;

                if (! juce::isPositiveAndBelow (variation, EngineLimits::numVariations))
                {
                    ++report.linesSkipped;
                    problemAt (lines.currentLineNumber());
                    continue;
                }

                const auto stepsBefore = report.stepsWritten;
                const auto limitedBefore = report.valuesLimited;

                if (! readVariationLine (characters, steps, *rows[(size_t) row], row == EngineLimits::accentRow,
                                         pattern, variation, report))
                {
                    ++report.linesCut;
                    problemAt (lines.currentLineNumber());
                }

                if (report.valuesLimited > limitedBefore)
                    problemAt (lines.currentLineNumber());

                if (report.stepsWritten > stepsBefore)
                    report.rowsWritten |= 1u << row;
            }

            // The closing line is passed over without being looked at.
            if (! lines.next (line))
            {
                report.ending = ReadReport::Ending::fileEnded;
                return false;
            }

            ++report.linesConsumed;
            ++report.sectionsRead;
            return true;
        }
    } // namespace

    bool ReadReport::isClean() const noexcept
    {
        const bool countsValid = variations >= 1 && variations <= EngineLimits::numVariations && steps >= 1 &&
                                 steps <= EngineLimits::numSteps;
        return ending == Ending::complete && countsValid && sectionsSkipped == 0 && linesSkipped == 0 &&
               linesCut == 0 && valuesLimited == 0;
    }

    ReadReport read (const void* data, size_t numBytes, const Rows& rows, int pattern)
    {
        ReadReport report;
        LineCursor lines (data, numBytes);
        LineSpan line;
        std::string characters;
        pattern = juce::jlimit (0, EngineLimits::numPatterns - 1, pattern);

        const auto endWith = [&report, &lines] (ReadReport::Ending ending)
        {
            report.ending = ending;

            if (report.firstProblemLine == 0)
                report.firstProblemLine = lines.currentLineNumber() + (ending == ReadReport::Ending::fileEnded ? 1 : 0);

            return report;
        };

        // Larger data are no pattern file; the limit also keeps every count of lines and steps far from overflow.
        if (numBytes > (size_t) maxFileBytes)
        {
            report.ending = ReadReport::Ending::tooLarge;
            report.firstProblemLine = 1;
            return report;
        }

        // Line 1 (the product and format version) is not looked at; line 2 says how many sections follow.
        if (! lines.next (line))
            return endWith (ReadReport::Ending::fileEnded);

        ++report.linesConsumed;

        if (! lines.next (line))
            return endWith (ReadReport::Ending::fileEnded);

        ++report.linesConsumed;
        const std::string allTracksLine = "All Tracks";
        report.allTracks = expandLine (line, allTracksLine.size(), characters) && characters == allTracksLine;

        for (int* count : { &report.variations, &report.steps })
        {
            if (! lines.next (line))
                return endWith (ReadReport::Ending::fileEnded);

            ++report.linesConsumed;
            *count = countAfterColon (line);
        }

        if (! (report.variations > 0 && report.variations <= EngineLimits::numVariations))
            report.firstProblemLine = 3;
        else if (! (report.steps > 0 && report.steps <= EngineLimits::numSteps))
            report.firstProblemLine = 4;

        const int sectionsToRead = report.allTracks ? numRows : 1;

        for (int section = 0; section < sectionsToRead; ++section)
        {
            if (! lines.next (line))
                return endWith (ReadReport::Ending::fileEnded);

            ++report.linesConsumed;
            expandLine (line, charactersLookedAt, characters);

            if (characters.empty() || characters[0] != 'T')
                return endWith (ReadReport::Ending::notASection);

            if (! readSection (lines, characters, rows, pattern, report))
                return endWith (report.ending);
        }

        return report;
    }
} // namespace PatternTextFile
