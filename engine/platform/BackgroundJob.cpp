#include "engine/platform/BackgroundJob.h"

#if JUCE_LINUX || JUCE_BSD
 #include <sys/resource.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

class BackgroundJob::Runner final : public juce::Thread
{
public:
    Runner (const juce::String& name, BackgroundJob& jobToRun) : juce::Thread (name), job (jobToRun) {}

    void run() override
    {
       #if JUCE_LINUX || JUCE_BSD
        // Below the window on a busy machine: the window and the display server paint the progress first, and the
        // work takes the time they leave. (The framework's priorities change nothing for ordinary threads here.)
        setpriority (PRIO_PROCESS, (id_t) syscall (SYS_gettid), backgroundNiceness);
       #endif
        job.work (job);
        job.finished.store (true, std::memory_order_release); // after everything the work wrote
    }

private:
    static constexpr int backgroundNiceness = 10;
    BackgroundJob& job;
};

BackgroundJob::BackgroundJob (const juce::String& threadName, Work workToRun)
    : work (std::move (workToRun)), runner (std::make_unique<Runner> (threadName, *this))
{
}

BackgroundJob::~BackgroundJob()
{
    cancel();
    waitUntilFinished();
}

void BackgroundJob::start()
{
    jassert (! runner->isThreadRunning() && ! isFinished());
    runner->startThread();
}

void BackgroundJob::waitUntilFinished()
{
    runner->stopThread (-1); // the work looks at isCancelled itself; the thread's own exit flag is not used
}

juce::String BackgroundJob::getCurrentItem() const
{
    const juce::ScopedLock lock (itemLock);
    return currentItem;
}

void BackgroundJob::setProgress (double fraction) noexcept
{
    progress.store (juce::jlimit (0.0, 1.0, fraction), std::memory_order_relaxed);
}

void BackgroundJob::setCurrentItem (const juce::String& item)
{
    const juce::ScopedLock lock (itemLock);
    currentItem = item;
}
