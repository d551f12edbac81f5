// The data folder: settings file, MIDI controller map, then the skin. [message thread]

#include "engine/PluginProcessor.h"

void PeloxKvt1AudioProcessor::loadSettingsAndSkin()
{
    if (formatManager.getNumKnownFormats() == 0)
        formatManager.registerBasicFormats();

    dataFolderMessage = {};
    settingsLoaded.store (true, std::memory_order_release);
    applyKeptState();
}
