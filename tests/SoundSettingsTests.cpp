// The sound settings panel and the sound browser, driven as the user drives them: the track's sound button
// opens the "Sound Settings" window, whose modal loop a scripted seam replaces with the test's clicks; the
// browser's highlighted files go to its preview component one by one. The audio thread's blocks are run by
// hand, so the requests are served and the auditions heard in the rendered output.

#include "EditorFixture.h"
#include "HelpLayout.h"
#include "ScriptedModalSeam.h"
#include "SoundContainerBuilder.h"
#include "SoundTestHelpers.h"

#include "ui/sounds/SoundSettings.h"

#include <gtest/gtest.h>

namespace
{
    using Editor = PeloxKvt1AudioProcessorEditor;

    /** The scripted seam, plus the panel's window (answered by running the test's clicks on the panel) and the
        sound browser (answered by highlighting the scripted files in the preview, then OK or Cancel). */
    struct SoundPanelSeam : ScriptedModalSeam
    {
        struct BrowserAnswer
        {
            std::vector<juce::File> highlights;
            bool ok = true;
            juce::Rectangle<int> resizeTo; // the user's resize of the browser, when not empty
        };

        int runDialog (juce::AlertWindow& dialog) override
        {
            if (dialog.getName() != "Sound Settings")
                return ScriptedModalSeam::runDialog (dialog);

            ++panelWindows;
            windowButtons.clear();

            for (auto* child : dialog.getChildren())
            {
                if (auto* button = dynamic_cast<juce::Button*> (child))
                    windowButtons.add (button->getButtonText());
                else if (auto* panel = dynamic_cast<SoundSettings*> (child); panel != nullptr && onPanel)
                    onPanel (*panel);
            }

            return 1;
        }

        juce::File runFileBrowser (juce::FileChooserDialogBox& dialog, juce::FileBrowserComponent& browser,
                                   const juce::String& patterns, int width, int height) override
        {
            browserSizes.push_back ({ width, height });
            browserTitles.add (dialog.getName());
            const auto chosen = ModalSeam::runFileBrowser (dialog, browser, patterns, width, height);

            if (! lastResize.isEmpty())
                dialog.setSize (lastResize.getWidth(), lastResize.getHeight());

            return chosen;
        }

        juce::File chooseFileToOpen (const juce::String&, const juce::File& folder, const juce::String& patterns,
                                     juce::FilePreviewComponent* preview) override
        {
            browserFolders.push_back (folder);
            browserPatterns = patterns;

            if (browserAnswers.empty())
                return {};

            const auto answer = browserAnswers.front();
            browserAnswers.pop_front();
            lastResize = answer.resizeTo;

            for (auto& file : answer.highlights)
            {
                if (preview != nullptr)
                    preview->selectedFileChanged (file);

                if (afterHighlight)
                    afterHighlight (file);
            }

            return answer.ok && ! answer.highlights.empty() ? answer.highlights.back() : juce::File();
        }

        juce::File chooseFileToSave (const juce::String&, const juce::File&, const juce::String&) override
        {
            return saveAnswer;
        }

        std::function<void (SoundSettings&)> onPanel;
        juce::File saveAnswer;
        std::function<void (const juce::File&)> afterHighlight;
        std::deque<BrowserAnswer> browserAnswers;
        juce::Rectangle<int> lastResize;
        std::vector<juce::File> browserFolders;
        std::vector<std::pair<int, int>> browserSizes;
        juce::String browserPatterns;
        juce::StringArray windowButtons, browserTitles;
        int panelWindows = 0;
    };

    /** A loaded editor whose processor has a data folder and a settings file of the test's own. */
    struct SoundPanelRig
    {
        explicit SoundPanelRig (int skinVersion = 1) : loaded (skinVersion)
        {
            loaded.clearRequests();
            processor().requestWaitIntervalMs = 1; // no audio thread runs: the waits give up at once and serve
            processor().dataPath = juce::File::addTrailingSeparator (scratch.folder.getFullPathName());
            juce::PropertiesFile::Options options;
            processor().settingsFile =
                std::make_unique<juce::PropertiesFile> (scratch.folder.getChildFile ("settings.xml"), options);
            scratch.folder.getChildFile ("Sounds").createDirectory();
        }

        PeloxKvt1AudioProcessor& processor() { return *loaded.harness; }
        Editor& editor() { return *loaded.editor; }
        SequencerTrack& track (int t) { return processor().sequencer.tracks[t]; }

        /** Clicks the track's sound button; the panel's window runs actions on the panel. */
        void openPanel (int t, std::function<void (SoundSettings&)> actions)
        {
            seam.onPanel = std::move (actions);
            editor().buttonClicked (&editor().trackControls[t].soundButton);
        }

        /** A mono WAV file of a tone at the processor's rate. */
        juce::File writeTone (const juce::String& name, double cyclesPerFrame, float amplitude = 0.5f,
                              int numFrames = 2000)
        {
            const auto file = scratch.folder.getChildFile ("Sounds").getChildFile (name);
            file.deleteFile();
            juce::WavAudioFormat wav;
            auto* stream = new juce::FileOutputStream (file);
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 44100.0, 1, 32, {}, 0));

            if (writer == nullptr)
            {
                delete stream;
                ADD_FAILURE() << "no writer for " << name;
                return file;
            }

