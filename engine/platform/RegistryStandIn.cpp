#include "engine/platform/RegistryStandIn.h"

#include "engine/platform/BoundedXml.h"

namespace Registry
{
    const char* const keyPath = "HKEY_CURRENT_USER\\Software\\Pelox\\Pelox KVT0\\";

#if JUCE_WINDOWS
    juce::String readRegistryString (const juce::String& name, const juce::String& defaultValue)
    {
        auto value = juce::WindowsRegistry::getValue (juce::String (keyPath) + name);
        return value.isEmpty() ? defaultValue : value;
    }

    bool writeRegistryString (const juce::String& name, const juce::String& value)
    {
        return juce::WindowsRegistry::setValue (juce::String (keyPath) + name, value);
    }

    juce::String readRegistryString (const juce::String& name, const juce::String& defaultValue,
                                     juce::String& problem)
    {
        problem = {};
        return readRegistryString (name, defaultValue);
    }

    juce::File getStandInFile()
    {
        return {};
    }
    void setStandInFile (const juce::File&) {}
#else
    namespace
    {
        juce::File& overriddenFile()
        {
            static juce::File file;
            return file;
        }

        // A stand-in holds one path of a few hundred bytes; a thousand times that is no stand-in.
        constexpr BoundedXml::Limits standInLimits { 1 << 20, 8, 1000 };

        // Why the stand-in cannot be used, or nothing: one <REGISTRY> with <KEY path="..."> elements, no path
        // twice, each with <VALUE name="..." data="..."> elements, no name twice within a key (a reader and a
        // writer that took different ones of two would disagree).
        juce::String checkStandIn (const juce::XmlElement& root)
        {
            if (! root.hasTagName ("REGISTRY"))
                return "it is not the program's registry file (its element is <" + root.getTagName() + ">)";

            juce::StringArray paths;

            for (auto* key : root.getChildWithTagNameIterator ("KEY"))
            {
                const auto path = key->getStringAttribute ("path");

                if (paths.contains (path))
                    return "it holds the key " + path.quoted() + " twice";

                paths.add (path);
                juce::StringArray names;

                for (auto* value : key->getChildWithTagNameIterator ("VALUE"))
                {
                    const auto name = value->getStringAttribute ("name");

                    if (names.contains (name))
                        return "it holds the value " + name.quoted() + " twice";

                    names.add (name);
                }
            }

            return {};
        }

        // The stand-in's content, or null when there is none or it cannot be used. A file that cannot be used is
        // moved aside (its name with ".damaged" and, when that exists, a number), and problem says so.
        std::unique_ptr<juce::XmlElement> readStandIn (juce::String& problem)
        {
            problem = {};
            const auto file = getStandInFile();
            auto read = BoundedXml::readFile (file, standInLimits);

            if (read.missing)
                return nullptr;

            auto reason = read.failed() ? read.problem : checkStandIn (*read.root);

            if (reason.isEmpty())
                return std::move (read.root);

            const auto copy = file.getSiblingFile (file.getFileName() + ".damaged").getNonexistentSibling (false);
            const bool kept = file.moveFileTo (copy);

            problem << "The file that keeps the data folder's place could not be read.\n"
                    << "File: " << file.getFullPathName() << "\n"
                    << "Problem: " << reason << "\n"
                    << (kept ? "It was kept as: " + copy.getFullPathName()
                             : juce::String ("No copy of it could be kept beside it."));
            return nullptr;
        }
    } // namespace

    juce::File getStandInFile()
    {
        if (overriddenFile() != juce::File())
            return overriddenFile();

        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("Pelox")
            .getChildFile ("Pelox KVT0 Registry.xml");
    }

    void setStandInFile (const juce::File& file)
    {
        overriddenFile() = file;
    }

    juce::String readRegistryString (const juce::String& name, const juce::String& defaultValue)
    {
        juce::String problem;
        return readRegistryString (name, defaultValue, problem);
    }

    juce::String readRegistryString (const juce::String& name, const juce::String& defaultValue,
                                     juce::String& problem)
    {
        if (auto xml = readStandIn (problem))
            if (auto* key = xml->getChildByAttribute ("path", keyPath))
                for (auto* value : key->getChildWithTagNameIterator ("VALUE"))
                    if (value->getStringAttribute ("name") == name)
                    {
                        auto text = value->getStringAttribute ("data");
                        return text.isEmpty() ? defaultValue : text;
                    }

        return defaultValue;
    }

    bool writeRegistryString (const juce::String& name, const juce::String& value)
    {
        // A damaged stand-in has been moved aside by now: the new one takes its place.
        juce::String problem;
        auto xml = readStandIn (problem);

        if (xml == nullptr)
            xml = std::make_unique<juce::XmlElement> ("REGISTRY");

        auto* key = xml->getChildByAttribute ("path", keyPath);

        if (key == nullptr)
        {
            key = xml->createNewChildElement ("KEY");
            key->setAttribute ("path", keyPath);
        }

        juce::XmlElement* entry = nullptr;

        for (auto* candidate : key->getChildWithTagNameIterator ("VALUE"))
            if (candidate->getStringAttribute ("name") == name)
                entry = candidate; // the only one: a stand-in with a name twice is not read

        if (entry == nullptr)
        {
            entry = key->createNewChildElement ("VALUE");
            entry->setAttribute ("name", name);
        }

        entry->setAttribute ("data", value);

        auto file = getStandInFile();
        return file.getParentDirectory().createDirectory().wasOk() && xml->writeTo (file);
    }
#endif
} // namespace Registry
