// The sound map export on its own thread under its progress window: the message thread answers meanwhile, the
// progress reaches the end, Cancel leaves nothing behind and the file of the same name as it was, and a failure
// is told once with the file and the reason.

#include "EditorFixture.h"
#include "ProcessorHarness.h"
#include "ScriptedModalSeam.h"
#include "SoundTestHelpers.h"

#include "engine/platform/BackgroundJob.h"
#include "engine/sounds/SoundMapFile.h"
#include "ui/controls/ProgressWindow.h"
#include "ui/sounds/SoundMapCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <sys/resource.h>

namespace
{
    constexpr int allTracksItem = 5;

    /** Answers the options window with "All Tracks" and the chooser with target; runProgress is the test's. */
    struct ExportSeam : ScriptedModalSeam
    {
        ExportSeam() { answerDialog (1); }

        int runDialog (juce::AlertWindow& dialog) override
        {
            if (auto* tracks = dialog.getComboBoxComponent ("Tracks"))
                tracks->setSelectedId (allTracksItem, juce::dontSendNotification);

            return ScriptedModalSeam::runDialog (dialog);
        }

        juce::File chooseFileToSave (const juce::String&, const juce::File&, const juce::String&) override
        {
            return target;
        }

        void runProgress (juce::AlertWindow& window, BackgroundJob& job) override
        {
            progressWindow = dynamic_cast<ProgressWindow*> (&window);
            ASSERT_NE (progressWindow, nullptr);
            whileRunning (*progressWindow, job);
        }

        /** What the test does while the job runs; by default waits for it as the modal loop does. */
        std::function<void (ProgressWindow&, BackgroundJob&)> whileRunning =
            [this] (ProgressWindow& w, BackgroundJob& j) { Notifier::ModalSeam::runProgress (w, j); };

        juce::File target;
        ProgressWindow* progressWindow = nullptr;
    };

