// Times the interface as the main window shows it, at the smallest editor (1280 x 688) and a full-HD one
// (1920 x 1080), for the bundled version-1 skin (Default), the version-2 skin (Graphite), and Graphite with the
// version-2 paint cache switched off (every paint composes and stretches the skin images anew, as before the cache):
//  - a paint of the whole editor and all its children into an image, the first one (caches cold) and the median
//    of repeated ones (caches warm). Each case runs in a process of its own, started as the program starts (the
//    typeface list made on a thread of its own while the data folder loads), so its first paint is the first
//    paint of a process, as a launched program's is;
//  - the editor's timer ticks while a pattern plays: the tick itself, then the repaint it asked for, painted the
//    way a window paints its dirty region (clipped to it), with the number of step cells inside that region; the
//    median repaint is taken over the ticks that repaint something (most ticks repaint nothing).
// Then, per window size, the version-2 figures as ratios to version 1's of the same run.
// The processor loads a copy of the bundled data folder through the registry stand-in, as the program does.
// Run from a Release build: build/bench/InterfaceBench [ticks [case]] (case: Default, Graphite or Uncached, one
// case only and in this process, for profiling; then no ratios)

#include "BenchProcessor.h"
#include "DirtyRegionRecorder.h"
#include "engine/datafolder/DataFolderFiles.h"
#include "engine/platform/RegistryStandIn.h"
#include "ui/editor/PluginEditor.h"
#include "ui/lookandfeel/TypefaceWarmUp.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int warmPaints = 30;         // the median of these is the warm figure
    constexpr int maximumSettleTicks = 10; // ticks to serve the build's refresh, layout and label requests
    int playingTicks = 48;                 // ticks timed while playing; the first argument may change it

    double millisecondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    /** Paints the editor as its window would: the whole component tree, clipped to the region. */
    double paintRegion (juce::Component& editor, juce::Image& target, const juce::RectangleList<int>& region)
    {
        const auto start = std::chrono::steady_clock::now();
        juce::Graphics g (target);

        if (g.reduceClipRegion (region))
            editor.paintEntireComponent (g, true);

        return millisecondsSince (start);
    }

    /** A copy of the bundled data folder whose settings choose the skin and the window size. */
    struct DataFolderCopy
    {
        DataFolderCopy (const juce::String& skinName, int width, int height)
        {
            root.createDirectory();
            const juce::File source (juce::String (PELOX_SOURCE_DIR) + "/data");

            if (! source.copyDirectoryTo (root))
                std::fprintf (stderr, "cannot copy %s\n", source.getFullPathName().toRawUTF8());

            juce::PropertiesFile::Options options;
            options.millisecondsBeforeSaving = -1;
            juce::PropertiesFile settings (root.getChildFile (DataFolderFiles::settingsFileName), options);
            settings.setValue ("Skin", skinName);
            settings.setValue ("WindowSizeW", width);
            settings.setValue ("WindowSizeH", height);
            settings.save();
            writeRegistryString ("Data Path", root.getFullPathName());
        }

        ~DataFolderCopy()
        {
            writeRegistryString ("Data Path", {});
            root.deleteRecursively();
        }

        juce::File root { juce::File::createTempFile ("pelox-bench-data") };
    };

    /** Every track gets a few steps in every variation of pattern 0 (the current one), the accent row too. */
    void setUpPattern (PeloxKvt1AudioProcessor& processor)
    {
        auto& sequencer = processor.sequencer;
        const int stepEvery[] = { 4, 8, 2, 4, 16, 3, 5, 7 };

        for (int row = 0; row <= EngineLimits::accentRow; ++row)
            if (auto* steps = sequencer.rowSteps (row))
                for (int variation = 0; variation < EngineLimits::numVariations; ++variation)
                    for (int step = row % 3; step < EngineLimits::numSteps;
                         step += row < EngineLimits::numTracks ? stepEvery[row] : 4)
                        steps->at (0, variation, 0, step) = (uint8_t) (127 - 9 * row);
    }

    int areaOf (const juce::RectangleList<int>& region)
    {
        int pixels = 0;

        for (auto& area : region)
            pixels += area.getWidth() * area.getHeight();

        return pixels;
    }

    struct CellCount
    {
        int cells = 0;  // step cells inside the region
        int others = 0; // other visible children inside it
    };

    CellCount countRepainted (PeloxKvt1AudioProcessorEditor& editor, const juce::RectangleList<int>& region)
    {
        CellCount count;

        for (auto* child : editor.getChildren())
        {
            if (! child->isVisible() || ! region.intersects (child->getBounds()))
                continue;

            if (dynamic_cast<PKVT1Button*> (child) != nullptr)
                ++count.cells;
            else
                ++count.others;
        }

        return count;
    }

    /** What one case measured; repaint is the median over the ticks that repainted something. */
    struct Figures
    {
        bool measured = false;
        double firstPaint = 0, warmPaint = 0, repaint = 0;
    };

    struct Case
    {
        const char* name;
        const char* skinName;
        bool paintCache;
    };

    constexpr Case cases[] = {
        { "Default", "Default", true },
        { "Graphite", "Graphite", true },
        { "Uncached", "Graphite", false },
    };

    Figures runCase (const Case& benchCase, int width, int height)
    {
        const juce::String skinName (benchCase.skinName);
        Figures figures;
        DataFolderCopy folder (skinName, width, height);
        auto processor = makeBenchProcessor (sampleRate, blockSize);

        if (! processor->isLoaded())
        {
            std::printf ("%s: the data folder did not load: %s\n", skinName.toRawUTF8(),
                         processor->dataFolderMessage.toRawUTF8());
            return figures;
        }

        setUpPattern (*processor);
        auto* editor = dynamic_cast<PeloxKvt1AudioProcessorEditor*> (processor->createEditorIfNeeded());

        if (editor == nullptr)
        {
            std::printf ("%s: no editor\n", skinName.toRawUTF8());
            return figures;
        }

        editor->paintCache.setEnabled (benchCase.paintCache);
        editor->setVisible (true); // as in its window; repaints of hidden components go nowhere
        auto* recorder = new DirtyRegionRecorder (*editor);
        editor->setCachedComponentImage (recorder); // the editor owns it from here

        // The first ticks serve the build's requests (refresh, layout, pattern label), as the window's first
        // ticks would before it is shown.
        for (int tick = 0; tick < maximumSettleTicks; ++tick)
        {
            editor->timerCallback();

            if (editor->refreshRequests.load() <= 0 && editor->layoutRequests.load() <= 0 &&
                editor->patternLabelRequests.load() <= 0 && editor->stepRedrawRequests.load() <= 0)
                break;
        }

        const auto bounds = editor->getLocalBounds();
        juce::Image window (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        const juce::RectangleList<int> everything (bounds);

        const double firstPaint = paintRegion (*editor, window, everything);
        std::vector<double> paints;

        for (int i = 0; i < warmPaints; ++i)
            paints.push_back (paintRegion (*editor, window, everything));

        std::printf ("%-8s (version %d%s) %4d x %4d, %3d cells shown: full paint first %7.2f ms, warm median %6.2f ms "
                     "(min %6.2f, of %d)\n",
                     benchCase.name, processor->skin.version, benchCase.paintCache ? "" : ", no paint cache",
                     bounds.getWidth(), bounds.getHeight(), countRepainted (*editor, everything).cells, firstPaint,
                     median (paints), *std::min_element (paints.begin(), paints.end()), warmPaints);
        if (benchCase.paintCache && processor->skin.version == 2)
            std::printf ("  paint cache after the warm paints: %d pictures, %.1f MB\n",
                         (int) editor->paintCache.pictureCount(),
                         (double) editor->paintCache.bytesHeld() / (1024.0 * 1024.0));

        figures.firstPaint = firstPaint;
        figures.warmPaint = median (paints);

        // Playing: the audio of one timer interval, then the tick, then the paint of what it invalidated.
        processor->transportRequest.store ((int) TransportRequest::start);
        recorder->region.clear();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const int samplesPerTick = (int) (sampleRate * PeloxKvt1AudioProcessorEditor::tickIntervalMs / 1000.0);
        int samplesDue = 0;
        std::vector<double> tickTimes, repaintTimes; // repaints: only of the ticks that repainted something

        for (int tick = 0; tick < playingTicks; ++tick)
        {
            for (samplesDue += samplesPerTick; samplesDue >= blockSize; samplesDue -= blockSize)
            {
                midi.clear();
                processor->processBlock (buffer, midi);
            }

            const auto start = std::chrono::steady_clock::now();
            editor->timerCallback();
            const double tickMs = millisecondsSince (start);

            auto region = recorder->region;
            recorder->region.clear();
            region.consolidate();
            const double repaintMs = region.isEmpty() ? 0.0 : paintRegion (*editor, window, region);
            const auto repainted = countRepainted (*editor, region);

            // Anything invalidated while painting (nothing should be) is counted with the next tick.
            tickTimes.push_back (tickMs);

            if (! region.isEmpty())
                repaintTimes.push_back (repaintMs);

            std::printf ("  tick %2d  step %2d: tick %6.3f ms + repaint %6.3f ms = %6.3f ms, %3d cells and %2d other "
                         "controls repainted, %7d pixels\n",
                         tick, (int) processor->sequencer.currentStep, tickMs, repaintMs, tickMs + repaintMs,
                         repainted.cells, repainted.others, areaOf (region));
        }

        figures.repaint = repaintTimes.empty() ? 0.0 : median (repaintTimes);
        std::printf ("  playing ticks: median tick %6.3f ms; median repaint %6.3f ms over the %d of %d ticks that "
                     "repainted\n",
                     median (tickTimes), figures.repaint, (int) repaintTimes.size(), (int) tickTimes.size());
        std::fflush (stdout);

        processor->editorBeingDeleted (editor);
        delete editor;
        figures.measured = true;
        return figures;
    }

    /** A case's figures as ratios to version 1's of the same run. */
    void printRatios (const char* name, const Figures& figures, const Figures& versionOne)
    {
        if (! figures.measured || ! versionOne.measured)
            return;

        const auto ratio = [] (double value, double reference) { return reference > 0 ? value / reference : 0.0; };
        std::printf ("  %-8s / Default: warm full paint %5.2fx, repaint while playing %5.2fx, first paint %5.2fx\n",
                     name, ratio (figures.warmPaint, versionOne.warmPaint), ratio (figures.repaint, versionOne.repaint),
                     ratio (figures.firstPaint, versionOne.firstPaint));
    }

    /** The line a child process ends with: its figures, for the parent's ratios. */
    constexpr const char* figuresTag = "figures";

    /** Runs one case in a new process of this program and relays its report; the figures from its last line. */
    Figures runCaseInChild (const Case& benchCase, int width, int height)
    {
        juce::ChildProcess child;
        const juce::StringArray arguments { juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                                .getFullPathName(),
                                            "--child", benchCase.name, juce::String (width), juce::String (height),
                                            juce::String (playingTicks) };
        Figures figures;

        if (! child.start (arguments))
        {
            std::printf ("%s: the child process did not start\n", benchCase.name);
            return figures;
        }

        const auto output = child.readAllProcessOutput();

        for (const auto& line : juce::StringArray::fromLines (output))
        {
            if (line.startsWith (figuresTag))
            {
                const auto values = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (" ", false, false), " ",
                                                                   "");
                figures.firstPaint = values[0].getDoubleValue();
                figures.warmPaint = values[1].getDoubleValue();
                figures.repaint = values[2].getDoubleValue();
                figures.measured = values.size() == 3;
            }
            else if (line.isNotEmpty())
            {
                std::printf ("%s\n", line.toRawUTF8());
            }
        }

        if (child.getExitCode() != 0 || ! figures.measured)
            std::printf ("%s: the child process failed (exit code %u)\n", benchCase.name, child.getExitCode());

        std::fflush (stdout);
        return figures;
    }

    const Case* findCase (const juce::String& name)
    {
        for (const auto& benchCase : cases)
            if (name == benchCase.name)
                return &benchCase;

        return nullptr;
    }

    /** Sets up the framework and the registry stand-in around one process's cases. */
    struct BenchProcess
    {
        BenchProcess() { Registry::setStandInFile (registryFile); }

        ~BenchProcess()
        {
            Registry::setStandInFile ({});
            registryFile.deleteFile();
        }

        juce::ScopedJuceInitialiser_GUI juce;
        juce::File registryFile { juce::File::createTempFile ("pelox-bench-registry.xml") };
    };
} // namespace

