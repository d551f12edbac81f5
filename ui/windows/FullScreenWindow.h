#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class PeloxKvt1AudioProcessor;

/**
    The window that holds the whole interface in full-screen mode, over the main display. It paints the
    interface background and passes keys through the processor's active editor, and refuses to close while the
    sequencer runs. The processor owns it; it owns its content (a PComponent). [message thread]
*/
class FullScreenWindow : public juce::DocumentWindow
{
public:
    /** A black window titled with the product name, without title-bar buttons. It goes onto the desktop only
        when there is a display, so the class can be built and painted without one. */
    explicit FullScreenWindow (PeloxKvt1AudioProcessor& owner);
    ~FullScreenWindow() override = default;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** Through the processor's active editor: while the sequencer is stopped its timer deletes this window; while
        it plays the window stays and the editor's overlay says why, over the whole window. */
    void closeButtonPressed() override;

    /** The area of the main display, or nothing when there is no display. */
    static std::optional<juce::Rectangle<int>> mainDisplayArea();

    static constexpr const char* refusedCloseText = "Can't Close Window When Sequencer Is Running";

    /** The refusal stays at least this long, whatever the track-name show time (also when that is off): long
        enough to be read after a click on "X". */
    static constexpr juce::uint32 refusedCloseMinimumMs = 1500;

    PeloxKvt1AudioProcessor* processor = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FullScreenWindow)
};
