#include "engine/platform/RegistryStandIn.h"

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

        // The stand-in keeps one <KEY path="..."> element per registry key, each with one <VALUE> per value.
        std::unique_ptr<juce::XmlElement> readStandIn()
        {
            auto file = getStandInFile();

            if (! file.existsAsFile())
                return nullptr;

            auto xml = juce::parseXML (file);
            return (xml != nullptr && xml->hasTagName ("REGISTRY")) ? std::move (xml) : nullptr;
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
        if (auto xml = readStandIn())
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
        auto xml = readStandIn();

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
                entry = candidate;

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
