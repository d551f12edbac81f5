#include "XErrorHandling.h"
#include "engine/platform/RegistryStandIn.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
    /** Keeps JUCE initialised for the whole run, passes over the X server's error reports as the program does,
        and points the registry stand-in at a file of the run's own, so no test reads or writes the user's real
        data folder setting. */
    class JuceEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
            passOverXErrorsAsTheProgramDoes();
            registryFolder = juce::File::createTempFile ("pelox-registry");
            registryFolder.createDirectory();
            Registry::setStandInFile (registryFolder.getChildFile ("registry.xml"));
        }

        void TearDown() override
        {
            Registry::setStandInFile ({});
            registryFolder.deleteRecursively();
            juceInitialiser.reset();
        }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
        juce::File registryFolder;
    };
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
