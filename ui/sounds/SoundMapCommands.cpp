// The sound panel's "Sound Map" buttons: the options window, the file choosers and the messages around the
// sound map files. Every modal goes through the modal seam. [message thread]

#include "ui/sounds/SoundMapCommands.h"

#include "engine/platform/BackgroundJob.h"
#include "engine/platform/Notifier.h"
#include "engine/processor/PluginProcessor.h"
#include "engine/sounds/SoundMapFile.h"
#include "engine/sounds/SoundMapInstall.h"
#include "ui/controls/ComboBoxCloseItem.h"
#include "ui/controls/DialogTitle.h"
#include "ui/controls/ProgressWindow.h"
#include "ui/editor/ExportTarget.h"

namespace
{
    constexpr int allTracksItemId = 5; // after "Track 1" to "Track 4" (ids 1 to 4)
    constexpr int exportResult = 1;

    const juce::String tracksComboName { "Tracks" };

    /** Holds a processor's sound data (PeloxKvt1AudioProcessor::holdSoundData) until released, once, by any
        thread, or until it goes. */
    class SoundDataHold
    {
    public:
        explicit SoundDataHold (PeloxKvt1AudioProcessor& processorToHold) : processor (processorToHold)
        {
            processor.holdSoundData();
        }

        ~SoundDataHold() { release(); }

        void release() noexcept
        {
            if (! released.exchange (true, std::memory_order_acq_rel))
                processor.releaseSoundData();
        }

    private:
        PeloxKvt1AudioProcessor& processor;
        std::atomic<bool> released { false };

        JUCE_DECLARE_NON_COPYABLE (SoundDataHold)
    };

