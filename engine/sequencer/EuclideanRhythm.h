#pragma once

#include <juce_core/juce_core.h>

/**
    A rhythm of `steps` characters, "1" for a pulse and "0" for a rest, with `pulses` pulses spread as evenly as
    possible and the first character a pulse whenever there is one. Steps below 1 count as 1, pulses below 0
    as 0, pulses above the steps as the steps. [any thread; allocates]
*/
juce::String makeEuclideanRhythm (int pulses, int steps);
