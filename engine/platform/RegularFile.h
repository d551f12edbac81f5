#pragma once

#include <juce_core/juce_core.h>

/**
    How the program opens files it did not write: only regular files (after following links) are read, and
    never more than a limit. A link to a device, a FIFO or a folder reads as no file at all, so a reader can
    neither block on a pipe nor read an endless device until memory runs out. [any thread but the audio thread]
*/
namespace RegularFile
{
    /** True when the path, after following links, names a regular file. */
    bool isRegular (const juce::File& file);

    /** Reads the whole file into data when it is a regular file of at most maxBytes. False, with data emptied,
        when it is not a regular file, cannot be opened or read, or holds more than maxBytes (also when it grows
        past them while it is read). */
    bool readAtMost (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);

    /** The same, read straight into the storage of a string (a file of hundreds of megabytes is then in memory
        once): returns the number of bytes read, or -1 (text emptied) as readAtMost returns false. The bytes are
        as the file holds them: the string may be used as a string only once they are known to be well-formed
        UTF-8 without a zero byte. maxBytes must be below 2 GB. */
    juce::int64 readTextAtMost (const juce::File& file, juce::int64 maxBytes, juce::String& text);
} // namespace RegularFile
