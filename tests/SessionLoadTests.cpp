// A session's sounds named by their files load off the message thread: loading the state returns with every such
// sound waiting for its file; the rate converter then reads them on its own thread while the window counts them
// to the end, each sound plays from the block after its data arrived, and the files that failed get one message
// once the last sound is done.

#include "EditorFixture.h"
#include "MessageRecorder.h"
#include "SessionSoundFixtures.h"
#include "SoundTestHelpers.h"
#include "ui/sounds/SoundLoadStatus.h"

#include <thread>

namespace
{
    constexpr double fileRate = 48000.0; // not the processor's: every sound is converted as it loads
    constexpr int fileFrames = 24000;
    constexpr int blockSize = 64;

    /** Run with the converter's own look budget, and with one that lets each look queue a single sound, as a
        busy machine's looks do when they run over their time. */
    class SessionLoad : public ::testing::TestWithParam<double>
    {
    protected:
        SessionLoad()
        {
            harness->fullScreenMode = false;
            harness->dataFolderMessage = {};
            harness->rateConverter.setLookBudget (GetParam());
        }

        std::vector<juce::File> writeFiles (int count)
        {
            std::vector<juce::File> files;

            for (int i = 0; i < count; ++i)
            {
                juce::AudioBuffer<float> samples (2, fileFrames);

                for (int channel = 0; channel < 2; ++channel)
                    for (int frame = 0; frame < fileFrames; ++frame)
                        samples.setSample (channel, frame, 0.5f * std::sin ((float) frame * 0.01f * (float) (i + 1)));

                files.push_back (SessionSoundFixtures::writeWav (
                    scratch.folder.getChildFile ("Sound " + juce::String (i + 1) + ".wav"), samples, fileRate));
            }

            return files;
        }

        void load (const juce::MemoryBlock& state) { harness->setStateInformation (state.getData(), (int) state.getSize()); }

        int numSounds()
        {
            int count = 0;

            for (auto& track : harness->sequencer.tracks)
                count += track.getNumSounds();

            return count;
        }

        int playingSounds()
        {
            int count = 0;

            for (auto& track : harness->sequencer.tracks)
                for (auto& sound : track.sounds)
                    count += sound->activeSamples().getNumSamples() > 0 ? 1 : 0;

            return count;
        }

        /** What the message thread sees after one look of the converter, one audio block and one editor tick. */
        struct Step
        {
            SoundRateConverter::Progress progress;
            int playing = 0;
            size_t messages = 0;
            bool statusShown = false;
            juce::String statusText;
            bool progressHeldStill = true; // the worker moved on neither before nor while the editor looked
        };

