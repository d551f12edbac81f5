#pragma once

#include "engine/processor/EngineTypes.h"
#include "engine/sequencer/TrackSteps.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

class Sequencer;

/**
    Pattern text files: the steps of one pattern's rows (tracks 0..7 and the accent row) as a small text that
    users keep, exchange and edit.

    The file: CR LF lines "Pelox KVT0 Pattern V100", the selection ("All Tracks", "Accent Track" or "Track n"),
    "Variations: V", "Steps: S", then one section per row: a header ("T1".."T8", with " - " and the track's name
    when it is not "Name"; "TA" for the accent row), "{", V variation lines ("    V1:" and S step tokens), "}".
    A step token is "_" (0, 0), "*" (127, 0), "/" (0, 127), "D" (127, 127), "(aaa)" or "(aaa|bbb)" for the
    first-half byte a and the second-half byte b in three decimal digits.

    Pure functions on step bytes, no file access except writeFileReplacing. [message thread; the fuzz target and
    the tests call them on rows of their own]
*/
namespace PatternTextFile
{
    constexpr int numRows = EngineLimits::numTracks + 1; // tracks 0..7, then the accent row
    constexpr int allRows = -1;                          // a selection of every row

    constexpr const char* fileExtension = ".PKVT0Pattern";
    constexpr const char* fileWildcard = "*.PKVT0Pattern";

    /** A valid file is a few kilobytes (nine rows of four variations of sixteen 9-character tokens); a larger
        one is refused before it is read. */
    constexpr juce::int64 maxFileBytes = 1 << 20;

    using Rows = std::array<TrackSteps*, numRows>;
    using ConstRows = std::array<const TrackSteps*, numRows>;

    /** The nine rows of the sequencer: its eight tracks, then the accent row. */
    Rows rowsOf (Sequencer& sequencer);
    ConstRows rowsOf (const Sequencer& sequencer);

    /** What an export writes. Pattern, variations and steps are limited to the grid before they index a row. */
    struct Contents
    {
        ConstRows rows {};
        juce::StringArray trackNames; // tracks 0..7; a missing name counts as "Name"
        int pattern = 0;
        int variations = 2;
        int steps = EngineLimits::numSteps;
        int selection = allRows; // a track 0..7, EngineLimits::accentRow, or allRows
    };

    /** Contents of the sequencer's current pattern with its step and variation counts and its track names. */
    Contents currentPatternOf (const Sequencer& sequencer, int selection);

    /** The whole file text, every line ended by CR LF. A track name loses its line breaks, so it stays on its
        header line. */
    juce::String write (const Contents& contents);

    /** Writes the text (UTF-8) into a temporary file beside target and moves it over target only when every
        byte was written; otherwise target stays as it was and the temporary file goes. */
    bool writeFileReplacing (const juce::File& target, const juce::String& text);

    /** What a read found and did. */
    struct ReadReport
    {
        /** Why reading ended. */
        enum class Ending
        {
            complete,       // every section the file announced was read
            fileEnded,      // the file ended inside a section or before the sections it announced
            notASection,    // a header line does not start with "T"
            noOpeningBrace, // the line after a header does not start with "{"
            tooLarge        // the data are larger than maxFileBytes: nothing was read
        };

        int variations = 0; // V and S as lines 3 and 4 give them (0 when there is no number)
        int steps = 0;
        bool allTracks = false;   // line 2 is "All Tracks", so up to nine sections are read
        int sectionsRead = 0;     // sections read to their closing line, also those skipped
        int sectionsSkipped = 0;  // headers that name no row ("T9", "TX", "TA..."): their lines are passed over
        int linesSkipped = 0;     // variation lines without a variation digit 1..4, passed over
        int linesCut = 0;         // variation lines that end, or hold a broken "(" token, before S tokens
        int valuesLimited = 0;    // numbers above their half's range, written as its highest value
        unsigned rowsWritten = 0; // bit r set when row r got at least one step
        int stepsWritten = 0;     // steps (both halves) written
        int linesConsumed = 0;    // lines taken, the header lines included
        Ending ending = Ending::complete;
        int firstProblemLine = 0; // 1-based line of the first thing not read as written; 0 when none

        bool stoppedEarly() const noexcept { return ending != Ending::complete; }

        /** True when the file was read as a valid file reads: every announced section, V 1..4, S 1..16, nothing
            skipped, cut or limited. */
        bool isClean() const noexcept;
    };

    /**
        Reads a file's bytes (at most maxFileBytes; more reads nothing) into one pattern of the rows: steps and
       variations the file lists are written through TrackSteps::at() (the audio thread may be reading), everything else
       keeps its value. Never reads past a line or the data, never writes outside the pattern's 4 variations x 2 halves
       x 16 steps of the nine rows. Values are kept to their ranges: first half 0..255 on track rows (bit 7 the chance
       flag) and 0..127 on the accent row, second half 0..127.
    */
    ReadReport read (const void* data, size_t numBytes, const Rows& rows, int pattern);
} // namespace PatternTextFile