            writer->writeFromAudioSampleBuffer (makeTone (1, numFrames, cyclesPerFrame, amplitude), 0, numFrames);
            return file;
        }

        TrackSound& addSound (int t, const juce::String& path, int numFrames = 8, float value = 0.25f)
        {
            auto& sound = loaded.harness.addSound (
                t, ProcessorHarness::makeSound (1, numFrames, [value] (int, int) { return value; }));
            sound.path = path;
            return sound;
        }

        ScratchFolder scratch; // outlives the processor, whose settings file is written into it as it goes
        LoadedEditor loaded;
        SoundPanelSeam seam;
        Notifier::ScopedSeam scoped { seam };
    };

    /** True when the left channel of the output is the tone times one gain (not zero) over the tone's frames. */
    ::testing::AssertionResult isToneScaled (const juce::AudioBuffer<float>& output, double cyclesPerFrame,
                                             int numFrames)
    {
        const auto tone = makeTone (1, numFrames, cyclesPerFrame);
        int peak = 0;

        for (int i = 0; i < numFrames; ++i)
            if (std::abs (tone.getSample (0, i)) > std::abs (tone.getSample (0, peak)))
                peak = i;

        const float gain = output.getSample (0, peak) / tone.getSample (0, peak);

        if (! (std::abs (gain) > 0.01f))
            return ::testing::AssertionFailure() << "silent output (gain " << gain << ")";

        // The voice's last frame only interpolates towards the end, so it is left out.
        for (int i = 0; i < numFrames - 1; ++i)
            if (std::abs (output.getSample (0, i) - gain * tone.getSample (0, i)) > 1.0e-4f)
                return ::testing::AssertionFailure() << "sample " << i << " is " << output.getSample (0, i)
                                                     << ", the tone gives " << gain * tone.getSample (0, i);

        return ::testing::AssertionSuccess();
    }

    bool isSilent (const juce::AudioBuffer<float>& output)
    {
        return output.getMagnitude (0, output.getNumSamples()) == 0.0f;
    }

    juce::StringArray listTexts (const SoundSettings& panel)
    {
        juce::StringArray texts;

        for (int i = 0; i < panel.soundList->getNumItems(); ++i)
            texts.add (panel.soundList->getItemText (i));

        return texts;
    }

    constexpr int toneFrames = 2000;
} // namespace

//==============================================================================
// A track without sounds: the placeholder text, the disabled controls and the texts they keep; Insert works.
TEST (SoundPanel, TrackWithoutSoundsDisablesWhatNeedsASound)
{
    SKIP_WITHOUT_DISPLAY();
    SoundPanelRig rig;
    rig.addSound (0, "/elsewhere/Kick.wav"); // another track's sound must not be selected
    bool ran = false;

    rig.openPanel (2,
                   [&] (SoundSettings& panel)
                   {
                       ran = true;
                       EXPECT_EQ (rig.processor().selectedSound, nullptr);
                       EXPECT_EQ (panel.soundList->getNumItems(), 0);
                       EXPECT_EQ (panel.soundList->getText(), "");
                       EXPECT_EQ (panel.soundList->getTextWhenNothingSelected(), "Click Insert to Load a Sound");
                       EXPECT_EQ (panel.velocityLowButton->getButtonText(), "Vel Low 0");
                       EXPECT_EQ (panel.velocityHighButton->getButtonText(), "Vel High 127");
                       EXPECT_EQ (panel.containerIndexButton->getButtonText(), "S00");

                       for (juce::Component* disabled : std::initializer_list<juce::Component*> {
                                panel.velocityLowButton.get(), panel.velocityHighButton.get(), panel.removeButton.get(),
                                panel.allButton.get(), panel.replaceButton.get(), panel.volumeSlider.get(),
                                panel.loopDecaySlider.get(), panel.loopedToggle.get(),
                                panel.containerIndexButton.get() })
                           EXPECT_FALSE (disabled->isEnabled()) << disabled->getName();

                       for (juce::Component* enabled : std::initializer_list<juce::Component*> {
                                panel.insertButton.get(), panel.panSlider.get(), panel.helpButton.get(),
                                panel.importButton.get(), panel.exportButton.get() })
                           EXPECT_TRUE (enabled->isEnabled());

                       EXPECT_FALSE (panel.trackButtons[2]->isEnabled()) << "the shown track's button";
                       EXPECT_TRUE (panel.trackButtons[0]->isEnabled());
                       EXPECT_FALSE (panel.volumeLabel->isVisible());
                       EXPECT_FALSE (panel.trackButtons[4]->isVisible());
                       EXPECT_TRUE (panel.trackButtons[3]->isVisible());
                   });

    EXPECT_TRUE (ran);
    EXPECT_EQ (rig.seam.windowButtons, juce::StringArray ("Close"));
}

