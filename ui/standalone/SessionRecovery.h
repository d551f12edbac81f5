#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    The session written now and then to a file beside the settings file ("<settings file>.recovery"), so that an
    ending no program can catch (a kill, a crash, the display going away) loses no more than the time between two
    writes. A quit that saves the settings file removes it; the next start finds it only when the program ended
    without saving, and then it is newer than the settings file.
*/
namespace SessionRecovery
{
    juce::File fileFor (const juce::File& settingsFile);

    /** Writes the state whole or not at all: into a new file beside it, on the disk (a crash is when it is
        needed) before it is renamed over it. False when that failed (the file then is as it was). [any thread] */
    bool write (const juce::File& recoveryFile, const juce::MemoryBlock& state);

    struct Found
    {
        juce::MemoryBlock state;
        juce::Time written;
        juce::File file;
        juce::String problem; // why the file cannot be used (state then empty); empty when it holds a session
    };

    /** The recovered state, when a recovery file beside the settings file is newer than it (or the settings file is
        gone); nothing otherwise. Reads a regular file only. A file larger than maxBytes, or whose start is not a
        session of this program (the same check as the settings file's session), is found with its problem and
        is not read further. */
    std::optional<Found> find (const juce::File& settingsFile, juce::int64 maxBytes);

    /** The size of the recovery file find would look at (a regular file newer than the settings file), or 0. */
    juce::int64 bytesToRead (const juce::File& settingsFile);

    /** Moves a recovery file that cannot be used out of the way, as "<recovery file>.damaged" (replacing an
        earlier one): the saved session is used, and the file stays to be looked at. The new name, or none when
        it could not be moved. */
    juce::File moveAside (const juce::File& recoveryFile);

    /** 64-bit FNV-1a of the bytes: tells whether the session changed since it was last written. */
    juce::uint64 fingerprint (const juce::MemoryBlock& state) noexcept;
} // namespace SessionRecovery
