// The sounds a loaded state (a session) names but cannot load: collected while the state loads, and shown as one
// message naming the files once an editor exists; the standalone program reads its state before its window is
// built.

#include "EditorFixture.h"
#include "MessageRecorder.h"
#include "SoundTestHelpers.h"
#include "StateStreamBuilder.h"

namespace
{
    constexpr int newestVersion = 20;

    class SessionSoundReport : public ::testing::Test
    {
    protected:
        SessionSoundReport()
        {
            if (harness->formatManager.getNumKnownFormats() == 0)
                harness->formatManager.registerBasicFormats();

            harness->fullScreenMode = false;
            harness->dataFolderMessage = {};
        }

        /** A WAV file whose header claims more frames than the file holds. */
        juce::File corruptFile (const juce::String& name) const
        {
            return scratch.write (name, wavBytes (1, 44100, 16, 2000000, 64));
        }

        void loadState (const StateModel& model)
        {
            const auto state = buildStateStream (model, newestVersion);
            harness->setStateInformation (state.getData(), (int) state.getSize());
            harness->rateConverter.finishAll(); // the sounds load off the message thread
        }

        static void name (StateModel& model, int track, const juce::File& file)
        {
            SoundModel sound;
            sound.path = file.getFullPathName();
            model.tracks[track].sounds.push_back (sound);
        }

        void openEditor() { editor = std::make_unique<PeloxKvt1AudioProcessorEditor> (*harness); }

        ProcessorHarness harness;
        ScratchFolder scratch;
        MessageRecorder recorder;
        std::unique_ptr<PeloxKvt1AudioProcessorEditor> editor;
    };
} // namespace

// Eight tracks of two sounds, each naming a corrupt file: nothing is shown while only the processor exists; the
// editor's first tick shows one message naming the first five files with their reason and counting the eleven
// others, and shows it only once.
TEST_F (SessionSoundReport, OneMessageWaitsForTheEditorAndNamesTheFirstFiles)
{
    StateModel model;
    model.fullScreenMode = false;
    juce::StringArray paths;

    for (int track = 0; track < EngineLimits::numTracks; ++track)
    {
        for (int sound = 0; sound < 2; ++sound)
        {
            const auto file = corruptFile ("track" + juce::String (track) + "-sound" + juce::String (sound) + ".wav");
            name (model, track, file);
            paths.add (file.getFullPathName());
        }
    }

    loadState (model);

    EXPECT_TRUE (recorder.messages.empty());

    for (auto& track : harness->sequencer.tracks)
    {
        ASSERT_EQ (track.getNumSounds(), 2);

        for (auto& sound : track.sounds)
            EXPECT_EQ (sound->loadingSamples().getNumSamples(), 0);
    }

    openEditor();
    editor->timerCallback();

    ASSERT_EQ (recorder.messages.size(), 1u);
    EXPECT_EQ (recorder.messages[0].icon, Notifier::Icon::warning);
    EXPECT_EQ (recorder.messages[0].title, "Corrupt file Audio");

    juce::StringArray expected { "16 sound files of the session did not load:" };

    for (int i = 0; i < 5; ++i)
        expected.add (paths[i] + ": The audio file loaded is corrupted.");

    expected.add ("and 11 more.");
    EXPECT_EQ (juce::StringArray::fromLines (recorder.messages[0].text), expected);

    editor->timerCallback();
    editor->timerCallback();
    EXPECT_EQ (recorder.messages.size(), 1u);
}

// A state loaded while the editor exists: its failures of every kind come in one message at the editor's next
// tick, each file once however many sounds name it, under a title of their own when their kinds differ. A state
// that loads cleanly afterwards shows nothing, and a sound loaded on its own still gets its message at once.
TEST_F (SessionSoundReport, AStateLoadedUnderTheEditorGetsOneMessageAfterTheLoad)
{
    openEditor();
    editor->timerCallback();
    recorder.messages.clear();

    const auto corrupt = corruptFile ("corrupt.wav");
    const auto tooLong = scratch.write ("long.wav", wavBytes (1, 1, 16, 2 * 700, 2 * 700)); // 700 s at 1 Hz
    const auto missingContainer = scratch.folder.getChildFile ("gone.peloxsound");

    StateModel model;
    model.fullScreenMode = false;
    name (model, 0, corrupt);
    name (model, 0, tooLong);
    name (model, 3, corrupt);
    name (model, 5, missingContainer);

    loadState (model);
    editor->timerCallback();

    ASSERT_EQ (recorder.messages.size(), 1u);
    EXPECT_EQ (recorder.messages[0].title, "Sounds Not Loaded");
    juce::StringArray expected { "3 sound files of the session did not load:" };
    expected.add (corrupt.getFullPathName() + ": The audio file loaded is corrupted.");
    expected.add (tooLong.getFullPathName() +
                  ": The audio file is too long: 700 seconds; the longest sound is 600 seconds.");
    expected.add (missingContainer.getFullPathName() + ": Error Loading File: format not recognized!");
    EXPECT_EQ (juce::StringArray::fromLines (recorder.messages[0].text), expected);

    StateModel clean;
    clean.fullScreenMode = false;
    loadState (clean);
    editor->timerCallback();
    EXPECT_EQ (recorder.messages.size(), 1u);

    TrackSound sound;
    EXPECT_FALSE (harness->loadSoundFile (corrupt, &sound, 0));
    ASSERT_EQ (recorder.messages.size(), 2u);
    EXPECT_EQ (recorder.messages[1].title, "Corrupt file Audio");
    EXPECT_EQ (recorder.messages[1].text, "The audio file loaded is corrupted.\n" + corrupt.getFullPathName());
}

// A state cut short loads as far as it goes and says so once an editor shows it, with the bytes it held; a whole
// state of any length says nothing, nor does one cut exactly where an older version's stream ends.
TEST_F (SessionSoundReport, AStateCutShortIsToldOnceAfterItLoads)
{
    StateModel model;
    model.fullScreenMode = false;
    name (model, 2, scratch.write ("a.wav", wavBytes (1, 44100, 16, 64, 64)));
    const auto whole = buildStateStream (model, newestVersion);

    struct Case
    {
        const char* what;
        size_t bytes;
        bool told;
    };

    const Case cases[] = {
        { "the whole state", whole.getSize(), false },
        { "one byte short", whole.getSize() - 1, true },
        { "cut inside its third track", whole.getSize() / 2, true },
        { "its header and version only", std::strlen (StateStreamFormat::headerText) + 1 + 4, true },
    };

    openEditor();
    editor->timerCallback();
    recorder.messages.clear();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        harness->setStateInformation (whole.getData(), (int) c.bytes);
        harness->rateConverter.finishAll();
        editor->timerCallback();
        editor->timerCallback();

        if (! c.told)
        {
            EXPECT_TRUE (recorder.messages.empty());
            continue;
        }

        ASSERT_EQ (recorder.messages.size(), 1u) << "told once";
        EXPECT_EQ (recorder.messages[0].title, "Session cut short");
        EXPECT_TRUE (recorder.messages[0].text.contains ("ended after " + juce::String ((juce::int64) c.bytes) +
                                                         " bytes"))
            << recorder.messages[0].text;
        recorder.messages.clear();
    }

    // A first-version state ends where its layout ends: nothing is missing from it.
    const auto first = buildStateStream (model, 1);
    harness->setStateInformation (first.getData(), (int) first.getSize());
    editor->timerCallback();
    EXPECT_TRUE (recorder.messages.empty());
}