    /** Runs the message loop for a moment, as the modal loop does. */
    void dispatchFor (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** A processor with noise in two tracks: some megabytes of data that compress slowly, so the export lasts
        long enough to be watched. */
    struct NoisyProcessor
    {
        NoisyProcessor()
        {
            harness->dataPath = folder.folder.getFullPathName() + juce::File::getSeparatorString();
            harness->requestWaitIntervalMs = 1; // no audio runs: the waits give up at once
            juce::Random random (31);

            for (int track : { 1, 6 })
            {
                auto sound = ProcessorHarness::makeSound (2, noisyFrames,
                                                          [&random] (int, int) { return random.nextFloat() - 0.5f; });
                sound->path = "/kit/noise" + juce::String (track) + ".wav";
                harness.addSound (track, std::move (sound));
            }
        }

        static constexpr int noisyFrames = 1 << 18; // 2 MB a sound

        ScratchFolder folder;
        ProcessorHarness harness;
    };
} // namespace

TEST (SoundMapDialogs, TheExportRunsOffTheMessageThreadAndItsProgressReachesTheEnd)
{
    SKIP_WITHOUT_DISPLAY();

    NoisyProcessor loaded;
    juce::MemoryOutputStream expected;
    ASSERT_TRUE (SoundMapFile::writeCompressed (expected, loaded.harness->sequencer.tracks, 0, 7));

    ExportSeam seam;
    seam.target = loaded.folder.folder.getChildFile ("kit.PKVT1MultiSoundMap");
    int answeredWhileRunning = 0;
    std::vector<double> shownProgress;
    double finalProgress = 0.0;
    juce::String finalItem;

    seam.whileRunning = [&] (ProgressWindow& window, BackgroundJob& job)
    {
        while (! job.isFinished())
        {
            // A message posted now is served while the export goes on: the message thread is free.
            juce::MessageManager::callAsync ([&answeredWhileRunning, &job]
                                             { answeredWhileRunning += job.isFinished() ? 0 : 1; });
            dispatchFor (5);
            shownProgress.push_back (window.getShownProgress());

        }

        window.follow();
        finalProgress = window.getShownProgress();
        finalItem = window.getShownItem();
    };

    {
        Notifier::ScopedSeam scoped (seam);
        SoundMapCommands::exportSoundMap (*loaded.harness, 0, nullptr);
    }

    ASSERT_NE (seam.progressWindow, nullptr) << "the export shows a progress window";
    EXPECT_GT (answeredWhileRunning, 0);
    EXPECT_TRUE (std::any_of (shownProgress.begin(), shownProgress.end(), [] (double p) { return p > 0.0 && p < 1.0; }))
        << "the window shows the export part done";
    EXPECT_TRUE (std::is_sorted (shownProgress.begin(), shownProgress.end()));
    EXPECT_EQ (finalProgress, 1.0);
    EXPECT_EQ (finalItem, "Track 7: noise6.wav");
    EXPECT_EQ (seam.messages, juce::StringArray ("OK|File Exported!"));

    juce::MemoryBlock written;
    ASSERT_TRUE (seam.target.loadFileAsData (written));
    EXPECT_EQ (written, expected.getMemoryBlock());
}

TEST (SoundMapDialogs, TheProgressWindowFollowsItsJobToTheEnd)
{
    SKIP_WITHOUT_DISPLAY();

    std::atomic<bool> release { false };
    BackgroundJob job ("test job",
                       [&release] (BackgroundJob& self)
                       {
                           self.setProgress (0.25);
                           self.setCurrentItem ("Track 2: kick.wav");

                           while (! release.load())
                               juce::Thread::sleep (1);

                           self.setProgress (1.0);
                           self.setCurrentItem ("Track 8: hat.wav");
                       });

    ProgressWindow window ("Exporting Sound Map", "kit.PKVT1MultiSoundMap", job, nullptr);
    job.start();

    // The job sets its part done and its item one after the other: both are needed before the window follows.
    while (job.getProgress() < 0.25 || job.getCurrentItem().isEmpty())
        juce::Thread::sleep (1);

    window.follow();
    EXPECT_EQ (window.getShownProgress(), 0.25);
    EXPECT_EQ (window.getShownItem(), "Track 2: kick.wav");

    release = true;
    job.waitUntilFinished();
    window.follow();
    EXPECT_EQ (window.getShownProgress(), 1.0);
    EXPECT_EQ (window.getShownItem(), "Track 8: hat.wav");
    EXPECT_FALSE (job.isCancelled());
}

TEST (SoundMapDialogs, ACancelledExportLeavesNoFileAndKeepsTheOldOne)
{
    SKIP_WITHOUT_DISPLAY();

    for (const bool oldFileThere : { false, true })
    {
        SCOPED_TRACE (oldFileThere ? "a file of that name was there" : "no file of that name");
        NoisyProcessor loaded;
        const juce::MemoryBlock oldMap ("old map", 7);
        ExportSeam seam;
        seam.target = loaded.folder.folder.getChildFile ("kit.PKVT1MultiSoundMap");

        if (oldFileThere)
            loaded.folder.write (seam.target.getFileName(), oldMap);

        double progressAtCancel = 0.0;
        bool finishedBeforeCancel = true;

        seam.whileRunning = [&] (ProgressWindow& window, BackgroundJob& job)
        {
            while (job.getProgress() == 0.0 && ! job.isFinished())
                dispatchFor (1);

            // Part of the file is written beside the target now; Cancel is pressed as a user presses it.
            finishedBeforeCancel = job.isFinished();
            progressAtCancel = job.getProgress();
            window.getCancelButton().triggerClick();
            dispatchFor (10);
        };

        {
            Notifier::ScopedSeam scoped (seam);
            SoundMapCommands::exportSoundMap (*loaded.harness, 0, nullptr);
        }

        ASSERT_FALSE (finishedBeforeCancel) << "the export ended before it could be cancelled";
        EXPECT_LT (progressAtCancel, 1.0);
        EXPECT_TRUE (seam.messages.isEmpty()) << seam.messages.joinIntoString ("\n");

        const auto files = loaded.folder.folder.findChildFiles (juce::File::findFiles, true);
        EXPECT_EQ (files.size(), oldFileThere ? 1 : 0) << "no partial file is left";

        if (oldFileThere)
        {
            juce::MemoryBlock kept;
            ASSERT_TRUE (seam.target.loadFileAsData (kept));
            EXPECT_EQ (kept, oldMap);
        }
    }
}

TEST (SoundMapDialogs, AFailedExportIsToldOnceWithTheFileAndTheReason)
{
    SKIP_WITHOUT_DISPLAY();

    NoisyProcessor loaded;
    const auto notAFolder = loaded.folder.write ("not a folder", juce::MemoryBlock ("x", 1));
    const auto readOnly = loaded.folder.folder.getChildFile ("read only");
    readOnly.createDirectory();
    readOnly.setReadOnly (true);
    const bool permissionsHold = ! readOnly.getChildFile ("probe").create().wasOk();

    struct Case
    {
        juce::File file;
        const char* reason;
    };

    std::vector<Case> cases { { loaded.folder.folder.getChildFile ("missing/kit.PKVT1MultiSoundMap"),
                                "No such file or directory" },
                              { notAFolder.getChildFile ("kit.PKVT1MultiSoundMap"), "Not a directory" } };

    if (permissionsHold) // a user with every right (root) writes into any folder
        cases.push_back ({ readOnly.getChildFile ("kit.PKVT1MultiSoundMap"), "Permission denied" });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.reason);
        ExportSeam seam;
        seam.target = c.file;

