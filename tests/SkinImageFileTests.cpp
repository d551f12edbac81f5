/*
 * Tests SkinImageFile::decode against image bytes built in memory. libjpeg writes the JPEG
 * variants and the framework's writer writes the PNG, both filled from quadrantColour, which the
 * checks later use to predict pixels. The first test patches header bytes, inserts or repeats
 * segments, or cuts files short, and expects every result to come back as an empty image while the
 * untouched sources still decode. The second test expects well-formed baseline, progressive,
 * RGB-stored and greyscale JPEGs and an alpha PNG to come back at their size, with colours close
 * to the source.
 */
#include "engine/datafolder/SkinImageFile.h"

#include <gtest/gtest.h>

#include <cstdio> // jpeglib.h uses FILE without declaring it
#include <jpeglib.h>

#include <vector>

namespace
{
    using Bytes = std::vector<unsigned char>;

    /** Four flat quadrants, each a whole number of 16 x 16 blocks, so that JPEG keeps their colours closely. */
    juce::Colour quadrantColour (int x, int y, int width, int height)
    {
        // One colour per quadrant: the index adds 1 for the right half and 2 for the bottom half,
        // so in a 32 x 32 picture (20, 5) gives 1 + 0 = 1 and (5, 20) gives 0 + 2 = 2.
        static const juce::Colour colours[] = { juce::Colour (0xffd02010), juce::Colour (0xff10c040),
                                                juce::Colour (0xff2030e0), juce::Colour (0xffe0e0e0) };
        return colours[(x < width / 2 ? 0 : 1) + (y < height / 2 ? 0 : 2)];
    }

    /** The level a greyscale file stores for a colour of the picture. */
    int greyLevel (juce::Colour colour)
    {
        // Used both to write greyscale samples and to predict what a greyscale file decodes to, so
        // the two always agree.
        return juce::roundToInt (colour.getBrightness() * 255.0f);
    }

    // Brace-initialised by position in the order width, height, components, input space, file
    // space, progressive; an empty brace gives a 32 x 32 baseline RGB file stored as YCbCr.
    struct JpegSettings
    {
        int width = 32, height = 32;
        int components = 3;
        J_COLOR_SPACE inputSpace = JCS_RGB, fileSpace = JCS_YCbCr;
        bool progressive = false;
    };

    /** Encodes the quadrant picture with libjpeg, which can write what the framework's writer cannot:
        progressive, greyscale, CMYK and unusual component counts. */
    Bytes encodeJpeg (const JpegSettings& settings)
    {
        // libjpeg's standard error manager handles failures by its own error exit, so this helper
        // never sees an error return.
        jpeg_compress_struct info {};
        jpeg_error_mgr errors {};
        info.err = jpeg_std_error (&errors);
        jpeg_create_compress (&info);

        // jpeg_mem_dest allocates the output buffer itself when given a null pointer and fills in
        // its size; the buffer is freed below.
        unsigned char* output = nullptr;
        unsigned long outputSize = 0;
        jpeg_mem_dest (&info, &output, &outputSize);

        info.image_width = (JDIMENSION) settings.width;
        info.image_height = (JDIMENSION) settings.height;
        info.input_components = settings.components;
        info.in_color_space = settings.inputSpace;
        // jpeg_set_defaults reads in_color_space, so it must come after it is set;
        // jpeg_set_colorspace then overrides the colour space stored in the file.
        jpeg_set_defaults (&info);
        jpeg_set_colorspace (&info, settings.fileSpace);
        jpeg_set_quality (&info, 95, TRUE);

        if (settings.progressive)
            jpeg_simple_progression (&info);

        jpeg_start_compress (&info, TRUE);
        // One row buffer reused for every scanline, width times components bytes.
        Bytes row ((size_t) (settings.width * settings.components));

        while (info.next_scanline < info.image_height)
        {
            for (int x = 0; x < settings.width; ++x)
            {
                const auto colour = quadrantColour (x, (int) info.next_scanline, settings.width, settings.height);
                // The fourth sample is a fixed level for four-component files; c % 4 gives a
                // two-component file red and green.
                const juce::uint8 channels[] = { colour.getRed(), colour.getGreen(), colour.getBlue(), 0x40 };

                for (int c = 0; c < settings.components; ++c)
                    row[(size_t) (x * settings.components + c)] =
                        settings.components == 1 ? (juce::uint8) greyLevel (colour) : channels[c % 4];
            }

            // jpeg_write_scanlines takes an array of row pointers and advances next_scanline,
            // which ends the while loop after the last row.
            JSAMPROW rows[] = { row.data() };
            jpeg_write_scanlines (&info, rows, 1);
        }

        jpeg_finish_compress (&info);
        jpeg_destroy_compress (&info);
        // Copied out before the libjpeg-allocated buffer is released with free.
        Bytes bytes (output, output + outputSize);
        free (output);
        return bytes;
    }

