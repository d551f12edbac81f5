#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PeloxKvt1AudioProcessor;

/**
    The pattern menu's "Export" and "Import" items around pattern text files: the dialog and the choosers
    (through the modal seam), the file access and the messages. [message thread]
*/
namespace PatternFileCommands
{
    /** Asks which rows to export and where, then writes the current pattern's file. The chooser starts in the
        data folder's "Patterns" folder, created when missing; a name without the pattern extension gets it
        (ExportTarget). Changes nothing in the program; a file that cannot be written is reported and an
        existing one is kept as it was. */
    void exportPattern (PeloxKvt1AudioProcessor& processor, juce::LookAndFeel* lookAndFeel);

    /** Asks for a pattern file and reads it into the current pattern after recording one undo entry of all
        rows; stepsChanged is called right after the read (the editor repaints its cells). A file that cannot be
        read, or is too large to be a pattern file, is reported and changes nothing; a damaged one is read as
        far as it can be and reported. True when the pattern was written. */
    bool importPattern (PeloxKvt1AudioProcessor& processor, const std::function<void()>& stepsChanged);
} // namespace PatternFileCommands
