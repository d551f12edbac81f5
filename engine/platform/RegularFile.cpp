#include "engine/platform/RegularFile.h"

#include <cstring>
#include <limits>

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

    juce::int64 readTextAtMost (const juce::File& file, juce::int64 maxBytes, juce::String& text)
    {
        text = {};
        juce::MemoryBlock data;

        if (maxBytes >= std::numeric_limits<int>::max() || ! readAtMost (file, maxBytes, data))
            return -1;

        const auto* bytes = static_cast<const char*> (data.getData());
        text.preallocateBytes (data.getSize() + 1);
        std::memcpy (text.getCharPointer().getAddress(), bytes, data.getSize());
        text.getCharPointer().getAddress()[data.getSize()] = 0;
        return (juce::int64) data.getSize();
    }
#else
    bool isRegular (const juce::File& file)
    {
        struct stat info;
        return file.getFullPathName().isNotEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 &&
               S_ISREG (info.st_mode);
    }

    namespace
    {
        // Reads the whole regular file into storage that makeRoom (capacity) gives; the number of bytes read, or
        // -1 when it is not a regular file of at most maxBytes, cannot be opened or read, or grows past them.
        template <typename MakeRoom>
        juce::int64 readWhole (const juce::File& file, juce::int64 maxBytes, MakeRoom&& makeRoom)
        {
            if (file.getFullPathName().isEmpty() || maxBytes < 0)
                return -1;

            // Opened without blocking (a FIFO would wait for a writer) and checked on the open descriptor, so the
            // file that is read is the one that was checked.
            const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

            if (descriptor < 0)
                return -1;

            const juce::ScopeGuard closeDescriptor { [descriptor] { ::close (descriptor); } };
            struct stat info;

            if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode) || (juce::int64) info.st_size > maxBytes)
                return -1;

            // The size may change while the file is read: room for one byte past the size shows that it grew, and
            // reading stops one byte past the limit.
            juce::int64 capacity = juce::jmin ((juce::int64) info.st_size, maxBytes) + 1;
            char* storage = makeRoom ((size_t) capacity);
            juce::int64 numRead = 0;

            for (;;)
            {
                if (numRead == capacity)
                {
                    if (capacity > maxBytes)
                        return -1;

                    capacity = juce::jmin (capacity * 2, maxBytes + 1);
                    storage = makeRoom ((size_t) capacity);
                }

                const auto got = ::read (descriptor, storage + numRead, (size_t) (capacity - numRead));

                if (got < 0)
                {
                    if (errno == EINTR)
                        continue;

                    return -1;
                }

                if (got == 0)
                    break;

                numRead += got;
            }

            return numRead;
        }
    } // namespace

    bool readAtMost (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
    {
        data.reset();
        const auto numRead = readWhole (file, maxBytes, [&data] (size_t capacity) {
            data.setSize (capacity);
            return static_cast<char*> (data.getData());
        });

        if (numRead < 0)
        {
            data.reset();
            return false;
        }

        data.setSize ((size_t) numRead);
        return true;
    }

    juce::int64 readTextAtMost (const juce::File& file, juce::int64 maxBytes, juce::String& text)
    {
        text = {};

        if (maxBytes >= std::numeric_limits<int>::max())
            return -1;

        const auto numRead = readWhole (file, maxBytes, [&text] (size_t capacity) {
            text.preallocateBytes (capacity + 1);
            return text.getCharPointer().getAddress();
        });

        if (numRead < 0)
        {
            text = {};
            return -1;
        }

        text.getCharPointer().getAddress()[numRead] = 0;
        return numRead;
    }
#endif
} // namespace RegularFile
