#include "ui/sounds/SoundMapCommands.h"

void SoundMapCommands::exportSoundMap (PeloxKvt1AudioProcessor&, int, juce::LookAndFeel*) {}

bool SoundMapCommands::importSoundMap (PeloxKvt1AudioProcessor&, int, juce::LookAndFeel*)
{
    return false;
}
