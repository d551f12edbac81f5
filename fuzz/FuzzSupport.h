#pragma once

#include "engine/processor/PluginProcessor.h"

#include <cstddef>
#include <cstdint>

/**
    What every fuzz target shares: JUCE initialised once, the registry stand-in and scratch files in a folder
    of the process's own, message boxes swallowed instead of shown, and one processor with the basic audio
    formats registered.
*/
namespace FuzzSupport
{
    /** The processor the targets load into; created on first use. */
    PeloxKvt1AudioProcessor& processor();

    /** A file in the process's scratch folder holding these bytes (rewritten on each call). */
    juce::File writeScratchFile (const juce::String& name, const uint8_t* data, size_t size);
} // namespace FuzzSupport
