// Sound file loading: audio files through the format manager, converted to the processor's rate, and the
// sound containers. [message thread]

#include "engine/PluginProcessor.h"

bool PeloxKvt1AudioProcessor::loadSoundFile (const juce::File&, TrackSound* target, int)
{
    if (target != nullptr)
        target->embedded = false;

    return false;
}
