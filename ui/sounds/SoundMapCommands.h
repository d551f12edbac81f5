#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PeloxKvt1AudioProcessor;

/** The sound panel's "Sound Map" buttons: the dialogs and choosers around the sound map files. [message thread] */
namespace SoundMapCommands
{
    /** Asks which tracks to export and where, then writes the map. The chooser starts in the data folder's
        "Sound Maps" folder, created when missing; a name without the map's extension gets it (ExportTarget).
        The sounds are written from where they lie (held meanwhile) on a thread of its own under a progress window
        with Cancel; a cancelled or failed export leaves the file as it was (a failure is told with its reason).
        Changes nothing in the program. */
    void exportSoundMap (PeloxKvt1AudioProcessor& processor, int panelTrack, juce::LookAndFeel* lookAndFeel);

    /** Asks for a map and loads it: the file is read on a thread of its own under a progress window with Cancel,
        and only a map read whole changes anything. Paths the map stores relative to the data folder become full paths there
        (SoundMapFile::resolvePathsFrom). True when the sounds of every track were replaced (the panel then
        selects no sound and refreshes its list); false when nothing changed. */
    bool importSoundMap (PeloxKvt1AudioProcessor& processor, int panelTrack, juce::LookAndFeel* lookAndFeel);
} // namespace SoundMapCommands
