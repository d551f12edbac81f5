#include "ui/standalone/SessionLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SessionLock::SessionLock (const juce::File& settingsFile)
    : lockFile (settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock"))
{
    lockFile.getParentDirectory().createDirectory();
    descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

    if (descriptor < 0)
    {
        // A folder or a link where the lock file belongs cannot be locked by any program: none may write.
        if (errno == EISDIR || errno == ELOOP || lockFile.isSymbolicLink() || lockFile.isDirectory())
        {
            owner = false;
            problem = lockFile.isDirectory() ? "it is a folder" : "it is a symbolic link, not a file of this program";
        }

        return;
    }

    // Not blocking: a second program must start at once and say so.
    if (::flock (descriptor, LOCK_EX | LOCK_NB) != 0)
        owner = errno != EWOULDBLOCK;
}

SessionLock::~SessionLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // lets the lock go
}
