#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Reads skin images, which are outside input: only PNG and JPEG are decoded, and only after their headers
    have shown a size the program can hold, so a crafted header cannot make the decoder allocate gigabytes.
    Anything missing, unreadable, of another format or oversized gives an empty image. [message thread]
*/
namespace SkinImageFile
{
    /** Largest accepted side and pixel count: well above the carried 154 x 19712 knob strip. */
    constexpr int maxSide = 32768;
    constexpr juce::int64 maxPixels = juce::int64 (1) << 25; // 128 MB as ARGB

    /** Largest file read at all. */
    constexpr juce::int64 maxFileBytes = juce::int64 (64) << 20;

    /** The width and height a PNG or JPEG header declares, or false when the bytes are neither or are cut short. */
    bool readDeclaredSize (const void* data, size_t numBytes, int& width, int& height);

    /** Decodes PNG or JPEG bytes whose declared size is within the limits; an empty image otherwise. */
    juce::Image decode (const void* data, size_t numBytes);

    /** The image in a file, decoded as above; an empty image when there is no such file, when the path does not
        lead to a regular file (a link to a device or a FIFO) or when the file holds more than maxFileBytes. */
    juce::Image load (const juce::File& file);
} // namespace SkinImageFile
