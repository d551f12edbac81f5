#pragma once

#include "engine/platform/Notifier.h"
#include "engine/processor/PluginProcessor.h"
#include "engine/platform/RegistryStandIn.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

/** A data folder built by a test in a temporary place, deleted afterwards. */
class TempDataFolder
{
public:
    TempDataFolder() : root (juce::File::createTempFile ("pelox-data")) { root.createDirectory(); }

    ~TempDataFolder() { root.deleteRecursively(); }

    juce::File file (const juce::String& relativePath) const { return root.getChildFile (relativePath); }
    juce::String path() const { return root.getFullPathName(); }

    /** Writes a property file in the framework's XML property format. */
    static void writeProperties (const juce::File& file,
                                 std::initializer_list<std::pair<juce::String, juce::String>> values)
    {
        file.getParentDirectory().createDirectory();
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        juce::PropertiesFile properties (file, options);

        for (auto& [key, value] : values)
            properties.setValue (key, value);

        ASSERT_TRUE (properties.save());
    }

    /** Adds a skin folder with its skin file. */
    juce::File addSkin (const juce::String& name,
                        std::initializer_list<std::pair<juce::String, juce::String>> values = {}) const
    {
        auto folder = file ("Skins/" + name);
        writeProperties (folder.getChildFile ("Pelox KVT0 Skin.xml"), values);
        return folder;
    }

    juce::File root;
};

/** A copy of the bundled data folder, so loading it (and saving settings at exit) leaves the source alone. */
struct BundledDataCopy
{
    BundledDataCopy()
    {
        const juce::File source (juce::String (PELOX_SOURCE_DIR) + "/data");
        EXPECT_TRUE (source.getChildFile ("Skins").isDirectory());
        EXPECT_TRUE (source.copyDirectoryTo (folder.root));
    }

    TempDataFolder folder;
};

/** Sets the registry's "Data Path" for one test and clears it again. */
class ScopedDataPath
{
public:
    explicit ScopedDataPath (const juce::String& value) { writeRegistryString ("Data Path", value); }
    ~ScopedDataPath() { writeRegistryString ("Data Path", {}); }
};

/** A processor that found no data folder, as the editor's folder chooser finds it; its message boxes are
    counted instead of shown. */
struct UnloadedProcessor
{
    UnloadedProcessor()
        : recorder ([this] (Notifier::Icon, const juce::String& title, const juce::String& text)
                    { messageBoxes.add (title + "|" + text); })
    {
    }

    /** What the chooser does with a valid folder. */
    void load (const juce::String& folder)
    {
        processor.dataPath = juce::File::addTrailingSeparator (folder);
        processor.loadSettingsAndSkin();
    }

    juce::StringArray messageBoxes;
    Notifier::ScopedHandler recorder;
    PeloxKvt1AudioProcessor processor;
};
