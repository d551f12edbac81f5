#pragma once

#include <juce_core/juce_core.h>

/**
    The standalone program's own settings file (the audio setup, the window's place and the saved session, under
    the key "filterState"): checked before the framework reads it, and explained when it cannot be written.

    The framework reads the file whole and decodes the stored session without checking it: a FIFO there blocks the
    start, and a damaged size in front of the session's base64 text makes the decoder ask for gigabytes and abort
    the program at every start. So the program checks the file first; a damaged one is kept beside the original
    under another name and the program starts with the default session. [message thread]
*/
namespace HostSettingsFile
{
    /** The key of the saved session. */
    constexpr const char* sessionKey = "filterState";

    /** The largest settings file read: sessions with embedded sample data are large, but not this large. */
    constexpr juce::int64 maxBytes = (juce::int64) 1 << 30;

    /** Checks a stored session value as the framework's decoder would take it ("<size>.<base64 text>", written
        by juce::MemoryBlock::toBase64Encoding): the size a plain decimal number below maxBytes, the text exactly
        as long as that size needs, and every character of the encoding's alphabet. Returns an empty string when
        the value is sound (an empty value is), else the reason in words. */
    juce::String checkStoredSession (const juce::String& value);

    /** What was found, and done, before the program starts. */
    struct Preparation
    {
        bool damaged = false;       // the file, or the session in it, could not be used
        bool dropSession = false;   // the file is fine apart from its session: start without it
        juce::File keptCopy;        // where the damaged file now is (none when it could not be kept)
        juce::String reason;        // what was wrong
        juce::String message;       // what to tell the user, once the window is up; empty when nothing happened
    };

    /**
        Checks the settings file before anything reads it. Missing or sound: nothing happens. Not a regular file,
        larger than maxBytes, unreadable or not the framework's XML: the file is moved aside (its name with
        ".damaged" and, when that exists, a number), so the program starts with no settings. A sound file whose
        saved session is damaged is copied aside and the preparation says to start without the session (the
        audio setup and the window's place stay).
    */
    Preparation prepare (const juce::File& settingsFile);

    /** Why the file could not be written: tries the write the framework does (a new file beside it, then a
        rename) with as many bytes as the settings hold and returns the system's reason ("Permission denied",
        "No space left on device", ...), or a general one when every step worked this time. */
    juce::String describeWriteFailure (const juce::File& settingsFile, juce::int64 bytesToWrite);

    /** The message shown when the session could not be saved on quit. */
    juce::String saveFailedMessage (const juce::File& settingsFile, const juce::String& reason);
} // namespace HostSettingsFile
