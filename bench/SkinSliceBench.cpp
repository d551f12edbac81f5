// Times the skin step's slowest work: decoding and slicing the carried 1802 x 1351 background.
#include "engine/datafolder/SkinImageFile.h"
#include "engine/datafolder/SkinSlicer.h"

#include <PeloxResources.h>

#include <iostream>

int main()
{
    constexpr int rounds = 5;
    double decodeMs = 0.0, sliceMs = 0.0;

    for (int i = 0; i < rounds; ++i)
    {
        auto start = juce::Time::getMillisecondCounterHiRes();
        auto image =
            SkinImageFile::decode (PeloxResources::background_zero_png, PeloxResources::background_zero_pngSize);
        auto decoded = juce::Time::getMillisecondCounterHiRes();
        NineSlices pieces;
        SkinSlicer::sliceNine (image, pieces);
        auto sliced = juce::Time::getMillisecondCounterHiRes();
        decodeMs += decoded - start;
        sliceMs += sliced - decoded;
    }

    std::cout << "carried background: decode " << decodeMs / rounds << " ms, nine-slice " << sliceMs / rounds
              << " ms (mean of " << rounds << ")" << std::endl;
    return 0;
}
