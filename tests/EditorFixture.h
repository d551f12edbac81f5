#pragma once

#include "ProcessorHarness.h"

#include "ui/editor/PluginEditor.h"
#include "ui/windows/FullScreenWindow.h"

#include <functional>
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

/** Runs the message loop until the condition holds or the deadline passes; whether it holds. A window manager
    maps, frames and sizes a new window in its own time, and the window learns its bounds from the events it
    sends, so a test of a real window waits for the state it needs; the deadline is long enough for a slow,
    loaded machine. */
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int deadlineMs = 30000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

/** Waits until the window of the processor's full-screen mode has the main display's size (the window manager
    has applied the size the editor asked for); whether it has. Without such a window there is nothing to wait
    for. */
inline bool waitForFullScreenWindowSize (PeloxKvt1AudioProcessor& processor)
{
    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (display == nullptr || processor.fullScreenWindow == nullptr)
        return true;

    return runMessageLoopUntil ([&processor, &display]
                                { return processor.fullScreenWindow != nullptr
                                         && processor.fullScreenWindow->getBounds().getWidth() == display->totalArea.getWidth()
                                         && processor.fullScreenWindow->getBounds().getHeight() == display->totalArea.getHeight(); });
}