        /** Runs the message thread's side of the load, as its timers would, until the converter is idle. */
        std::vector<Step> runUntilLoaded()
        {
            std::vector<Step> steps;
            auto& converter = harness->rateConverter;
            constexpr int maxSteps = 200000; // a thousand times what the load needs

            for (int i = 0; i < maxSteps; ++i)
            {
                converter.update();
                harness.processBlock (blockSize); // takes the swaps of the sounds just put in

                Step step;
                step.progress = converter.getProgress();
                step.playing = playingSounds();

                if (editor != nullptr)
                {
                    editor->timerCallback();
                    step.statusShown = editor->soundLoadStatus.isVisible();
                    step.statusText = editor->soundLoadStatus.getText();

                    const auto after = converter.getProgress();
                    step.progressHeldStill = after.done == step.progress.done && after.total == step.progress.total
                                             && after.currentFile == step.progress.currentFile;
                }

                step.messages = recorder.messages.size();
                steps.push_back (step);

                if (! converter.isBusy())
                    break;

                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            EXPECT_FALSE (converter.isBusy()) << "the sounds did not load";
            return steps;
        }

        ProcessorHarness harness;
        ScratchFolder scratch;
        MessageRecorder recorder;
        std::unique_ptr<PeloxKvt1AudioProcessorEditor> editor;
    };
} // namespace

// Four files named three times each by four tracks: loading the state reads no file; the twelve sounds then
// arrive one by one, each playing from the block after its arrival, the count never going back, until all
// twelve play at the processor's rate.
TEST_P (SessionLoad, TheStateLoadsAtOnceAndItsSoundsArriveOneByOne)
{
    const auto files = writeFiles (4);
    load (SessionSoundFixtures::stateNaming (files, 3));

    ASSERT_EQ (numSounds(), 12);

    for (auto& track : harness->sequencer.tracks)
        for (auto& sound : track.sounds)
        {
            EXPECT_TRUE (sound->awaitingLoad);
            EXPECT_FALSE (sound->isSwapRequested());
            EXPECT_EQ (sound->loadingSamples().getNumSamples(), 0);
            EXPECT_EQ (sound->activeSamples().getNumSamples(), 0);
        }

    EXPECT_EQ (harness->rateConverter.getProgress().total, 0);

    const auto steps = runUntilLoaded();
    ASSERT_FALSE (steps.empty());
    int lastDone = 0, lastTotal = 0;

    // A look at the sounds that runs over its time (a busy machine) queues the rest on the next one, so the total
    // may grow while the first sounds load; neither count ever goes back.
    for (const auto& step : steps)
    {
        EXPECT_GE (step.progress.total, lastTotal);
        EXPECT_LE (step.progress.total, 12);
        EXPECT_GE (step.progress.done, lastDone);
        EXPECT_EQ (step.playing, step.progress.done) << "a sound waits for others before it plays";
        lastDone = step.progress.done;
        lastTotal = step.progress.total;
    }

    EXPECT_EQ (steps.back().progress.total, 12);
    EXPECT_EQ (steps.back().progress.done, 12);
    const auto expectedFrames = (int) SoundResampler::convertedLength (fileFrames, fileRate, harness.sampleRate);

    for (auto& track : harness->sequencer.tracks)
        for (auto& sound : track.sounds)
        {
            EXPECT_FALSE (sound->awaitingLoad);
            EXPECT_EQ (sound->activeSamples().getNumChannels(), 2);
            EXPECT_EQ (sound->activeSamples().getNumSamples(), expectedFrames);
            EXPECT_EQ (sound->sampleRate, (float) harness.sampleRate);
        }
}

// Under an open editor: a state of two good files, two corrupt ones and a missing container, each named twice. The
// status box shows the count while sounds load and goes at the end; no message comes while sounds load, and one
// message naming the three files comes right after the last one, and only once.
TEST_P (SessionLoad, TheWindowCountsTheSoundsAndTheFailuresComeOnceAfterTheEnd)
{
    editor = std::make_unique<PeloxKvt1AudioProcessorEditor> (*harness);
    editor->timerCallback();

    auto files = writeFiles (2);
    const auto corrupt1 = scratch.write ("corrupt 1.wav", wavBytes (1, 44100, 16, 2000000, 64));
    const auto missing = scratch.folder.getChildFile ("gone.peloxsound");
    const auto corrupt2 = scratch.write ("corrupt 2.wav", wavBytes (1, 44100, 16, 2000000, 64));
    files.push_back (corrupt1);
    files.push_back (missing);
    files.push_back (corrupt2);
    load (SessionSoundFixtures::stateNaming (files, 2));

    const auto steps = runUntilLoaded();
    ASSERT_FALSE (steps.empty());

    int loadingSteps = 0;
    EXPECT_EQ (steps.back().progress.total, 10);

    for (const auto& step : steps)
    {
        EXPECT_LE (step.progress.total, 10); // the rest may be queued on a later look on a busy machine
        const bool loading = step.progress.done < step.progress.total;
        loadingSteps += loading ? 1 : 0;

        if (step.progress.done < 10)
            EXPECT_EQ (step.messages, 0u) << "a message came before the sounds had loaded";

        // The counts move only on this thread; the file being read moves on with the workers while the editor
        // looks, so the whole text is compared only when it stood still meanwhile.
        EXPECT_EQ (step.statusShown, loading);

        if (step.progressHeldStill)
            EXPECT_EQ (step.statusText, SoundLoadStatus::textFor (step.progress));
        else
            EXPECT_TRUE (step.statusText.startsWith (SoundLoadStatus::textFor ({ step.progress.done, step.progress.total, {} })))
                << step.statusText;
    }

    EXPECT_GT (loadingSteps, 0) << "the window was never seen while the sounds loaded";

    EXPECT_EQ (steps.back().progress.done, 10);
    EXPECT_FALSE (steps.back().statusShown);
    ASSERT_EQ (recorder.messages.size(), 1u);
    EXPECT_EQ (recorder.messages[0].title, SoundLoadReport::mixedTitle);
    const auto lines = juce::StringArray::fromLines (recorder.messages[0].text);
    ASSERT_EQ (lines.size(), 4);
    EXPECT_EQ (lines[0], "3 sound files of the session did not load:");
    EXPECT_EQ (lines[1], corrupt1.getFullPathName() + ": The audio file loaded is corrupted.");
    EXPECT_EQ (lines[2], missing.getFullPathName() + ": Error Loading File: format not recognized!");
    EXPECT_EQ (lines[3], corrupt2.getFullPathName() + ": The audio file loaded is corrupted.");
    EXPECT_EQ (playingSounds(), 4);

    for (int tick = 0; tick < 3; ++tick)
        editor->timerCallback();

    EXPECT_EQ (recorder.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P (LookBudget, SessionLoad, ::testing::Values (20.0, 0.0),
                          [] (const auto& info) { return info.param > 0.0 ? "Usual" : "OneSoundALook"; });

// The status box's text: the sound being read (the one after those done) of all queued, and its file's name.
TEST (SoundLoadStatusText, CountsTheSoundBeingReadAndNamesItsFile)
{
    const juce::File file ("/sounds/Kick 01.wav");
    const struct
    {
        SoundRateConverter::Progress progress;
        const char* text;
    } cases[] = {
        { { 0, 0, {} }, "" },
        { { 0, 400, file }, "Loading sounds 1 of 400\nKick 01.wav" },
        { { 11, 400, file }, "Loading sounds 12 of 400\nKick 01.wav" },
        { { 399, 400, {} }, "Loading sounds 400 of 400" },
        { { 400, 400, file }, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SoundLoadStatus::textFor (c.progress), c.text) << c.progress.done << " of " << c.progress.total;
}

// A session naming a sound file that is gone, or a file no format reads, says so once, naming each file, after the
// sounds have loaded; the sounds that did load play.
TEST_P (SessionLoad, AFileThatIsGoneOrNoAudioIsToldOnce)
{
    editor = std::make_unique<PeloxKvt1AudioProcessorEditor> (*harness);
    editor->timerCallback();

    auto files = writeFiles (1);
    const auto gone = scratch.folder.getChildFile ("gone.wav");
    const auto text = scratch.folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not a sound"));
    files.push_back (gone);
    files.push_back (text);
    load (SessionSoundFixtures::stateNaming (files, 1));

    const auto steps = runUntilLoaded();
    ASSERT_FALSE (steps.empty());
    EXPECT_EQ (steps.back().progress.done, 3);
    ASSERT_EQ (recorder.messages.size(), 1u);
    EXPECT_EQ (recorder.messages[0].title, "Error Loading File");
    const auto lines = juce::StringArray::fromLines (recorder.messages[0].text);
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "2 sound files of the session did not load:");
    EXPECT_EQ (lines[1], gone.getFullPathName() + ": The file does not exist.");
    EXPECT_EQ (lines[2], text.getFullPathName() + ": The file is not an audio file the program can read.");
    EXPECT_EQ (playingSounds(), 1);
}
