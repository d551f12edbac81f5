// Where the standalone program puts its step cells, for tests that drive the real window with the pointer:
//   pelox_grid_probe <data folder>
// loads the data folder as the program does, makes the editor headless to learn its size, and prints that size,
// the skin's gesture distances and every track cell's rectangle from the layout function:
//   editor <width> <height>
//   zones <cornerAreas> <buttonMoveYRange> <buttonMoveXRange>
//   cell <track> <step> <x> <y> <width> <height>      (editor coordinates; only the cells the layout places)
//   button <name> <x> <y> <width> <height>            the top bar's buttons the layout places
//   sound <track> <x> <y> <width> <height>             each track row's sound button the layout places

#include "engine/platform/Notifier.h"
#include "engine/processor/PluginProcessor.h"
#include "ui/editor/Layout.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: pelox_grid_probe <data folder>" << std::endl;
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
    const int width = editor->getWidth(), height = editor->getHeight();
    processor.editorBeingDeleted (editor.get());
    editor.reset();

    const auto layout = InterfaceLayout::compute (InterfaceLayout::inputsFrom (processor, width, height));
    std::cout << "editor " << width << " " << height << "\n";
    std::cout << "zones " << processor.skin.cornerAreas << " " << processor.skin.buttonMoveYRange << " "
              << processor.skin.buttonMoveXRange << "\n";

    for (int track = 0; track < EngineLimits::numTracks; ++track)
        for (int step = 0; step < EngineLimits::numSteps; ++step)
            if (const auto& cell = layout.cells[(size_t) (track * EngineLimits::numSteps + step)])
                std::cout << "cell " << track << " " << step << " " << cell->getX() << " " << cell->getY() << " "
                          << cell->getWidth() << " " << cell->getHeight() << "\n";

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
