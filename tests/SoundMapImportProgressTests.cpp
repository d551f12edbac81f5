// The sound map import reads its file on a thread of its own under a progress window: the message thread answers
// meanwhile, the window follows the read to its end, and Cancel (or a read that stops) changes no sound.

#include "ProcessorHarness.h"
#include "ScriptedModalSeam.h"
#include "SoundTestHelpers.h"

#include "engine/platform/BackgroundJob.h"
#include "engine/sounds/SoundMapFile.h"
#include "ui/controls/ProgressWindow.h"
#include "ui/sounds/SoundMapCommands.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    /** Opens the map the test names; runProgress is the test's. */
    struct ImportSeam : ScriptedModalSeam
    {
        // chooseFileToOpen ignores its arguments and returns map, so the import opens whatever
        // file the test stored in map before running the command.
        juce::File chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&,
                                     juce::FilePreviewComponent*) override
        {
            return map;
        }

        // If the window is not a ProgressWindow, ASSERT_NE returns from runProgress before
        // whileRunning runs, and the test's own ASSERT_NE on progressWindow then reports it.
        void runProgress (juce::AlertWindow& window, BackgroundJob& job) override
        {
            progressWindow = dynamic_cast<ProgressWindow*> (&window);
            ASSERT_NE (progressWindow, nullptr);
            title = window.getName();
            whileRunning (*progressWindow, job);
        }

        // Defaults to the base seam's runProgress. The tests replace it to drive the message loop
        // and inspect the window and job themselves until the read ends.
        std::function<void (ProgressWindow&, BackgroundJob&)> whileRunning =
            [this] (ProgressWindow& w, BackgroundJob& j) { Notifier::ModalSeam::runProgress (w, j); };

        juce::File map;
        ProgressWindow* progressWindow = nullptr;
        juce::String title;
    };

    // Runs queued messages on the calling thread for the given time. This lets async calls, and
    // whatever the window or job posts, happen between the test's checks.
    void dispatchFor (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** A multi map of noise in every track (three sounds of 1 MB a track): read slowly enough to be watched. */
    juce::File writeNoisyMap (const ScratchFolder& folder)
    {
        // The harness only supplies tracks to write into the map; the loaded processor under test
        // never sees it.
        ProcessorHarness source;
        juce::Random random (7);

        // Each sound is 2 channels × 131072 frames of 4-byte floats, which is 1 MiB. Its path
        // yields item names such as "noise 8-3.wav" for track index 7, sound index 2.
        for (int track = 0; track < EngineLimits::numTracks; ++track)
            for (int i = 0; i < 3; ++i)
                source.addSound (track, ProcessorHarness::makeSound (2, 1 << 17, [&random] (int, int)
                                                                     { return random.nextFloat() - 0.5f; }))
                    .path = "/kit/noise " + juce::String (track + 1) + "-" + juce::String (i + 1) + ".wav";

        const auto file = folder.folder.getChildFile ("noise.PKVT1MultiSoundMap");
        // EXPECT rather than ASSERT, so the file is still returned and the test goes on to report
        // its own failures.
        EXPECT_EQ (SoundMapFile::writeFile (file, source->sequencer.tracks, 0, EngineLimits::numTracks - 1), "");
        return file;
    }

    /** A processor with one sound on track 2, whose data path is the test's folder. */
    struct LoadedProcessor
    {
        LoadedProcessor()
        {
            harness->dataPath = folder.folder.getFullPathName() + juce::File::getSeparatorString();
            harness->requestWaitIntervalMs = 1; // no audio runs: the waits give up at once
            // kept records the sound's address, so keptAsItWas can tell an untouched sound from a
            // replacement with the same count.
            kept = &harness.addSound (2, ProcessorHarness::makeSound (1, 4, [] (int, int) { return 0.5f; }));
        }

        // True only if exactly one sound exists across all tracks, it sits first on track 2, and
        // it is the same object added in the constructor. Any added, removed or replaced sound
        // makes it false.
        bool keptAsItWas()
        {
            int count = 0;

            for (auto& track : harness->sequencer.tracks)
                count += track.getNumSounds();

            return count == 1 && harness->sequencer.tracks[2].getNumSounds() == 1 &&
                   harness->sequencer.tracks[2].sounds[0].get() == kept;
        }

        // folder is declared before harness, so it exists when the constructor reads its path and
        // is destroyed after the harness.
        ScratchFolder folder;
        ProcessorHarness harness;
        TrackSound* kept = nullptr;
    };
} // namespace