        {
            Notifier::ScopedSeam scoped (seam);
            SoundMapCommands::exportSoundMap (*loaded.harness, 0, nullptr);
        }

        EXPECT_EQ (seam.messages,
                   juce::StringArray ("Error Creating File!|" + c.file.getFullPathName() + "\n\n" + c.reason));
        EXPECT_FALSE (c.file.exists());
    }

    readOnly.setReadOnly (false);
}

namespace
{
    /** The scheduling niceness of this process's thread of the given name, or -100 when there is none. */
    int nicenessOfThread (const juce::String& name)
    {
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            if (task.getChildFile ("comm").loadFileAsString().trim() == name)
            {
                // The fields after the command's closing parenthesis: the niceness is the 17th of them.
                const auto fields = juce::StringArray::fromTokens (
                    task.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false), " ", {});
                return fields.size() > 17 ? fields[17].getIntValue() : -100;
            }

        return -100;
    }
} // namespace

// The export writes the sounds from where they lie, with no copy of them first: they stay held until everything is
// written, the message thread answers meanwhile, and the export's thread runs at the program's own priority.
TEST (SoundMapDialogs, TheSoundsAreWrittenFromWhereTheyLieHeldUntilTheFileIsWritten)
{
    SKIP_WITHOUT_DISPLAY();

    // 64 MB of silence: written fast, long enough to watch.
    ScratchFolder folder;
    ProcessorHarness harness;
    harness->requestWaitIntervalMs = 1;
    constexpr int frames = 1 << 21;

    for (int track : { 0, 3, 5, 7 })
        harness.addSound (track, ProcessorHarness::makeSound (2, frames, [] (int, int) { return 0.0f; })).path =
            "/kit/silence" + juce::String (track) + ".wav";

    juce::MemoryOutputStream expected;
    ASSERT_TRUE (SoundMapFile::writeCompressed (expected, harness->sequencer.tracks, 0, 7));

    ExportSeam seam;
    seam.target = folder.folder.getChildFile ("kit.PKVT1MultiSoundMap");
    int answeredWhileWriting = 0, releasedBeforeTheEnd = 0;
    int exportNiceness = -100;

    seam.whileRunning = [&] (ProgressWindow&, BackgroundJob& job)
    {
        while (! job.isFinished())
        {
            // The hold ends after the last of the data was told written, just before the job ends.
            juce::MessageManager::callAsync (
                [&]
                {
                    const auto progress = job.getProgress();
                    const bool held = harness->isSoundDataHeld();

                    if (! job.isFinished() && progress > 0.0 && progress < 1.0)
                    {
                        answeredWhileWriting += 1;
                        releasedBeforeTheEnd += held ? 0 : 1;
                    }
                });

            if (exportNiceness == -100)
                exportNiceness = nicenessOfThread ("Map export");

            dispatchFor (1);
        }
    };

    {
        Notifier::ScopedSeam scoped (seam);
        SoundMapCommands::exportSoundMap (*harness, 0, nullptr);
    }

    EXPECT_GT (answeredWhileWriting, 0) << "the message thread answered nothing while the sounds were written";
    EXPECT_EQ (releasedBeforeTheEnd, 0) << "the sounds were released before they were written";
    EXPECT_FALSE (harness->isSoundDataHeld()) << "the sounds are released once written";
    EXPECT_EQ (exportNiceness, getpriority (PRIO_PROCESS, 0)) << "the export runs at the program's own priority";
    EXPECT_EQ (seam.messages, juce::StringArray ("OK|File Exported!"));

    juce::MemoryBlock written;
    ASSERT_TRUE (seam.target.loadFileAsData (written));
    EXPECT_EQ (written, expected.getMemoryBlock());
}

