#pragma once

#include "engine/processor/PluginProcessor.h"

#include <memory>

/** A processor as a host prepares it to play, with its buses on and the data folder's gate open, so a
    benchmark can render through processBlock without a data folder. */
inline std::unique_ptr<PeloxKvt1AudioProcessor> makeBenchProcessor (double sampleRate, int blockSize)
{
    auto processor = std::make_unique<PeloxKvt1AudioProcessor>();
    processor->enableAllBuses();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    processor->settingsLoaded.store (true);
    processor->audioThreadIsOwn.store (true); // as the program runs it
    return processor;
}