TEST (SoundMapDialogs, TheImportReadsOffTheMessageThreadAndItsProgressReachesTheEnd)
{
    SKIP_WITHOUT_DISPLAY();

    LoadedProcessor loaded;
    ImportSeam seam;
    seam.map = writeNoisyMap (loaded.folder);
    int answeredWhileReading = 0;
    std::vector<double> shownProgress;
    juce::StringArray shownItems;
    bool changedWhileReading = false;

    // Each pass queues a call that counts only if the job is still unfinished when it runs. A
    // nonzero count therefore proves the message thread handled messages during the read.
    seam.whileRunning = [&] (ProgressWindow& window, BackgroundJob& job)
    {
        while (! job.isFinished())
        {
            juce::MessageManager::callAsync ([&answeredWhileReading, &job]
                                             { answeredWhileReading += job.isFinished() ? 0 : 1; });
            dispatchFor (2);
            // The window is made to pull the job's state before its shown progress and item are
            // read.
            window.follow();
            shownProgress.push_back (window.getShownProgress());
            shownItems.addIfNotAlreadyThere (window.getShownItem());
            // Once a change is seen it stays recorded, so a change during any pass fails the test.
            changedWhileReading = changedWhileReading || ! loaded.keptAsItWas();
        }

        // A last follow after the job finishes records the final progress and item. It also
        // guarantees shownProgress is not empty when back() is read below.
        window.follow();
        shownProgress.push_back (window.getShownProgress());
        shownItems.addIfNotAlreadyThere (window.getShownItem());
    };

    {
        // The seam is installed only for the import's duration; the scope closes before the
        // checks.
        Notifier::ScopedSeam scoped (seam);
        EXPECT_TRUE (SoundMapCommands::importSoundMap (*loaded.harness, 0, nullptr));
    }

    ASSERT_NE (seam.progressWindow, nullptr) << "the import shows a progress window";
    EXPECT_EQ (seam.title, "Importing Sound Map");
    EXPECT_GT (answeredWhileReading, 0) << "the message thread answered nothing while the map was read";
    EXPECT_FALSE (changedWhileReading) << "a sound changed before the map was read whole";
    // At least one reading strictly between 0 and 1 shows the window tracked the read part-way
    // rather than jumping to the end.
    EXPECT_TRUE (std::any_of (shownProgress.begin(), shownProgress.end(), [] (double p) { return p > 0.0 && p < 1.0; }))
        << "the window shows the read part done";
    EXPECT_TRUE (std::is_sorted (shownProgress.begin(), shownProgress.end()));
    EXPECT_EQ (shownProgress.back(), 1.0);
    // The name writeNoisyMap gives the third sound of track index 7.
    EXPECT_TRUE (shownItems.contains ("Track 8: noise 8-3.wav")) << shownItems.joinIntoString (", ");
    EXPECT_TRUE (seam.messages.isEmpty()) << seam.messages.joinIntoString ("\n");

    // Every track holds the map's three sounds, so the kept sound on track 2 was replaced.
    for (auto& track : loaded.harness->sequencer.tracks)
        EXPECT_EQ (track.getNumSounds(), 3);
}

TEST (SoundMapDialogs, ACancelledImportChangesNoSound)
{
    SKIP_WITHOUT_DISPLAY();

    LoadedProcessor loaded;
    ImportSeam seam;
    seam.map = writeNoisyMap (loaded.folder);
    bool finishedBeforeCancel = true;

    seam.whileRunning = [&] (ProgressWindow& window, BackgroundJob& job)
    {
        // Waits until the read has started, so the cancel arrives mid-read. If the job finishes
        // first, finishedBeforeCancel stays true and the test fails instead of passing trivially.
        while (job.getProgress() == 0.0 && ! job.isFinished())
            dispatchFor (1);

        finishedBeforeCancel = job.isFinished();
        window.getCancelButton().triggerClick();
        // Gives the message thread time to act on the click before runProgress returns.
        dispatchFor (10);
    };

    {
        Notifier::ScopedSeam scoped (seam);
        // A cancelled import reports false.
        EXPECT_FALSE (SoundMapCommands::importSoundMap (*loaded.harness, 0, nullptr));
    }

    ASSERT_FALSE (finishedBeforeCancel) << "the import ended before it could be cancelled";
    EXPECT_TRUE (loaded.keptAsItWas());
    EXPECT_TRUE (seam.messages.isEmpty()) << seam.messages.joinIntoString ("\n");
}

// The reader tells how far it has read at every sound and block of data, and a read told to stop ends with no
// tracks and no error.
TEST (SoundMapFile, AReadTellsItsProgressAndStopsWhenAsked)
{
    ScratchFolder folder;
    const auto file = writeNoisyMap (folder);

    std::vector<double> fractions;
    juce::StringArray items;
    // A callback that returns true lets the read continue to the end.
    const auto whole = SoundMapFile::readFile (file, 0,
                                               [&] (double fraction, const juce::String& item)
                                               {
                                                   fractions.push_back (fraction);
                                                   items.addIfNotAlreadyThere (item);
                                                   return true;
                                               });

    ASSERT_TRUE (whole.succeeded()) << whole.error;
    EXPECT_FALSE (whole.stopped);
    EXPECT_TRUE (std::is_sorted (fractions.begin(), fractions.end()));
    ASSERT_FALSE (fractions.empty());
    EXPECT_GT (fractions.front(), 0.0);
    EXPECT_GT (fractions.back(), 0.95);
    EXPECT_LE (fractions.back(), 1.0);
    // One distinct item per sound written, three a track.
    EXPECT_EQ (items.size(), 24);
    EXPECT_EQ (items[0], "Track 1: noise 1-1.wav");

    // The callback returns false on its stopAt-th call. Stopping at the first call, mid-read, and
    // at the last call a whole read makes all still give a stopped result, with exactly stopAt
    // calls.
    for (int stopAt : { 1, 10, (int) fractions.size() })
    {
        SCOPED_TRACE (stopAt);
        int calls = 0;
        const auto stopped =
            SoundMapFile::readFile (file, 0, [&] (double, const juce::String&) { return ++calls < stopAt; });

        EXPECT_FALSE (stopped.succeeded());
        EXPECT_TRUE (stopped.stopped);
        EXPECT_TRUE (stopped.error.isEmpty()) << stopped.error;
        EXPECT_EQ (calls, stopAt);

        // A stopped read keeps none of what it had read.
        for (auto& track : stopped.tracks)
            EXPECT_TRUE (track.sounds.empty());
    }
}
