#include "engine/datafolder/SkinImageFile.h"

#include "engine/platform/RegularFile.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE without declaring it
#include <png.h>
#include <jpeglib.h>
#include <jerror.h>

namespace
{
    int readBigEndian16 (const juce::uint8* p)
    {
        return (p[0] << 8) | p[1];
    }

    juce::int64 readBigEndian32 (const juce::uint8* p)
    {
        return ((juce::int64) p[0] << 24) | ((juce::int64) p[1] << 16) | ((juce::int64) p[2] << 8) | p[3];
    }

    // PNG: 8-byte signature, then the IHDR chunk (length, "IHDR", width, height, ...).
    constexpr juce::uint8 pngSignature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    constexpr size_t pngWidthOffset = 16;
    constexpr size_t pngHeaderBytes = 24;

    bool readPngSize (const juce::uint8* bytes, size_t numBytes, int& width, int& height)
    {
        if (numBytes < pngHeaderBytes || std::memcmp (bytes, pngSignature, sizeof (pngSignature)) != 0 ||
            std::memcmp (bytes + 12, "IHDR", 4) != 0)
            return false;

        const auto w = readBigEndian32 (bytes + pngWidthOffset);
        const auto h = readBigEndian32 (bytes + pngWidthOffset + 4);

        if (w > SkinImageFile::maxSide || h > SkinImageFile::maxSide)
            return false;

        width = (int) w;
        height = (int) h;
        return true;
    }

    // JPEG: walks the marker segments up to the first start-of-frame, which holds the size.
    bool readJpegSize (const juce::uint8* bytes, size_t numBytes, int& width, int& height)
    {
        if (numBytes < 4 || bytes[0] != 0xff || bytes[1] != 0xd8)
            return false;

        size_t pos = 2;

        while (pos + 4 <= numBytes)
        {
            if (bytes[pos] != 0xff)
                return false;

            const int marker = bytes[pos + 1];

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

            const auto segmentLength = (size_t) readBigEndian16 (bytes + pos + 2);

            if (segmentLength < 2)
                return false;

            const bool isStartOfFrame =
                marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

            if (isStartOfFrame)
            {
                // Segment: length (2), precision (1), height (2), width (2).
                constexpr size_t frameHeaderBytes = 9;

                if (pos + frameHeaderBytes > numBytes || segmentLength < frameHeaderBytes - 2)
                    return false;

                height = readBigEndian16 (bytes + pos + 5);
                width = readBigEndian16 (bytes + pos + 7);
                return true;
            }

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
                pixel->setARGB (source[3], source[0], source[1], source[2]);
                pixel->premultiply();
            }
        }

