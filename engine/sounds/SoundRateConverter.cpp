#include "engine/sounds/SoundRateConverter.h"

#include "engine/sequencer/SequencerTrack.h"
#include "engine/sounds/AudioFileCheck.h"
#include "engine/sounds/SoundOwner.h"

#if JUCE_LINUX
#include <sched.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <tuple>

namespace
{
    constexpr int putInIntervalMs = 40;
    constexpr int heldPollMs = 5;          // finishAll's look at a hold on the sounds' data
    constexpr double putInBudgetMs = 20.0; // of putting made sounds into their buffers, per look
    constexpr int workerStopTimeoutMs = 60000;

    /** The owner's tracks, for a range-based loop. */
    struct Tracks
    {
        SequencerTrack* begin() const noexcept { return first; }
        SequencerTrack* end() const noexcept { return first + EngineLimits::numTracks; }

        SequencerTrack* first;
    };
} // namespace

//==============================================================================
/**
    Makes sounds at a rate, from files or kept data, on as many threads as the machine has cores; never touches a
    sound. Jobs that name the same file (or share the same data) at the same rate are made once: the first runs,
    the others wait for its result and share it.
*/
class SoundRateConverter::Workers
{
public:
    Workers()
    {
        for (int i = 0; i < SoundRateConverter::numThreads(); ++i)
            threads.push_back (std::make_unique<Thread> (*this));
    }

    ~Workers()
    {
        {
            const std::lock_guard<std::mutex> sl (lock);
            stopping = true;
        }

        for (auto& thread : threads)
            thread->signalThreadShouldExit();

        workAdded.notify_all();

        for (auto& thread : threads)
            thread->stopThread (workerStopTimeoutMs);
    }

    void add (Job job)
    {
        {
            const std::lock_guard<std::mutex> sl (lock);
            jobs.push_back (std::move (job));
        }

        for (auto& thread : threads)
            if (! thread->isThreadRunning())
                thread->startThread();

        workAdded.notify_one();
    }

    /** Drops the jobs, and the results of the jobs running now, of every generation before this one. */
    void dropBefore (int generation)
    {
        const std::lock_guard<std::mutex> sl (lock);
        latestGeneration = generation;

        for (auto it = jobs.begin(); it != jobs.end();)
            it = it->generation < generation ? jobs.erase (it) : std::next (it);

        for (auto it = done.begin(); it != done.end();)
            it = it->job.generation < generation ? done.erase (it) : std::next (it);

        for (auto it = shared.begin(); it != shared.end();)
            it = it->first.generation < generation ? shared.erase (it) : std::next (it);
    }

    std::deque<Done> takeDone()
    {
        const std::lock_guard<std::mutex> sl (lock);
        return std::exchange (done, {});
    }

    bool hasWork() const
    {
        const std::lock_guard<std::mutex> sl (lock);
        return ! jobs.empty() || numRunning > 0 || ! done.empty();
    }

    /** A file being read now; none while only data is converted or nothing runs. */
    juce::File fileBeingRead() const
    {
        const std::lock_guard<std::mutex> sl (lock);

        for (auto& [key, entry] : shared)
            if (entry.running && key.fromFile)
                return juce::File (key.path);

        return {};
    }

    Stats getStats() const { return { filesRead.load(), conversions.load() }; }

    /** Lets go of what was made, once nothing is queued or running: the results hold what they need, and a
        later look at the sounds reads the files again. */
    void forgetMade()
    {
        const std::lock_guard<std::mutex> sl (lock);

        if (jobs.empty() && numRunning == 0)
            shared.clear();
    }

    /** Waits until a job ends, or at most this long. */
    void waitForDone (int milliseconds) { jobEnded.wait (milliseconds); }

private:
    /** What makes two jobs the same work. */
    struct Key
    {
        int generation = 0;
        double rate = 0.0;
        bool fromFile = false;
        juce::String path; // a file's
        int containerIndex = 0;
        const SoundData* data = nullptr; // kept data's

        auto tied() const { return std::tie (generation, rate, fromFile, path, containerIndex, data); }
        bool operator<(const Key& other) const { return tied() < other.tied(); }
    };

    static Key keyOf (const Job& job)
    {
        if (job.fromFile)
            return { job.generation, job.rate, true, job.file.getFullPathName(), job.containerIndex, nullptr };

        return { job.generation, job.rate, false, {}, 0, job.data.get() };
    }

