#pragma once

#include "ui/windows/PComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The window that holds the interface in full-screen mode. For now a plain component that owns its content
    (the PComponent the interface is built into); it is not put on the desktop. [message thread] */
class FullScreenWindow : public juce::Component
{
public:
    FullScreenWindow() : content (std::make_unique<PComponent>()) { addAndMakeVisible (*content); }

    PComponent* getContentComponent() noexcept { return content.get(); }

private:
    std::unique_ptr<PComponent> content;
};
