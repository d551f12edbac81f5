// Where the standalone program puts its step cells, for tests that drive the real window with the pointer:
//   pelox_grid_probe <data folder> [--size <width> <height> | --full-screen <width> <height>]
// loads the data folder as the program does, makes the editor headless to learn its size, and prints that size,
// the skin's gesture distances and every track cell's rectangle from the layout function. With --size the layout
// is that of an editor of the given size; with --full-screen that of the full-screen window of the given size
// (coordinates in the window):
//   editor <width> <height>
//   minimum <width> <height>                          the editor's smallest size
//   zones <cornerAreas> <buttonMoveYRange> <buttonMoveXRange>
//   cell <track> <step> <x> <y> <width> <height>      (editor coordinates; only the cells the layout places)
//   button <name> <x> <y> <width> <height>            the top bar's buttons the layout places
//   sound <track> <x> <y> <width> <height>             each track row's sound button the layout places
//   status <x> <y> <width> <height>                    the box that counts sounds loading in the background

#include "engine/platform/Notifier.h"
#include "engine/processor/PluginProcessor.h"
#include "ui/editor/Layout.h"
#include "ui/editor/PluginEditor.h"
#include "ui/sounds/SoundLoadStatus.h"

#include <iostream>

int main (int argc, char* argv[])
{
    const juce::String option = argc == 5 ? argv[2] : "";

    if (argc != 2 && ! (argc == 5 && (option == "--size" || option == "--full-screen")))
    {
        std::cerr << "usage: pelox_grid_probe <data folder> [--size <width> <height> | --full-screen <width> <height>]"
                  << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const Notifier::ScopedHandler printMessages (
        [] (Notifier::Icon, const juce::String& title, const juce::String& text)
        { std::cerr << title << ": " << text << std::endl; });

    PeloxKvt1AudioProcessor processor;
    processor.dataPath = juce::File::addTrailingSeparator (
        juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getFullPathName());
    processor.loadSettingsAndSkin();

    if (! processor.isLoaded())
    {
        std::cerr << "the data folder did not load: " << processor.dataFolderMessage << std::endl;
        return 1;
    }

    // The editor decides its own size (stored or default, within its limits); the program's window takes it.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    int width = editor->getWidth(), height = editor->getHeight();
    const auto* programEditor = dynamic_cast<PeloxKvt1AudioProcessorEditor*> (editor.get());
    const int minimumWidth = programEditor != nullptr ? programEditor->constrainer.getMinimumWidth() : 0;
    const int minimumHeight = programEditor != nullptr ? programEditor->constrainer.getMinimumHeight() : 0;
    processor.editorBeingDeleted (editor.get());
    editor.reset();

    if (option.isNotEmpty())
    {
        width = juce::String (argv[3]).getIntValue();
        height = juce::String (argv[4]).getIntValue();
        processor.fullScreenMode = option == "--full-screen";
    }

    const auto layout = InterfaceLayout::compute (InterfaceLayout::inputsFrom (processor, width, height));
    std::cout << "editor " << width << " " << height << "\n";
    std::cout << "minimum " << minimumWidth << " " << minimumHeight << "\n";
    std::cout << "zones " << processor.skin.cornerAreas << " " << processor.skin.buttonMoveYRange << " "
              << processor.skin.buttonMoveXRange << "\n";

    for (int track = 0; track < EngineLimits::numTracks; ++track)
        for (int step = 0; step < EngineLimits::numSteps; ++step)
            if (const auto& cell = layout.cells[(size_t) (track * EngineLimits::numSteps + step)])
                std::cout << "cell " << track << " " << step << " " << cell->getX() << " " << cell->getY() << " "
                          << cell->getWidth() << " " << cell->getHeight() << "\n";

    // The box that counts the sounds loading in the background, left of the accent row.
    if (const auto& firstAccentCell = layout.cells[(size_t) InterfaceLayout::accentRow * EngineLimits::numSteps])
    {
        const auto box = SoundLoadStatus::boundsBeside (*firstAccentCell);
        std::cout << "status " << box.getX() << " " << box.getY() << " " << box.getWidth() << " " << box.getHeight()
                  << "\n";
    }

    const std::pair<const char*, const InterfaceLayout::Bounds*> topBarButtons[] = {
        { "close", &layout.closeButton },
        { "settings", &layout.settingsButton },
        { "help", &layout.helpButton },
        { "play", &layout.playButton },
        { "pattern", &layout.patternButton },
        { "previousPattern", &layout.previousPatternButton },
        { "nextPattern", &layout.nextPatternButton },
    };

    for (const auto& [name, bounds] : topBarButtons)
        if (*bounds)
            std::cout << "button " << name << " " << (*bounds)->getX() << " " << (*bounds)->getY() << " "
                      << (*bounds)->getWidth() << " " << (*bounds)->getHeight() << "\n";

    for (int track = 0; track < EngineLimits::numTracks; ++track)
        if (const auto& bounds = layout.tracks[(size_t) track].soundButton)
            std::cout << "sound " << track << " " << bounds->getX() << " " << bounds->getY() << " "
                      << bounds->getWidth() << " " << bounds->getHeight() << "\n";

    return 0;
}