int main (int argc, char** argv)
{
    // A child: one case at one size, the process started as the program starts.
    if (argc == 6 && juce::String (argv[1]) == "--child")
    {
        playingTicks = juce::jmax (1, juce::String (argv[5]).getIntValue());
        const auto* benchCase = findCase (argv[2]);

        if (benchCase == nullptr)
            return 2;

        BenchProcess process;
        TypefaceWarmUp::start();
        const auto figures = runCase (*benchCase, juce::String (argv[3]).getIntValue(),
                                      juce::String (argv[4]).getIntValue());
        std::printf ("%s %.3f %.3f %.3f\n", figuresTag, figures.firstPaint, figures.warmPaint, figures.repaint);
        return figures.measured ? 0 : 1;
    }

    if (argc > 1)
        playingTicks = juce::jmax (1, juce::String (argv[1]).getIntValue());

    const juce::String onlyCase (argc > 2 ? argv[2] : "");

    std::printf ("Whole-editor paints into an ARGB image; playing ticks: %d ms of audio at 48 kHz (blocks of %d) before "
                 "each timer tick.\n",
                 PeloxKvt1AudioProcessorEditor::tickIntervalMs, blockSize);

    if (onlyCase.isNotEmpty())
    {
        const auto* benchCase = findCase (onlyCase);

        if (benchCase == nullptr)
        {
            std::printf ("no case %s: Default, Graphite or Uncached\n", onlyCase.toRawUTF8());
            return 2;
        }

        BenchProcess process;
        TypefaceWarmUp::start();

        for (const auto& [width, height] : { std::pair (1280, 688), std::pair (1920, 1080) })
            runCase (*benchCase, width, height);

        return 0;
    }

    std::printf ("Each case in a process of its own: its first paint is the process's first.\n");
    juce::ScopedJuceInitialiser_GUI juce;

    for (const auto& [width, height] : { std::pair (1280, 688), std::pair (1920, 1080) })
    {
        Figures figures[std::size (cases)];

        for (size_t i = 0; i < std::size (cases); ++i)
            figures[i] = runCaseInChild (cases[i], width, height);

        std::printf ("Ratios at %d x %d, this run (aims for Graphite: warm full paint at most 1.5x, repaint while "
                     "playing at most 2x):\n",
                     width, height);

        for (size_t i = 1; i < std::size (cases); ++i)
            printRatios (cases[i].name, figures[i], figures[0]);
    }

    return 0;
}