        return image;
    }

    /*  JPEG through libjpeg directly. libjpeg reports a fatal error by calling error_exit, which must not return:
        the decoder below leaves it by longjmp back to the function that called into libjpeg. Those functions
        (readJpegHeader, startJpegOutput, readJpegRows) hold nothing with a destructor, so the jump skips no
        destructor; every C++ object lives in decodeJpeg, which calls them. */

    /** A progressive file may hold any number of scans, and each scan walks the whole image: a small file of
        many empty scans could keep the decoder busy for minutes. Real files have about ten. */
    constexpr int maxJpegScans = 500;

    struct JpegErrorExit
    {
        jpeg_error_mgr manager; // first, so libjpeg's pointer to it is a pointer to this
        std::jmp_buf exitPoint;
    };

    /** Plain data, zero-initialised before use; jpeg_destroy_decompress is safe on it in every state. */
    struct JpegDecoder
    {
        jpeg_decompress_struct info;
        JpegErrorExit errorExit;
        jpeg_progress_mgr progress;
    };

    [[noreturn]] void leaveJpegDecoder (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<JpegErrorExit*> (info->err)->exitPoint, 1);
    }

    /** Warnings are not printed. Compressed data that ends before the image does (at the end of the bytes, or at
        a marker inside them) is an error: libjpeg would make up the rest of the image, and a few bytes could
        declare millions of made-up pixels. Other corrupt-data warnings are tolerated, as the framework's reader
        did. */
    void onJpegMessage (j_common_ptr info, int level)
    {
        constexpr int warningLevel = -1;
        const auto code = info->err->msg_code;

        if (level == warningLevel && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
            leaveJpegDecoder (info);
    }

    void ignoreJpegOutput (j_common_ptr) {}

    void checkJpegProgress (j_common_ptr info)
    {
        if (reinterpret_cast<j_decompress_ptr> (info)->input_scan_number > maxJpegScans)
            leaveJpegDecoder (info);
    }

    bool readJpegHeader (JpegDecoder& decoder, const juce::uint8* bytes, size_t numBytes)
    {
        decoder.info.err = jpeg_std_error (&decoder.errorExit.manager);
        decoder.errorExit.manager.error_exit = leaveJpegDecoder;
        decoder.errorExit.manager.emit_message = onJpegMessage;
        decoder.errorExit.manager.output_message = ignoreJpegOutput;

        if (setjmp (decoder.errorExit.exitPoint) != 0)
            return false;

        jpeg_create_decompress (&decoder.info);
        decoder.progress.progress_monitor = checkJpegProgress;
        decoder.info.progress = &decoder.progress;
        jpeg_mem_src (&decoder.info, bytes, (unsigned long) numBytes);
        return jpeg_read_header (&decoder.info, TRUE) == JPEG_HEADER_OK;
    }

    /** Asks for 8-bit RGB; a progressive file is read whole here. */
    bool startJpegOutput (JpegDecoder& decoder)
    {
        if (setjmp (decoder.errorExit.exitPoint) != 0)
            return false;

        decoder.info.out_color_space = JCS_RGB;
        return jpeg_start_decompress (&decoder.info) == TRUE;
    }

    /** Fills the bitmap, which has the decoder's output size, row by row. */
    bool readJpegRows (JpegDecoder& decoder, const juce::Image::BitmapData& bitmap, bool hasAlphaChannel)
    {
        if (setjmp (decoder.errorExit.exitPoint) != 0)
            return false;

        auto& info = decoder.info;
        constexpr int bytesPerSample = 3;
        JSAMPARRAY row = (*info.mem->alloc_sarray) (reinterpret_cast<j_common_ptr> (&info), JPOOL_IMAGE,
                                                    info.output_width * bytesPerSample, 1);

        while (info.output_scanline < info.output_height)
        {
            const auto y = (int) info.output_scanline;

            if (jpeg_read_scanlines (&info, row, 1) != 1)
                return false;

            const auto* source = row[0];
            auto* dest = bitmap.getLinePointer (y);

            for (JDIMENSION x = 0; x < info.output_width; ++x, source += bytesPerSample, dest += bitmap.pixelStride)
            {
                if (hasAlphaChannel)
                    reinterpret_cast<juce::PixelARGB*> (dest)->setARGB (0xff, source[0], source[1], source[2]);
                else
                    reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (0xff, source[0], source[1], source[2]);
            }
        }

        return true;
    }

    /** 8-bit greyscale, YCbCr or RGB: what libjpeg turns into RGB. CMYK, YCCK, 12-bit and other component
        counts are refused. */
    bool isDecodableJpeg (const jpeg_decompress_struct& info)
    {
        constexpr int supportedPrecision = 8;

        if (info.data_precision != supportedPrecision)
            return false;

        switch (info.jpeg_color_space)
        {
            case JCS_GRAYSCALE: return info.num_components == 1;
            case JCS_YCbCr:
            case JCS_RGB: return info.num_components == 3;
            default: return false;
        }
    }

    /** An RGB image, as the framework's reader gave, or an empty one on any error. */
    juce::Image decodeJpeg (const void* data, size_t numBytes, int declaredWidth, int declaredHeight)
    {
        JpegDecoder decoder {};
        const juce::ScopeGuard destroyDecoder { [&decoder] { jpeg_destroy_decompress (&decoder.info); } };

        if (! readJpegHeader (decoder, static_cast<const juce::uint8*> (data), numBytes) ||
            ! isDecodableJpeg (decoder.info) || decoder.info.image_width != (JDIMENSION) declaredWidth ||
            decoder.info.image_height != (JDIMENSION) declaredHeight)
            return {};

        constexpr int rgbComponents = 3;

        if (! startJpegOutput (decoder) || decoder.info.output_components != rgbComponents ||
            decoder.info.output_width != (JDIMENSION) declaredWidth ||
            decoder.info.output_height != (JDIMENSION) declaredHeight)
            return {};

        juce::Image image (juce::Image::RGB, declaredWidth, declaredHeight, false);
        const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
        return readJpegRows (decoder, bitmap, image.hasAlphaChannel()) ? image : juce::Image();
    }
} // namespace

namespace SkinImageFile
{
    bool readDeclaredSize (const void* data, size_t numBytes, int& width, int& height)
    {
        const auto* bytes = static_cast<const juce::uint8*> (data);
        return data != nullptr &&
               (readPngSize (bytes, numBytes, width, height) || readJpegSize (bytes, numBytes, width, height));
    }

    juce::Image decode (const void* data, size_t numBytes)
    {
        int width = 0, height = 0;

        if (! readDeclaredSize (data, numBytes, width, height) || width <= 0 || height <= 0 || width > maxSide ||
            height > maxSide || (juce::int64) width * height > maxPixels)
            return {};

        const auto* bytes = static_cast<const juce::uint8*> (data);
        const bool isPng =
            numBytes >= sizeof (pngSignature) && std::memcmp (bytes, pngSignature, sizeof (pngSignature)) == 0;
        juce::Image image;

        if (isPng)
        {
            image = decodePng (data, numBytes);
        }
        else
        {
            image = decodeJpeg (data, numBytes, width, height);
        }

        // The decoder must agree with the header that was checked.
        if (image.getWidth() != width || image.getHeight() != height)
            return {};

        return image;
    }

    juce::Image load (const juce::File& file)
    {
        juce::MemoryBlock bytes;

        if (! RegularFile::readAtMost (file, maxFileBytes, bytes))
            return {};

        return decode (bytes.getData(), bytes.getSize());
    }
} // namespace SkinImageFile
