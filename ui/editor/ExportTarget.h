#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Where an export goes, so that its import chooser finds it again: the data folder's sub-folder the chooser
    starts in exists, and the written file carries the extension the import chooser filters by. Every question
    and message goes through the modal seam. [message thread]
*/
namespace ExportTarget
{
    /** How a typed name must end to count as carrying the extension. */
    enum class ExtensionMatch
    {
        anyCase,  // as the import chooser's filter matches names (letter case does not count)
        exactCase // as the single sound map's reader recognises it (letter case counts)
    };

    /** The name the export writes: chosen as it stands when its name ends in the extension; with exactCase an
        ending that differs only in letter case is spelt as the extension; any other name gets the extension
        added ("p2all" and "kit.v2" become "p2all.PKVT0Pattern" and "kit.v2.PKVT0Pattern"). */
    juce::File withExtension (const juce::File& chosen, const juce::String& extension, ExtensionMatch match);

    /** Creates the folder (and the folders above it) when it is missing; nothing for a default File. A folder
        that cannot be created is told in a message titled title that names the folder and the reason; the
        export goes on (its chooser can still reach any other folder). True when the folder exists now. */
    bool createFolder (const juce::File& folder, const juce::String& title);

    /**
        The file an export writes, from the file its chooser returned: withExtension, and when that is another
        file than the chooser's and already exists, a question whether to overwrite it (the chooser asked only
        about the name as typed), in the given look and feel (null: the default). A default File when the chooser was
       cancelled or the overwrite was declined.
    */
    juce::File fileToWrite (const juce::File& chosen, const juce::String& extension, ExtensionMatch match,
                            juce::LookAndFeel* lookAndFeel);
} // namespace ExportTarget
