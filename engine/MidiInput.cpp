// MIDI input: the channel filter, clock trigger modes, remote pattern selection and the controller map.
// [audio thread]

#include "engine/PluginProcessor.h"

void PeloxKvt1AudioProcessor::handleMidiEvent (const juce::MidiMessage&) noexcept
{
}
