#include "ui/sounds/PFilePreviewComponent.h"

#include "ui/sounds/SoundHandOff.h"

void PFilePreviewComponent::selectedFileChanged (const juce::File& newSelectedFile)
{
    auto* sound = processor->selectedSound;

    if (sound == nullptr || ! newSelectedFile.existsAsFile())
        return;

    if (! SoundHandOff::loadAndHandOver (*processor, newSelectedFile, *sound, sound->containerIndex))
        return;

    const int track = juce::jlimit (0, EngineLimits::numTracks - 1, processor->previewTrack);
    const int index = SoundHandOff::indexOf (processor->sequencer.tracks[track], sound);

    if (index == -1)
        return;

    // The track is the trigger: the index goes first. The audio thread swaps the buffers before it plays.
    processor->auditionSoundIndex = index;
    processor->auditionTrack.store (track);
}
