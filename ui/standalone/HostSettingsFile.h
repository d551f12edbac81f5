#pragma once

#include "engine/platform/BoundedXml.h"

#include <juce_core/juce_core.h>

/**
    The standalone program's own settings file (the audio setup, the window's place and the saved session, under
    the key "filterState"): read once, checked, and written, by the program itself.

    The framework's properties file reads whatever the file holds with its unbounded parser (a pipe blocks the
    start, a deep file overflows the stack, a document type loads any file it names), takes the last of two
    values of one name and decodes the stored session without checking it (a damaged size in front of the
    session's base64 text makes the decoder ask for gigabytes and abort the program). So the program reads the
    file once with BoundedXml, checks every value it will use, hands the framework's window a plain property
    set of what passed, and writes the file itself on quit. A file or a value that cannot be used is kept beside
    the original under another name and the program says so once its window is up. [message thread]
*/
namespace HostSettingsFile
{
    /** The key of the saved session. */
    constexpr const char* sessionKey = "filterState";

    /** The key of the audio setup, which the framework reads as XML. */
    constexpr const char* audioSetupKey = "audioSetup";

    /** The largest settings file read: sessions with embedded sample data are large, but not this large. */
    constexpr juce::int64 maxBytes = (juce::int64) 1 << 30;

    /** The bounds the file is read with: a real one nests 4 deep and holds a few dozen items. */
    constexpr BoundedXml::Limits fileLimits { maxBytes, 32, 10000 };

    /** The bounds of a value that is XML (the audio setup: a few hundred bytes). */
    constexpr BoundedXml::Limits xmlValueLimits { 1 << 20, 32, 1000 };

    /** A session larger than this (decoded) takes seconds to read: it is loaded once the window shows, which
        says so meanwhile. */
    constexpr juce::int64 largeSessionBytes = (juce::int64) 16 << 20;

    /** Checks a stored session value as the framework's decoder would take it ("<size>.<base64 text>", written
        by juce::MemoryBlock::toBase64Encoding): the size a plain decimal number below maxBytes, the text exactly
        as long as that size needs, and every character of the encoding's alphabet. Returns an empty string when
        the value is sound (an empty value is), else the reason in words. */
    juce::String checkStoredSession (const juce::String& value);

    /** Checks that a stored session, sound as above and not empty, decodes to a state of this program: a header
        text that begins with the product name, ends within maxHeaderBytes and is followed by a version (any
        version: the reader takes each). Decodes only that start. Empty when it does, else the reason. (The
        state's reader takes any bytes after its header and makes a consistent state of them: without this
        check, random bytes would replace a session without a word.) */
    juce::String checkSessionStart (const juce::String& value);

    /** The longest header text, with its zero byte, that the session check looks for. */
    constexpr int maxHeaderBytes = 1024;

    /** The same check on the first numBytes of a state of size bytes (at least maxHeaderBytes + 4 of them, or all
        of a shorter one). */
    juce::String checkSessionBytes (const void* data, size_t numBytes, juce::int64 size);

    /** The number of bytes a sound stored session value decodes to. */
    juce::int64 storedSessionBytes (const juce::String& value);

    /** Decodes a stored session that checkStoredSession found sound into exactly the bytes
        juce::MemoryBlock::fromBase64Encoding gives, four characters at a time (the framework's decoder takes a
        second for 150 MB). False when the value is not sound. */
    bool decodeStoredSession (const juce::String& value, juce::MemoryBlock& state);

    /** The stored form of a session, exactly as juce::MemoryBlock::toBase64Encoding writes it, three bytes at a
        time. */
    juce::String encodeSession (const juce::MemoryBlock& state);

    /** What was found, and done, before the program starts. */
    struct Preparation
    {
        juce::StringPairArray values { false }; // what the program starts with (names compared exactly)
        bool damaged = false;                   // the file, or a value in it, could not be used
        bool dropSession = false;               // the file is fine apart from its session: start without it
        juce::File keptCopy;                    // where the damaged file now is (none when it could not be kept)
        juce::String reason;                    // what was wrong
        juce::String title;                     // the message's title
        juce::String message;                   // what to tell once the window is up; empty when nothing happened
    };

    /**
        Reads and checks the settings file before anything uses it. Missing or sound: its values. Not a regular
        file, larger than maxBytes, unreadable, not UTF-8, not bounded XML (see BoundedXml) or not the framework's
        properties: the file is moved aside (its name with ".damaged" and, when that exists, a number), so the
        program starts with no settings. A file with a value that cannot be used (a name given twice, a session
        that does not decode to a state of this program, an XML value that is not bounded XML) is copied aside
        and that value left out; the others stay.
    */
    Preparation prepare (const juce::File& settingsFile);

    /**
        Writes the values as the framework's properties file does (an XML value as an element), into a new file
        beside the file that is replaced, which is then renamed over it: a save that fails or is killed leaves the
        file as it was. A settings file that is a symbolic link stays one: the file it leads to is replaced. Fails
        with the reason in words ("No space left on device", ...).
    */
    juce::Result save (const juce::File& settingsFile, const juce::StringPairArray& values);

    /** The file a save replaces: the settings file, or where its symbolic links lead. */
    juce::File fileToReplace (const juce::File& settingsFile);

    /** Removes the temporary files that saves killed midway left beside the settings file (or beside the file
        its links lead to); a save still running keeps its own. Returns the files removed. */
    juce::Array<juce::File> removeStaleTemporaries (const juce::File& settingsFile);

    /** The message shown when stale temporaries were removed. */
    juce::String unfinishedSaveMessage (const juce::File& settingsFile, const juce::Array<juce::File>& removed);

    /** Why the file could not be written: tries the write the framework does (a new file beside it, then a
        rename) with as many bytes as the settings hold and returns the system's reason ("Permission denied",
        "No space left on device", ...), or a general one when every step worked this time. */
    juce::String describeWriteFailure (const juce::File& settingsFile, juce::int64 bytesToWrite);

    /** The message shown when the session could not be saved on quit. */
    juce::String saveFailedMessage (const juce::File& settingsFile, const juce::String& reason);
} // namespace HostSettingsFile
