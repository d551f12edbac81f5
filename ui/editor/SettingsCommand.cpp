// The "Settings" command: the "Global Settings" window with its one panel, run modally through the modal seam.

#include "ui/editor/PluginEditor.h"

#include "engine/platform/Notifier.h"
#include "ui/settings/PSettings.h"
#include "ui/windows/FullScreenWindow.h"

namespace
{
    constexpr int okResult = 1;
    constexpr int cancelResult = 0;
    constexpr int clockMatrixDelayMs = 500; // the timer opens the clock matrix window after this
} // namespace

void PeloxKvt1AudioProcessorEditor::openSettingsWindow()
{
    auto& processor = *ownerProcessor;

    // The divider style button asks for the window again, with the values it has just written: a loop, so
    // any number of style clicks never deepens the call stack.
    do
    {
        processor.reopenSettings = false;

        PSettings panel;
        panel.setLookAndFeel (lookAndFeel.get());
        panel.processor = &processor;
        panel.dataPath = processor.dataPath;
        panel.showValues();
        panel.fillSkinList();

        processor.settingsWindow.reset (
            new juce::AlertWindow ("Global Settings", {}, juce::MessageBoxIconType::NoIcon));
        auto& window = *processor.settingsWindow;
        panel.window = &window;
        window.addCustomComponent (&panel);
        window.addButton ("OK", okResult, juce::KeyPress (juce::KeyPress::returnKey));
        window.addButton ("Cancel", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
        window.setAlwaysOnTop (true);
        window.setLookAndFeel (lookAndFeel.get());

        const int result = Notifier::seam().runDialog (window);

        panel.setLookAndFeel (nullptr);
        window.setLookAndFeel (nullptr);
        panel.window = nullptr;
        processor.settingsWindow.reset();

        if (result == cancelResult)
            continue;

        if (result == PSettings::clockMatrixResult)
        {
            // Nothing is read back; the timer opens the matrix window once the settings window has gone.
            stopTimer();
            openClockMatrixRequest = true;
            startTimer (clockMatrixDelayMs);
            continue;
        }

        panel.writeDeferredSettings();
        overlayLabel.setJustificationType (juce::Justification (processor.trackNameJustification));

        if (processor.fullScreenWindow != nullptr)
        {
            processor.fullScreenWindow->repaint();

            if (auto* content = fullScreenContent.getComponent())
                content->repaint();
        }

        repaint();
    } while (processor.reopenSettings);
}
