#include "ui/lookandfeel/TypefaceWarmUp.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <thread>

namespace
{
    std::thread warmUp;
}

void TypefaceWarmUp::start()
{
    if (warmUp.joinable())
        return;

    warmUp = std::thread (
        []
        {
            // Scans the font files and lists their typefaces, then opens the default sans-serif one, which the
            // interface falls back to.
            juce::Font::findAllTypefaceNames();
            juce::Font::getDefaultTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f,
                                                               juce::Font::plain));
        });
}

void TypefaceWarmUp::finish()
{
    if (warmUp.joinable())
        warmUp.join();
}
