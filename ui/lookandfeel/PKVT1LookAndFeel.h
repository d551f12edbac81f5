#pragma once

#include "ui/painters/SkinSlicePainters.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PeloxKvt1AudioProcessor;

/**
    The interface's look and feel. For now it draws with the framework's look and only makes sure a typeface
    name that is not installed (the interface asks for "Verdana") falls back to the framework's default
    typeface instead of drawing no text; the skin image painters are its static members. [message thread]
*/
class PKVT1LookAndFeel : public juce::LookAndFeel_V4, public SkinSlicePainters
{
public:
    /** Makes name the default sans-serif typeface of this look and feel. */
    void useSansSerifTypeface (const juce::String& name)
    {
        sansSerifName = name;
        setDefaultSansSerifTypefaceName (name);
    }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    PeloxKvt1AudioProcessor* processor = nullptr;

private:
    juce::String sansSerifName;
};
