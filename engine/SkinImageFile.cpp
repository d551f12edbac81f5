/*
 * Turns PNG or JPEG bytes into skin images, refusing any whose size breaks the limits before
 * decoding them. load reads the file whole, refusing one larger than maxFileBytes, and hands the
 * bytes to decode. decode first reads the width and height from the header through
 * readDeclaredSize: the PNG IHDR chunk, or the JPEG's first start-of-frame segment. Only when
 * these pass maxSide and maxPixels is the image decoded, PNG through libpng's simplified API and
 * anything else through the framework's JPEG reader. The result is kept only if its size equals
 * the declared one, and every failure returns an empty image.
 */
#include "engine/SkinImageFile.h"

#include <png.h>

namespace
{
    int readBigEndian16 (const juce::uint8* p)
    {
        // Most significant byte first, as PNG and JPEG both store sizes: the bytes 01 02 give 258.
        return (p[0] << 8) | p[1];
    }

    juce::int64 readBigEndian32 (const juce::uint8* p)
    {
        // Each byte is widened before shifting, so a first byte of 0x80 or more cannot overflow an
        // int. The result lies in 0 to 4294967295.
        return ((juce::int64) p[0] << 24) | ((juce::int64) p[1] << 16) | ((juce::int64) p[2] << 8) | p[3];
    }

    // PNG: 8-byte signature, then the IHDR chunk (length, "IHDR", width, height, ...).
    constexpr juce::uint8 pngSignature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    constexpr size_t pngWidthOffset = 16;
    // The 8-byte signature, the chunk's 4-byte length and 4-byte type, then the 4-byte width and
    // 4-byte height.
    constexpr size_t pngHeaderBytes = 24;

    bool readPngSize (const juce::uint8* bytes, size_t numBytes, int& width, int& height)
    {
        // The type at offset 12 must be IHDR, so the file's first chunk has to be the header.
        if (numBytes < pngHeaderBytes || std::memcmp (bytes, pngSignature, sizeof (pngSignature)) != 0 ||
            std::memcmp (bytes + 12, "IHDR", 4) != 0)
            return false;

        const auto w = readBigEndian32 (bytes + pngWidthOffset);
        const auto h = readBigEndian32 (bytes + pngWidthOffset + 4);

        // The check runs on the 64-bit values, before the narrowing casts below.
        if (w > SkinImageFile::maxSide || h > SkinImageFile::maxSide)
            return false;

        width = (int) w;
        height = (int) h;
        return true;
    }

    // JPEG: walks the marker segments up to the first start-of-frame, which holds the size.
    bool readJpegSize (const juce::uint8* bytes, size_t numBytes, int& width, int& height)
    {
        // A JPEG must open with the start-of-image marker FF D8.
        if (numBytes < 4 || bytes[0] != 0xff || bytes[1] != 0xd8)
            return false;

        size_t pos = 2;

        // Four bytes are needed at pos: the two of the marker and the two of a length.
        while (pos + 4 <= numBytes)
        {
            if (bytes[pos] != 0xff)
                return false;

            const int marker = bytes[pos + 1];

            // Moving on by one byte puts the next byte of a run of fill bytes in the marker's
            // place.
            if (marker == 0xff) // fill byte
            {
                ++pos;
                continue;
            }

            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) // markers without a length
            {
                pos += 2;
                continue;
            }

            if (marker == 0xd9 || marker == 0xda) // end of image or start of scan before any frame
                return false;

            // The length counts its own two bytes but not the marker's, hence the step of 2 +
            // segmentLength below.
            const auto segmentLength = (size_t) readBigEndian16 (bytes + pos + 2);

            if (segmentLength < 2)
                return false;

            // C4, C8 and CC lie in the C0 to CF range but are not frame headers.
            const bool isStartOfFrame =
                marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

            if (isStartOfFrame)
            {
                // Segment: length (2), precision (1), height (2), width (2).
                constexpr size_t frameHeaderBytes = 9;

                // At pos: marker (2), length (2), precision (1), height (2), width (2), nine bytes
                // in all. The segment must declare at least the 7 bytes after the marker.
                if (pos + frameHeaderBytes > numBytes || segmentLength < frameHeaderBytes - 2)
                    return false;

                height = readBigEndian16 (bytes + pos + 5);
                width = readBigEndian16 (bytes + pos + 7);
                return true;
            }

            // A length that runs past the end of the buffer ends the loop, so the function returns
            // false.
            pos += 2 + segmentLength;
        }

