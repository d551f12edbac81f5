#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FullScreenWindow;
class PKVT1LookAndFeel;

/**
    The content of the full-screen window: the interface builder puts every control of the interface into it.
    It paints and takes keys through its window, and opens the About box for a click in the logo corner.
    The controls in it belong to the editor: deleting the content only removes them. [message thread]
*/
class PComponent : public juce::Component
{
public:
    PComponent (int skinVersionWhenMade, PKVT1LookAndFeel* editorLookAndFeel);
    ~PComponent() override = default;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    int skinVersion = 0;                     // the skin's version when the content was made
    FullScreenWindow* window = nullptr;      // the window that owns this content
    PKVT1LookAndFeel* lookAndFeel = nullptr; // the editor's, not owned

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PComponent)
};
