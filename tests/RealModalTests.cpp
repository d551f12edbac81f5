// The real modal windows, run by the framework's own modal loops under Xvfb (the EditorWithDisplay test):
// keys go to the open window through its peer, as the window system delivers them. Skipped without a display.

#include "EditorFixture.h"
#include "ScriptedModalSeam.h"

#include <gtest/gtest.h>

namespace
{
    /** Waits (on the message thread, inside the modal loop) for a modal window to open, then presses its keys
        one after another through the window's peer. */
    class KeyPresser : private juce::Timer
    {
    public:
        explicit KeyPresser (std::vector<juce::KeyPress> keysToPress) : keys (std::move (keysToPress))
        {
            startTimer (pollMs);
        }

        bool pressedAll = false;

    private:
        static constexpr int pollMs = 20;

        void timerCallback() override
        {
            auto* modal = juce::Component::getCurrentlyModalComponent();

            if (modal == nullptr || modal->getPeer() == nullptr || ! modal->isShowing())
                return;

            // A prompt's text field takes the keys, as after a click into it. It can have the focus only once the
            // window system has shown the window and given it the input focus, which a busy machine can delay
            // past the window's first appearance: the keys wait for it.
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal))
                if (auto* value = alert->getTextEditor ("Value"))
                {
                    value->grabKeyboardFocus();

                    if (! value->hasKeyboardFocus (false))
                        return;
                }

            stopTimer();
            auto* peer = modal->getPeer();

            for (const auto& key : keys)
                peer->handleKeyPress (key);

            pressedAll = true;
        }

        std::vector<juce::KeyPress> keys;
    };

    const juce::KeyPress returnKey (juce::KeyPress::returnKey);
    const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);
    const juce::KeyPress downKey (juce::KeyPress::downKey);

    std::vector<juce::KeyPress> typed (const juce::String& text)
    {
        std::vector<juce::KeyPress> keys;

        for (auto c : text)
            keys.emplace_back ((int) c, juce::ModifierKeys(), c);

        return keys;
    }
} // namespace

TEST (RealModal, ConfirmationAnswersReturnWithOkAndEscapeWithCancel)
{
    SKIP_WITHOUT_DISPLAY();

    for (const auto& [key, expected] : { std::pair { returnKey, true }, std::pair { escapeKey, false } })
    {
        KeyPresser presser ({ key });
        EXPECT_EQ (PeloxKvt1AudioProcessorEditor::askConfirmation ("Clear All Patterns!", "Sure?", nullptr), expected);
        EXPECT_TRUE (presser.pressedAll);
    }
}

TEST (RealModal, TrackNamePromptTakesTheTypedName)
{
    SKIP_WITHOUT_DISPLAY();

    LoadedEditor loaded;
    auto& track = loaded.harness->sequencer.tracks[1];
    track.name = "Kick";

    // Select the whole old name, type over it, answer with Return.
    auto keys = std::vector<juce::KeyPress> { juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0) };
    for (const auto& key : typed ("Snare"))
        keys.push_back (key);
    keys.push_back (returnKey);

    KeyPresser presser (keys);
    loaded.editor->buttonClicked (&loaded.editor->trackControls[1].nameButton);
    EXPECT_TRUE (presser.pressedAll);
    EXPECT_EQ (track.name, "Snare");
}

TEST (RealModal, MenuClosedThroughItsCloseItemGivesZero)
{
    SKIP_WITHOUT_DISPLAY();

    LoadedEditor loaded;

    struct Case
    {
        int downs, expected;
    };

    // The first Down highlights the close item; the next ones move to the menu's own items.
    for (const auto& c : { Case { 1, 0 }, Case { 2, 1 }, Case { 3, 2 } })
    {
        SCOPED_TRACE (c.downs);
        juce::PopupMenu menu;
        menu.addItem (1, "One");
        menu.addItem (2, "Two");

        std::vector<juce::KeyPress> keys ((size_t) c.downs, downKey);
        keys.push_back (returnKey);
        KeyPresser presser (keys);

        EXPECT_EQ (loaded.editor->showMenu (menu), c.expected);
        EXPECT_TRUE (presser.pressedAll);
    }
}
