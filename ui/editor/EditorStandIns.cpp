// The editor operations whose full behaviour comes with the command, key and full-screen code. Each does the
// least the timer, the builder and the tests rely on.

#include "ui/editor/PluginEditor.h"

#include "ui/windows/FullScreenWindow.h"

// Builds the interface into a new full-screen window's content (not put on the desktop yet); the editor
// becomes the 400 x 200 panel.
void PeloxKvt1AudioProcessorEditor::openFullScreenInterface()
{
    auto& processor = *ownerProcessor;
    processor.fullScreenWindow.reset (new FullScreenWindow());
    fullScreenContent = processor.fullScreenWindow->getContentComponent();
    buildInterface (*fullScreenContent);
    setSize (400, 200);
}