    /** What one job made, for every job that waits for the same work. */
    struct Made
    {
        Outcome outcome = Outcome::failed;
        std::shared_ptr<const SoundData> made, given;
        FileStamp stamp;
    };

    struct Shared
    {
        bool running = false;
        std::vector<Job> waiting;
        Made made;
    };

    class Thread final : public juce::Thread
    {
    public:
        explicit Thread (Workers& ownerToUse) : juce::Thread ("Sound rate conversion"), owner (ownerToUse)
        {
            formats.registerBasicFormats();
        }

        ~Thread() override { stopThread (workerStopTimeoutMs); }

        void run() override { owner.run (*this); }

        juce::AudioFormatManager formats; // its own: the processor's belongs to the message thread
        std::unique_ptr<SoundResampler::Converter> converter;

    private:
        Workers& owner;
    };

    void run (Thread& thread)
    {
        for (;;)
        {
            Job job;
            Key key;

            {
                std::unique_lock<std::mutex> sl (lock);

                if (! takeJob (sl, job, key))
                    return;
            }

            std::vector<SoundLoadFailure> failures;
            const auto made = make (thread, job, failures);

            {
                const std::lock_guard<std::mutex> sl (lock);
                --numRunning;
                auto found = shared.find (key);

                if (job.generation >= latestGeneration)
                    done.push_back (doneFor (job, made, std::move (failures)));

                if (found != shared.end())
                {
                    auto& entry = found->second;
                    auto waiting = std::exchange (entry.waiting, {});
                    entry.running = false;
                    entry.made = made;

                    // A changed file is this job's news alone: the others read it for themselves. A failure is
                    // told once, by this job.
                    if (made.outcome == Outcome::fileChanged)
                        for (auto it = waiting.rbegin(); it != waiting.rend(); ++it)
                            jobs.push_front (std::move (*it));
                    else if (job.generation >= latestGeneration)
                        for (auto& other : waiting)
                            done.push_back (doneFor (other, made, {}));

                    if (made.outcome != Outcome::made)
                        shared.erase (found);
                }
            }

            jobEnded.signal();
            workAdded.notify_all(); // jobs put back, or a thread waiting for the last to end
        }
    }

    /** Takes the next job this thread runs: one that is the same work as a job made already gets that result at
        once; one that is the same work as a job running waits for it. False when the threads stop. */
    bool takeJob (std::unique_lock<std::mutex>& sl, Job& job, Key& key)
    {
        for (;;)
        {
            if (stopping)
                return false;

            if (jobs.empty())
            {
                workAdded.wait (sl);
                continue;
            }

            job = std::move (jobs.front());
            jobs.pop_front();
            key = keyOf (job);
            auto& entry = shared[key];

            if (entry.running)
            {
                entry.waiting.push_back (std::move (job));
                continue;
            }

            if (entry.made.outcome == Outcome::made)
            {
                if (key.generation >= latestGeneration)
                    done.push_back (doneFor (job, entry.made, {}));

                jobEnded.signal();
                continue;
            }

            entry.running = true;
            ++numRunning;
            return true;
        }
    }

    /** The result of one job from what was made for it or for a job that is the same work. */
    static Done doneFor (const Job& job, const Made& made, std::vector<SoundLoadFailure> failures)
    {
        Done result;
        result.job = job;
        result.outcome = made.outcome;
        result.made = made.made;
        result.given = made.given;
        result.stamp = made.stamp;
        result.failures = std::move (failures);

        // A file read for another sound meanwhile is not the file this sound was made from.
        if (job.fromFile && made.outcome == Outcome::made && job.stamp.isValid() && ! (job.stamp == made.stamp))
        {
            result.outcome = Outcome::fileChanged;
            result.made = result.given = nullptr;
        }

        return result;
    }

