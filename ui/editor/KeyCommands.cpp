// The computer keyboard: a few keys that always work (undo, redo, Mirror, the variation letters, start and stop),
// pattern and track keys while PC key editing is off, and the cursor keys and step edits while it is on. The
// editor's keyPressed and the full-screen window pass their keys here. [message thread]

#include "ui/editor/PluginEditor.h"

#include <cstring>

namespace
{
    using Editor = PeloxKvt1AudioProcessorEditor;

    constexpr int lastRow = EngineLimits::accentRow;
    constexpr int lastStep = EngineLimits::numSteps - 1;
    constexpr int maxLevel = 127;
    constexpr int firstHalf = 0, secondHalf = 1;

    // A digit key's value: the digit times 127/9 (single precision, truncated), so "9" gives the full level.
    constexpr float levelPerDigit = 14.111111f;

    // Raise and lower move both halves by this much.
    constexpr int levelNudge = 10;

    // Alt + Up/Down move a track's probability by this much; the Euclidean keys move by one.
    constexpr double probabilityNudge = 0.025;
    constexpr float maxEuclideanBeats = 16.0f;
    constexpr float maxEuclideanOffset = 15.0f;

    // Status texts are centred (juce::Justification::centred).
    constexpr int statusJustification = 36;

    // The key codes the X keyboard translation gives some digit keys with modifiers: Shift (and Ctrl+Shift) give
    // the characters above the digits 0..9 on the keyboards this program is used with, and Ctrl+8 gives the DEL
    // character. The digit keys are looked up by their digit.
    constexpr const char* shiftedDigits = ")!@#$%^&*(";
    constexpr int controlEightCode = 0x7f;

    bool isTrackRow (int row) noexcept
    {
        return juce::isPositiveAndBelow (row, EngineLimits::numTracks);
    }

    /** The key with a digit key's translated code replaced by the digit, modifiers kept. */
    juce::KeyPress withPlainDigits (const juce::KeyPress& key)
    {
        const int code = key.getKeyCode();
        const auto mods = key.getModifiers();

        if (mods.isShiftDown() && code > 0 && code < 128)
        {
            const auto* found = std::strchr (shiftedDigits, code);

            if (found != nullptr && *found != 0)
                return juce::KeyPress ('0' + (int) (found - shiftedDigits), mods, key.getTextCharacter());
        }

        if (mods.isCtrlDown() && code == controlEightCode)
            return juce::KeyPress ('8', mods, key.getTextCharacter());

        return key;
    }

    bool matches (const juce::KeyPress& key, const char* description)
    {
        return key == juce::KeyPress::createFromDescription (description);
    }

    /** One key press, handled against the editor's controls and the processor's fields. */
    class KeyCommand
    {
    public:
        KeyCommand (Editor& editorToUse, const juce::KeyPress& pressed, juce::Component& messageAreaToUse)
            : editor (editorToUse), processor (*editorToUse.ownerProcessor), sequencer (processor.sequencer),
              key (withPlainDigits (pressed)), code (key.getKeyCode()), mods (key.getModifiers()),
              messageArea (messageAreaToUse)
        {
        }

        bool handle()
        {
            if (code == juce::KeyPress::escapeKey)
                return toggleKeyEditing();

            if (matches (key, "CTRL + Z") || matches (key, "CTRL + Y"))
            {
                processor.applyUndo (matches (key, "CTRL + Y"));
                return true;
            }

            if (matches (key, "X"))
                return false;

            if (matches (key, "M"))
                return click (editor.mirrorButton.get());

            const char* variationKeys[] = { "A", "B", "C", "D" };

            for (int i = 0; i < EngineLimits::numVariations; ++i)
                if (matches (key, variationKeys[i]))
                    return click (editor.variationButtons[i].get());

            if (code == juce::KeyPress::spaceKey)
            {
                editor.togglePlay();
                return true;
            }

            return processor.pcKeyEditing ? handleEditingKey() : handleNavigationKey();
        }

    private:
        //==============================================================================
        // PC key editing off: patterns and the tracks' switches.
        bool handleNavigationKey()
        {
            if (code == juce::KeyPress::leftKey)
                return click (editor.previousPatternButton.get());

            if (code == juce::KeyPress::rightKey)
                return click (editor.nextPatternButton.get());

            const int track = code - '1';

            if (! isTrackRow (track))
                return false;

            auto& controls = editor.trackControls[track];

            if (mods.isShiftDown())
                return click (&controls.soloButton);

            return click (mods.isCtrlDown() ? &controls.reverseButton : &controls.muteButton);
        }

