#pragma once

#include "ProcessorHarness.h"

#include "ui/editor/PluginEditor.h"

#include <memory>

/** The full-screen window covers a display; without one the editor stays in editor mode. Tests of the window
    run under Xvfb (the EditorWithDisplay test) and are skipped in the headless run. */
#define SKIP_WITHOUT_FULL_SCREEN_DISPLAY()                                                                             \
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)                                     \
    GTEST_SKIP() << "the full-screen window needs a display"

/** A loaded processor (no data folder behind it) with an editor built outside full-screen mode, or in it. */
struct LoadedEditor
{
    explicit LoadedEditor (int skinVersion = 1, bool fullScreen = false)
    {
        harness->fullScreenMode = fullScreen;
        harness->dataFolderMessage = {}; // a loaded processor has no message
        harness->skin.version = skinVersion;
        harness->skin.accentTrackColour = juce::Colour (0xff123456);

        for (int t = 0; t < EngineLimits::numTracks; ++t)
            harness->sequencer.tracks[t].rowColour = 0xff000010u + (juce::uint32) t;

        editor = std::make_unique<PeloxKvt1AudioProcessorEditor> (*harness);
    }

    /** Empties every request counter, so a test sees only what it raises itself. */
    void clearRequests()
    {
        editor->refreshRequests = 0;
        editor->patternLabelRequests = 0;
        editor->layoutRequests = 0;
        editor->stepRedrawRequests = 0;
        editor->firstTimerTick = false;
    }

    ProcessorHarness harness;
    std::unique_ptr<PeloxKvt1AudioProcessorEditor> editor;
};