    Made make (Thread& thread, const Job& job, std::vector<SoundLoadFailure>& failures)
    {
        Made result;
        SoundLoadReport report;
        report.beginCollecting();

        TrackSound scratch;
        scratch.path = job.file.getFullPathName();
        std::shared_ptr<const SoundData> source;

        if (job.fromFile)
        {
            if (job.stamp.isValid() && ! (FileStamp::of (job.file) == job.stamp))
            {
                result.outcome = Outcome::fileChanged;
                return result;
            }

            ++filesRead;
            auto read = SoundFileLoader::read (thread.formats, report, job.file, job.containerIndex);
            result.stamp = read.stamp;

            if (read.data != nullptr && read.data->sampleRate == job.rate && read.data->samples.getNumSamples() > 0)
            {
                // At the rate already: the decoded data is what plays.
                result.made = std::move (read.data);
                result.outcome = Outcome::made;
            }
            else if (read.data != nullptr)
            {
                const bool converts = read.data->sampleRate != job.rate && read.data->samples.getNumSamples() > 0;

                if (SoundFileLoader::place (report, job.file, read, scratch, job.rate, converterFor (thread, read, job))
                        .samplesLoaded)
                {
                    conversions += converts ? 1 : 0;
                    result.outcome = Outcome::made;
                }
            }

            if (result.outcome != Outcome::made && ! report.hasFailedWhileCollecting (job.file.getFullPathName()) &&
                ! job.stamp.isValid())
            {
                // A session's sound whose file is gone, or is no audio file, would otherwise stay silent unsaid.
                report.add ({ job.file.getFullPathName(), "Error Loading File",
                              job.file.existsAsFile() ? "The file is not an audio file the program can read."
                                                      : "The file does not exist." });
            }
        }
        else if (SoundFileLoader::convertFrom (report, scratch, job.data, job.rate, nullptr,
                                               converterFor (thread, job.data->sampleRate, job.rate)))
        {
            ++conversions;
            result.outcome = Outcome::made;
        }

        if (result.outcome == Outcome::made && result.made == nullptr)
        {
            auto made = std::make_shared<SoundData>();
            made->samples = std::move (scratch.loadingSamples());
            made->sampleRate = job.rate;
            result.made = std::move (made);
            result.given = scratch.original;
        }

        failures = report.endCollectingAndTake();
        return result;
    }

    static SoundResampler::Converter* converterFor (Thread& thread, const SoundFileLoader::Source& read, const Job& job)
    {
        return converterFor (thread, read.data->sampleRate, job.rate);
    }

    /** The thread's converter, made again only when the rates change. */
    static SoundResampler::Converter* converterFor (Thread& thread, double fromRate, double toRate)
    {
        auto& converter = thread.converter;

        if (converter == nullptr || converter->getFromRate() != fromRate || converter->getToRate() != toRate)
            converter = std::make_unique<SoundResampler::Converter> (fromRate, toRate);

        return converter.get();
    }

    std::vector<std::unique_ptr<Thread>> threads;
    mutable std::mutex lock;
    std::condition_variable workAdded;
    std::deque<Job> jobs;
    std::deque<Done> done;
    std::map<Key, Shared> shared; // work running or made, by what makes it the same
    int numRunning = 0;
    int latestGeneration = 0;
    bool stopping = false;
    std::atomic<int> filesRead { 0 }, conversions { 0 };
    juce::WaitableEvent jobEnded;
};

//==============================================================================
int SoundRateConverter::numThreads()
{
    constexpr int maxThreads = 8;
    int cores = juce::SystemStats::getNumCpus();

#if JUCE_LINUX
    // The cores this process may run on (taskset, a container's CPU set), not every core the machine has.
    cpu_set_t allowed;

    if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
        cores = CPU_COUNT (&allowed);
#endif

    return juce::jlimit (1, maxThreads, cores);
}

SoundRateConverter::SoundRateConverter (SoundOwner& ownerToAsk)
    : owner (ownerToAsk), workers (std::make_unique<Workers>())
{
}

SoundRateConverter::~SoundRateConverter()
{
    stopTimer();
    cancelPendingUpdate();
    workers.reset();
}

void SoundRateConverter::soundsMayNeedWork()
{
    triggerAsyncUpdate();
}

void SoundRateConverter::handleAsyncUpdate()
{
    update();
}

void SoundRateConverter::timerCallback()
{
    update();
}

void SoundRateConverter::update()
{
    // A reader on another thread copies the sounds: nothing is put in or looked at until it is done.
    if (owner.soundDataHeldElsewhere())
    {
        if (! isTimerRunning())
            startTimer (putInIntervalMs);

        return;
    }

    // With no audio playing, nothing serves a swap: data waiting for one is read, and replaced, while processing
    // is held off.
    const bool nothingPlays = ! owner.soundsPlaying();

    startGenerationIfRateChanged();
    putInFinished (nothingPlays, putInBudgetMs);
    queueWork (nothingPlays);
    reportFailuresWhenIdle();

    if (isBusy())
    {
        if (! isTimerRunning())
            startTimer (putInIntervalMs);
    }
    else
    {
        workers->forgetMade();
        stopTimer();
    }
}

