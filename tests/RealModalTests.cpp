// The real modal windows, run by the framework's own modal loops under Xvfb (the EditorWithDisplay test):
// keys go to the open window through its peer, as the window system delivers them. Skipped without a display.

#include "EditorFixture.h"
#include "ScriptedModalSeam.h"
#include "engine/platform/Notifier.h"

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

            // A button takes a press of its shortcut key while the framework holds that key down as the shortcut
            // held, and clicks only when it is let go: the keys wait until the framework holds none of them.
            for (const auto& key : keys)
                if (juce::KeyPress::isKeyCurrentlyDown (key.getKeyCode()))
                    return;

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

// The framework's file chooser (where the desktop has none of its own): Escape cancels it with the keyboard
// focus in its file name box too, where a name has just been typed (the box took Escape for itself, and nothing
// closed the chooser). Keys pressed through the peer reach the focused component as the window system's do.
TEST (RealModal, EscapeInTheFileNameBoxCancelsTheFrameworkChooser)
{
    SKIP_WITHOUT_DISPLAY();

    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());

    juce::WildcardFileFilter filter ("*.PKVT0Pattern", "*", {});
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                        folder, &filter, nullptr);
    auto dialog = Notifier::makeFileChooserDialogBox ("Export Pattern Track(s)", browser, true, juce::Colours::grey);

    // Once the chooser shows, its name box gets the focus (a click into it) and "p1" then Escape are typed. A
    // chooser still open two seconds later is closed with a result of its own, so the test ends either way.
    struct NameBoxKeys final : private juce::Timer
    {
        NameBoxKeys() { startTimer (20); }

        bool pressed = false, stillOpen = false;
        juce::Time pressedAt;

        void timerCallback() override
        {
            auto* modal = juce::Component::getCurrentlyModalComponent();

            if (pressed)
            {
                if (modal != nullptr && juce::Time::getCurrentTime() - pressedAt > juce::RelativeTime::seconds (2))
                {
                    stillOpen = true;
                    modal->exitModalState (1);
                }

                return;
            }

            if (modal == nullptr || modal->getPeer() == nullptr || ! modal->isShowing())
                return;

            juce::TextEditor* nameBox = nullptr;
            std::function<void (juce::Component&)> find = [&] (juce::Component& parent) {
                for (auto* child : parent.getChildren())
                {
                    if (auto* box = dynamic_cast<juce::TextEditor*> (child))
                        nameBox = box;

                    find (*child);
                }
            };
            find (*modal);

            if (nameBox == nullptr)
                return;

            nameBox->grabKeyboardFocus();

            if (! nameBox->hasKeyboardFocus (false))
                return; // the window system has not given the window the focus yet

            for (const auto& key : typed ("p1"))
                modal->getPeer()->handleKeyPress (key);

            modal->getPeer()->handleKeyPress (escapeKey);
            pressed = true;
            pressedAt = juce::Time::getCurrentTime();
        }
    } keys;

    EXPECT_FALSE (dialog->show());
    EXPECT_TRUE (keys.pressed);
    EXPECT_FALSE (keys.stillOpen) << "Escape in the file name box left the chooser open";
    EXPECT_EQ (browser.getSelectedFile (0).getFileName(), "p1");
    folder.deleteRecursively();
}
