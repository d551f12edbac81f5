#include "engine/platform/RegularFile.h"

#if JUCE_WINDOWS
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace RegularFile
{
#if JUCE_WINDOWS
    bool isRegular (const juce::File& file)
    {
        return file.existsAsFile();
    }

    bool readAtMost (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
    {
        data.reset();

        if (! isRegular (file) || file.getSize() > maxBytes)
            return false;

        juce::FileInputStream in (file);

        if (! in.openedOk())
            return false;

        const auto numRead = in.readIntoMemoryBlock (data, maxBytes + 1);

        if ((juce::int64) numRead > maxBytes || ! in.isExhausted())
        {
            data.reset();
            return false;
        }

        return true;
    }
#else
    bool isRegular (const juce::File& file)
    {
        struct stat info;
        return file.getFullPathName().isNotEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 &&
               S_ISREG (info.st_mode);
    }

    bool readAtMost (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
    {
        data.reset();

        if (file.getFullPathName().isEmpty() || maxBytes < 0)
            return false;

        // Opened without blocking (a FIFO would wait for a writer) and checked on the open descriptor, so the
        // file that is read is the one that was checked.
        const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

        if (descriptor < 0)
            return false;

        const juce::ScopeGuard closeDescriptor { [descriptor] { ::close (descriptor); } };
        struct stat info;

        if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode) || (juce::int64) info.st_size > maxBytes)
            return false;

        // The size may change while the file is read: room for one byte past the size shows that it grew, and
        // reading stops one byte past the limit.
        juce::int64 capacity = juce::jmin ((juce::int64) info.st_size, maxBytes) + 1;
        data.setSize ((size_t) capacity);
        juce::int64 numRead = 0;

        for (;;)
        {
            if (numRead == capacity)
            {
                if (capacity > maxBytes)
                {
                    data.reset();
                    return false;
                }

                capacity = juce::jmin (capacity * 2, maxBytes + 1);
                data.setSize ((size_t) capacity);
            }

            const auto got =
                ::read (descriptor, static_cast<char*> (data.getData()) + numRead, (size_t) (capacity - numRead));

            if (got < 0)
            {
                if (errno == EINTR)
                    continue;

                data.reset();
                return false;
            }

            if (got == 0)
                break;

            numRead += got;
        }

        data.setSize ((size_t) numRead);
        return true;
    }
#endif
} // namespace RegularFile
