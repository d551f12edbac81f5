// The editor's full-screen form: the interface in a window over the main display, the editor itself a small
// panel that brings the window back or leaves full-screen mode.

#include "ui/editor/PluginEditor.h"

#include "ui/windows/FullScreenWindow.h"

namespace
{
    constexpr int panelWidth = 400, panelHeight = 200;

    // The panel's two controls, placed around the panel's centre.
    constexpr int openButtonWidth = 160, openButtonHeight = 40;
    constexpr int toggleLeftOfCentre = 44, toggleBelowCentre = 22, toggleWidth = 120, toggleHeight = 40;
} // namespace

void PeloxKvt1AudioProcessorEditor::openFullScreenInterface()
{
    auto& processor = *ownerProcessor;
    const auto displayArea = FullScreenWindow::mainDisplayArea();

    // With no display there is nothing to cover: the interface stays in the editor.
    if (! displayArea.has_value())
    {
        processor.fullScreenMode = false;
        buildInterface (*this);
        return;
    }

    auto content = std::make_unique<PComponent> (processor.skin.version, lookAndFeel.get());
    fullScreenContent = content.get();
    content->addMouseListener (&inputWake, true);

    auto window = OwnedWindow<FullScreenWindow> (new FullScreenWindow (processor));
    window->setUsingNativeTitleBar (true);
    window->setBounds (*displayArea);
    window->setFullScreen (true);
    window->setVisible (true);
    window->toFront (true);

    // The earlier window goes with its content; the controls in it are the editor's and are only removed.
    processor.fullScreenWindow = std::move (window);
    auto& newWindow = *processor.fullScreenWindow;

    content->window = &newWindow;
    content->setBounds (0, 0, newWindow.getWidth(), newWindow.getHeight());
    buildInterface (*content);
    newWindow.setContentOwned (content.release(), false);

    // The editor becomes the panel.
    setSize (panelWidth, panelHeight);
    const int centreX = getWidth() / 2, centreY = getHeight() / 2;

    openInterfaceButton = std::make_unique<juce::TextButton> ("Open Interface");
    addAndMakeVisible (*openInterfaceButton);
    openInterfaceButton->addListener (this);
    openInterfaceButton->setColour (juce::TextButton::buttonColourId, processor.skin.menuButtonColour);
    openInterfaceButton->setBounds (centreX - openButtonWidth / 2, centreY - openButtonHeight / 2, openButtonWidth,
                                    openButtonHeight);

    fullscreenToggle = std::make_unique<juce::ToggleButton> ("Fullscreen");
    addAndMakeVisible (*fullscreenToggle);
    fullscreenToggle->addListener (this);
    fullscreenToggle->setToggleState (true, juce::dontSendNotification);
    fullscreenToggle->setBounds (centreX - toggleLeftOfCentre, centreY + toggleBelowCentre, toggleWidth, toggleHeight);
}

void PeloxKvt1AudioProcessorEditor::keepFullScreenWindowOnDisplay()
{
    auto& processor = *ownerProcessor;
    auto* window = processor.fullScreenWindow.get();

    if (! processor.fullScreenMode || window == nullptr)
        return;

    // Compared with the display's own area, which is where the window was put, so a display that does not start
    // at (0, 0) does not make the window jump back on every tick. The size counts too: a window manager applies
    // the window's requested size in its own time, and the framework, on going full screen, asks again for the
    // size the window had at that moment, which can still be the size it was made with.
    const auto displayArea = FullScreenWindow::mainDisplayArea();

    if (! displayArea.has_value() || window->getBounds() == *displayArea)
        return;

    window->setBounds (*displayArea);

    if (auto* content = fullScreenContent.getComponent())
        content->setBounds (0, 0, window->getWidth(), window->getHeight());

    layoutInterface (*window);
    window->repaint();

    if (auto* content = fullScreenContent.getComponent())
        content->repaint();

    window->toFront (true);
}
