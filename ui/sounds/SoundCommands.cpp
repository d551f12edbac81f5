// The editor's sound commands: the modal "Sound Settings" window around the sound panel, and the sound browser
// that the panel's Insert and Replace run. Everything goes through the modal seam, so tests answer it.

#include "ui/editor/PluginEditor.h"

#include "engine/platform/Notifier.h"
#include "ui/controls/ComboBoxCloseItem.h"
#include "ui/sounds/PFilePreviewComponent.h"
#include "ui/sounds/SoundHandOff.h"
#include "ui/sounds/SoundSettings.h"

namespace
{
    const juce::Colour panelLabelColour { 0xff96959a };

    const juce::String soundFilePatterns { "*.wav;*.aiff;*.mp3;*.ogg;*.aif;*.flac;*.PeloxSound" };
    constexpr int defaultBrowserWidth = 780;
    constexpr int defaultBrowserHeight = 680;

    // The sound browser's window titles, after the panel's button that opened it.
    constexpr const char* insertSoundTitle = "Insert Sound";
    constexpr const char* replaceSoundTitle = "Replace Sound";

    juce::File folderOf (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    /** A sound as it was before the browser replaced its data, to give it back after Cancel when its file no
        longer loads (data from the state or a sound map whose file is gone). */
    struct SoundBeforeBrowsing
    {
        explicit SoundBeforeBrowsing (const TrackSound& sound)
            : path (sound.path), sampleRate (sound.sampleRate), containerIndex (sound.containerIndex),
              embedded (sound.embedded), original (sound.original), sourceFile (sound.sourceFile)
        {
            samples.makeCopyOf (sound.activeSamples());
        }

        void restoreInto (PeloxKvt1AudioProcessor& processor, TrackSound& sound) const
        {
            processor.waitForSoundRequests();
            sound.loadingSamples().makeCopyOf (samples);
            sound.path = path;
            sound.sampleRate = sampleRate;
            sound.containerIndex = containerIndex;
            sound.embedded = embedded;
            sound.original = original;
            sound.sourceFile = sourceFile;
            sound.requestSwap();
        }

        juce::String path;
        float sampleRate;
        int containerIndex;
        bool embedded;
        std::shared_ptr<const SoundData> original;
        FileStamp sourceFile;
        juce::AudioBuffer<float> samples;
    };
} // namespace

void PeloxKvt1AudioProcessorEditor::openSoundSettings (int track)
{
    if (! juce::isPositiveAndBelow (track, EngineLimits::numTracks))
        return;

    auto& processor = *ownerProcessor;
    auto panel = std::make_unique<SoundSettings>();
    panel->setLookAndFeel (lookAndFeel.get());

    for (auto* label : { panel->volumeLabel.get(), panel->playStyleLabel.get(), panel->soundMapLabel.get(),
                         panel->decayLabel.get(), panel->loopedLabel.get() })
        label->setColour (juce::Label::textColourId, panelLabelColour);

    panel->volumeLabel->setVisible (false);

    auto window =
        std::make_unique<juce::AlertWindow> ("Sound Settings", juce::String(), juce::MessageBoxIconType::NoIcon);
    panel->window = window.get();
    panel->dataPath = processor.dataPath;
    panel->processor = &processor;
    panel->track = track;
    panel->editor = this;

    // The panel always opens on the track's first sound.
    processor.selectedSound = processor.sequencer.tracks[track].getSound (0);
    panel->refreshSoundList();

    window->addCustomComponent (panel.get());
    window->addButton ("Close", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->setAlwaysOnTop (true);
    window->setLookAndFeel (lookAndFeel.get());
    Notifier::seam().runDialog (*window);

    panel->setLookAndFeel (nullptr);
    window->setLookAndFeel (nullptr);
    window.reset();
    panel.reset();
}

void PeloxKvt1AudioProcessorEditor::browseForSound (int track, bool insert)
{
    if (! juce::isPositiveAndBelow (track, EngineLimits::numTracks))
        return;

    auto& processor = *ownerProcessor;
    auto& soundTrack = processor.sequencer.tracks[track];

    if (insert)
    {
        processor.suspendProcessing (true);
        auto* added = soundTrack.addSound (std::make_unique<TrackSound>());
        processor.suspendProcessing (false);

        if (added == nullptr)
            return; // the list is full

        processor.selectedSound = added;
    }

    auto* sound = processor.selectedSound;

    if (sound == nullptr)
        return;

    processor.previewTrack = track;

    // The hand-overs settle first, so the copy holds what the audio thread plays.
    processor.waitForSoundRequests();
    std::optional<SoundBeforeBrowsing> before;

    if (! insert)
        before.emplace (*sound);

    auto* settings = processor.settingsFile.get();
    const auto defaultFolder = processor.dataPath.isNotEmpty()
                                   ? juce::File (processor.dataPath).getChildFile ("Sounds").getFullPathName()
                                   : juce::String();
    auto startFolder = settings != nullptr ? settings->getValue ("Last Sounds Folder", defaultFolder) : defaultFolder;

    if (soundTrack.lastSoundFolder.isNotEmpty())
        startFolder = soundTrack.lastSoundFolder;

    const int width =
        settings != nullptr ? settings->getIntValue ("File Browser W", defaultBrowserWidth) : defaultBrowserWidth;
    const int height =
        settings != nullptr ? settings->getIntValue ("File Browser H", defaultBrowserHeight) : defaultBrowserHeight;

    juce::File chosen;
    int shownWidth = width, shownHeight = height;
    {
        // Made in this order and destroyed in the reverse one: the dialog box before the browser it shows.
        PFilePreviewComponent preview (processor);
        preview.setLookAndFeel (lookAndFeel.get());
        juce::WildcardFileFilter filter (soundFilePatterns, juce::String(), "Soundfiles");
        juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode |
                                                juce::FileBrowserComponent::canSelectFiles,
                                            folderOf (startFolder), &filter, &preview);
        ComboBoxCloseItem::attachAll (browser); // its folder box
        const auto dialogBox =
            Notifier::makeFileChooserDialogBox ({}, browser, false, processor.skin.fileBrowserColour);
        auto& dialog = *dialogBox;
        // A title for the window manager only: the dialog box's content keeps its empty heading.
        dialog.setName (insert ? insertSoundTitle : replaceSoundTitle);
        dialog.setLookAndFeel (lookAndFeel.get());
        browser.setLookAndFeel (lookAndFeel.get());
        dialog.setAlwaysOnTop (true);

        chosen = Notifier::seam().runFileBrowser (dialog, browser, soundFilePatterns, width, height);

        dialog.setLookAndFeel (nullptr);
        preview.setLookAndFeel (nullptr);
        browser.setLookAndFeel (nullptr);
        shownWidth = dialog.getWidth();
        shownHeight = dialog.getHeight();
    }

    if (settings != nullptr)
    {
        settings->setValue ("File Browser W", shownWidth);
        settings->setValue ("File Browser H", shownHeight);
    }

    if (chosen != juce::File())
    {
        // The sound already holds the file the preview loaded last.
        const auto folder = chosen.getParentDirectory().getFullPathName();

        if (chosen.existsAsFile() && settings != nullptr)
            settings->setValue ("Last Sounds Folder", folder);

        soundTrack.lastSoundFolder = folder;
        refreshRequests.fetch_add (1);
        return;
    }

    if (insert)
    {
        SoundHandOff::removeSound (processor, track, sound);
        processor.selectedSound = nullptr;
        return;
    }

    if (before->path.isEmpty())
        return; // an empty sound keeps the last file it previewed

    if (! SoundHandOff::loadAndHandOver (processor, folderOf (before->path), *sound, before->containerIndex) &&
        before->samples.getNumSamples() > 0)
        before->restoreInto (processor, *sound);
}
