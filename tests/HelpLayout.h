#pragma once

// The help texts as a reader sees them: where a text box breaks their lines, and whether a break falls inside a
// sentence. Each line of a help file is a paragraph, a heading or a list item, and the box wraps it to its width.

#include <juce_gui_basics/juce_gui_basics.h>

namespace HelpLayout
{
    /** Whether the line break between two lines of a help text falls inside a sentence: the second line goes on
        with the first line's sentence (it starts with a lower-case letter, a digit, an opening bracket or a
        quotation mark), or the first line stops at a comma, a semicolon or a hyphen. A heading, a list item or a
        paragraph ends where its line ends. */
    inline bool breaksASentence (const juce::String& line, const juce::String& next)
    {
        const auto before = line.trimEnd();
        const auto after = next.trimStart();

        if (before.isEmpty() || after.isEmpty())
            return false;

        const auto first = after[0];
        const auto last = before.getLastCharacter();
        return juce::CharacterFunctions::isLowerCase (first) || juce::CharacterFunctions::isDigit (first) ||
               first == '(' || first == '"' || first == '\'' || last == ',' || last == ';' || last == '-';
    }

    /** The x beyond which a text box's text is out of sight: the right edge of its visible text area. */
    inline int visibleRight (juce::TextEditor& box)
    {
        for (auto* child : box.getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
                return viewport->getX() + viewport->getMaximumVisibleWidth();

        return box.getWidth();
    }

    /** What a reader would find wrong with the line breaks of the text box's text, one description per fault:
        text reaching past the visible area (not wrapped), and line breaks inside a sentence that the width does
        not force: the text after the break, put on the line before, would fit there. The box is left showing
        its text as it was. */
    inline juce::StringArray faultyBreaks (juce::TextEditor& box)
    {
        juce::StringArray faults;
        const auto text = box.getText();

        if (text.isEmpty())
            return { "the box shows no text" };

        const auto textRight = box.getTextBounds ({ 0, text.length() }).getBounds().getRight();

        if (textRight > visibleRight (box))
            faults.add ("the text reaches x = " + juce::String (textRight) + ", past the visible right edge at " +
                        juce::String (visibleRight (box)));

        const auto lines = juce::StringArray::fromLines (text);
        int lineStart = 0;

        for (int i = 0; i + 1 < lines.size(); ++i)
        {
            const int breakAt = lineStart + lines[i].length(); // the index of the '\n'
            lineStart = breakAt + 1;

            if (! breaksASentence (lines[i], lines[i + 1]))
                continue;

            // The two lines joined by one space, laid out by the box: does the next word land on the line of the
            // last character before the break?
            const auto lastBefore = lines[i].trimEnd().length() - 1 + (breakAt - lines[i].length());
            const auto nextWord = lines[i + 1].trimStart().upToFirstOccurrenceOf (" ", false, false);
            const auto joined = text.substring (0, breakAt).trimEnd() + " " + lines[i + 1].trimStart() + "\n" +
                                text.substring (lineStart + lines[i + 1].length() + 1);
            box.setText (joined, false);
            const int nextWordEnd = lastBefore + 1 + nextWord.length(); // its last character, after the space
            const bool fits = box.getCaretRectangleForCharIndex (nextWordEnd).getY() ==
                              box.getCaretRectangleForCharIndex (lastBefore).getY();
            box.setText (text, false);

            if (fits)
                faults.add ("a break inside a sentence with room for the next word: \"" + lines[i].trim() + "\" / \"" +
                            lines[i + 1].trim() + "\"");
        }

        return faults;
    }
} // namespace HelpLayout
