#pragma once

#include <juce_core/juce_core.h>

/**
    Reads the help texts of the data folder's "Help" folder for the help views. A help file is read only when it
    is a regular file (after following links) of at most maxBytes holding UTF-8 text, so a FIFO, a device or a
    huge file cannot hold up the window that opens the help; a file that cannot be used gives one line instead,
    naming the file and saying why. Message thread (any thread but the audio thread).
*/
namespace HelpFile
{
    /** The bundled help texts hold a few kilobytes. */
    constexpr juce::int64 maxBytes = 1024 * 1024;

    /** What a help view shows when its file does not exist: nothing, or the line that says so. */
    enum class WhenMissing
    {
        showNothing,
        sayMissing
    };

    /** The lines of "Help/<name>" in the data folder (dataPath ends with a separator), split as
        juce::File::readLines splits them (a UTF-8 byte order mark is dropped), or the one line that says why the
        file cannot be used. A data path that is not a full path finds no file. */
    juce::StringArray readLines (const juce::String& dataPath, const juce::String& name, WhenMissing whenMissing);
} // namespace HelpFile
