// Step evaluation: solo, mute, random velocity, chance steps, probability and accents. [audio thread]

#include "engine/Sequencer.h"

float Sequencer::getStepVelocity (int) noexcept
{
    return 0.0f;
}
