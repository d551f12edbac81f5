#pragma once

#include "engine/sounds/SoundFileLoader.h"
#include "engine/sounds/TrackSound.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

class SoundOwner;

/**
    Keeps every sound at the processor's rate. When the rate changes (the device opened, switched, or a host
    prepared the processor after restoring a state), and when sounds named by a state wait for the device's rate,
    each sound is made again at the new rate on threads of their own (one a core): read from its file where it came
    from one that still reads the same, otherwise converted from the data it was given (a file, a sound map, a
    state), never from data already converted. Sounds that name the same file, or share the data they were given,
    are read and converted once for all of them.

    The work never touches a sound: it reads files or data that no one changes, and hands back new sample data.
    The message thread puts each result into the sound's loading buffer and requests its swap, as every loader
    does; the audio thread only swaps buffers. A result for a sound that is gone, or that got new data meanwhile,
    is dropped. Files that fail are named in the processor's one load-error message.
*/
class SoundRateConverter : private juce::Timer, private juce::AsyncUpdater
{
public:
    explicit SoundRateConverter (SoundOwner& owner);
    ~SoundRateConverter() override;

    /** Asks for a look at every sound soon. [any thread: prepareToPlay calls it] */
    void soundsMayNeedWork();

    /** Looks at every sound, queues the work the ones not at the processor's rate need, and puts in what is done.
        [message thread] */
    void update();

    /** True while sounds wait to be looked at, or work waits, runs, or waits to be put in. [message thread] */
    bool isBusy() const;

    /** Forgets the failures not reported yet: the sounds they belong to are gone (a new state replaced them).
        [message thread] */
    void forgetFailures() { failures.clear(); }

    /** How far the work queued since the converter was last idle has come: sounds done of the sounds queued
        (equal once it is all done, until more is queued), and the file read now (none while data is converted,
        or between jobs). [message thread] */
    struct Progress
    {
        int done = 0;
        int total = 0;
        juce::File currentFile;
    };

    Progress getProgress() const;

    /** What the work has done since the converter was made: files decoded (audio files and container records)
        and conversions of sample data to another rate. Sounds that name the same file at the same rate share one
        of each. [message thread] */
    struct Stats
    {
        int filesRead = 0;
        int conversions = 0;
    };

    Stats getStats() const;

    /** How long a look at the sounds may go on queueing work (copying sounds' data) before it leaves the rest to
        the next look; each look queues at least one sound. A busy machine runs over it often. [message thread] */
    void setLookBudget (double milliseconds) { lookBudgetMs = milliseconds; }

    /** Threads the work runs on: one for each core this process may use, at most 8. */
    static int numThreads();

    /** Does all outstanding work now, waiting for it, and puts it in (with processing suspended for a sound whose
        earlier swap has not been served yet). For a host without a message loop, tests, and benchmarks.
        [message thread] */
    void finishAll();

private:
    struct Job
    {
        TrackSound* sound = nullptr; // only compared, never followed, off the message thread
        std::uint64_t dataVersion = 0;
        int generation = 0;
        double rate = 0.0;
        bool fromFile = false;
        juce::File file;
        int containerIndex = 0;
        FileStamp stamp; // the file as it was read before; invalid: read whatever it holds
        std::shared_ptr<const SoundData> data;
        std::uint64_t order = 0; // of queueing: failures are told in the order of the sounds
    };

    enum class Outcome
    {
        made,        // samples hold the sound at the rate
        fileChanged, // the file no longer reads as it did: made from the data the sound holds instead
        failed       // nothing could be made; failures say why
    };

    struct Done
    {
        Job job;
        Outcome outcome = Outcome::failed;
        std::shared_ptr<const SoundData> made;  // the sound at job.rate: shared by every sound that names the same
        std::shared_ptr<const SoundData> given; // the data it was converted from, when it was converted
        FileStamp stamp;
        std::vector<SoundLoadFailure> failures;
    };

    class Workers;

    void timerCallback() override;
    void handleAsyncUpdate() override;

    void startGenerationIfRateChanged();
    void queueWork (bool readWaitingSwaps);
    /** Queues the work the sound needs, if any; true when it queued some. */
    bool queueFor (TrackSound& sound, bool preferFile, bool readWaitingSwap);
    void landed (const Job& job);
    void putInFinished (bool suspendForWaitingSwaps, double budgetMs);
    bool putIn (Done& done, bool suspendForWaitingSwaps);
    TrackSound* findSound (const TrackSound* sound) const;
    void reportFailuresWhenIdle();

    SoundOwner& owner;
    std::unique_ptr<Workers> workers;

    int generation = 0;
    double rate = 0.0;
    std::map<const TrackSound*, std::uint64_t> inFlight;               // sounds whose work is queued or running
    std::set<std::pair<const TrackSound*, std::uint64_t>> givenUp;     // data nothing could be made from at this rate
    std::set<std::pair<const TrackSound*, std::uint64_t>> fileGaveWay; // made from held data: the file failed
    std::deque<Done> waiting;                                          // done, but the sound's swap is still pending
    std::vector<std::pair<std::uint64_t, SoundLoadFailure>> failures;  // with the order of their job
    std::uint64_t nextJobOrder = 0;
    int jobsQueued = 0, jobsLanded = 0; // of the work queued since the converter was last idle
    bool deferred = false;              // a sound could not be looked at yet: look again soon
    double lookBudgetMs = 20.0;
    bool countGoesOn = false;           // this look takes on the sounds the last one left
};