        //==============================================================================
        // PC key editing on: the cursor and the step edits.
        bool handleEditingKey()
        {
            auto& row = processor.keyCursorTrack;
            auto& step = processor.keyCursorStep;

            if (code == juce::KeyPress::homeKey)
            {
                step = 0;

                if (mods.isCtrlDown())
                    row = 0;

                return repaintAll();
            }

            if (code == juce::KeyPress::endKey)
            {
                if (mods.isCtrlDown())
                    row = lastRow;

                step = lastStep;
                return repaintAll();
            }

            const bool up = code == juce::KeyPress::upKey, down = code == juce::KeyPress::downKey;
            const bool left = code == juce::KeyPress::leftKey, right = code == juce::KeyPress::rightKey;

            if ((up || down) && mods.isAltDown())
                return nudgeProbability (up ? 1 : -1);

            if ((up || down) && mods.isCtrlDown())
                return nudgeEuclidean (&TrackControls::euclideanBeatsSlider, &SequencerTrack::euclideanBeats,
                                       maxEuclideanBeats, up ? 1 : -1);

            if ((left || right) && mods.isCtrlDown())
                return nudgeEuclidean (&TrackControls::euclideanOffsetSlider, &SequencerTrack::euclideanOffset,
                                       maxEuclideanOffset, right ? 1 : -1);

            if ((code >= '0' && code <= '9') || code == juce::KeyPress::deleteKey)
                return writeValue();

            if (code == juce::KeyPress::backspaceKey)
                return clearPreviousStep();

            if (matches (key, "R"))
                return clickRandom (&TrackControls::randomStepsButton);

            if (matches (key, "V"))
                return clickRandom (&TrackControls::randomVelocityButton);

            if (matches (key, "N"))
                return toggleAutoNextStep();

            if (code == juce::KeyPress::returnKey)
            {
                cycleStep();
                return repaintAll();
            }

            if (right)
                moveRight();
            else if (left)
                moveLeft();
            else if (up && mods.isShiftDown())
                nudgeStep (levelNudge);
            else if (up)
                row = row > 0 ? row - 1 : row;
            else if (down && mods.isShiftDown())
                nudgeStep (-levelNudge);
            else if (down)
                row = row < lastRow ? row + 1 : row;
            else
                return false;

            return repaintAll();
        }

        //==============================================================================
        bool toggleKeyEditing()
        {
            processor.pcKeyEditing = ! processor.pcKeyEditing;

            if (processor.showKeyEditingMessage)
            {
                showStatus ("PC Key Editing " + juce::String (processor.pcKeyEditing ? "Enable" : "Disabled") + "\n" +
                            autoNextStepText());
                processor.showKeyEditingMessage = false;
            }

            return repaintAll();
        }

        bool toggleAutoNextStep()
        {
            processor.autoNextStep = ! processor.autoNextStep;

            if (processor.showKeyEditingMessage)
                showStatus (autoNextStepText());

            return true;
        }

        juce::String autoNextStepText() const
        {
            return "Auto Next Step: " + juce::String (processor.autoNextStep ? "Enabled" : "Disabled") +
                   "\n(Hit N to Switch On/Off)";
        }

        /** Shows the text over the whole message area until the editor's timer hides it. */
        void showStatus (const juce::String& text)
        {
            auto& label = editor.overlayLabel;
            label.setText (text, juce::dontSendNotification);
            label.setJustificationType (juce::Justification (statusJustification));
            label.setBounds (0, 0, messageArea.getWidth(), messageArea.getHeight());
            label.setVisible (true);
            label.toFront (false);
            editor.overlayShownAt = juce::Time::getApproximateMillisecondCounter();
        }

        //==============================================================================
        /** Clicks the button as the mouse does; before the interface is built there is nothing to click. */
        bool click (juce::Button* button)
        {
            if (button == nullptr || ! editor.interfaceBuilt)
                return false;

            editor.buttonClicked (button);
            return true;
        }

