// Feeds arbitrary bytes to the skin image decoder (PNG and JPEG). Whatever it returns must be empty or agree
// with the size the bytes' header declares, within the decoder's limits.

#include "FuzzSupport.h"

#include "engine/datafolder/SkinImageFile.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool initialised = (FuzzSupport::processor(), true); // JUCE set up once
    juce::ignoreUnused (initialised);

    const auto image = SkinImageFile::decode (data, size);

    if (image.isValid())
    {
        int width = 0, height = 0;

        if (! SkinImageFile::readDeclaredSize (data, size, width, height) || image.getWidth() != width ||
            image.getHeight() != height || width > SkinImageFile::maxSide || height > SkinImageFile::maxSide ||
            (juce::int64) width * height > SkinImageFile::maxPixels)
            __builtin_trap();

        // Every pixel was written: reading them back touches the whole bitmap under the sanitizers.
        juce::uint32 sum = 0;
        const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < bitmap.width; ++x)
                sum += bitmap.getPixelColour (x, y).getARGB();

        juce::ignoreUnused (sum);
    }

    return 0;
}
