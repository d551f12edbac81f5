// Feeds arbitrary bytes to the plug-in state reader of a processor whose data folder counts as loaded, then
// writes the state back out, so every field the reader accepted also passes through the writer. The same bytes
// then go through the gate that keeps a state before the data folder loads.

#include "engine/processor/PluginProcessor.h"
#include "engine/platform/RegistryStandIn.h"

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

    // Before the data folder loads, the bytes are only kept and handed back; an empty state hands back an empty
    // block, also into a block that held something.
    processor.settingsLoaded.store (false);
    processor.setStateInformation (data, (int) size);
    processor.getStateInformation (written);

    if (written.getSize() != size)
        __builtin_trap();

    processor.setStateInformation (nullptr, 0);
    processor.getStateInformation (written);

    if (! written.isEmpty())
        __builtin_trap();

    processor.settingsLoaded.store (true);
    processor.applyKeptState();
    return 0;
}
