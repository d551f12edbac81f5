#pragma once

#include <juce_core/juce_core.h>

/**
    How the global settings panel shows a setting as a control's text and reads the text back into the value.
    The panel's buttons hold their values as text while the window is open; these rules turn the processor's
    values into those texts when it opens, the texts typed into its prompts into what the buttons show, and
    the texts back into values when it closes. [any thread; pure functions]
*/
namespace SettingsText
{
    /** "YES" or "NO"; "ON" or "OFF". */
    juce::String yesNo (bool on);
    juce::String onOff (bool on);

    /** A YES/NO button's next text: "no" in any case becomes "YES", any other text "NO". */
    juce::String toggledYesNo (const juce::String& shown);

    /** True when the text is "YES" in any case. */
    bool isYes (const juce::String& shown);

    /** The tempo a text gives: its integer value, held to the engine's internal tempo range. */
    int bpmFromText (const juce::String& text);

    /** What the "BPM" button shows after its prompt returned a non-empty text. */
    juce::String bpmTextAfterPrompt (const juce::String& typed);

    /** The track-name time: "OFF" for 0, else the milliseconds; typed "0" shows "OFF", anything else as typed;
        "OFF" in any case reads as 0, any other text as its integer value. */
    juce::String trackNameTimeText (int milliseconds);
    juce::String trackNameTimeTextAfterPrompt (const juce::String& typed);
    int trackNameTimeFromText (const juce::String& shown);

    /** The horizontal divider: "OFF" for 0, else the number; a typed text whose integer value is 0 shows
        "OFF"; the value is the text's integer value ("OFF" reads as 0). */
    juce::String horizontalDividerText (int divider);
    juce::String horizontalDividerTextAfterPrompt (const juce::String& typed);
    int horizontalDividerFromText (const juce::String& shown);

    /** The divider style's letter: "A".."E" for 0..4, "F" for any other value; read back exactly (case
        counts), any text but "A".."E" giving 5. nextDividerStyle is the style a click on the button writes:
        the one after the shown letter, "F" and unknown texts wrapping to 0. */
    juce::String dividerStyleLetter (int style);
    int dividerStyleFromLetter (const juce::String& shown);
    int nextDividerStyle (const juce::String& shown);

    /** The MIDI input channel: "Omni" for 0, else the number; a typed text's integer value held to 0..16. */
    juce::String midiChannelText (int channel);
    int midiChannelFromText (const juce::String& typed);

    /** The track-name justification box's item index for a justification (36 centred, 1 left, else right),
        and back (index 0 centred 36, 1 left 1, any other right 2). */
    int justificationIndex (int justificationFlags);
    int justificationFromIndex (int itemIndex);

    /** A mode box's value from its selected item id (id = mode + 1); with nothing selected (id 0) the mode
        keeps its previous value. */
    int modeFromSelectedId (int selectedId, int previousMode);

    /** The "Flash Windows" button: "None", or the number followed by " Windows". */
    juce::String flashWindowsText (int windowCount);
} // namespace SettingsText