        /** The accent row's random commands go through track 0's button with the row overridden. */
        bool clickRandom (juce::TextButton TrackControls::*button)
        {
            const int row = processor.keyCursorTrack;

            if (row == EngineLimits::accentRow)
            {
                if (! editor.interfaceBuilt)
                    return false;

                editor.trackOverride = EngineLimits::accentRow;
                return click (&(editor.trackControls[0].*button));
            }

            return isTrackRow (row) ? click (&(editor.trackControls[row].*button)) : true;
        }

        /** Moves a track slider to value and applies it through the slider handler, as a drag would. */
        void applySliderValue (PSlider& slider, double value)
        {
            slider.setValue (value, juce::dontSendNotification);
            editor.sliderValueChanged (&slider);
        }

        bool nudgeProbability (int direction)
        {
            const int row = processor.keyCursorTrack;

            if (! isTrackRow (row))
                return true;

            if (! editor.interfaceBuilt)
                return false;

            const double probability = sequencer.tracks[row].probability.load();

            if (direction > 0 ? probability >= 1.0 : probability <= 0.0)
                return true;

            // Recorded first, as a slider's mouse press records its value before the drag.
            auto& slider = editor.trackControls[row].probabilitySlider;
            const auto id = slider.getComponentID();
            const SliderReference reference { id.fromFirstOccurrenceOf ("=", false, false).getIntValue(), id };
            processor.recordUndo (false, 0, 0, false, &reference);

            applySliderValue (slider, juce::jlimit (0.0, 1.0, probability + direction * probabilityNudge));
            return true;
        }

        /** Beats or offset one up or down within 0..maximum; the slider handler regenerates the row and records
            its undo entry. */
        bool nudgeEuclidean (PSlider TrackControls::*sliderMember, RelaxedAtomic<float> SequencerTrack::*field,
                             float maximum, int direction)
        {
            const int row = processor.keyCursorTrack;

            if (! isTrackRow (row))
                return true;

            if (! editor.interfaceBuilt)
                return false;

            const float current = (sequencer.tracks[row].*field).load();

            if (direction > 0 ? current >= maximum : current <= 0.0f)
                return true;

            applySliderValue (editor.trackControls[row].*sliderMember, current + (float) direction);
            return true;
        }

        //==============================================================================
        /** Writes the two bytes, whole, into the step of every variation the edit targets. */
        void writeStep (const Sequencer::EditScope& scope, int row, int step, uint8_t first, uint8_t second)
        {
            auto* steps = sequencer.rowSteps (row);

            if (steps == nullptr || ! juce::isPositiveAndBelow (step, EngineLimits::numSteps))
                return;

            int variations[EngineLimits::numVariations];
            const int count = sequencer.targetVariations (scope, false, variations);

            for (int i = 0; i < count; ++i)
            {
                steps->at (scope.pattern, variations[i], firstHalf, step) = first;
                steps->at (scope.pattern, variations[i], secondHalf, step) = second;
            }
        }

        /** The step's two halves in the edited variation: a track's without the chance flag. */
        void readStep (int row, int step, int& first, int& second) const
        {
            const bool accent = row == EngineLimits::accentRow;
            first = accent ? sequencer.getAccentValue (step, firstHalf) : sequencer.getStepValue (row, step, firstHalf);
            second =
                accent ? sequencer.getAccentValue (step, secondHalf) : sequencer.getStepValue (row, step, secondHalf);
        }

        void recordStep (int step) { processor.recordUndo (false, processor.keyCursorTrack, step, false, nullptr); }

        /** "0".."9" write a level, Delete writes 0; the cursor then moves on when autoNextStep is on. */
        bool writeValue()
        {
            const int row = processor.keyCursorTrack;
            auto& step = processor.keyCursorStep;
            auto& half = processor.keyCursorHalf;
            Sequencer::EditScope scope;

            if (! sequencer.getEditScope (scope) || sequencer.rowSteps (row) == nullptr)
                return true;

            recordStep (step);

            int value = 0;

            if (code != juce::KeyPress::deleteKey)
            {
                const float digit = (float) (code - '0');
                value = juce::jlimit (0, maxLevel, (int) (digit * levelPerDigit));
            }

            if (row == EngineLimits::accentRow)
            {
                sequencer.setAccentValue (scope, step, value, half, false);

                if (processor.autoNextStep)
                {
                    if (half == firstHalf)
                    {
                        half = secondHalf;
                    }
                    else
                    {
                        step = step < lastStep ? step + 1 : step;
                        half = firstHalf;
                    }
                }
            }
            else
            {
                writeStep (scope, row, step, (uint8_t) value, (uint8_t) (mods.isShiftDown() ? value : 0));

                if (processor.autoNextStep && step < lastStep)
                    ++step;
            }

            return repaintAll();
        }

