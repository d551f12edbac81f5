#pragma once

// Keeps denormal numbers out of the audio thread's arithmetic for a block: they are flushed to zero, both as
// results and as inputs. Writing the floating-point control register is slow next to a small block's work, so it
// is written only when the flags are not set already, and put back at the end only when the thread is not the
// program's own: a host's thread gets its register back as it was, while the program's own audio thread keeps the
// flags from its first block on, and nothing else that runs on it clears them. [audio thread]

#include <juce_audio_basics/juce_audio_basics.h>

#if JUCE_INTEL
    #include <xmmintrin.h>
#endif

class DenormalGuard
{
public:
    explicit DenormalGuard (bool threadIsOwn) noexcept
    {
        // Even reading the register waits for the arithmetic before it: the program's own thread reads it once.
        if (threadIsOwn && flagsKeptOnThisThread)
            return;

        if (! flagsAreSet())
        {
            setFlags (true);
            restore = ! threadIsOwn;
        }

        flagsKeptOnThisThread = threadIsOwn;
    }

    ~DenormalGuard()
    {
        if (restore)
            setFlags (false);
    }

    DenormalGuard (const DenormalGuard&) = delete;
    DenormalGuard& operator= (const DenormalGuard&) = delete;

    /** Whether this thread flushes denormals, as results and as inputs. */
    static bool flagsAreSet() noexcept
    {
#if JUCE_INTEL
        return (_mm_getcsr() & flushFlags) == flushFlags;
#else
        return juce::FloatVectorOperations::areDenormalsDisabled();
#endif
    }

    /** Sets or clears both flags on this thread, leaving the rest of the register as it is. */
    static void setFlags (bool flush) noexcept
    {
#if JUCE_INTEL
        const auto others = _mm_getcsr() & ~flushFlags;
        _mm_setcsr (flush ? others | flushFlags : others);
#else
        juce::FloatVectorOperations::disableDenormalisedNumberSupport (flush);
#endif
    }

private:
#if JUCE_INTEL
    static constexpr unsigned int flushFlags = 0x8040; // flush to zero, denormals are zero
#endif

    bool restore = false;

    // Set once the flags were left set on this thread for good.
    static inline thread_local bool flagsKeptOnThisThread = false;
};
