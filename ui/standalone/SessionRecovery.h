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

    /** Writes the state whole or not at all: into a new file beside it, then renamed over it. False when that
        failed (the file then is as it was). [any thread] */
    bool write (const juce::File& recoveryFile, const juce::MemoryBlock& state);

    struct Found
    {
        juce::MemoryBlock state;
        juce::Time written;
        juce::File file;
    };

    /** The recovered state, when a recovery file beside the settings file is newer than it (or the settings file is
        gone) and holds a state of at most maxBytes; nothing otherwise. Reads a regular file only. */
    std::optional<Found> find (const juce::File& settingsFile, juce::int64 maxBytes);

    /** 64-bit FNV-1a of the bytes: tells whether the session changed since it was last written. */
    juce::uint64 fingerprint (const juce::MemoryBlock& state) noexcept;
} // namespace SessionRecovery