bool SoundRateConverter::isBusy() const
{
    return deferred || ! inFlight.empty() || ! waiting.empty() || workers->hasWork();
}

SoundRateConverter::Progress SoundRateConverter::getProgress() const
{
    return { juce::jmin (jobsLanded, jobsQueued), jobsQueued, workers->fileBeingRead() };
}

SoundRateConverter::Stats SoundRateConverter::getStats() const
{
    return workers->getStats();
}

void SoundRateConverter::finishAll()
{
    for (;;)
    {
        if (owner.soundDataHeldElsewhere())
        {
            juce::Thread::sleep (heldPollMs);
            continue;
        }

        startGenerationIfRateChanged();
        putInFinished (true, std::numeric_limits<double>::infinity());

        // A removal waiting for an audio thread that may not run is served first.
        if (owner.soundListsMayChange())
            owner.serveSoundRequests();

        queueWork (true);

        if (! isBusy())
            break;

        workers->waitForDone (10);
    }

    reportFailuresWhenIdle();
    workers->forgetMade();
    stopTimer();
}

//==============================================================================
void SoundRateConverter::startGenerationIfRateChanged()
{
    const double current = owner.soundsSampleRate();

    if (current == rate)
        return;

    // Work for the rate before is of no use any more: every sound is looked at again.
    rate = current;
    ++generation;
    workers->dropBefore (generation);
    inFlight.clear();
    jobsQueued = jobsLanded = 0;
    givenUp.clear();
    fileGaveWay.clear();
    waiting.clear();
}

void SoundRateConverter::queueWork (bool readWaitingSwaps)
{
    // Sounds left for this look belong to the load counted so far.
    countGoesOn = std::exchange (deferred, false);

    if (owner.soundLoadsHeldOff())
        return;

    if (owner.soundListsMayChange())
    {
        deferred = true;
        return;
    }

    const bool wasSuspended = owner.soundProcessingHeld();

    if (readWaitingSwaps)
        owner.holdSoundProcessing (true);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    bool queuedOne = false;

    for (auto& track : Tracks { owner.soundTracks() })
    {
        for (auto& sound : track.sounds)
        {
            // The rest on the next look, so the window goes on answering; every look queues at least one sound.
            if (queuedOne && juce::Time::getMillisecondCounterHiRes() - started > lookBudgetMs)
            {
                deferred = true;
                break;
            }

            queuedOne |= queueFor (*sound, fileGaveWay.count ({ sound.get(), sound->dataVersion }) == 0, readWaitingSwaps);
        }

        if (deferred)
            break;
    }

    if (readWaitingSwaps && ! wasSuspended)
        owner.holdSoundProcessing (false);
}

bool SoundRateConverter::queueFor (TrackSound& sound, bool preferFile, bool readWaitingSwap)
{
    const auto key = std::make_pair<const TrackSound*, std::uint64_t> (&sound, std::uint64_t (sound.dataVersion));

    if (inFlight.count (&sound) > 0 || givenUp.count (key) > 0)
        return false;

    // Data waiting for its swap is read once the audio thread has taken it, unless no block can take it now.
    if (sound.isSwapRequested() && ! readWaitingSwap)
    {
        deferred = true;
        return false;
    }

    const auto& samples = sound.newestSamples();
    const bool holdsData = samples.getNumChannels() > 0 && samples.getNumSamples() > 0;

    if (! sound.awaitingLoad && ! (holdsData && (double) sound.sampleRate != rate))
        return false;

    Job job;
    job.sound = &sound;
    job.dataVersion = sound.dataVersion;
    job.generation = generation;
    job.rate = rate;

    const bool hasFile = ! sound.embedded && juce::File::isAbsolutePath (sound.path) &&
                         (sound.awaitingLoad || sound.sourceFile.isValid());

    if (hasFile && preferFile)
    {
        job.fromFile = true;
        job.file = juce::File (sound.path);
        job.containerIndex = sound.containerIndex;
        job.stamp = sound.awaitingLoad ? FileStamp() : sound.sourceFile;
    }
    else if (holdsData)
    {
        if (sound.original != nullptr)
        {
            job.data = sound.original;
        }
        else
        {
            auto copy = std::make_shared<SoundData>();
            copy->samples.makeCopyOf (samples);
            copy->sampleRate = sound.sampleRate;
            job.data = std::move (copy);
        }

        if (juce::File::isAbsolutePath (sound.path))
            job.file = juce::File (sound.path);
    }
    else
    {
        return false;
    }

    inFlight[&sound] = sound.dataVersion;
    job.order = nextJobOrder++;

    // Work queued after all before it was done starts a new count.
    if (jobsLanded >= jobsQueued && ! countGoesOn)
        jobsQueued = jobsLanded = 0;

    ++jobsQueued;
    workers->add (std::move (job));
    return true;
}

