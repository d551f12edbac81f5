// Times the skin step's slowest work, decoding and slicing the carried 1802 x 1351 background, and then painting
// its pieces over the smallest and a large interface, buffered (as the editor paints it) and direct.
#include "engine/datafolder/SkinImageFile.h"
#include "engine/datafolder/SkinSlicer.h"
#include "ui/painters/SkinSlicePainters.h"

#include <PeloxResources.h>

#include <iostream>

namespace
{
    constexpr int paints = 20;

    /** Mean milliseconds of one nine-slice paint of pieces over a width x height window. */
    double paintMs (const NineSlices& pieces, int width, int height, bool buffered)
    {
        juce::Image window (juce::Image::ARGB, width, height, true);
        juce::Graphics g (window);

        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (int i = 0; i < paints; ++i)
            SkinSlicePainters::drawNineSlice (g, pieces, 0, 0, width, height, buffered);

        return (juce::Time::getMillisecondCounterHiRes() - start) / paints;
    }
} // namespace

int main()
{
    constexpr int rounds = 5;
    double decodeMs = 0.0, sliceMs = 0.0;
    NineSlices pieces;

    for (int i = 0; i < rounds; ++i)
    {
        auto start = juce::Time::getMillisecondCounterHiRes();
        auto image =
            SkinImageFile::decode (PeloxResources::background_zero_png, PeloxResources::background_zero_pngSize);
        auto decoded = juce::Time::getMillisecondCounterHiRes();
        SkinSlicer::sliceNine (image, pieces);
        auto sliced = juce::Time::getMillisecondCounterHiRes();
        decodeMs += decoded - start;
        sliceMs += sliced - decoded;
    }

    std::cout << "carried background: decode " << decodeMs / rounds << " ms, nine-slice " << sliceMs / rounds
              << " ms (mean of " << rounds << ")" << std::endl;

    // 1280 x 688 is the smallest editor; 1920 x 1080 a full-HD window.
    for (const auto& [width, height] : { std::pair (1280, 688), std::pair (1920, 1080) })
        std::cout << "background paint " << width << " x " << height << ": buffered "
                  << paintMs (pieces, width, height, true) << " ms, direct " << paintMs (pieces, width, height, false)
                  << " ms (mean of " << paints << ")" << std::endl;

    return 0;
}
