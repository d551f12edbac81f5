// The arguments zenity is run with as the program's chooser: where it starts, and which files it lists.

#include "engine/platform/SystemFileChooser.h"

#include <gtest/gtest.h>

// zenity's patterns tell capitals from small letters, the framework's chooser does not: each letter of a pattern
// matches both cases, so both choosers list the same files; characters without case stay as they are. The filter
// is named by the patterns as the program gives them.
TEST (SystemFileChooser, FilesAreFilteredWhateverTheCaseOfTheirNames)
{
    struct Case
    {
        juce::String patterns;
        juce::String filter; // empty: no filter argument at all
    };

    const Case cases[] = {
        { "*.PKVT0Pattern", "--file-filter=*.PKVT0Pattern | *.[pP][kK][vV][tT]0[pP][aA][tT][tT][eE][rR][nN]" },
        { "*.PKVT1SoundMap;*.PKVT1MultiSoundMap",
          "--file-filter=*.PKVT1SoundMap *.PKVT1MultiSoundMap | *.[pP][kK][vV][tT]1[sS][oO][uU][nN][dD][mM][aA][pP] "
          "*.[pP][kK][vV][tT]1[mM][uU][lL][tT][iI][sS][oO][uU][nN][dD][mM][aA][pP]" },
        { "*.wav,*.flac", "--file-filter=*.wav *.flac | *.[wW][aA][vV] *.[fF][lL][aA][cC]" },
        { "*", "" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        const auto args = SystemFileChooser::zenityArguments (SystemFileChooser::Kind::fileToOpen, "Import",
                                                              juce::File(), c.patterns);
        juce::StringArray filters;

        for (const auto& arg : args)
            if (arg.startsWith ("--file-filter="))
                filters.add (arg);

        if (c.filter.isEmpty())
            EXPECT_TRUE (filters.isEmpty()) << c.patterns << ": " << filters.joinIntoString (" | ");
        else
            EXPECT_EQ (filters, juce::StringArray (c.filter)) << c.patterns;
    }

    // A folder chooser lists folders only: no filter.
    for (const auto& arg : SystemFileChooser::zenityArguments (SystemFileChooser::Kind::folder, "Data", juce::File(),
                                                               "*.xml"))
        EXPECT_FALSE (arg.startsWith ("--file-filter=")) << arg;
}
