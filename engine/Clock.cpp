// The 512-tick clock and the transport. [audio thread]

#include "engine/PluginProcessor.h"

// Puts the transport back at the top and drops any queued pattern. justStarted makes the next
// clockTick return true once, and every track's positionCounter restarts from zero.
void Sequencer::start() noexcept
{
    tickPosition = 0;
    currentStep = 0;
    tickPhase = 0.0;
    currentVariation = 0;
    halfStep = false;
    justStarted = true;
    playing = true;
    queuedPattern = -1;
    repeatCount = 0;

    for (auto& track : tracks)
        track.positionCounter = 0;

    processor->transportDisplayRequest.store (true);
}

void Sequencer::stop() noexcept
{
    currentStep = 0;
    tickPhase = 0.0;
    currentVariation = 0;
    playing = false;
    justStarted = false;

    // A pattern queued while playing takes effect on stop, so the next start plays it.
    if (queuedPattern != -1)
        currentPattern = queuedPattern;

    queuedPattern = -1;
    allNotesOffRequest.store (true);
    processor->requestEditorPatternLabel();
    processor->transportDisplayRequest.store (true);
}

bool Sequencer::clockTick() noexcept
{
    // Only the first call after start returns true; later calls return false until start runs
    // again.
    if (justStarted)
    {
        justStarted = false;
        processor->transportDisplayRequest.store (true);
        return true;
    }

    return false;
}