TEST (SoundMapFile, TakingTheSettingsCopiesNoSampleDataAndTheCopyIsExact)
{
    ProcessorHarness harness;
    auto& sound =
        harness.addSound (2, ProcessorHarness::makeSound (2, 1000, [] (int c, int f) { return (float) (c + f); }));
    sound.path = "/kit/ramp.wav";
    sound.pan = 0.25f;

    auto snapshot = SoundMapFile::takeSettings (harness->sequencer.tracks, 2, 2);
    ASSERT_EQ (snapshot.tracks.size(), 1u);
    ASSERT_EQ (snapshot.tracks[0].sounds.size(), 1u);
    const auto dataBytes = snapshot.dataBytes();
    EXPECT_EQ (snapshot.tracks[0].sounds[0].samples.getNumChannels(), 0) << "no sample data taken yet";

    // The sound's data changes before the copy: the copy holds it as it is then.
    sound.buffers[sound.activeBuffer].setSample (1, 999, -1.0f);
    std::vector<juce::int64> told;
    ASSERT_TRUE (SoundMapFile::copySamples (snapshot,
                                            [&told] (juce::int64 bytes, const juce::String& item)
                                            {
                                                told.push_back (bytes);
                                                EXPECT_EQ (item, "Track 3: ramp.wav");
                                                return true;
                                            }));

    const auto& copied = snapshot.tracks[0].sounds[0];
    EXPECT_EQ (copied.source, nullptr);
    EXPECT_EQ (channelsOf (copied.samples), channelsOf (sound.activeSamples()));
    EXPECT_EQ (snapshot.dataBytes(), dataBytes);
    EXPECT_EQ (told, std::vector<juce::int64> { 2 * 1000 * 4 });

    juce::MemoryOutputStream fromSnapshot, fromTracks;
    ASSERT_TRUE (SoundMapFile::writeData (fromSnapshot, snapshot));
    ASSERT_TRUE (SoundMapFile::writeData (fromTracks, harness->sequencer.tracks, 2, 2));
    EXPECT_EQ (fromSnapshot.getMemoryBlock(), fromTracks.getMemoryBlock());

    // A copy asked to stop stops after the sound it is at.
    auto stopped = SoundMapFile::takeSettings (harness->sequencer.tracks, 2, 2);
    EXPECT_FALSE (SoundMapFile::copySamples (stopped, [] (juce::int64, const juce::String&) { return false; }));
}

TEST (SoundMapDialogs, WhileTheSoundsAreHeldARateChangePutsInNothing)
{
    ProcessorHarness harness (44100.0);
    auto& sound = harness.addSound (0, ProcessorHarness::makeSound (1, 4410, [] (int, int f) { return (float) f; }));
    sound.sampleRate = 44100.0f;
    harness->rateConverter.finishAll();

    harness->holdSoundData();
    harness->prepareToPlay (48000.0, 512);

    for (int look = 0; look < 20; ++look)
    {
        harness->rateConverter.update();
        juce::Thread::sleep (2);
    }

    EXPECT_EQ (sound.sampleRate, 44100.0f) << "a sound changed while it was held";
    EXPECT_FALSE (sound.isSwapRequested());
    EXPECT_EQ (sound.activeSamples().getNumSamples(), 4410);

    harness->releaseSoundData();
    harness->rateConverter.finishAll();
    EXPECT_EQ (sound.sampleRate, 48000.0f) << "released, the sound is made at the new rate";
    EXPECT_EQ (sound.newestSamples().getNumSamples(), 4800);
}

TEST (SoundMapDialogs, TheProgressPercentageReadsOverBothPartsOfTheBarInBothLooks)
{
    SKIP_WITHOUT_DISPLAY();

    for (int skinVersion : { 1, 2 })
    {
        LoadedEditor loaded (skinVersion);
        auto* lookAndFeel = loaded.editor->lookAndFeel.get();

        // Far enough along that the percentage lies wholly over the part done, or wholly over the rest.
        for (double progress : { 0.1, 0.9 })
        {
            SCOPED_TRACE ("skin version " + juce::String (skinVersion) + ", progress " + juce::String (progress));
            BackgroundJob job ("test job", [] (BackgroundJob&) {});
            job.setProgress (progress);
            ProgressWindow window ("Exporting Sound Map", "kit.PKVT1MultiSoundMap", job, lookAndFeel);
            window.setLookAndFeel (lookAndFeel);
            window.follow();

            juce::ProgressBar* bar = nullptr;

            for (auto* child : window.getChildren())
                if (auto* found = dynamic_cast<juce::ProgressBar*> (child))
                    bar = found;

            ASSERT_NE (bar, nullptr);

            // The bar moves towards the progress in steps of its own timer.
            dispatchFor (1600);
            const auto picture = window.createComponentSnapshot (bar->getBoundsInParent());
            window.setLookAndFeel (nullptr);

            // The percentage is centred: its pixels against those of the bar beside it, on the same side.
            const int width = picture.getWidth(), height = picture.getHeight();
            const float besideText =
                picture.getPixelAt (progress < 0.5 ? width * 3 / 4 : width / 4, height / 2).getPerceivedBrightness();
            int standingOut = 0;

            for (int y = height / 5; y < height * 4 / 5; ++y)
                for (int x = width * 2 / 5; x < width * 3 / 5; ++x)
                    if (std::abs (picture.getPixelAt (x, y).getPerceivedBrightness() - besideText) > 0.4f)
                        ++standingOut;

            EXPECT_GT (standingOut, 10) << "the percentage is faint against the bar";
        }
    }
}
