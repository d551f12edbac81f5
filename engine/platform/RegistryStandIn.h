#pragma once

#include <juce_core/juce_core.h>

/**
    The program's one registry value, the data folder's path, under the key
    "HKEY_CURRENT_USER\Software\Pelox\Pelox KVT0\". On Windows it lives in the registry; elsewhere in a small
    XML file in the user's configuration folder. Nothing else of the program knows which is in use.
    [message thread]
*/
namespace Registry
{
    extern const char* const keyPath;

    /** The string value of that name, or defaultValue when the key or value is missing or empty. */
    juce::String readRegistryString (const juce::String& name, const juce::String& defaultValue);

    /** Stores a string value of that name; false when it could not be stored. */
    bool writeRegistryString (const juce::String& name, const juce::String& value);

    /** The file that stands in for the registry on this platform (unused on Windows). */
    juce::File getStandInFile();

    /** Points the stand-in at another file, for tests and tools; an empty File restores the default. */
    void setStandInFile (const juce::File& file);
} // namespace Registry

using Registry::readRegistryString;
using Registry::writeRegistryString;
