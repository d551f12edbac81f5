#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/**
    Work that runs on a thread of its own while the message thread goes on answering, as a progress window shows
    it: how far it got (0 to 1), the item it is at, and a request to stop that the work looks at between its steps.
    The work gets the job to report through; it is started once and ends by returning.
*/
class BackgroundJob
{
public:
    using Work = std::function<void (BackgroundJob& job)>;

    /** threadName: at most 15 bytes, or the system keeps the program's name for the thread. [message thread] */
    BackgroundJob (const juce::String& threadName, Work workToRun);

    /** Asks the work to stop and waits for it. [message thread] */
    ~BackgroundJob();

    /** Starts the work on its thread. [message thread] */
    void start();

    /** Asks the work to stop at its next step. [any thread] */
    void cancel() noexcept { cancelRequested.store (true, std::memory_order_release); }

    /** Waits until the work has returned. [message thread] */
    void waitUntilFinished();

    /** [any thread] */
    bool isCancelled() const noexcept { return cancelRequested.load (std::memory_order_acquire); }
    bool isFinished() const noexcept { return finished.load (std::memory_order_acquire); }
    double getProgress() const noexcept { return progress.load (std::memory_order_relaxed); }
    juce::String getCurrentItem() const;

    /** Reported by the work. [the job's thread] */
    void setProgress (double fraction) noexcept;
    void setCurrentItem (const juce::String& item);

private:
    class Runner;

    Work work;
    std::unique_ptr<Runner> runner;
    std::atomic<bool> cancelRequested { false }, finished { false };
    std::atomic<double> progress { 0.0 };
    mutable juce::CriticalSection itemLock;
    juce::String currentItem;

    JUCE_DECLARE_NON_COPYABLE (BackgroundJob)
};
