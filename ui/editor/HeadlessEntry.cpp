// The processor's editor in the builds that compile the engine without its interface (PELOX_BUILD_PROGRAM=OFF:
// the fuzz targets and the concurrency tests under ThreadSanitizer). Nothing there opens an editor; the program
// and every other build make the real one in PluginEditor.cpp, and never compile this file.

#include "engine/processor/PluginProcessor.h"

juce::AudioProcessorEditor* PeloxKvt1AudioProcessor::createEditor()
{
    jassertfalse;
    return nullptr;
}
