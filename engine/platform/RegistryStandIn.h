#pragma once

#include <juce_core/juce_core.h>

/**
    The program's one registry value, the data folder's path, under the key
    "HKEY_CURRENT_USER\Software\Pelox\Pelox KVT0\". On Windows it lives in the registry; elsewhere in a small
    XML file in the user's configuration folder, read with bounds (see BoundedXml): a file there that is not the
    program's own (a pipe, a device, a deeply nested or damaged one) reads as no value and is kept aside. Nothing
    else of the program knows which is in use. [message thread]
*/
namespace Registry
{
    extern const char* const keyPath;

    /** The string value of that name, or defaultValue when the key or value is missing or empty. */
    juce::String readRegistryString (const juce::String& name, const juce::String& defaultValue);

    /** The same; when the stand-in file could not be used, problem gets a message for the user that names the
        file, says why and where the file was kept (it is moved aside, so that the next write keeps it), and the
        value is defaultValue. problem is emptied otherwise. */
    juce::String readRegistryString (const juce::String& name, const juce::String& defaultValue,
                                     juce::String& problem);

    /** Stores a string value of that name; false when it could not be stored. */
    bool writeRegistryString (const juce::String& name, const juce::String& value);

    /** The file that stands in for the registry on this platform (unused on Windows). */
    juce::File getStandInFile();

    /** Points the stand-in at another file, for tests and tools; an empty File restores the default. */
    void setStandInFile (const juce::File& file);
} // namespace Registry

using Registry::readRegistryString;
using Registry::writeRegistryString;