    juce::File soundMapsFolder (const PeloxKvt1AudioProcessor& processor)
    {
        const auto path = processor.dataPath + "Sound Maps";
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    juce::File dataFolder (const PeloxKvt1AudioProcessor& processor)
    {
        return juce::File::isAbsolutePath (processor.dataPath) ? juce::File (processor.dataPath) : juce::File();
    }

    /** The options window's answer: the id of the chosen "Tracks" item, or 0 after Cancel. */
    int askWhichTracks (int panelTrack, juce::LookAndFeel* lookAndFeel)
    {
        // The message goes into a text block rather than the window's own message: the version-2 skin's look and
        // feel draws no alert text of its own, and there the block carries the title as well.
        juce::AlertWindow options ({}, {}, juce::MessageBoxIconType::NoIcon);
        DialogTitle::addTitledText (options, "Export Sound Map Options", "(sounds will compressed and embebed)",
                                    lookAndFeel);
        options.addComboBox (tracksComboName, { "Track 1", "Track 2", "Track 3", "Track 4", "All Tracks" },
                             "Export Sounds From: ");
        auto* tracks = options.getComboBoxComponent (tracksComboName);
        tracks->setSelectedId (panelTrack + 1, juce::dontSendNotification);
        ComboBoxCloseItem::attachAll (options);
        options.addButton ("Export", exportResult, juce::KeyPress (juce::KeyPress::returnKey));
        options.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        const int result = Notifier::runDialogOnTop (options, lookAndFeel);
        return result == exportResult ? tracks->getSelectedId() : 0;
    }
} // namespace

void SoundMapCommands::exportSoundMap (PeloxKvt1AudioProcessor& processor, int panelTrack,
                                       juce::LookAndFeel* lookAndFeel)
{
    const int itemId = askWhichTracks (panelTrack, lookAndFeel);

    if (! juce::isPositiveAndNotGreaterThan (itemId, allTracksItemId) || itemId == 0)
        return;

    const bool allTracks = itemId == allTracksItemId;
    const int firstTrack = allTracks ? 0 : itemId - 1;
    const int lastTrack = allTracks ? EngineLimits::numTracks - 1 : firstTrack;
    const juce::String extension = allTracks ? SoundMapFile::multiMapExtension : SoundMapFile::singleMapExtension;
    const juce::String title = "Export Sound Map(s)";

    // The chooser starts in "Sound Maps", made when missing, and the file gets the extension the import chooser
    // filters by. A single map is told apart only by its exact extension, so its letter case must match too.
    const auto folder = soundMapsFolder (processor);
    ExportTarget::createFolder (folder, title);
    const auto file = ExportTarget::fileToWrite (
        Notifier::seam().chooseFileToSave (title, folder, "*" + extension), extension,
        allTracks ? ExportTarget::ExtensionMatch::anyCase : ExportTarget::ExtensionMatch::exactCase, lookAndFeel);

    if (file == juce::File())
        return;

    // A sound whose new data still waits for the audio thread would be written with its old data; with every
    // request served, the audio thread changes no list or buffer until the next request. Only the settings and
    // where each sound's data lies are taken here; the export's own thread writes the data from where it lies,
    // with the sounds held until the file is written (nothing the message thread does by itself changes them,
    // and the progress window keeps every command away).
    if (processor.hasPendingSoundRequests())
        processor.waitForSoundRequests();

    const auto snapshot = SoundMapFile::takeSettings (processor.sequencer.tracks, firstTrack, lastTrack);
    const auto totalBytes = (double) juce::jmax<juce::int64> (1, snapshot.dataBytes());
    SoundMapFile::WriteOutcome outcome { SoundMapFile::WriteOutcome::Kind::cancelled, {}, {} };
    SoundDataHold hold (processor);

    BackgroundJob job ("Map export",
                       [&] (BackgroundJob& self)
                       {
                           outcome = SoundMapFile::writeFile (
                               file, snapshot,
                               [&self, totalBytes] (juce::int64 bytes, const juce::String& sound)
                               {
                                   self.setProgress ((double) bytes / totalBytes);
                                   self.setCurrentItem (sound);
                                   return ! self.isCancelled();
                               });
                           hold.release();
                       });

    ProgressWindow window ("Exporting Sound Map", file.getFileName(), job, lookAndFeel);
    Notifier::runJobWithProgress (window, job, lookAndFeel);

    switch (outcome.kind)
    {
        case SoundMapFile::WriteOutcome::Kind::cancelled: return; // the file is as it was before
        case SoundMapFile::WriteOutcome::Kind::failed:
            Notifier::showMessageBox (Notifier::Icon::none, outcome.title,
                                      file.getFullPathName() + "\n\n" + outcome.reason);
            return;
        case SoundMapFile::WriteOutcome::Kind::written: break;
    }

    Notifier::showMessageBox (Notifier::Icon::none, "OK", "File Exported!");
}

bool SoundMapCommands::importSoundMap (PeloxKvt1AudioProcessor& processor, int panelTrack,
                                       juce::LookAndFeel* lookAndFeel)
{
    const auto file = Notifier::seam().chooseFileToOpen (
        "Import Sound Map(s)", soundMapsFolder (processor),
        juce::String ("*") + SoundMapFile::singleMapExtension + ";*" + SoundMapFile::multiMapExtension, nullptr);

    if (file == juce::File())
        return false;

    // The whole file is read, on a thread of its own under a progress window, before anything changes: a map
    // that does not read completely, or whose reading is cancelled, leaves every track's sounds as they were.
    SoundMapFile::ReadResult map;

    BackgroundJob job ("Map import",
                       [&] (BackgroundJob& self)
                       {
                           map = SoundMapFile::readFile (file, panelTrack,
                                                         [&self] (double fraction, const juce::String& sound)
                                                         {
                                                             self.setProgress (fraction);
                                                             self.setCurrentItem (sound);
                                                             return ! self.isCancelled();
                                                         });
                           self.setProgress (1.0);
                       });

    ProgressWindow window ("Importing Sound Map", file.getFileName(), job, lookAndFeel);

    if (! Notifier::runJobWithProgress (window, job, lookAndFeel) || map.stopped)
        return false;

    if (! map.succeeded())
    {
        Notifier::showMessageBox (Notifier::Icon::none, "Error Loading Sound Map",
                                  file.getFullPathName() + "\n" + map.error);
        return false;
    }

    SoundMapFile::resolvePathsFrom (dataFolder (processor), map);
    SoundMapInstall::replaceAllSounds (processor, map);
    return true;
}
