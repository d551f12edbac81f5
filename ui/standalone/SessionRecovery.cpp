/*
 * Keeps a copy of the session beside the settings file, named "<settings file>.recovery". write
 * replaces it through a temporary file. find takes it only when it is a regular file newer than
 * the settings file and its start passes the session header check. moveAside puts an unusable one
 * under ".damaged", and fingerprint gives a hash of a state's bytes.
 */
#include "ui/standalone/SessionRecovery.h"

#include "engine/platform/RegularFile.h"
#include "ui/standalone/HostSettingsFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace SessionRecovery
{
    juce::File fileFor (const juce::File& settingsFile)
    {
        return settingsFile.getSiblingFile (settingsFile.getFileName() + ".recovery");
    }

    bool write (const juce::File& recoveryFile, const juce::MemoryBlock& state)
    {
        // The data goes to a temporary file beside the recovery file that is renamed over it only
        // at the end, so a failed or killed write leaves the old copy whole.
        juce::TemporaryFile temporary (recoveryFile);
        const auto path = temporary.getFile().getFullPathName();
        const int descriptor = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

        if (descriptor < 0)
            return false;

        bool written = true;
        const auto* bytes = static_cast<const char*> (state.getData());

        // A write may take fewer bytes than asked, so the loop goes on from done; EINTR is
        // retried, and any other error or a zero count ends it with written false. An empty state
        // writes an empty file.
        for (size_t done = 0; written && done < state.getSize();)
        {
            const auto count = ::write (descriptor, bytes + done, state.getSize() - done);

            if (count < 0 && errno == EINTR)
                continue;

            written = count > 0;
            done += written ? (size_t) count : 0;
        }

        // On the disk before it takes the old file's place.
        written = written && ::fsync (descriptor) == 0;
        // Close comes first, so the descriptor is closed even after a failed write.
        written = ::close (descriptor) == 0 && written;
        return written && temporary.overwriteTargetFileWithTemporary();
    }

    namespace
    {
        /** A recovery file to look at: a regular file written after the settings file (or with none). */
        bool isPending (const juce::File& recoveryFile, const juce::File& settingsFile)
        {
            // A settings file saved at or after the recovery file's time leaves it unused.
            return RegularFile::isRegular (recoveryFile) &&
                   ! (settingsFile.existsAsFile() &&
                      recoveryFile.getLastModificationTime() <= settingsFile.getLastModificationTime());
        }
    } // namespace

    juce::int64 bytesToRead (const juce::File& settingsFile)
    {
        const auto file = fileFor (settingsFile);
        return isPending (file, settingsFile) ? file.getSize() : 0;
    }

    std::optional<Found> find (const juce::File& settingsFile, juce::int64 maxBytes)
    {
        const auto file = fileFor (settingsFile);

        if (! isPending (file, settingsFile))
            return std::nullopt;

        const auto written = file.getLastModificationTime();

        Found found;
        found.written = written;
        found.file = file;
        const auto size = file.getSize();

        // Too large: returned with the problem and no state, unread.
        if (size > maxBytes)
        {
            found.problem = "it is " + juce::String (size) + " bytes long, more than a session may be (" +
                            juce::String (maxBytes) + " bytes)";
            return found;
        }

        // Only the start is read to tell whether it is a session at all.
        juce::MemoryBlock start;

        {
            juce::FileInputStream in (file);

            if (! in.openedOk())
            {
                found.problem = "it could not be read";
                return found;
            }

            // At most 1028 bytes, which is what checkSessionBytes needs; a shorter file gives all
            // of it.
            in.readIntoMemoryBlock (start, HostSettingsFile::maxHeaderBytes + 4);
        }

        found.problem = HostSettingsFile::checkSessionBytes (start.getData(), start.getSize(), size);

        if (found.problem.isNotEmpty())
            return found;

        // The full read is still bounded by maxBytes, and an empty result counts as a failure.
        if (! RegularFile::readAtMost (file, maxBytes, found.state) || found.state.isEmpty())
        {
            found.state.reset();
            found.problem = "it could not be read";
        }

        return found;
    }

    juce::File moveAside (const juce::File& recoveryFile)
    {
        const auto aside = recoveryFile.getSiblingFile (recoveryFile.getFileName() + ".damaged");
        // An earlier damaged copy is removed so the move can take its name; an empty File means
        // the move failed.
        aside.deleteFile();
        return recoveryFile.moveFileTo (aside) ? aside : juce::File();
    }

    juce::uint64 fingerprint (const juce::MemoryBlock& state) noexcept
    {
        // Each byte is XORed in before the multiply, so the order of the bytes counts; an empty
        // state gives the starting value.
        juce::uint64 value = 0xcbf29ce484222325ull;
        const auto* bytes = static_cast<const juce::uint8*> (state.getData());

        for (size_t i = 0; i < state.getSize(); ++i)
            value = (value ^ bytes[i]) * 0x100000001b3ull;

        return value;
    }
} // namespace SessionRecovery
