// The global settings panel's text rules: what a button shows for a value, what a typed text shows, and which
// value a shown text gives back when the window closes.

#include "ui/settings/SettingsText.h"

#include <gtest/gtest.h>

#include <functional>

TEST (SettingsText, TextsReadBackAsTheValuesTheyShow)
{
    using namespace SettingsText;

    struct Case
    {
        const char* rule;
        const char* input;
        std::function<juce::String (const juce::String&)> apply;
        const char* expected;
    };

    const auto number = [] (int value) { return juce::String (value); };

    const Case cases[] = {
        // YES/NO toggles: only "no" in any case turns into "YES".
        { "toggle", "NO", toggledYesNo, "YES" },
        { "toggle", "no", toggledYesNo, "YES" },
        { "toggle", "YES", toggledYesNo, "NO" },
        { "toggle", "ON", toggledYesNo, "NO" },
        { "isYes", "yes", [&] (auto& t) { return number (isYes (t)); }, "1" },
        { "isYes", "ON", [&] (auto& t) { return number (isYes (t)); }, "0" },

        // The tempo follows the engine's 20..999 range; a text that is no number reads as 0, so the lowest.
        { "bpm", "140", [&] (auto& t) { return number (bpmFromText (t)); }, "140" },
        { "bpm", "0", [&] (auto& t) { return number (bpmFromText (t)); }, "20" },
        { "bpm", "-60", [&] (auto& t) { return number (bpmFromText (t)); }, "20" },
        { "bpm", "5000", [&] (auto& t) { return number (bpmFromText (t)); }, "999" },
        { "bpm", "fast", [&] (auto& t) { return number (bpmFromText (t)); }, "20" },
        { "bpm prompt", "1000", bpmTextAfterPrompt, "999" },
        { "bpm prompt", "95", bpmTextAfterPrompt, "95" },

        // Track-name time: exactly "0" shows "OFF"; "00" stays "00" yet stores 0.
        { "time prompt", "0", trackNameTimeTextAfterPrompt, "OFF" },
        { "time prompt", "00", trackNameTimeTextAfterPrompt, "00" },
        { "time prompt", "1500", trackNameTimeTextAfterPrompt, "1500" },
        { "time", "00", [&] (auto& t) { return number (trackNameTimeFromText (t)); }, "0" },
        { "time", "off", [&] (auto& t) { return number (trackNameTimeFromText (t)); }, "0" },
        { "time", "abc", [&] (auto& t) { return number (trackNameTimeFromText (t)); }, "0" },
        { "time", "1500", [&] (auto& t) { return number (trackNameTimeFromText (t)); }, "1500" },
        { "time shown", "0", [&] (auto& t) { return trackNameTimeText (t.getIntValue()); }, "OFF" },

        // Horizontal divider: any text worth 0 shows "OFF".
        { "divider prompt", "00", horizontalDividerTextAfterPrompt, "OFF" },
        { "divider prompt", "abc", horizontalDividerTextAfterPrompt, "OFF" },
        { "divider prompt", "8", horizontalDividerTextAfterPrompt, "8" },
        { "divider", "OFF", [&] (auto& t) { return number (horizontalDividerFromText (t)); }, "0" },
        { "divider", "6", [&] (auto& t) { return number (horizontalDividerFromText (t)); }, "6" },

        // Divider style letters: case-sensitive, anything else is style 5; a click moves on and wraps.
        { "style", "A", [&] (auto& t) { return number (dividerStyleFromLetter (t)); }, "0" },
        { "style", "E", [&] (auto& t) { return number (dividerStyleFromLetter (t)); }, "4" },
        { "style", "a", [&] (auto& t) { return number (dividerStyleFromLetter (t)); }, "5" },
        { "style", "F", [&] (auto& t) { return number (dividerStyleFromLetter (t)); }, "5" },
        { "style next", "A", [&] (auto& t) { return number (nextDividerStyle (t)); }, "1" },
        { "style next", "E", [&] (auto& t) { return number (nextDividerStyle (t)); }, "5" },
        { "style next", "F", [&] (auto& t) { return number (nextDividerStyle (t)); }, "0" },
        { "style next", "?", [&] (auto& t) { return number (nextDividerStyle (t)); }, "0" },
        { "style letter", "4", [&] (auto& t) { return dividerStyleLetter (t.getIntValue()); }, "E" },
        { "style letter", "9", [&] (auto& t) { return dividerStyleLetter (t.getIntValue()); }, "F" },
        { "style letter", "-1", [&] (auto& t) { return dividerStyleLetter (t.getIntValue()); }, "F" },

        // MIDI channel: held to 0..16, 0 shown as "Omni".
        { "channel", "20", [&] (auto& t) { return number (midiChannelFromText (t)); }, "16" },
        { "channel", "-3", [&] (auto& t) { return number (midiChannelFromText (t)); }, "0" },
        { "channel", "ten", [&] (auto& t) { return number (midiChannelFromText (t)); }, "0" },
        { "channel", "10", [&] (auto& t) { return number (midiChannelFromText (t)); }, "10" },
        { "channel shown", "0", [&] (auto& t) { return midiChannelText (t.getIntValue()); }, "Omni" },

        // Justification: centred, left, and everything else right.
        { "justification index", "36", [&] (auto& t) { return number (justificationIndex (t.getIntValue())); }, "0" },
        { "justification index", "1", [&] (auto& t) { return number (justificationIndex (t.getIntValue())); }, "1" },
        { "justification index", "20", [&] (auto& t) { return number (justificationIndex (t.getIntValue())); }, "2" },
        { "justification", "0", [&] (auto& t) { return number (justificationFromIndex (t.getIntValue())); }, "36" },
        { "justification", "-1", [&] (auto& t) { return number (justificationFromIndex (t.getIntValue())); }, "2" },

        // A mode box with nothing selected keeps the mode it had (3 here).
        { "mode", "5", [&] (auto& t) { return number (modeFromSelectedId (t.getIntValue(), 3)); }, "4" },
        { "mode", "1", [&] (auto& t) { return number (modeFromSelectedId (t.getIntValue(), 3)); }, "0" },
        { "mode", "0", [&] (auto& t) { return number (modeFromSelectedId (t.getIntValue(), 3)); }, "3" },

        { "flash", "0", [&] (auto& t) { return flashWindowsText (t.getIntValue()); }, "None" },
        { "flash", "1", [&] (auto& t) { return flashWindowsText (t.getIntValue()); }, "1 Windows" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.apply (c.input), juce::String (c.expected)) << c.rule << " of '" << c.input << "'";
}
