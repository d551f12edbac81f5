#include "ui/lookandfeel/PKVT1LookAndFeel.h"

namespace
{
    bool isInstalled (const juce::String& typefaceName)
    {
        // The list of installed typefaces does not change while the program runs.
        static const auto installed = juce::Font::findAllTypefaceNames();
        return installed.contains (typefaceName, true);
    }
} // namespace

juce::Typeface::Ptr PKVT1LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    auto name = font.getTypefaceName();

    if (name == juce::Font::getDefaultSansSerifFontName())
        name = sansSerifName;

    if (name.isNotEmpty() && ! name.startsWith ("<") && ! isInstalled (name))
    {
        // A missing typeface would draw nothing: draw with the framework's default sans-serif instead.
        auto fallback = font;
        fallback.setTypefaceName (juce::Font::getDefaultSansSerifFontName());
        return juce::Font::getDefaultTypefaceForFont (fallback);
    }

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}
