#include "FuzzSupport.h"

#include "engine/platform/Notifier.h"
#include "engine/platform/RegistryStandIn.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

namespace
{
    struct Environment
    {
        Environment()
        {
            scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("pelox-fuzz-" + juce::String ((int) getpid()));
            scratch.createDirectory();
            Registry::setStandInFile (scratch.getChildFile ("registry.xml"));
            Notifier::setHandler ([] (Notifier::Icon, const juce::String&, const juce::String&) {});

            processor = std::make_unique<PeloxKvt1AudioProcessor>();

            // Basic formats are added only when the processor registered none, so they are not
            // registered twice.
            if (processor->formatManager.getNumKnownFormats() == 0)
                processor->formatManager.registerBasicFormats();
        }

        ~Environment()
        {
            // The processor goes before the scratch folder holding its registry file is deleted;
            // JUCE shuts down last, being the first member.
            processor.reset();
            scratch.deleteRecursively();
        }

        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        juce::File scratch;
        std::unique_ptr<PeloxKvt1AudioProcessor> processor;
    };

    Environment& environment()
    {
        static Environment instance;
        return instance;
    }
} // namespace

PeloxKvt1AudioProcessor& FuzzSupport::processor()
{
    return *environment().processor;
}

juce::File FuzzSupport::writeScratchFile (const juce::String& name, const uint8_t* data, size_t size)
{
    auto file = environment().scratch.getChildFile (name);
    file.replaceWithData (data, size);
    return file;
}
