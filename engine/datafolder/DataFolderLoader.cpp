// The data folder: settings file, MIDI controller map, then the skin. [message thread]

#include "engine/datafolder/DataFolderFiles.h"
#include "engine/platform/Notifier.h"
#include "engine/processor/PluginProcessor.h"

namespace
{
    constexpr int numTracksInMap = 8;

    struct ControllerKey
    {
        const char* suffix;
        int SequencerTrack::*field;
    };

    // The per-track controller numbers, read in this order after "Start Stop".
    const ControllerKey controllerKeys[] = {
        { " Mute", &SequencerTrack::muteCc },
        { " Solo", &SequencerTrack::soloCc },
        { " Volume", &SequencerTrack::volumeCc },
        { " Attack", &SequencerTrack::attackCc },
        { " Decay", &SequencerTrack::decayCc },
        { " Reverse", &SequencerTrack::reverseCc },
        { " Pan", &SequencerTrack::panCc },
        { " Speed", &SequencerTrack::speedCc },
        { " Euclidean Offset", &SequencerTrack::euclideanOffsetCc },
        { " Euclidean Beats", &SequencerTrack::euclideanBeatsCc },
        { " Sounds Looped", &SequencerTrack::soundsLoopedCc },
        { " Loop Decay", &SequencerTrack::loopDecayCc },
        { " Probability", &SequencerTrack::probabilityCc },
    };

    struct ToggleKey
    {
        const char* suffix;
        bool SequencerTrack::*field;
    };

    // Whether a controller toggles its flag (true) or sets it from its value.
    const ToggleKey toggleKeys[] = {
        { " Reverse Toggle", &SequencerTrack::reverseToggle },
        { " Mute Toggle", &SequencerTrack::muteToggle },
        { " Solo Toggle", &SequencerTrack::soloToggle },
        { " Loop Toggle", &SequencerTrack::loopToggle },
    };
} // namespace

void PeloxKvt1AudioProcessor::loadSettingsAndSkin()
{
    const auto settingsPath = dataPath + DataFolderFiles::settingsFileName;
    settingsFile.reset(); // the old one saves its pending changes as it goes
    const juce::File settings (settingsPath);
    auto opened = DataFolderFiles::openPropertiesFile (settings, false);

    if (opened.properties == nullptr)
    {
        dataFolderMessage = "Fatal error loading/creating the settings file:\n\n" + settingsPath +
                            DataFolderFiles::describeProblem (opened.problem);
        dataPath = {};
        return;
    }

    if (opened.problem.isNotEmpty())
    {
        // What the file held is kept beside it; the settings start from their defaults and are saved anew.
        const auto problem = opened.problem;
        const auto aside = settings.getSiblingFile (settings.getFileName() + ".damaged");
        aside.deleteFile();
        const bool moved = settings.moveFileTo (aside);

        if (moved)
            opened = DataFolderFiles::openPropertiesFile (settings, false);

        Notifier::showMessageBox (Notifier::Icon::warning, "Error Reading Settings File!",
                                  settingsPath + DataFolderFiles::describeProblem (problem) +
                                      (moved ? "\nIt was moved aside as " + aside.getFileName().quoted() +
                                                   "; the settings start from their defaults."
                                             : juce::String ("\nIt could not be moved aside; the settings start "
                                                             "from their defaults and are not saved.")));

        if (opened.properties == nullptr)
        {
            dataFolderMessage = "Fatal error loading/creating the settings file:\n\n" + settingsPath +
                                DataFolderFiles::describeProblem (opened.problem);
            dataPath = {};
            return;
        }
    }

    settingsFile = std::move (opened.properties);

    // The formats are registered once for the processor's life, however often the folder is loaded.
    if (formatManager.getNumKnownFormats() == 0)
        formatManager.registerBasicFormats();

    // The stored full-screen flag is read but never applied: the restored plug-in state decides.
    juce::ignoreUnused (settingsFile->getBoolValue ("Fullscreen", true));
    fullScreenMode = false;
    skinName = settingsFile->getValue ("Skin", "Default");
    trackSelector = 1;

    readControllerMap();
    loadSkin();
}

void PeloxKvt1AudioProcessor::readControllerMap()
{
    const auto mapPath = dataPath + DataFolderFiles::controllerMapFileName;
    const auto opened = DataFolderFiles::openPropertiesFile (juce::File (mapPath), true);
    const auto& map = opened.properties;

    if (map == nullptr || opened.problem.isNotEmpty())
    {
        Notifier::showMessageBox (Notifier::Icon::none, "Error Reading MIDI CC Settings File!",
                                  mapPath + DataFolderFiles::describeProblem (opened.problem));
        return;
    }

    startStopCc = map->getIntValue ("Start Stop", -1);

    for (int n = 1; n <= numTracksInMap; ++n)
    {
        auto& track = sequencer.tracks[n - 1];
        const auto prefix = "Track 0" + juce::String (n);

        for (auto& key : controllerKeys)
            track.*key.field = map->getIntValue (prefix + key.suffix, -1);

        for (auto& key : toggleKeys)
            track.*key.field = map->getBoolValue (prefix + key.suffix, true);
    }
}
