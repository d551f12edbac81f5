#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A window that lights up when its track fires. For now a plain component that counts its flashes.
    [message thread] */
class FullScreenFlashWindow : public juce::Component
{
public:
    void startFlash() noexcept { ++flashCount; }

    int flashTrack = -1; // the track it lights up for; -1 = none
    int flashCount = 0;
};
