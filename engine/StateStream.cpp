// The plug-in state stream. [message thread]

#include "engine/PluginProcessor.h"

// Until loading has finished, the host gets back exactly the bytes it last handed over, so a
// stored state outlives a save unchanged.
void PeloxKvt1AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (! isLoaded())
    {
        destData = keptState;
        return;
    }
}

void PeloxKvt1AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! isLoaded())
    {
        // Null or empty data leaves the kept bytes as they were.
        if (data != nullptr && sizeInBytes > 0)
            keptState.replaceAll (data, (size_t) sizeInBytes);

        return;
    }
}
