#pragma once

#include "engine/sounds/SoundMapFile.h"

class PeloxKvt1AudioProcessor;

/**
    Puts the sounds a sound map gave into the processor, in place of every sound of every track. [message thread]
*/
namespace SoundMapInstall
{
    /**
        Removes every sound of all eight tracks through the clear-all request (served by the audio thread, or
        under suspended processing when the wait gives up), then, with processing suspended, appends the map's
        sounds and sets the play style of every track the map holds. Each new sound's data reaches the audio
        thread through its swap request. The processor's selected sound becomes none. The map's sounds move into
        the tracks. Returns true when the audio thread served the clear-all itself.
    */
    bool replaceAllSounds (PeloxKvt1AudioProcessor& processor, SoundMapFile::ReadResult& map);
} // namespace SoundMapInstall
