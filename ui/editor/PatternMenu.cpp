// The pattern button's menu: the current pattern's options, copy and paste of the whole pattern, the clears, the
// accent row's presets and fades, clearing every pattern, and the pattern file items. Runs on the message thread
// inside the click; the step bytes are written while the audio thread may read them, one byte at a time.

#include "ui/editor/PluginEditor.h"

#include "engine/platform/Notifier.h"

namespace
{
    // Menu ids.
    enum PatternMenuItem
    {
        optionsItem = 1,
        copyItem = 2,
        pasteItem = 3,
        clearAllItem = 4,
        clearTracksItem = 5,
        clearPatternsItem = 6,
        accentStyle1Item = 12,
        accentStyle2Item = 14,
        accentStyle3Item = 16,
        accentFadeInItem = 18,
        accentFadeOutItem = 20,
        importItem = 24,
        exportItem = 26
    };

    constexpr int maxLevel = 127;
    constexpr int maxLoopRepeats = 9999;

    // The options dialog offers up to two variations, though the engine keeps four.
    constexpr int maxOfferedVariations = 2;

    constexpr int accentRow = EngineLimits::accentRow;
    constexpr int numRows = EngineLimits::numTracks + 1; // the tracks, then the accent row
    constexpr int patternBytes = EngineLimits::bytesPerPattern;

    // Accent presets: the levels of the four steps of each group of four, per half.
    using AccentGroup = int[4];
    constexpr AccentGroup strongAccents { 127, 90, 116, 82 };
    constexpr AccentGroup softAccents { 118, 80, 102, 72 };

    int clampedPattern (const Sequencer& sequencer) noexcept
    {
        return juce::jlimit (0, EngineLimits::numPatterns - 1, sequencer.currentPattern.load());
    }

    TrackSteps& rowOf (Sequencer& sequencer, int row) noexcept
    {
        return row == accentRow ? sequencer.accentSteps : sequencer.tracks[row].steps;
    }

    /** Sets every byte of the pattern in rows 0..lastRow to 0. */
    void clearRows (Sequencer& sequencer, int pattern, int lastRow) noexcept
    {
        const uint8_t zeros[patternBytes] {};

        for (int row = 0; row <= lastRow; ++row)
            rowOf (sequencer, row).storePattern (pattern, zeros);
    }

    void writeAccentPreset (Sequencer& sequencer, int pattern, const AccentGroup& first, const AccentGroup& second)
    {
        constexpr int groupSize = 4;

        for (int variation = 0; variation < EngineLimits::numVariations; ++variation)
        {
            for (int step = 0; step < EngineLimits::numSteps; ++step)
            {
                sequencer.accentSteps.at (pattern, variation, 0, step) = (uint8_t) first[step % groupSize];
                sequencer.accentSteps.at (pattern, variation, 1, step) = (uint8_t) second[step % groupSize];
            }
        }
    }

    /** A ramp over the pattern's steps and variations, both halves in turn, in single precision; steps and
        variations beyond the pattern's counts keep their levels. */
    void writeAccentFade (Sequencer& sequencer, int pattern, bool fadeIn)
    {
        const int steps = juce::jlimit (1, EngineLimits::numSteps, sequencer.maxSteps[pattern].load());
        const int variations = juce::jlimit (1, EngineLimits::numVariations, sequencer.maxVariations[pattern].load());
        const float increment = (float) maxLevel / (float) (steps * (variations + variations));
        const float move = fadeIn ? increment : -increment;
        float level = fadeIn ? 0.0f : (float) maxLevel;

        for (int variation = 0; variation < variations; ++variation)
        {
            for (int step = 0; step < steps; ++step)
            {
                for (int half = 0; half < EngineLimits::numHalves; ++half)
                {
                    sequencer.accentSteps.at (pattern, variation, half, step) =
                        (uint8_t) (int) juce::jlimit (0.0f, (float) maxLevel, level);
                    level += move;
                }
            }
        }
    }

