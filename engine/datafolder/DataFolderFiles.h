#pragma once

#include "engine/platform/RegularFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** File names of the data folder, and how its property files are opened. [message thread] */
namespace DataFolderFiles
{
    inline const juce::String productName { "Pelox KVT0" };
    inline const juce::String settingsFileName = productName + " Settings.xml";
    inline const juce::String controllerMapFileName = productName + " MIDI CC.xml";
    inline const juce::String skinFileName = productName + " Skin.xml";
    inline const juce::String skinsFolderName { "Skins" };

    /** Largest property file that is read: real settings, controller maps and skin files hold a few kilobytes. */
    constexpr juce::int64 maxPropertiesFileBytes = 8 * 1024 * 1024;

    /**
        Opens a property file with the framework's default options (XML format, 3 s save delay) and the program's
        name. A file that does not exist yet opens empty; a file that reads as no properties opens empty too.
        Null when the object cannot be made on that path: something other than a regular file stands there
        (after following links: a FIFO would block the read, a device would never end), the file is larger than
        maxPropertiesFileBytes, or it cannot be opened for reading.
    */
    inline std::unique_ptr<juce::PropertiesFile> openPropertiesFile (const juce::File& file, bool doNotSave)
    {
        if (file.exists() && (! RegularFile::isRegular (file) || file.getSize() > maxPropertiesFileBytes ||
                              ! juce::FileInputStream (file).openedOk()))
            return nullptr;

        juce::PropertiesFile::Options options;
        options.applicationName = productName;
        options.doNotSave = doNotSave;
        return std::make_unique<juce::PropertiesFile> (file, options);
    }
} // namespace DataFolderFiles
