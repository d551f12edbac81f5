#include "engine/sounds/SoundRateConverter.h"

#include "engine/processor/PluginProcessor.h"
#include "engine/sounds/AudioFileCheck.h"

namespace
{
    constexpr int putInIntervalMs = 40;
    constexpr int heldPollMs = 5;         // finishAll's look at a hold on the sounds' data
    constexpr double copyBudgetMs = 20.0; // of copying sounds' data for their work, per look at the sounds
    constexpr int workerStopTimeoutMs = 60000;
} // namespace

//==============================================================================
/** Makes sounds at a rate, one job after the other, from files or kept data; never touches a sound. */
class SoundRateConverter::Worker final : private juce::Thread
{
public:
    Worker() : juce::Thread ("Sound rate conversion") { formats.registerBasicFormats(); }

    ~Worker() override
    {
        signalThreadShouldExit();
        notify();
        stopThread (workerStopTimeoutMs);
    }

    void add (Job job)
    {
        {
            const juce::ScopedLock sl (lock);
            jobs.push_back (std::move (job));
        }

        if (! isThreadRunning())
            startThread();

        notify();
    }

    /** Drops the jobs, and the results of the job running now, of every generation before this one. */
    void dropBefore (int generation)
    {
        const juce::ScopedLock sl (lock);
        latestGeneration = generation;

        for (auto it = jobs.begin(); it != jobs.end();)
            it = it->generation < generation ? jobs.erase (it) : std::next (it);

        for (auto it = done.begin(); it != done.end();)
            it = it->job.generation < generation ? done.erase (it) : std::next (it);
    }

    std::deque<Done> takeDone()
    {
        const juce::ScopedLock sl (lock);
        return std::exchange (done, {});
    }

    bool hasWork() const
    {
        const juce::ScopedLock sl (lock);
        return ! jobs.empty() || running || ! done.empty();
    }

    /** The file of the job running now; none while data is converted or nothing runs. */
    juce::File fileBeingRead() const
    {
        const juce::ScopedLock sl (lock);
        return runningFile;
    }

    /** Waits until a job ends, or at most this long. */
    void waitForDone (int milliseconds) { jobEnded.wait (milliseconds); }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            Job job;

            {
                const juce::ScopedLock sl (lock);

                if (! jobs.empty())
                {
                    job = std::move (jobs.front());
                    jobs.pop_front();
                    running = true;
                    runningFile = job.fromFile ? job.file : juce::File();
                }
            }

            if (job.sound == nullptr)
            {
                wait (-1);
                continue;
            }

            auto result = make (job);

            {
                const juce::ScopedLock sl (lock);
                running = false;
                runningFile = juce::File();

                if (job.generation >= latestGeneration)
                    done.push_back (std::move (result));
            }

            jobEnded.signal();
        }
    }

    Done make (const Job& job)
    {
        Done result;
        result.job = job;
        SoundLoadReport report;
        report.beginCollecting();

        if (job.fromFile)
        {
            if (job.stamp.isValid() && ! (FileStamp::of (job.file) == job.stamp))
            {
                result.outcome = Outcome::fileChanged;
                return result;
            }

            TrackSound scratch;
            const auto loaded =
                SoundFileLoader::load (formats, report, job.file, scratch, job.containerIndex, job.rate);

            if (loaded.samplesLoaded)
            {
                result.samples = std::move (scratch.loadingSamples());
                result.stamp = scratch.sourceFile;
                result.outcome = Outcome::made;
            }
            else if (! report.hasFailedWhileCollecting (job.file.getFullPathName()) && ! job.stamp.isValid())
            {
                // A session's sound whose file is gone, or is no audio file, would otherwise stay silent unsaid.
                report.add ({ job.file.getFullPathName(), "Error Loading File",
                              job.file.existsAsFile() ? "The file is not an audio file the program can read."
                                                      : "The file does not exist." });
            }
        }
        else
        {
            const auto& source = *job.data;
            result.samples = SoundResampler::atRate (source.samples, source.sampleRate, job.rate);

            if (result.samples.getNumChannels() > 0)
            {
                result.outcome = Outcome::made;
            }
            else
            {
                const auto newLength =
                    SoundResampler::convertedLength (source.samples.getNumSamples(), source.sampleRate, job.rate);

                if (const auto refusal = AudioFileCheck::checkShape (
                        source.samples.getNumChannels(), (juce::int64) juce::jmin (newLength, 1.0e18), job.rate))
                    report.add ({ job.file.getFullPathName(), refusal.title(), refusal.reason() });
            }
        }

        result.failures = report.endCollectingAndTake();
        return result;
    }

    juce::AudioFormatManager formats; // its own: the processor's belongs to the message thread
    juce::CriticalSection lock;
    std::deque<Job> jobs;
    std::deque<Done> done;
    bool running = false;
    juce::File runningFile;
    int latestGeneration = 0;
    juce::WaitableEvent jobEnded;
};

//==============================================================================
SoundRateConverter::SoundRateConverter (PeloxKvt1AudioProcessor& owner)
    : processor (owner), worker (std::make_unique<Worker>())
{
}

SoundRateConverter::~SoundRateConverter()
{
    stopTimer();
    cancelPendingUpdate();
    worker.reset();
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
    if (processor.isSoundDataHeld())
    {
        if (! isTimerRunning())
            startTimer (putInIntervalMs);

        return;
    }

    // With no audio playing, nothing serves a swap: data waiting for one is read, and replaced, while processing
    // is held off.
    const bool nothingPlays = ! processor.isAudioOutputRunning();

    startGenerationIfRateChanged();
    putInFinished (nothingPlays);
    queueWork (nothingPlays);
    reportFailuresWhenIdle();

    if (isBusy() || deferred)
    {
        if (! isTimerRunning())
            startTimer (putInIntervalMs);
    }
    else
    {
        stopTimer();
    }
}