        return false;
    }
    /** Decodes a PNG with libpng's own error handling: the framework's PNG reader does not recover from
        libpng errors when built against the system library, so a corrupt file would crash it. */
    juce::Image decodePng (const void* data, size_t numBytes)
    {
        png_image png {};
        png.version = PNG_IMAGE_VERSION;

        if (png_image_begin_read_from_memory (&png, data, numBytes) == 0)
            return {};

        // libpng is asked for 8-bit RGBA whatever the file holds. With a row stride of 0 each row
        // is width * 4 bytes, as the loop below assumes.
        png.format = PNG_FORMAT_RGBA;
        juce::HeapBlock<png_byte> pixels (PNG_IMAGE_SIZE (png));

        if (png_image_finish_read (&png, nullptr, pixels.get(), 0, nullptr) == 0)
        {
            png_image_free (&png);
            return {};
        }

        const int width = (int) png.width;
        const int height = (int) png.height;
        juce::Image image (juce::Image::ARGB, width, height, false);
        juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
        constexpr int bytesPerPixel = 4;

        for (int y = 0; y < height; ++y)
        {
            const auto* source = pixels.get() + (size_t) y * (size_t) width * bytesPerPixel;

            for (int x = 0; x < width; ++x, source += bytesPerPixel)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (bitmap.getPixelPointer (x, y));
                // libpng gives R, G, B, A, while setARGB takes alpha first. premultiply then
                // scales the colours by alpha: red 255 at alpha 128 becomes about 128.
                pixel->setARGB (source[3], source[0], source[1], source[2]);
                pixel->premultiply();
            }
        }

        return image;
    }
} // namespace

namespace SkinImageFile
{
    bool readDeclaredSize (const void* data, size_t numBytes, int& width, int& height)
    {
        const auto* bytes = static_cast<const juce::uint8*> (data);
        // Null data is refused before either reader looks at it, and PNG is tried before JPEG.
        return data != nullptr &&
               (readPngSize (bytes, numBytes, width, height) || readJpegSize (bytes, numBytes, width, height));
    }

    juce::Image decode (const void* data, size_t numBytes)
    {
        int width = 0, height = 0;

        // These limits are checked on the declared size before any decoding. The pixel count is
        // multiplied in 64 bits.
        if (! readDeclaredSize (data, numBytes, width, height) || width <= 0 || height <= 0 || width > maxSide ||
            height > maxSide || (juce::int64) width * height > maxPixels)
            return {};

        const auto* bytes = static_cast<const juce::uint8*> (data);
        // Bytes that passed readDeclaredSize without the PNG signature came through the JPEG
        // check.
        const bool isPng =
            numBytes >= sizeof (pngSignature) && std::memcmp (bytes, pngSignature, sizeof (pngSignature)) == 0;
        juce::Image image;

        if (isPng)
        {
            image = decodePng (data, numBytes);
        }
        else
        {
            juce::MemoryInputStream stream (data, numBytes, false);
            image = juce::JPEGImageFormat().decodeImage (stream);
        }

        // The decoder must agree with the header that was checked.
        if (image.getWidth() != width || image.getHeight() != height)
            return {};

        return image;
    }

    juce::Image load (const juce::File& file)
    {
        // The size is checked before loading, so a file over the limit is never read into memory.
        if (! file.existsAsFile() || file.getSize() > maxFileBytes)
            return {};

        juce::MemoryBlock bytes;

        if (! file.loadFileAsData (bytes))
            return {};

        return decode (bytes.getData(), bytes.getSize());
    }
} // namespace SkinImageFile