    Bytes encodePng (int width, int height)
    {
        // The left column is half transparent, so the PNG checks see whether alpha survives the
        // round trip.
        juce::Image image (juce::Image::ARGB, width, height, true);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, quadrantColour (x, y, width, height).withAlpha (x == 0 ? 0.5f : 1.0f));

        juce::MemoryOutputStream out;
        // EXPECT rather than ASSERT, because gtest's ASSERT can only return from functions that
        // return void.
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        auto* data = static_cast<const unsigned char*> (out.getData());
        return Bytes (data, data + out.getDataSize());
    }

    /** Offset of the first marker with this code, or the size when there is none. */
    size_t findMarker (const Bytes& bytes, unsigned char code, size_t from = 0)
    {
        // Stopping one byte short keeps bytes[i + 1] in range; callers resume past a found marker
        // by passing its offset plus 2.
        for (size_t i = from; i + 1 < bytes.size(); ++i)
            if (bytes[i] == 0xff && bytes[i + 1] == code)
                return i;

        return bytes.size();
    }

    constexpr unsigned char startOfFrame0 = 0xc0, startOfFrame2 = 0xc2, startOfScan = 0xda;

    /** The frame header's size fields, counted from its marker. */
    void setFrameSize (Bytes& bytes, unsigned char frameMarker, int width, int height)
    {
        // Follows the JPEG frame header layout: a two-byte length at +2, the sample precision at
        // +4, then height and width, each two bytes high byte first. For example, 40000 is written
        // as 156 and 64. If the marker is missing, findMarker returns the size and at() throws.
        const auto frame = findMarker (bytes, frameMarker);
        bytes.at (frame + 5) = (unsigned char) (height >> 8);
        bytes.at (frame + 6) = (unsigned char) height;
        bytes.at (frame + 7) = (unsigned char) (width >> 8);
        bytes.at (frame + 8) = (unsigned char) width;
    }

    // Taken by value, so the source bytes stay whole for the other cases.
    Bytes cut (Bytes bytes, size_t length)
    {
        bytes.resize (length);
        return bytes;
    }

    juce::Image decode (const Bytes& bytes)
    {
        return SkinImageFile::decode (bytes.data(), bytes.size());
    }
} // namespace

