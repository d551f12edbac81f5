#pragma once

#include <juce_core/juce_core.h>

/**
    Only one program at a time writes the session kept in a settings file. While it lives, a SessionLock holds an
    exclusive lock on the file beside it named "<settings file>.lock"; the system lets it go however the program
    ends (a quit, a signal, a crash), so a lock is never left behind. A program that does not get it runs with
    the session as it was saved and writes nothing when it quits. [message thread]
*/
class SessionLock
{
public:
    explicit SessionLock (const juce::File& settingsFile);
    ~SessionLock();

    /** True when this program may write the settings file: it holds the lock, or no lock can be made there at all
        (then the file cannot be written either, and saving says so as it always does). False while another program
        holds it, and when something other than a lock file stands in its place (a folder, a link): then no program
        could tell it is not the only one, and each runs as a second one, saving nothing, until it is removed. */
    bool ownsSession() const noexcept { return owner; }

    /** Why the lock could not be taken although no other program holds it; empty otherwise. */
    juce::String getProblem() const { return problem; }

    juce::File getLockFile() const { return lockFile; }

private:
    juce::File lockFile;
    int descriptor = -1;
    bool owner = true;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE (SessionLock)
};
