// Feeds arbitrary bytes to the plug-in state reader of a processor whose data folder counts as loaded, then
// writes the state back out, so every field the reader accepted also passes through the writer.

#include "engine/PluginProcessor.h"
#include "engine/RegistryStandIn.h"

#include <cstddef>
#include <cstdint>

namespace
{
    PeloxKvt1AudioProcessor& processorUnderTest()
    {
        static juce::ScopedJuceInitialiser_GUI juceInitialiser;
        static PeloxKvt1AudioProcessor* processor = []
        {
            // No data folder from the user's settings: the gate is opened by hand below.
            Registry::setStandInFile (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                          .getChildFile ("pelox-fuzz-registry-none.xml"));
            auto* p = new PeloxKvt1AudioProcessor();
            p->settingsLoaded.store (true);
            p->setRateAndBufferSizeDetails (44100.0, 64);
            return p;
        }();
        return *processor;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = processorUnderTest();
    processor.setStateInformation (data, (int) size);

    juce::MemoryBlock written;
    processor.getStateInformation (written);

    // What was written reads back without complaint.
    processor.setStateInformation (written.getData(), (int) written.getSize());
    return 0;
}