TEST (SkinImageFile, HostileImagesDecodeAsEmptyImages)
{
    const auto baseline = encodeJpeg ({});
    const auto progressive = encodeJpeg ({ 64, 64, 3, JCS_RGB, JCS_YCbCr, true });
    const auto png = encodePng (32, 32);

    auto lossless = baseline; // the frame marker of a lossless file, which libjpeg 8-bit builds do not decode
    // +1 is the code byte after 0xff.
    lossless.at (findMarker (lossless, startOfFrame0) + 1) = 0xc3;

    auto twelveBit = baseline;
    // +4 is the precision byte of the frame header.
    twelveBit.at (findMarker (twelveBit, startOfFrame0) + 4) = 12;

    auto tooWide = baseline;
    setFrameSize (tooWide, startOfFrame0, 40000, 8);

    auto tooManyPixels = progressive; // each side within the limit, their product not
    // Moved onto the progressive file's frame marker, since it has no baseline frame header.
    setFrameSize (tooManyPixels, startOfFrame2, SkinImageFile::maxSide, 2048);

    auto sizeDisagrees = baseline; // a second frame header, after the first, that libjpeg refuses
    // Copies the bytes from the frame marker up to the first 0xc4 marker and inserts them just
    // before the first scan, so a second frame header follows the first.
    sizeDisagrees.insert (sizeDisagrees.begin() + (long) findMarker (baseline, startOfScan),
                          baseline.begin() + (long) findMarker (baseline, startOfFrame0),
                          baseline.begin() + (long) findMarker (baseline, 0xc4));

    // The last scan repeated until the file holds far more scans than any real one.
    auto manyScans = progressive;
    {
        // Ends on the offset of the last scan marker: each search resumes 2 bytes past the
        // previous hit, and the loop stops when findMarker returns the size.
        size_t lastScan = 0;

        for (auto at = findMarker (progressive, startOfScan); at < progressive.size();
             at = findMarker (progressive, startOfScan, at + 2))
            lastScan = at;

        // Leaves off the last two bytes, the end-of-image marker libjpeg writes, so each copy can
        // be inserted in front of it.
        const Bytes scan (progressive.begin() + (long) lastScan, progressive.end() - 2);

        for (int i = 0; i < 600; ++i)
            manyScans.insert (manyScans.end() - 2, scan.begin(), scan.end());
    }

    // Scan data cut short and followed by the end marker: the image would be made up from nothing.
    auto endedEarly = cut (baseline, findMarker (baseline, startOfScan) + 40);
    // Adds the end-of-image marker after the 40 scan bytes.
    endedEarly.insert (endedEarly.end(), { 0xff, 0xd9 });

    // A start of image, a 16 x 16 greyscale frame header and an end of image: no tables and no scan.
    const Bytes seventeenBytes = { 0xff, 0xd8, 0xff, 0xc0, 0x00, 0x0b, 0x08, 0x00, 0x10,
                                   0x00, 0x10, 0x01, 0x01, 0x11, 0x00, 0xff, 0xd9 };
    // Guards the hand-written table against a miscount.
    ASSERT_EQ (seventeenBytes.size(), 17u);

    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        { "17-byte JPEG without tables or scan", seventeenBytes },
        { "lossless JPEG", lossless },
        { "12-bit JPEG", twelveBit },
        { "JPEG wider than the limit", tooWide },
        { "JPEG of more pixels than the limit", tooManyPixels },
        { "JPEG with two frame headers", sizeDisagrees },
        { "JPEG with hundreds of scans", manyScans },
        { "baseline JPEG cut in its scan", cut (baseline, findMarker (baseline, startOfScan) + 40) },
        { "baseline JPEG cut in its scan, then ended", endedEarly },
        { "progressive JPEG cut after its first scan",
          cut (progressive, findMarker (progressive, startOfScan, findMarker (progressive, startOfScan) + 2)) },
        { "progressive JPEG cut short of its end", cut (progressive, progressive.size() - 20) },
        { "CMYK JPEG", encodeJpeg ({ 32, 32, 4, JCS_CMYK, JCS_CMYK }) },
        { "two-component JPEG", encodeJpeg ({ 32, 32, 2, JCS_UNKNOWN, JCS_UNKNOWN }) },
        { "four-component JPEG of unknown colours", encodeJpeg ({ 32, 32, 4, JCS_UNKNOWN, JCS_UNKNOWN }) },
        { "PNG cut short", cut (png, png.size() / 2) },
        { "PNG cut after its header", cut (png, 33) },
    };

    for (auto& c : cases)
    {
        // Names the failing case in gtest's output.
        SCOPED_TRACE (c.name);
        const auto image = decode (c.bytes);
        // Both checks together require an empty image, not just an image flagged as invalid.
        EXPECT_FALSE (image.isValid());
        EXPECT_EQ (image.getWidth(), 0);
    }

    // The untouched files the hostile ones were made from decode.
    EXPECT_EQ (decode (baseline).getWidth(), 32);
    // These also show that the decoder rejects each case because of its changes, not because of
    // its source.
    EXPECT_EQ (decode (progressive).getWidth(), 64);
    EXPECT_EQ (decode (png).getWidth(), 32);
}