void SoundRateConverter::putInFinished (bool suspendForWaitingSwaps, double budgetMs)
{
    auto finished = workers->takeDone();
    auto retry = std::exchange (waiting, {});

    for (auto& done : finished)
        retry.push_back (std::move (done));

    // The rest on the next look, so the window goes on answering.
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (auto& done : retry)
        if (juce::Time::getMillisecondCounterHiRes() - started > budgetMs || ! putIn (done, suspendForWaitingSwaps))
            waiting.push_back (std::move (done));
}

bool SoundRateConverter::putIn (Done& done, bool suspendForWaitingSwaps)
{
    const auto& job = done.job;

    if (job.generation != generation)
        return true;

    // The lists are not looked at while the audio thread may be changing them.
    if (owner.soundListsMayChange())
        return false;

    auto* sound = findSound (job.sound);

    landed (job);

    if (sound == nullptr || sound->dataVersion != job.dataVersion)
        return true; // gone, or new data came meanwhile: looked at again with that data

    if (done.outcome != Outcome::made)
    {
        for (auto& failure : done.failures)
            failures.emplace_back (job.order, failure);

        // A file that changed or failed gives way to the data the sound holds (now, or on a later look while a
        // swap waits); with none, the sound stays as it is.
        if (job.fromFile && fileGaveWay.insert ({ sound, sound->dataVersion }).second)
            if (sound->isSwapRequested() || sound->activeSamples().getNumSamples() > 0)
                return true; // the next look at the sounds queues it

        sound->awaitingLoad = false;
        givenUp.insert ({ sound, sound->dataVersion });
        return true;
    }

    const bool swapWaits = sound->isSwapRequested();

    if (swapWaits && ! suspendForWaitingSwaps)
        return false;

    // With the earlier swap still waiting, its data is replaced where it waits, while no block can take it.
    const bool wasSuspended = owner.soundProcessingHeld();

    if (swapWaits)
        owner.holdSoundProcessing (true);

    // Copied into the memory the sound's loading buffer already has, where it is large enough.
    SoundResampler::convertInto (done.made->samples, job.rate, job.rate, sound->loadingSamples());
    sound->sampleRate = (float) job.rate;
    sound->awaitingLoad = false;

    // Data back at the rate it was given at is that data again: nothing more to keep.
    sound->original = done.given;

    if (job.fromFile)
        sound->sourceFile = done.stamp;

    sound->requestSwap();

    if (swapWaits && ! wasSuspended)
        owner.holdSoundProcessing (false);

    return true;
}

void SoundRateConverter::landed (const Job& job)
{
    ++jobsLanded;
    const auto it = inFlight.find (job.sound);

    if (it != inFlight.end() && it->second == job.dataVersion)
        inFlight.erase (it);
}

TrackSound* SoundRateConverter::findSound (const TrackSound* wanted) const
{
    for (auto& track : Tracks { owner.soundTracks() })
        for (auto& sound : track.sounds)
            if (sound.get() == wanted)
                return sound.get();

    return nullptr;
}

void SoundRateConverter::reportFailuresWhenIdle()
{
    // Only once everything queued is done: a load's failures make one message, after the load.
    if (failures.empty() || isBusy())
        return;

    // Jobs end in any order on several threads: the files are told in the order of the sounds.
    std::stable_sort (failures.begin(), failures.end(),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SoundLoadFailure> inOrder;

    for (auto& failure : std::exchange (failures, {}))
        inOrder.push_back (std::move (failure.second));

    owner.reportSoundLoadFailures (std::move (inOrder));
}