// The list names every sound by its file name, and the panel opens on the track's first sound whatever was
// selected before; the selected sound's values fill the controls.
TEST (SoundPanel, ListsTheSoundsAndOpensOnTheFirst)
{
    SKIP_WITHOUT_DISPLAY();
    SoundPanelRig rig;
    auto& first = rig.addSound (1, "/kits/one/Snare.wav");
    rig.addSound (1, {});
    auto& third = rig.addSound (1, "/kits/Multi.PeloxSound");
    first.volume = 2.5f;
    first.pan = -0.5f;
    first.velocityLow = 10.0f / 127.0f;
    first.velocityHigh = 100.0f / 127.0f;
    first.looped = true;
    first.loopDecay = 0.25f;
    third.containerIndex = 11;
    rig.track (1).playStyle = PlayStyle::velocitySelect;
    rig.processor().selectedSound = &third;

    rig.openPanel (1,
                   [&] (SoundSettings& panel)
                   {
                       EXPECT_EQ (rig.processor().selectedSound, &first);
                       EXPECT_EQ (listTexts (panel),
                                  juce::StringArray ("Snare.wav", "Sound Not Loaded", "Multi.PeloxSound"));
                       EXPECT_EQ (panel.soundList->getSelectedItemIndex(), 0);
                       EXPECT_DOUBLE_EQ (panel.volumeSlider->getValue(), 2.5);
                       EXPECT_DOUBLE_EQ (panel.panSlider->getValue(), -0.5);
                       EXPECT_EQ (panel.velocityLowButton->getButtonText(), "Vel Low 10");
                       EXPECT_EQ (panel.velocityHighButton->getButtonText(), "Vel High 100");
                       EXPECT_TRUE (panel.loopedToggle->getToggleState());
                       EXPECT_NEAR (panel.loopDecaySlider->getValue(), 0.25, 1.0e-9);
                       EXPECT_EQ (panel.playStyleBox->getText(), "Velocity Select");
                       EXPECT_EQ (panel.containerIndexButton->getButtonText(), "S00") << "a file that is no container";
                       EXPECT_FALSE (panel.containerIndexButton->isEnabled());

                       // Choosing the third row selects that sound; its container index shows and can be edited.
                       panel.soundList->setSelectedItemIndex (2, juce::sendNotificationSync);
                       EXPECT_EQ (rig.processor().selectedSound, &third);
                       EXPECT_EQ (panel.containerIndexButton->getButtonText(), "S12");
                       EXPECT_TRUE (panel.containerIndexButton->isEnabled());
                       EXPECT_FALSE (panel.loopedToggle->getToggleState());

                       // A track button shows that track, on its first sound (here none).
                       panel.buttonClicked (panel.trackButtons[3]);
                       EXPECT_EQ (panel.track, 3);
                       EXPECT_EQ (rig.processor().selectedSound, nullptr);
                       EXPECT_FALSE (panel.trackButtons[3]->isEnabled());
                       EXPECT_TRUE (panel.trackButtons[1]->isEnabled());
                       EXPECT_EQ (panel.soundList->getNumItems(), 0);
                   });

    EXPECT_EQ (rig.seam.panelWindows, 1);
}

// Each control writes its value into the selected sound (or the track's play style) at once; without a selected
// sound the sliders change nothing.
TEST (SoundPanel, ControlsWriteTheSelectedSound)
{
    SKIP_WITHOUT_DISPLAY();
    SoundPanelRig rig;
    rig.addSound (0, "/a/First.wav");
    auto& second = rig.addSound (0, "/a/Second.wav");

    rig.openPanel (0,
                   [&] (SoundSettings& panel)
                   {
                       panel.soundList->setSelectedItemIndex (1, juce::sendNotificationSync);
                       ASSERT_EQ (rig.processor().selectedSound, &second);

                       panel.volumeSlider->setValue (3.25, juce::sendNotificationSync);
                       panel.panSlider->setValue (0.75, juce::sendNotificationSync);
                       panel.loopDecaySlider->setValue (0.5, juce::sendNotificationSync);
                       panel.loopedToggle->setToggleState (true, juce::dontSendNotification);
                       panel.buttonClicked (panel.loopedToggle.get());
                       panel.playStyleBox->setSelectedItemIndex (PlayStyle::roundRobin, juce::sendNotificationSync);

                       EXPECT_FLOAT_EQ (second.volume, 3.25f);
                       EXPECT_FLOAT_EQ (second.pan, 0.75f);
                       EXPECT_FLOAT_EQ (second.loopDecay, 0.5f);
                       EXPECT_TRUE (second.looped);
                       EXPECT_EQ (rig.track (0).playStyle.load(), PlayStyle::roundRobin);

                       // The loop decay never reaches 0: a looped voice would then never fade.
                       panel.loopDecaySlider->setValue (0.0, juce::sendNotificationSync);
                       EXPECT_FLOAT_EQ (second.loopDecay, 0.000001f);
                   });

    EXPECT_EQ (rig.track (0).getSound (0)->volume.load(), 1.0f) << "the other sound is untouched";
}

// A new loop decay reaches the voices already playing on the track through the audio thread, each voice taking
// its own sound's fade.
TEST (SoundPanel, LoopDecayReachesPlayingVoices)
{
    SKIP_WITHOUT_DISPLAY();
    SoundPanelRig rig;
    constexpr int longSound = 100000;
    auto& looped = rig.addSound (0, "/a/Loop.wav", longSound);
    auto& other = rig.addSound (0, "/a/Other.wav", longSound);
    looped.looped = true;
    other.looped = true;
    other.loopDecay = 0.125f;

    rig.openPanel (0,
                   [&] (SoundSettings& panel)
                   {
                       for (int index : { 0, 1 })
                       {
                           rig.processor().auditionSoundIndex = index;
                           rig.processor().auditionTrack = 0;
                           rig.loaded.harness.processBlock (64);
                       }

                       ASSERT_EQ (rig.track (0).voices.size(), 2);
                       panel.loopDecaySlider->setValue (0.5, juce::sendNotificationSync);
                       EXPECT_NE (rig.processor().loopDecayRequests.load(), 0u);
                       rig.loaded.harness.processBlock (64);

                       EXPECT_EQ (rig.processor().loopDecayRequests.load(), 0u);
                       EXPECT_DOUBLE_EQ (rig.track (0).voices[0].loopDecayStep, TrackVoice::loopDecayStepFor (0.5f));
                       EXPECT_DOUBLE_EQ (rig.track (0).voices[1].loopDecayStep, TrackVoice::loopDecayStepFor (0.125f));
                   });
}

