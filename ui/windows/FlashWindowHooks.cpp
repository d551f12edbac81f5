/*
 * Fills the processor's interface hooks with lambdas that build a flash window from a record, turn
 * an open window back into one, and list the displays' areas.
 */
#include "ui/windows/FlashWindowHooks.h"

#include "engine/processor/PluginProcessor.h"
#include "ui/windows/FullScreenFlashWindow.h"

void installFlashWindowHooks (PeloxKvt1AudioProcessor& processor)
{
    auto& hooks = processor.interfaceHooks;

    hooks.createFlashWindow = [&processor] (const FlashWindowRecord& record)
    { return FullScreenFlashWindow::fromRecord (processor, record); };

    hooks.describeFlashWindow = [] (const FullScreenFlashWindow& window) { return window.toRecord(); };

    hooks.getDisplayAreas = []
    {
        juce::Array<juce::Rectangle<int>> areas;

        // With no display attached, the list comes back empty.
        for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
            areas.add (display.totalArea);

        return areas;
    };
}
