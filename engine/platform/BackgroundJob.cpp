#include "engine/platform/BackgroundJob.h"

class BackgroundJob::Runner final : public juce::Thread
{
public:
    Runner (const juce::String& name, BackgroundJob& jobToRun) : juce::Thread (name), job (jobToRun) {}

    void run() override
    {
        // At the program's own priority: the message thread waits for nothing of it, and work put below other
        // programs on a busy machine would take many times as long.
        job.work (job);
        job.finished.store (true, std::memory_order_release); // after everything the work wrote
    }

private:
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