    /** The "Pattern Options" dialog; on OK its four texts are read and stored for the pattern. */
    void runPatternOptions (Sequencer& sequencer, int pattern, juce::LookAndFeel* lookAndFeel)
    {
        const int next = sequencer.nextPattern[pattern];

        juce::AlertWindow window ("Pattern Options", {}, juce::MessageBoxIconType::NoIcon);
        window.addTextEditor ("Steps", juce::String (sequencer.maxSteps[pattern].load()), "Max Steps (1 ~ 16)");
        window.addTextEditor ("Variations", juce::String (sequencer.maxVariations[pattern].load()),
                              "Max Variations (1 ~ 2)");
        window.addTextEditor ("Loop", juce::String (sequencer.loopPattern[pattern].load()), "Loop Pattern");
        window.addTextEditor ("AutoNext", next == -1 ? juce::String ("Previous") : juce::String (next + 1),
                              "Next Pattern (use Previous for the previous pattern)");
        window.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        const int result = Notifier::runDialogOnTop (window, lookAndFeel);

        if (result == 0)
            return;

        // Each text's leading integer (0 when there is none), limited to what the engine accepts.
        const auto nextText = window.getTextEditorContents ("AutoNext");
        sequencer.nextPattern[pattern] =
            nextText.containsIgnoreCase ("previous")
                ? -1
                : juce::jlimit (0, EngineLimits::numPatterns - 1, nextText.getIntValue() - 1);
        sequencer.loopPattern[pattern] =
            juce::jlimit (1, maxLoopRepeats, window.getTextEditorContents ("Loop").getIntValue());
        sequencer.maxSteps[pattern] =
            juce::jlimit (1, EngineLimits::numSteps, window.getTextEditorContents ("Steps").getIntValue());
        sequencer.maxVariations[pattern] =
            juce::jlimit (1, maxOfferedVariations, window.getTextEditorContents ("Variations").getIntValue());
    }
} // namespace

void PeloxKvt1AudioProcessorEditor::openPatternMenu()
{
    juce::PopupMenu menu;
    menu.addItem (optionsItem, "Options");
    menu.addSeparator();
    menu.addItem (copyItem, "Copy");
    menu.addItem (pasteItem, "Paste");
    menu.addSeparator();
    menu.addItem (importItem, "Import");
    menu.addItem (exportItem, "Export");
    menu.addSeparator();
    menu.addItem (clearAllItem, "Clear All");
    menu.addItem (clearTracksItem, "Clear Tracks");
    menu.addSeparator();
    menu.addItem (accentStyle1Item, "Accents Style 1");
    menu.addItem (accentStyle2Item, "Accents Style 2");
    menu.addItem (accentStyle3Item, "Accents Style 3");
    menu.addItem (accentFadeInItem, "Accents Fade In");
    menu.addItem (accentFadeOutItem, "Accents Fade Out");
    menu.addSeparator();
    menu.addItem (clearPatternsItem, "Clear Patterns");

    const int chosen = showMenu (menu);
    auto& processor = *ownerProcessor;
    auto& sequencer = processor.sequencer;
    const int pattern = clampedPattern (sequencer);

    switch (chosen)
    {
        case optionsItem: runPatternOptions (sequencer, pattern, lookAndFeel.get()); return;

        case copyItem:
            for (int row = 0; row < numRows; ++row)
                std::copy_n (std::as_const (rowOf (sequencer, row)).pattern (pattern), patternBytes,
                             sequencer.patternClipboard + row * patternBytes);
            return;

        case pasteItem:
            processor.recordUndo (false, -1, -1, false, nullptr);

            for (int row = 0; row < numRows; ++row)
                rowOf (sequencer, row).storePattern (pattern, sequencer.patternClipboard + row * patternBytes);
            break;

        case clearAllItem:
        case clearTracksItem:
            processor.recordUndo (false, -1, -1, false, nullptr);
            clearRows (sequencer, pattern, chosen == clearAllItem ? accentRow : accentRow - 1);
            break;

        case accentStyle1Item:
        case accentStyle2Item:
        case accentStyle3Item:
            processor.recordUndo (false, accentRow, -1, false, nullptr);
            writeAccentPreset (sequencer, pattern, chosen == accentStyle3Item ? softAccents : strongAccents,
                               chosen == accentStyle2Item ? softAccents : strongAccents);
            break;

        case accentFadeInItem:
        case accentFadeOutItem:
            processor.recordUndo (false, accentRow, -1, false, nullptr);
            writeAccentFade (sequencer, pattern, chosen == accentFadeInItem);
            break;

        case clearPatternsItem:
            // Every pattern at once, too much for one undo entry: the confirmation says so.
            if (! askConfirmation ("Clear All Patterns!", "Are you sure? There's no Undo for this action!",
                                   lookAndFeel.get()))
                return;

            for (int p = 0; p < EngineLimits::numPatterns; ++p)
                clearRows (sequencer, p, accentRow);
            break;

        case importItem: importPatternFile(); return;

        case exportItem: exportPatternFile(); return;

        default: return; // dismissed, or "[X] Close"
    }

    repaintStepButtons (false, -1);
}
