// The plug-in's entry point: the framework's hosts (the standalone program among them) make the processor here.

#include "engine/processor/PluginProcessor.h"
#include "ui/windows/FlashWindowHooks.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new PeloxKvt1AudioProcessor();

    // Before the host restores a state, so the flash windows in it are built.
    installFlashWindowHooks (*processor);
    return processor;
}
