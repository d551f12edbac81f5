#pragma once

#include "engine/platform/BoundedXml.h"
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

    /** What reading a property file may take: real ones nest two elements deep and hold a few hundred values. */
    inline const BoundedXml::Limits propertiesFileLimits { maxPropertiesFileBytes, 32, 20000 };

    struct OpenedProperties
    {
        std::unique_ptr<juce::PropertiesFile> properties; // null when the object cannot be made on that path
        juce::String problem; // why the file cannot be used ("it is a folder, not a file"); empty when it was read
    };

    /**
        Opens a property file with the framework's default options (XML format, 3 s save delay) and the program's
        name. A file that does not exist yet, or holds nothing but white space, opens empty.

        No properties, with the reason, when the object cannot be made on that path: something other than a
        regular file stands there (after following links: a FIFO would block the read, a device would never end),
        or the file is larger than maxPropertiesFileBytes or cannot be read.

        A file whose text the bounded reader refuses (no XML, not well-formed, a document type, nesting or items
        beyond propertiesFileLimits) is never given to the framework's parser, which would follow, recurse into or
        keep such a document without end: the properties read as empty, problem says why, and the file is left as
        it is (the object is made on a path where no file is, and saves nothing).
    */
    inline OpenedProperties openPropertiesFile (const juce::File& file, bool doNotSave)
    {
        OpenedProperties opened;
        juce::PropertiesFile::Options options;
        options.applicationName = productName;
        options.doNotSave = doNotSave;
        const auto read = BoundedXml::readFile (file, propertiesFileLimits);

        if (read.failed() && ! read.missing)
        {
            juce::String text;

            if (! RegularFile::isRegular (file) || RegularFile::readTextAtMost (file, maxPropertiesFileBytes, text) < 0)
            {
                opened.problem = read.problem;
                return opened;
            }

            if (text.trim().isNotEmpty())
            {
                opened.problem = read.problem;
                options.doNotSave = true;
                opened.properties =
                    std::make_unique<juce::PropertiesFile> (juce::File::createTempFile (".unread.xml"), options);
                return opened;
            }
        }

        opened.properties = std::make_unique<juce::PropertiesFile> (file, options);
        return opened;
    }

    /** The sentence a message about a property file that cannot be used goes on with. */
    inline juce::String describeProblem (const juce::String& problem)
    {
        return "\n\nThe file cannot be used: " + problem + ".";
    }
} // namespace DataFolderFiles