        /** Backspace clears the step before the cursor (step 0 at the start) and moves the cursor there. A track
            step after the first keeps its chance flag, in both bytes. */
        bool clearPreviousStep()
        {
            const int row = processor.keyCursorTrack;
            auto& step = processor.keyCursorStep;
            Sequencer::EditScope scope;

            if (step > 0)
                --step;

            if (! sequencer.getEditScope (scope) || sequencer.rowSteps (row) == nullptr)
                return true;

            recordStep (step);

            uint8_t cleared = 0;

            if (isTrackRow (row) && step > 0 && sequencer.hasChanceFlag (scope, row, step))
                cleared = TrackSteps::chanceFlag;

            writeStep (scope, row, step, cleared, cleared);
            return repaintAll();
        }

        /** Return: (0, 0) -> (127, 0) -> (127, 127) -> (0, 127); anything else -> (0, 0). */
        void cycleStep()
        {
            const int row = processor.keyCursorTrack, step = processor.keyCursorStep;
            Sequencer::EditScope scope;

            if (! sequencer.getEditScope (scope) || sequencer.rowSteps (row) == nullptr)
                return;

            recordStep (step);

            int first = 0, second = 0;
            readStep (row, step, first, second);

            int nextFirst = 0, nextSecond = 0;

            if (first == 0 && second == 0)
                nextFirst = maxLevel;
            else if (first == maxLevel && second == 0)
                nextFirst = nextSecond = maxLevel;
            else if (first == maxLevel && second == maxLevel)
                nextSecond = maxLevel;

            writeStep (scope, row, step, (uint8_t) nextFirst, (uint8_t) nextSecond);
        }

        /** Shift + Up/Down: both halves up or down by amount within 0..127; a silent second half stays silent. */
        void nudgeStep (int amount)
        {
            const int row = processor.keyCursorTrack, step = processor.keyCursorStep;
            Sequencer::EditScope scope;

            if (! sequencer.getEditScope (scope) || sequencer.rowSteps (row) == nullptr)
                return;

            recordStep (step);

            int first = 0, second = 0;
            readStep (row, step, first, second);
            first = juce::jlimit (0, maxLevel, first + amount);
            second = second == 0 ? 0 : juce::jlimit (0, maxLevel, second + amount);
            writeStep (scope, row, step, (uint8_t) first, (uint8_t) second);
        }

        /** On the accent row Right goes from the first half to the second, then to the next step's first half
            (at the last step back to its first half); track rows move a step. */
        void moveRight()
        {
            auto& step = processor.keyCursorStep;
            auto& half = processor.keyCursorHalf;

            if (processor.keyCursorTrack == EngineLimits::accentRow)
            {
                if (half == firstHalf)
                {
                    half = secondHalf;
                    return;
                }

                half = firstHalf;
            }

            if (step < lastStep)
                ++step;
        }

        /** On the accent row Left goes from the second half to the first, then to the previous step's second
            half (at the first step to its second half); track rows move a step. */
        void moveLeft()
        {
            auto& step = processor.keyCursorStep;
            auto& half = processor.keyCursorHalf;

            if (processor.keyCursorTrack == EngineLimits::accentRow)
            {
                if (half == secondHalf)
                {
                    half = firstHalf;
                    return;
                }

                half = secondHalf;
            }

            if (step > 0)
                --step;
        }

        bool repaintAll()
        {
            editor.repaintStepButtons (false, -1);
            return true;
        }

        Editor& editor;
        PeloxKvt1AudioProcessor& processor;
        Sequencer& sequencer;
        const juce::KeyPress key;
        const int code;
        const juce::ModifierKeys mods;
        juce::Component& messageArea;
    };
} // namespace

bool PeloxKvt1AudioProcessorEditor::handleKeyPress (const juce::KeyPress& key, juce::Component& messageArea)
{
    wakeTimer();
    return KeyCommand (*this, key, messageArea).handle();
}