// The velocity prompts: what is typed, divided by 127 and kept within 0..127, and what the button then reads.
TEST (SoundPanel, VelocityPromptsStoreTheTypedVelocity)
{
    SKIP_WITHOUT_DISPLAY();

    struct Case
    {
        bool high;
        bool ok;
        const char* typed;
        float expected; // stored, times 127
        const char* buttonText;
    };

    const Case cases[] = {
        { false, true, "64", 64.0f, "Vel Low 64" },    { false, true, "0.5", 0.5f, "Vel Low 0" },
        { false, true, "-5", 0.0f, "Vel Low 0" },      { false, true, "200", 127.0f, "Vel Low 127" },
        { false, true, "soft", 0.0f, "Vel Low 0" },    { false, false, "99", 20.0f, "Vel Low 20" },
        { true, true, "100", 100.0f, "Vel High 100" }, { true, true, "127", 127.0f, "Vel High 127" },
        { true, false, "3", 120.0f, "Vel High 120" },  { true, true, "", 120.0f, "Vel High 120" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.high ? "high " : "low ") + c.typed + (c.ok ? " ok" : " cancel"));
        SoundPanelRig rig;
        auto& sound = rig.addSound (0, "/a/Kick.wav");
        sound.velocityLow = 20.0f / 127.0f;
        sound.velocityHigh = 120.0f / 127.0f;
        rig.seam.answerDialog (c.ok ? 1 : 0, c.typed);

        rig.openPanel (0,
                       [&] (SoundSettings& panel)
                       {
                           auto& button = c.high ? *panel.velocityHighButton : *panel.velocityLowButton;
                           panel.buttonClicked (&button);
                           EXPECT_EQ (button.getButtonText(), c.buttonText);
                       });

        ASSERT_EQ (rig.seam.dialogs.size(), 1u);
        EXPECT_EQ (rig.seam.dialogs[0].title, c.high ? "Velocity High" : "Velocity Low");
        EXPECT_EQ (rig.seam.dialogs[0].value, c.high ? "120" : "20") << "the prompt shows the current value";
        EXPECT_FLOAT_EQ ((c.high ? sound.velocityHigh : sound.velocityLow) * 127.0f, c.expected);
    }
}

// Every whole velocity typed reads back as itself.
TEST (SoundPanel, EveryWholeVelocityReadsBackAsTyped)
{
    SKIP_WITHOUT_DISPLAY();
    SoundPanelRig rig;
    rig.addSound (0, "/a/Kick.wav");

    for (int velocity = 0; velocity <= 127; ++velocity)
        rig.seam.answerDialog (1, juce::String (velocity));

    rig.openPanel (0,
                   [&] (SoundSettings& panel)
                   {
                       for (int velocity = 0; velocity <= 127; ++velocity)
                       {
                           panel.buttonClicked (panel.velocityLowButton.get());
                           ASSERT_EQ (panel.velocityLowButton->getButtonText(), "Vel Low " + juce::String (velocity));
                       }
                   });
}

// The container index prompt, and the record read again with the new index (also after Cancel).
TEST (SoundPanel, ContainerIndexPromptReadsTheChosenRecord)
{
    SKIP_WITHOUT_DISPLAY();
    namespace cb = ContainerBuilder;

    struct Case
    {
        bool ok;
        const char* typed;
        int expectedIndex;
        const char* buttonText;
        float expectedFirstSample; // record 0 starts with 0.25, record 1 with -0.5; past the end: record 0
    };

    const Case cases[] = {
        { true, "2", 1, "S2", -0.5f },    { true, "0", 0, "S1", 0.25f },  { true, "1000", 998, "S999", 0.25f },
        { true, "many", 0, "S1", 0.25f }, { false, "1", 1, "S2", -0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + (c.ok ? " ok" : " cancel"));
        SoundPanelRig rig;
        juce::AudioBuffer<float> quarter (1, 3);
        for (int frame = 0; frame < 3; ++frame)
            quarter.setSample (0, frame, 0.25f); // on the 16-bit grid: survives FLAC exactly

        const auto bytes =
            cb::bin ({ cb::flacRecord (quarter, 44100.0), cb::int16Record (1, { { -16384, -16384, -16384 } }) });
        const auto file = rig.scratch.write ("Kit.PeloxSound", bytes);
        auto& sound = rig.addSound (0, file.getFullPathName());
        sound.containerIndex = 1; // shown S2
        rig.seam.answerDialog (c.ok ? 1 : 0, c.typed);

        rig.openPanel (0,
                       [&] (SoundSettings& panel)
                       {
                           panel.buttonClicked (panel.containerIndexButton.get());
                           EXPECT_EQ (panel.containerIndexButton->getButtonText(), c.buttonText);
                       });

        ASSERT_EQ (rig.seam.dialogs.size(), 1u);
        EXPECT_EQ (rig.seam.dialogs[0].title,
                   "PeloxSound Multi Sound Selector\n(this has no effect on file sother than PeloxSound)");
        EXPECT_EQ (rig.seam.dialogs[0].value, "2");
        EXPECT_EQ (sound.containerIndex, c.expectedIndex);

        rig.loaded.harness.processBlock (16);
        ASSERT_EQ (sound.activeSamples().getNumSamples(), 3);
        EXPECT_FLOAT_EQ (sound.activeSamples().getSample (0, 0), c.expectedFirstSample);
        EXPECT_EQ (sound.path, file.getFullPathName());
    }
}

