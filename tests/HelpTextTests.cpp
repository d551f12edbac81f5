// The bundled help texts read as text: each line of a help file is a paragraph, a heading or a list item, and
// the "?" help's text box wraps the lines to its width, with either bundled skin's look and feel.

#include "EditorFixture.h"
#include "HelpLayout.h"

#include <gtest/gtest.h>

namespace
{
    const juce::File bundledHelp (juce::String (PELOX_SOURCE_DIR) + "/data/Help");
} // namespace

// The rule that tells a break inside a sentence from the end of a heading, a list item or a paragraph.
TEST (HelpText, BreaksInsideASentenceAreToldFromLineEnds)
{
    const struct
    {
        const char* line;
        const char* next;
        bool insideASentence;
    } cases[] = {
        { "  Each cell is one step, split into two halves", "  (1/32 notes). Left-click a cell", true },
        { "  Steps marked with a dice are chance steps: the", "  value is the chance that the half plays.", true },
        { "  the digits and Delete set the step under it,", "  Return cycles its halves", true },
        { "  The map is the file \"Pelox KVT0 MIDI CC.xml\"", "in the data folder", true },
        { "The grid", "  Each row is a track; the last row is the accent row.", false },
        { "  Normal: all sounds together (layers)", "  Round robin: one after the other", false },
        { "  The play style decides which sounds of the list a hit plays:", "  Normal: all sounds together", false },
        { "  Settings: opens the global settings.", "  ?: shows this help.", false },
        { "  Click a sound in the list to hear it once.", "", false },
        { "", "  lower-case text after an empty line", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (HelpLayout::breaksASentence (c.line, c.next), c.insideASentence) << c.line << " / " << c.next;
}

TEST (HelpText, EveryBundledHelpFileKeepsEachParagraphOnOneLine)
{
    for (const auto* name : { "Interface.txt", "Settings.txt", "Sounds.txt" })
    {
        SCOPED_TRACE (name);
        juce::StringArray lines;
        bundledHelp.getChildFile (name).readLines (lines);
        ASSERT_GT (lines.size(), 5);

        for (int i = 0; i + 1 < lines.size(); ++i)
            EXPECT_FALSE (HelpLayout::breaksASentence (lines[i], lines[i + 1]))
                << "line " << i + 1 << " breaks a sentence: \"" << lines[i] << "\" / \"" << lines[i + 1] << "\"";
    }
}

// The "?" help as its dialog lays it out: the whole file, wrapped within the box, and no line break inside a
// sentence that leaves room for the next word.
TEST (HelpText, InterfaceHelpWrapsOnlyWhereTheWidthForcesIt)
{
    juce::StringArray fileLines;
    bundledHelp.getChildFile ("Interface.txt").readLines (fileLines);

    for (const int skinVersion : { 1, 2 })
    {
        SCOPED_TRACE ("skin version " + juce::String (skinVersion));
        LoadedEditor fixture (skinVersion);
        fixture.harness->dataPath =
            juce::File::addTrailingSeparator (bundledHelp.getParentDirectory().getFullPathName());
        const auto text = fixture.editor->makeInterfaceHelpText();
        text->setLookAndFeel (fixture.editor->lookAndFeel.get()); // the dialog's, which the box inherits

        EXPECT_EQ (text->getText(), fileLines.joinIntoString ("\n"));
        const auto faults = HelpLayout::faultyBreaks (*text);
        EXPECT_TRUE (faults.isEmpty()) << faults.joinIntoString ("\n");

        text->setLookAndFeel (nullptr);
    }
}