TEST (SkinImageFile, GoodImagesDecodeToTheirSizeAndPixels)
{
    const struct
    {
        const char* name;
        JpegSettings settings;
    } jpegs[] = {
        { "baseline", { 48, 32, 3, JCS_RGB, JCS_YCbCr, false } },
        { "progressive", { 64, 32, 3, JCS_RGB, JCS_YCbCr, true } },
        { "RGB stored as RGB", { 32, 48, 3, JCS_RGB, JCS_RGB, false } },
        { "greyscale", { 32, 32, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false } },
        { "greyscale progressive", { 32, 64, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, true } },
    };
    // Allowed difference per channel after lossy coding at quality 95.
    constexpr int jpegTolerance = 6;

    for (auto& c : jpegs)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = encodeJpeg (c.settings);
        const auto image = decode (bytes);
        const int w = c.settings.width, h = c.settings.height;
        ASSERT_EQ (image.getWidth(), w);
        ASSERT_EQ (image.getHeight(), h);
        // Greyscale files are expected in the RGB format too.
        EXPECT_EQ (image.getFormat(), juce::Image::RGB) << "the pixel format the framework's reader gave";

        // The centre of each quadrant, away from the edges JPEG blurs.
        const std::pair<int, int> quadrantCentres[] = {
            { w / 4, h / 4 }, { 3 * w / 4, h / 4 }, { w / 4, 3 * h / 4 }, { 3 * w / 4, 3 * h / 4 }
        };

        // For 48 x 32 these are (12, 8), (36, 8), (12, 24) and (36, 24), one in each quadrant.
        for (auto [x, y] : quadrantCentres)
        {
            const auto expected = quadrantColour (x, y, w, h);
            const auto actual = image.getPixelAt (x, y);
            // A greyscale file is expected to decode with all three channels at its grey level.
            const bool grey = c.settings.components == 1;
            const int red = grey ? greyLevel (expected) : expected.getRed();
            const int green = grey ? red : expected.getGreen();
            const int blue = grey ? red : expected.getBlue();
            EXPECT_NEAR (actual.getRed(), red, jpegTolerance) << x << ", " << y;
            EXPECT_NEAR (actual.getGreen(), green, jpegTolerance) << x << ", " << y;
            EXPECT_NEAR (actual.getBlue(), blue, jpegTolerance) << x << ", " << y;
            // The RGB format has no alpha, so every pixel reads as opaque.
            EXPECT_EQ (actual.getAlpha(), 255);
        }
    }

    const auto image = decode (encodePng (40, 24));
    ASSERT_EQ (image.getWidth(), 40);
    ASSERT_EQ (image.getHeight(), 24);
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);

    // 40 x 24 splits at x = 20 and y = 12: (10, 5), (30, 5), (10, 20) and (39, 23) fall in
    // quadrants 0 to 3. (0, 0) is the half-transparent column, and (39, 23) is the last pixel.
    const std::pair<int, int> points[] = { { 0, 0 }, { 10, 5 }, { 30, 5 }, { 10, 20 }, { 39, 23 } };

    for (auto [x, y] : points)
    {
        const auto expected = quadrantColour (x, y, 40, 24).withAlpha (x == 0 ? 0.5f : 1.0f);
        const auto actual = image.getPixelAt (x, y);
        // Premultiplied on both sides of the file: a half-transparent pixel rounds twice.
        constexpr int premultiplyRounding = 4;
        // Alpha must match exactly; only the colour channels get a tolerance.
        EXPECT_EQ (actual.getAlpha(), expected.getAlpha()) << x << ", " << y;
        EXPECT_NEAR (actual.getRed(), expected.getRed(), premultiplyRounding) << x << ", " << y;
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), premultiplyRounding) << x << ", " << y;
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), premultiplyRounding) << x << ", " << y;
    }
}
