// The host's side of the plug-in state: the state is written and read only once the data folder has loaded;
// before that the host gets back exactly what it handed over. [message thread]

#include "engine/processor/PluginProcessor.h"

void PeloxKvt1AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (! isLoaded())
    {
        // Not a copy assignment: the framework's copies hand an empty block's null data to memcpy.
        if (keptState.isEmpty())
            destData.reset();
        else
            destData.replaceAll (keptState.getData(), keptState.getSize());

        return;
    }

    juce::MemoryOutputStream out (destData, false);
    writeState (out);
    out.flush();
}

void PeloxKvt1AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! isLoaded())
    {
        if (data != nullptr && sizeInBytes > 0)
            keptState.replaceAll (data, (size_t) sizeInBytes);
        else
            keptState.reset();

        return;
    }

    juce::MemoryInputStream in (data, data != nullptr ? (size_t) juce::jmax (0, sizeInBytes) : 0, false);
    readState (in);
}

void PeloxKvt1AudioProcessor::applyKeptState()
{
    if (! isLoaded() || keptState.isEmpty())
        return;

    // The kept state is dropped only once it has been applied.
    juce::MemoryBlock state;
    state.swapWith (keptState);
    juce::MemoryInputStream in (state, false);
    readState (in);
}
