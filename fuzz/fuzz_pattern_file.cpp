// Feeds arbitrary bytes to the pattern text file reader, which writes into rows fenced by guard bytes: nothing
// outside the chosen pattern's 9 rows x 4 variations x 2 halves x 16 steps may change, and every byte written
// stays in its half's range. The rows read are then exported and the export read into fresh rows, which must
// then hold exactly the exported steps.
//
// The first byte chooses: bits 0..1 the pattern read into, bits 2..5 the rows of the re-export (value % 10:
// all rows, a track 1..8, the accent row). The rest is the file.

#include "engine/patterns/PatternTextFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
    namespace ptf = PatternTextFile;

    constexpr uint8_t guardByte = 0xa5;
    constexpr size_t guardSize = 256;

    /** Nine rows between two guard areas, every step byte set to a mark of its half. */
    struct GuardedRows
    {
        GuardedRows (uint8_t firstHalfMark, uint8_t secondHalfMark)
        {
            std::memset (guardBefore, guardByte, sizeof (guardBefore));
            std::memset (guardAfter, guardByte, sizeof (guardAfter));

            for (auto& row : rows)
                for (int p = 0; p < EngineLimits::numPatterns; ++p)
                    for (int v = 0; v < EngineLimits::numVariations; ++v)
                        for (int s = 0; s < EngineLimits::numSteps; ++s)
                        {
                            row.at (p, v, 0, s) = firstHalfMark;
                            row.at (p, v, 1, s) = secondHalfMark;
                        }
        }

        ptf::Rows pointers()
        {
            ptf::Rows result;

            for (size_t r = 0; r < rows.size(); ++r)
                result[r] = &rows[r];

            return result;
        }

        ptf::ConstRows constPointers() const
        {
            ptf::ConstRows result;

            for (size_t r = 0; r < rows.size(); ++r)
                result[r] = &rows[r];

            return result;
        }

        void checkGuards() const
        {
            for (size_t i = 0; i < guardSize; ++i)
                if (guardBefore[i] != guardByte || guardAfter[i] != guardByte)
                    __builtin_trap();
        }

        uint8_t guardBefore[guardSize];
        std::array<TrackSteps, ptf::numRows> rows;
        uint8_t guardAfter[guardSize];
    };

    /** Every pattern but the one read into keeps its marks; the one read into holds only values in range. */
    void checkRowsAfterRead (const GuardedRows& guarded, int readPattern, uint8_t firstHalfMark, uint8_t secondHalfMark)
    {
        guarded.checkGuards();

        for (int r = 0; r < ptf::numRows; ++r)
            for (int p = 0; p < EngineLimits::numPatterns; ++p)
                for (int v = 0; v < EngineLimits::numVariations; ++v)
                    for (int s = 0; s < EngineLimits::numSteps; ++s)
                    {
                        const auto& row = guarded.rows[(size_t) r];
                        const uint8_t firstHalf = row.at (p, v, 0, s);
                        const uint8_t secondHalf = row.at (p, v, 1, s);

                        if (p != readPattern && (firstHalf != firstHalfMark || secondHalf != secondHalfMark))
                            __builtin_trap();

                        if (secondHalf > TrackSteps::valueMask)
                            __builtin_trap();

                        if (r == EngineLimits::accentRow && firstHalf > TrackSteps::valueMask)
                            __builtin_trap();
                    }
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const int readPattern = data[0] & 3;
    const int selection = ((data[0] >> 2) & 15) % 10 - 1; // allRows, a track 0..7, or the accent row

    GuardedRows fuzzed (0x11, 0x22);
    const auto report = ptf::read (data + 1, size - 1, fuzzed.pointers(), readPattern);
    checkRowsAfterRead (fuzzed, readPattern, 0x11, 0x22);

    if (report.linesConsumed < 0 || (size_t) report.linesConsumed > size - 1)
        __builtin_trap();

    // Exported with the counts the file gave (kept to the grid) and names that test the header line.
    ptf::Contents contents;
    contents.rows = fuzzed.constPointers();
    contents.trackNames = { "Name", "Kick\r\nT9", "Snare - {", "\xc3\x9cml\xc3\xa4ut", "", "Name ", "T", "}" };
    contents.pattern = readPattern;
    contents.variations = juce::jlimit (1, EngineLimits::numVariations, report.variations);
    contents.steps = juce::jlimit (1, EngineLimits::numSteps, report.steps);
    contents.selection = selection;
    const auto text = ptf::write (contents);

    const int rereadPattern = (readPattern + 1) % EngineLimits::numPatterns;
    GuardedRows reread (0x33, 0x44);
    const auto rereadReport = ptf::read (text.toRawUTF8(), text.getNumBytesAsUTF8(), reread.pointers(), rereadPattern);
    checkRowsAfterRead (reread, rereadPattern, 0x33, 0x44);

    if (! rereadReport.isClean())
        __builtin_trap();

    for (int r = 0; r < ptf::numRows; ++r)
        for (int v = 0; v < EngineLimits::numVariations; ++v)
            for (int s = 0; s < EngineLimits::numSteps; ++s)
                for (int half = 0; half < EngineLimits::numHalves; ++half)
                {
                    const bool listed =
                        (selection == ptf::allRows || selection == r) && v < contents.variations && s < contents.steps;
                    const uint8_t expected =
                        listed ? fuzzed.rows[(size_t) r].at (readPattern, v, half, s) : (half == 0 ? 0x33 : 0x44);

                    if (reread.rows[(size_t) r].at (rereadPattern, v, half, s) != expected)
                        __builtin_trap();
                }

    return 0;
}
