/*
 * Converts between processor values and the texts the settings panel shows. The functions come in
 * pairs: one makes the shown text from a value, and its partner reads the value back, so a value
 * survives a trip through a button. Zero gets a word: OFF for the track-name time and the divider,
 * Omni for the channel, None for the window count. Every parser accepts any text, since
 * getIntValue gives 0 for text that is not a number.
 */
#include "ui/settings/SettingsText.h"

#include "engine/processor/EngineTypes.h"

namespace
{
    constexpr int omniChannel = 0;
    constexpr int highestMidiChannel = 16;
    constexpr int centredFlags = 36; // juce::Justification::centred
    constexpr int leftFlags = 1;     // juce::Justification::left
    constexpr int rightFlags = 2;    // juce::Justification::right
    constexpr const char* dividerStyleLetters[] = { "A", "B", "C", "D", "E" };
    constexpr int lastDividerStyle = 5; // "F", and every text that is not one of the letters above
} // namespace

juce::String SettingsText::yesNo (bool on)
{
    return on ? "YES" : "NO";
}

juce::String SettingsText::onOff (bool on)
{
    return on ? "ON" : "OFF";
}

juce::String SettingsText::toggledYesNo (const juce::String& shown)
{
    // Only "no" (any case) turns into YES, so an unexpected text flips to NO.
    return shown.equalsIgnoreCase ("no") ? "YES" : "NO";
}

bool SettingsText::isYes (const juce::String& shown)
{
    return shown.equalsIgnoreCase ("YES");
}

int SettingsText::bpmFromText (const juce::String& text)
{
    return InternalTempo::limitInternalBpm (text.getIntValue());
}

juce::String SettingsText::bpmTextAfterPrompt (const juce::String& typed)
{
    // The button shows the tempo that closing with OK will store.
    return juce::String (bpmFromText (typed));
}

juce::String SettingsText::trackNameTimeText (int milliseconds)
{
    // trackNameTimeFromText reads OFF back as 0.
    return milliseconds == 0 ? juce::String ("OFF") : juce::String (milliseconds);
}

juce::String SettingsText::trackNameTimeTextAfterPrompt (const juce::String& typed)
{
    return typed.equalsIgnoreCase ("0") ? juce::String ("OFF") : typed;
}

int SettingsText::trackNameTimeFromText (const juce::String& shown)
{
    return shown.equalsIgnoreCase ("OFF") ? 0 : shown.getIntValue();
}

juce::String SettingsText::horizontalDividerText (int divider)
{
    return divider == 0 ? juce::String ("OFF") : juce::String (divider);
}

juce::String SettingsText::horizontalDividerTextAfterPrompt (const juce::String& typed)
{
    // Tests the parsed value, not the text, so "00" and "abc" both show OFF.
    return typed.getIntValue() == 0 ? juce::String ("OFF") : typed;
}

int SettingsText::horizontalDividerFromText (const juce::String& shown)
{
    return shown.getIntValue();
}

juce::String SettingsText::dividerStyleLetter (int style)
{
    // Any style outside 0 to 4, negative ones included, is shown as F.
    if (style >= 0 && style < lastDividerStyle)
        return dividerStyleLetters[style];

    return "F";
}

int SettingsText::dividerStyleFromLetter (const juce::String& shown)
{
    for (int style = 0; style < lastDividerStyle; ++style)
        if (shown == dividerStyleLetters[style])
            return style;

    // Matching is case-sensitive, so "a" counts as unknown and reads as style 5.
    return lastDividerStyle;
}

int SettingsText::nextDividerStyle (const juce::String& shown)
{
    // Six styles, 0 to 5: E (4) goes to F (5), and F or any unknown text (5) goes to A (0).
    return (dividerStyleFromLetter (shown) + 1) % (lastDividerStyle + 1);
}

juce::String SettingsText::midiChannelText (int channel)
{
    return channel == omniChannel ? juce::String ("Omni") : juce::String (channel);
}

int SettingsText::midiChannelFromText (const juce::String& typed)
{
    // Non-numeric text parses as 0 and becomes Omni; 17 is limited to 16.
    return juce::jlimit (omniChannel, highestMidiChannel, typed.getIntValue());
}

int SettingsText::justificationIndex (int justificationFlags)
{
    if (justificationFlags == centredFlags)
        return 0;

    // Any flags other than centred or left give index 2.
    return justificationFlags == leftFlags ? 1 : 2;
}

int SettingsText::justificationFromIndex (int itemIndex)
{
    if (itemIndex == 0)
        return centredFlags;

    return itemIndex == 1 ? leftFlags : rightFlags;
}

int SettingsText::modeFromSelectedId (int selectedId, int previousMode)
{
    // Id 0 means nothing is selected and keeps the previous mode; id 3 gives mode 2.
    return selectedId > 0 ? selectedId - 1 : previousMode;
}

juce::String SettingsText::flashWindowsText (int windowCount)
{
    return windowCount == 0 ? juce::String ("None") : juce::String (windowCount) + " Windows";
}
