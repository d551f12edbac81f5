#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Stands on the editor in place of a window's repaint manager: every repaint of the editor or of a child
    reaches the top component, which hands the area to its cached image; this one only collects the areas
    (a component painted with paintEntireComponent never asks its cached image to paint). */
class DirtyRegionRecorder : public juce::CachedComponentImage
{
public:
    explicit DirtyRegionRecorder (juce::Component& ownerToUse) : owner (ownerToUse) {}

    void paint (juce::Graphics&) override {}

    bool invalidateAll() override
    {
        region.add (owner.getLocalBounds());
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        region.add (area);
        return true;
    }

    void releaseResources() override {}

    juce::RectangleList<int> region;

private:
    juce::Component& owner;
};