// A container sound whose file is gone keeps the data it holds: from the state (embedded) or from a sound map
// (data, not embedded). A sound without data and without a file is prompted, and the failed read leaves it
// as it was.
TEST (SoundPanel, ContainerIndexOfASoundWhoseFileIsGone)
{
    SKIP_WITHOUT_DISPLAY();

    struct Case
    {
        const char* name;
        bool embedded;
        int numFrames;
        bool refused;
    };

    const Case cases[] = {
        { "embedded", true, 8, true },
        { "from a sound map", false, 8, true },
        { "empty", false, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SoundPanelRig rig;
        auto& sound = rig.addSound (0, "/gone/Kit.PeloxSound", c.numFrames);
        sound.embedded = c.embedded;
        const SoundSnapshot before (sound);
        rig.seam.answerDialog (1, "5");

        rig.openPanel (0, [&] (SoundSettings& panel) { panel.buttonClicked (panel.containerIndexButton.get()); });
        rig.loaded.harness.processBlock (16);

        before.expectSame (sound);
        EXPECT_EQ (sound.embedded, c.embedded);

        if (c.refused)
        {
            EXPECT_EQ (
                rig.seam.messages,
                juce::StringArray ("Can't edit embedded sound|Try replacing the sound with the original sound."));
            EXPECT_TRUE (rig.seam.dialogs.empty());
            EXPECT_EQ (sound.containerIndex, 0);
        }
        else
        {
            EXPECT_EQ (rig.seam.dialogs.size(), 1u);
            EXPECT_EQ (sound.containerIndex, 4);
        }
    }
}

// Remove asks first; OK deletes the selected sound (through the audio thread's request, whose voices go with
// it) and the panel then selects the first sound; Cancel changes nothing.
TEST (SoundPanel, RemoveDeletesTheSelectedSoundAfterConfirmation)
{
    SKIP_WITHOUT_DISPLAY();
    SoundPanelRig rig;
    auto& first = rig.addSound (0, "/a/First.wav", 1000);
    rig.addSound (0, "/a/Second.wav");
    auto& third = rig.addSound (0, "/a/Third.wav");
    rig.seam.answerDialog (0);
    rig.seam.answerDialog (1);

    rig.openPanel (0,
                   [&] (SoundSettings& panel)
                   {
                       panel.soundList->setSelectedItemIndex (1, juce::sendNotificationSync);
                       panel.buttonClicked (panel.removeButton.get()); // Cancel
                       EXPECT_EQ (rig.track (0).getNumSounds(), 3);
                       EXPECT_EQ (panel.soundList->getSelectedItemIndex(), 1);

                       rig.processor().auditionSoundIndex = 0;
                       rig.processor().auditionTrack = 0;
                       rig.loaded.harness.processBlock (16);
                       ASSERT_EQ (rig.track (0).voices.size(), 1);

                       panel.buttonClicked (panel.removeButton.get()); // OK
                       EXPECT_EQ (listTexts (panel), juce::StringArray ("First.wav", "Third.wav"));
                       EXPECT_EQ (rig.processor().selectedSound, &first);
                       EXPECT_EQ (panel.soundList->getSelectedItemIndex(), 0);
                   });

    ASSERT_EQ (rig.seam.dialogs.size(), 2u);
    EXPECT_EQ (rig.seam.dialogs[0].title, "Remove Sound From List");
    EXPECT_EQ (rig.seam.dialogs[0].textBlocks, "Are you sure?");
    EXPECT_EQ (rig.track (0).getSound (1), &third);
    EXPECT_TRUE (rig.track (0).voices.isEmpty());
    EXPECT_EQ (rig.processor().removeSoundIndex.load(), -1) << "no request is left to fire later";
}

// "All" removes the sounds of every track, not only the shown one; no request is left pending to delete sounds
// added afterwards.
TEST (SoundPanel, AllClearsEveryTrackAfterConfirmation)
{
    SKIP_WITHOUT_DISPLAY();
    SoundPanelRig rig;
    rig.addSound (0, "/a/One.wav");
    rig.addSound (1, "/a/Two.wav");
    rig.addSound (7, "/a/Eight.wav");
    rig.seam.answerDialog (0);
    rig.seam.answerDialog (1);

    rig.openPanel (1,
                   [&] (SoundSettings& panel)
                   {
                       panel.buttonClicked (panel.allButton.get()); // Cancel
                       EXPECT_EQ (rig.track (7).getNumSounds(), 1);

                       panel.buttonClicked (panel.allButton.get()); // OK
                       EXPECT_EQ (rig.processor().selectedSound, nullptr);
                       EXPECT_EQ (panel.soundList->getNumItems(), 0);
                       EXPECT_FALSE (panel.removeButton->isEnabled());
                   });

    ASSERT_EQ (rig.seam.dialogs.size(), 2u);
    EXPECT_EQ (rig.seam.dialogs[1].title, "Remove All Sounds From List");
    EXPECT_EQ (rig.seam.dialogs[1].textBlocks, "Are you sure?");

    for (int t = 0; t < EngineLimits::numTracks; ++t)
        EXPECT_EQ (rig.track (t).getNumSounds(), 0) << t;

    rig.addSound (2, "/a/Later.wav");
    rig.loaded.harness.processBlock (16);
    EXPECT_EQ (rig.track (2).getNumSounds(), 1);
}

// The help text comes from the data folder's Help/Sounds.txt and covers the panel above its close button; a
// missing file gives an empty text.
TEST (SoundPanel, HelpShowsTheSoundsHelpFile)
{
    SKIP_WITHOUT_DISPLAY();

    for (bool withFile : { true, false })
    {
        SCOPED_TRACE (withFile ? "with the file" : "without the file");
        SoundPanelRig rig;

        if (withFile)
        {
            rig.scratch.folder.getChildFile ("Help").createDirectory();
            rig.scratch.folder.getChildFile ("Help").getChildFile ("Sounds.txt").replaceWithText ("One\r\nTwo");
        }

        rig.openPanel (0,
                       [&] (SoundSettings& panel)
                       {
                           panel.buttonClicked (panel.helpButton.get());
                           EXPECT_EQ (panel.helpText->getText(), withFile ? "One\nTwo" : "");
                           EXPECT_TRUE (panel.helpText->isVisible());
                           EXPECT_EQ (panel.helpText->getBounds(), juce::Rectangle<int> (0, 0, 440, 376));
                           EXPECT_EQ (panel.closeHelpButton->getBounds(), juce::Rectangle<int> (0, 376, 440, 44));
                           EXPECT_EQ (panel.closeHelpButton->getButtonText(), "Close Help");

                           panel.buttonClicked (panel.closeHelpButton.get());
                           EXPECT_FALSE (panel.helpText->isVisible());
                           EXPECT_FALSE (panel.closeHelpButton->isVisible());
                       });
    }
}

// The bundled Sounds.txt in the panel's help box: wrapped within the box, and no line break inside a sentence
// that leaves room for the next word.
TEST (SoundPanel, BundledHelpWrapsOnlyWhereTheWidthForcesIt)
{
    SKIP_WITHOUT_DISPLAY();

    SoundPanelRig rig;
    const auto help = rig.scratch.folder.getChildFile ("Help");
    ASSERT_TRUE (help.createDirectory());
    ASSERT_TRUE (juce::File (juce::String (PELOX_SOURCE_DIR) + "/data/Help/Sounds.txt")
                     .copyFileTo (help.getChildFile ("Sounds.txt")));

    rig.openPanel (0,
                   [&] (SoundSettings& panel)
                   {
                       panel.buttonClicked (panel.helpButton.get());
                       ASSERT_TRUE (panel.helpText->getText().startsWith ("PELOX KVT0 - SOUNDS"));
                       const auto faults = HelpLayout::faultyBreaks (*panel.helpText);
                       EXPECT_TRUE (faults.isEmpty()) << faults.joinIntoString ("\n");
                   });
}

// The "Sound Map" buttons: track 1's map exported, then imported while the panel shows track 2. The import
// replaces every track's sounds; the panel then shows the imported sound of its track, selected.
TEST (SoundPanel, SoundMapExportedAndImportedIntoTheShownTrack)
{
    SKIP_WITHOUT_DISPLAY();
    SoundPanelRig rig;
    auto& original = rig.addSound (0, "/kits/Kick.wav", 16, 0.5f);
    original.volume = 2.0f;
    rig.addSound (3, "/kits/Other.wav");
    rig.track (0).playStyle = PlayStyle::random;
    const auto mapFile = rig.scratch.folder.getChildFile ("Kick.PKVT1SoundMap");
    rig.seam.saveAnswer = mapFile;
    rig.seam.answerDialog (1); // the options window: Export, with the panel's track chosen
    rig.seam.browserAnswers.push_back ({ { mapFile }, true, {} });

    rig.openPanel (0,
                   [&] (SoundSettings& panel)
                   {
                       panel.buttonClicked (panel.exportButton.get());
                       ASSERT_TRUE (mapFile.existsAsFile());

                       panel.buttonClicked (panel.trackButtons[1]);
                       panel.buttonClicked (panel.importButton.get());

                       EXPECT_EQ (listTexts (panel), juce::StringArray ("Kick.wav"));
                       EXPECT_EQ (panel.soundList->getSelectedItemIndex(), 0);
                       EXPECT_EQ (rig.processor().selectedSound, rig.track (1).getSound (0));
                       EXPECT_DOUBLE_EQ (panel.volumeSlider->getValue(), 2.0);
                       EXPECT_EQ (panel.playStyleBox->getText(), "Random");
                   });

    rig.loaded.harness.processBlock (16);
    EXPECT_EQ (rig.track (0).getNumSounds(), 0);
    EXPECT_EQ (rig.track (3).getNumSounds(), 0);
    ASSERT_EQ (rig.track (1).getNumSounds(), 1);
    EXPECT_EQ (rig.track (1).getSound (0)->activeSamples().getNumSamples(), 16);
    EXPECT_EQ (rig.seam.messages, juce::StringArray ("OK|File Exported!"));
}

//==============================================================================
// Insert: each highlighted file is loaded into the new sound and heard at once on its track; a folder changes
// nothing; OK keeps the last file and remembers its folder.
TEST (SoundBrowser, InsertAuditionsEachHighlightAndOkKeepsTheLast)
{
    SKIP_WITHOUT_DISPLAY();
    SoundPanelRig rig;
    rig.addSound (3, "/a/Existing.wav");
    constexpr double toneA = 0.01, toneB = 0.023;
    const auto fileA = rig.writeTone ("A.wav", toneA);
    const auto fileB = rig.writeTone ("B.wav", toneB);
    const auto folder = rig.scratch.folder.getChildFile ("Sounds");
    rig.seam.browserAnswers.push_back ({ { fileA, folder, fileB }, true, {} });

    std::vector<juce::AudioBuffer<float>> heard;
    rig.seam.afterHighlight = [&] (const juce::File&)
    { heard.push_back (rig.loaded.harness.processBlock (toneFrames)); };

    rig.openPanel (3,
                   [&] (SoundSettings& panel)
                   {
                       panel.buttonClicked (panel.insertButton.get());
                       EXPECT_EQ (listTexts (panel), juce::StringArray ("Existing.wav", "B.wav"));
                       EXPECT_EQ (panel.soundList->getSelectedItemIndex(), 1);
                   });

    ASSERT_EQ (heard.size(), 3u);
    EXPECT_TRUE (isToneScaled (heard[0], toneA, toneFrames));
    EXPECT_TRUE (isSilent (heard[1])) << "a folder is not auditioned";
    EXPECT_TRUE (isToneScaled (heard[2], toneB, toneFrames));

    auto* inserted = rig.track (3).getSound (1);
    ASSERT_NE (inserted, nullptr);
    EXPECT_EQ (inserted->path, fileB.getFullPathName());
    EXPECT_EQ (rig.processor().previewTrack, 3);
    EXPECT_EQ (rig.track (3).lastSoundFolder, folder.getFullPathName());
    EXPECT_EQ (rig.processor().settingsFile->getValue ("Last Sounds Folder"), folder.getFullPathName());
    EXPECT_EQ (rig.editor().refreshRequests.load(), 1);
    EXPECT_EQ (rig.seam.browserPatterns, "*.wav;*.aiff;*.mp3;*.ogg;*.aif;*.flac;*.PeloxSound");
}

// A highlighted file that does not load changes nothing and is not heard: the sound keeps its data and path.
TEST (SoundBrowser, AFileThatDoesNotLoadKeepsTheOldSound)
{
    SKIP_WITHOUT_DISPLAY();
    SoundPanelRig rig;
    const auto garbage = rig.scratch.write ("Broken.wav", juce::MemoryBlock ("RIFF????WAVEjunk", 16));
    const auto empty = rig.scratch.write ("Empty.wav", {});
    auto& sound = rig.addSound (0, "/old/sound.wav");
    fillWithOldSound (sound);
    const SoundSnapshot before (sound);
    rig.seam.browserAnswers.push_back ({ { garbage, empty }, true, {} });

    std::vector<juce::AudioBuffer<float>> heard;
    rig.seam.afterHighlight = [&] (const juce::File&) { heard.push_back (rig.loaded.harness.processBlock (64)); };

    rig.openPanel (0, [&] (SoundSettings& panel) { panel.buttonClicked (panel.replaceButton.get()); });

    ASSERT_EQ (heard.size(), 2u);
    EXPECT_TRUE (isSilent (heard[0]));
    EXPECT_TRUE (isSilent (heard[1]));
    before.expectSame (sound);
    EXPECT_FALSE (rig.processor().hasPendingSoundRequests());
}

// Cancel after Insert removes the new sound; the panel then selects the track's first sound.
TEST (SoundBrowser, CancelAfterInsertRemovesTheNewSound)
{
    SKIP_WITHOUT_DISPLAY();
    SoundPanelRig rig;
    auto& existing = rig.addSound (0, "/a/Existing.wav");
    const auto fileA = rig.writeTone ("A.wav", 0.01);
    rig.seam.browserAnswers.push_back ({ { fileA }, false, {} });

    rig.openPanel (0,
                   [&] (SoundSettings& panel)
                   {
                       panel.buttonClicked (panel.insertButton.get());
                       EXPECT_EQ (listTexts (panel), juce::StringArray ("Existing.wav"));
                   });

    EXPECT_EQ (rig.track (0).getNumSounds(), 1);
    EXPECT_EQ (rig.processor().selectedSound, &existing);
    EXPECT_FALSE (rig.processor().hasPendingSoundRequests());
    EXPECT_TRUE (rig.track (0).lastSoundFolder.isEmpty());
    EXPECT_EQ (rig.editor().refreshRequests.load(), 0);
}

// Cancel after Replace gives the sound back what it held: read again from its file, or, when that file no
// longer loads (a sound map's data), the data it had; an empty sound keeps the last file it previewed.
TEST (SoundBrowser, CancelAfterReplaceRestoresTheSound)
{
    SKIP_WITHOUT_DISPLAY();

    enum class Before
    {
        fromFile,
        fileGone,
        empty
    };

    const Before cases[] = { Before::fromFile, Before::fileGone, Before::empty };

    for (auto kind : cases)
    {
        SCOPED_TRACE ((int) kind);
        SoundPanelRig rig;
        constexpr double original = 0.005, candidate = 0.031;
        const auto originalFile = rig.writeTone ("Original.wav", original);
        const auto candidateFile = rig.writeTone ("Candidate.wav", candidate);
        auto& sound = rig.addSound (0, {}, 0);

        if (kind != Before::empty)
        {
            sound.buffers[sound.activeBuffer].makeCopyOf (makeTone (1, toneFrames, original));
            sound.path = kind == Before::fromFile ? originalFile.getFullPathName()
                                                  : rig.scratch.folder.getChildFile ("Gone.wav").getFullPathName();
        }

        const auto pathBefore = sound.path;
        rig.seam.browserAnswers.push_back ({ { candidateFile }, false, {} });
        rig.seam.afterHighlight = [&] (const juce::File&)
        { EXPECT_TRUE (isToneScaled (rig.loaded.harness.processBlock (toneFrames), candidate, toneFrames)); };

        rig.openPanel (0, [&] (SoundSettings& panel) { panel.buttonClicked (panel.replaceButton.get()); });

        rig.loaded.harness.processBlock (16);
        EXPECT_FALSE (rig.processor().hasPendingSoundRequests());
        EXPECT_EQ (sound.path, kind == Before::empty ? candidateFile.getFullPathName() : pathBefore);
        const auto& samples = sound.activeSamples();
        ASSERT_EQ (samples.getNumSamples(), toneFrames);
        const auto expected = makeTone (1, toneFrames, kind == Before::empty ? candidate : original);

        for (int frame = 0; frame < toneFrames; ++frame)
            ASSERT_NEAR (samples.getSample (0, frame), expected.getSample (0, frame), 1.0e-6f) << frame;
    }
}

// Where the browser opens: the data folder's "Sounds" folder, else the stored "Last Sounds Folder", and the
// track's own last folder above both. Its size is stored when it closes, also after Cancel.
TEST (SoundBrowser, StartFolderAndSize)
{
    SKIP_WITHOUT_DISPLAY();
    SoundPanelRig rig;
    const auto sounds = rig.scratch.folder.getChildFile ("Sounds");
    const auto stored = rig.scratch.folder.getChildFile ("Stored");
    const auto trackFolder = rig.scratch.folder.getChildFile ("Track");
    stored.createDirectory();
    trackFolder.createDirectory();

    rig.seam.browserAnswers.push_back ({ {}, false, { 0, 0, 900, 700 } });
    rig.seam.browserAnswers.push_back ({ {}, false, {} });
    rig.seam.browserAnswers.push_back ({ {}, false, {} });

    rig.openPanel (0,
                   [&] (SoundSettings& panel)
                   {
                       panel.buttonClicked (panel.insertButton.get());
                       rig.processor().settingsFile->setValue ("Last Sounds Folder", stored.getFullPathName());
                       panel.buttonClicked (panel.insertButton.get());
                       rig.track (0).lastSoundFolder = trackFolder.getFullPathName();
                       panel.buttonClicked (panel.insertButton.get());
                   });

    ASSERT_EQ (rig.seam.browserFolders.size(), 3u);
    EXPECT_EQ (rig.seam.browserFolders[0], sounds);
    EXPECT_EQ (rig.seam.browserFolders[1], stored);
    EXPECT_EQ (rig.seam.browserFolders[2], trackFolder);

    using Size = std::pair<int, int>;
    EXPECT_EQ (rig.seam.browserSizes, (std::vector<Size> { { 780, 680 }, { 900, 700 }, { 900, 700 } }));
    EXPECT_EQ (rig.track (0).getNumSounds(), 0) << "every Cancel removed its inserted sound";
}

//==============================================================================
// The windows that had no title: each is named for the window manager, in both skins; with the version-2 skin,
// whose alert windows draw no title, the text block starts with it.
TEST (WindowTitles, ConfirmationsOptionsAndSoundBrowserAreNamed)
{
    SKIP_WITHOUT_DISPLAY();

    struct Case
    {
        const char* title;
        const char* message; // null: no text block (the sound browser)
        std::function<void (SoundPanelRig&, SoundSettings*)> open;
    };

    const auto click = [] (std::unique_ptr<juce::TextButton> SoundSettings::*button)
    { return [button] (SoundPanelRig&, SoundSettings* panel) { panel->buttonClicked ((panel->*button).get()); }; };

    const Case cases[] = {
        { "Clear All Patterns!", "Are you sure? There's no Undo for this action!",
          [] (SoundPanelRig& rig, SoundSettings*)
          {
              rig.seam.chooseFromMenu ("Clear Patterns");
              rig.editor().buttonClicked (rig.editor().patternButton.get());
          } },
        { "Remove Sound From List", "Are you sure?", click (&SoundSettings::removeButton) },
        { "Remove All Sounds From List", "Are you sure?", click (&SoundSettings::allButton) },
        { "Export Sound Map Options", "(sounds will compressed and embebed)", click (&SoundSettings::exportButton) },
        { "Insert Sound", nullptr, click (&SoundSettings::insertButton) },
        { "Replace Sound", nullptr, click (&SoundSettings::replaceButton) },
    };

    for (const int version : { 1, 2 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.title) + ", skin version " + juce::String (version));
            SoundPanelRig rig (version);
            rig.addSound (0, "/a/Kick.wav");

            if (juce::String (c.title) == "Clear All Patterns!")
                c.open (rig, nullptr);
            else
                rig.openPanel (0, [&] (SoundSettings& panel) { c.open (rig, &panel); });

            if (c.message == nullptr)
            {
                EXPECT_EQ (rig.seam.browserTitles, juce::StringArray (c.title));
                continue;
            }

            ASSERT_EQ (rig.seam.dialogs.size(), 1u);
            EXPECT_EQ (rig.seam.dialogs[0].title, c.title);
            EXPECT_EQ (rig.seam.dialogs[0].textBlocks,
                       version == 2 ? juce::String (c.title) + "\n\n" + c.message : juce::String (c.message));
        }
    }
}