bool SoundRateConverter::isBusy() const
{
    return ! inFlight.empty() || ! waiting.empty() || worker->hasWork();
}

SoundRateConverter::Progress SoundRateConverter::getProgress() const
{
    return { juce::jmin (jobsLanded, jobsQueued), jobsQueued, worker->fileBeingRead() };
}

void SoundRateConverter::finishAll()
{
    for (;;)
    {
        if (processor.isSoundDataHeld())
        {
            juce::Thread::sleep (heldPollMs);
            continue;
        }

        startGenerationIfRateChanged();
        putInFinished (true);

        // A removal waiting for an audio thread that may not run is served first.
        if (listsMayChange())
            processor.waitForSoundRequests();

        queueWork (true);

        if (! isBusy() && ! deferred)
            break;

        worker->waitForDone (10);
    }

    reportFailuresWhenIdle();
    stopTimer();
}

//==============================================================================
void SoundRateConverter::startGenerationIfRateChanged()
{
    const double current = (double) processor.sampleRate.load();

    if (current == rate)
        return;

    // Work for the rate before is of no use any more: every sound is looked at again.
    rate = current;
    ++generation;
    worker->dropBefore (generation);
    inFlight.clear();
    jobsQueued = jobsLanded = 0;
    givenUp.clear();
    fileGaveWay.clear();
    waiting.clear();
}

bool SoundRateConverter::listsMayChange() const
{
    // The audio thread deletes sounds only for these requests.
    return processor.clearAllSoundsRequest.load() || processor.removeSoundIndex.load() != -1;
}

void SoundRateConverter::queueWork (bool readWaitingSwaps)
{
    deferred = false;

    if (processor.soundLoadsHeld())
        return;

    if (listsMayChange())
    {
        deferred = true;
        return;
    }

    const bool wasSuspended = processor.isSuspended();

    if (readWaitingSwaps)
        processor.suspendProcessing (true);

    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (auto& track : processor.sequencer.tracks)
    {
        for (auto& sound : track.sounds)
        {
            // The rest on the next look, so the window goes on answering.
            if (juce::Time::getMillisecondCounterHiRes() - started > copyBudgetMs)
            {
                deferred = true;
                break;
            }

            queueFor (*sound, fileGaveWay.count ({ sound.get(), sound->dataVersion }) == 0, readWaitingSwaps);
        }

        if (deferred)
            break;
    }

    if (readWaitingSwaps && ! wasSuspended)
        processor.suspendProcessing (false);
}

void SoundRateConverter::queueFor (TrackSound& sound, bool preferFile, bool readWaitingSwap)
{
    const auto key = std::make_pair<const TrackSound*, std::uint64_t> (&sound, std::uint64_t (sound.dataVersion));

    if (inFlight.count (&sound) > 0 || givenUp.count (key) > 0)
        return;

    // Data waiting for its swap is read once the audio thread has taken it, unless no block can take it now.
    if (sound.isSwapRequested() && ! readWaitingSwap)
    {
        deferred = true;
        return;
    }

    const auto& samples = sound.newestSamples();
    const bool holdsData = samples.getNumChannels() > 0 && samples.getNumSamples() > 0;

    if (! sound.awaitingLoad && ! (holdsData && (double) sound.sampleRate != rate))
        return;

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
        return;
    }

    inFlight[&sound] = sound.dataVersion;

    // Work queued after all before it was done starts a new count.
    if (jobsLanded >= jobsQueued)
        jobsQueued = jobsLanded = 0;

    ++jobsQueued;
    worker->add (std::move (job));
}

void SoundRateConverter::putInFinished (bool suspendForWaitingSwaps)
{
    auto finished = worker->takeDone();
    auto retry = std::exchange (waiting, {});

    for (auto& done : finished)
        retry.push_back (std::move (done));

    for (auto& done : retry)
        if (! putIn (done, suspendForWaitingSwaps))
            waiting.push_back (std::move (done));
}

bool SoundRateConverter::putIn (Done& done, bool suspendForWaitingSwaps)
{
    const auto& job = done.job;

    if (job.generation != generation)
        return true;

    // The lists are not looked at while the audio thread may be changing them.
    if (listsMayChange())
        return false;

    auto* sound = findSound (job.sound);

    landed (job);

    if (sound == nullptr || sound->dataVersion != job.dataVersion)
        return true; // gone, or new data came meanwhile: looked at again with that data

    if (done.outcome != Outcome::made)
    {
        failures.insert (failures.end(), done.failures.begin(), done.failures.end());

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
    const bool wasSuspended = processor.isSuspended();

    if (swapWaits)
        processor.suspendProcessing (true);

    sound->loadingSamples() = std::move (done.samples);
    sound->sampleRate = (float) job.rate;
    sound->awaitingLoad = false;

    if (job.fromFile)
    {
        sound->original.reset();
        sound->sourceFile = done.stamp;
    }
    else
    {
        // Data back at the rate it was given at is that data again: nothing more to keep.
        sound->original = job.data->sampleRate == job.rate ? nullptr : job.data;
    }

    sound->requestSwap();

    if (swapWaits && ! wasSuspended)
        processor.suspendProcessing (false);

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
    for (auto& track : processor.sequencer.tracks)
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

    processor.soundLoadReport.addToPending (std::exchange (failures, {}));
    processor.requestEditorRefresh();
}
