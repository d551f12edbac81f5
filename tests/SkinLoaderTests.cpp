/*
 * Tests skin loading end to end. Each case writes skin values and image files into a temporary
 * data folder whose only skin is "Default", loads the folder through UnloadedProcessor as the
 * folder chooser does, and inspects the processor's SkinData. The cases cover defaults for missing
 * keys and given values for present ones, which background and button images version 1 and version
 * 2 take, fallback to carried images when files are absent, and broken, device, FIFO or symlinked
 * files that count as missing or load as empty. A last test checks SkinImageFile::readDeclaredSize
 * on real headers and on every short prefix.
 */
#include "DataFolderFixture.h"

#include "engine/datafolder/SkinImageFile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Writes a solid-colour image in the format its extension names. The file is deleted first
    // because the framework's FileOutputStream appends to an existing file. The unique_ptr frees
    // the format even when ASSERT_TRUE returns early, and that ASSERT ends only this helper, not
    // the calling test.
    void writeImage (const juce::File& file, int width, int height, juce::Colour colour = juce::Colours::grey)
    {
        juce::Image image (juce::Image::ARGB, width, height, false);
        image.clear (image.getBounds(), colour);
        file.deleteFile();
        juce::FileOutputStream out (file);
        auto* format = file.hasFileExtension ("jpg") ? static_cast<juce::ImageFileFormat*> (new juce::JPEGImageFormat())
                                                     : new juce::PNGImageFormat();
        std::unique_ptr<juce::ImageFileFormat> owner (format);
        ASSERT_TRUE (out.openedOk() && format->writeImageToStream (image, out));
    }

    /** Loads a data folder whose only skin is "Default", through the folder chooser's road. */
    struct LoadedSkin
    {
        // Files are added before load, so the loader sees them; an empty addFiles is skipped.
        explicit LoadedSkin (std::initializer_list<std::pair<juce::String, juce::String>> values,
                             const std::function<void (const juce::File&)>& addFiles = {})
        {
            auto skinFolder = folder.addSkin ("Default", values);

            if (addFiles)
                addFiles (skinFolder);

            chooser.load (folder.path());
        }

        SkinData& skin() { return chooser.processor.skin; }

        // Declared before chooser, so the folder is built first and outlives the processor on
        // destruction.
        TempDataFolder folder;
        UnloadedProcessor chooser;
    };
} // namespace

TEST (SkinLoader, MissingKeysTakeTheirDefaultsAndGivenKeysWin)
{
    // Only these keys are given; every other field checked below must hold its default.
    LoadedSkin loaded ({ { "labelColour", "FF9DD9FF" },
                         { "frameColour", "9DD9FF" }, // six digits: alpha 0
                         { "cornerAreas", "7" },
                         { "buttonBackOpacity", "0.25" },
                         { "shadowOffset", "6" },
                         { "buttonRowBackColour2", "FF010203" } });
    // The streamed message shows why the load failed.
    ASSERT_TRUE (loaded.chooser.processor.isLoaded()) << loaded.chooser.processor.dataFolderMessage;
    auto& skin = loaded.skin();

    EXPECT_EQ (skin.labelColour.getARGB(), 0xFF9DD9FFu);
    EXPECT_EQ (skin.frameColour.getARGB(), 0x009DD9FFu);
    // None of these colours is in the values, so each reads its default.
    EXPECT_EQ (skin.lineHColour.getARGB(), 0x9E0000FFu);
    EXPECT_EQ (skin.playVariationButtonColour.getARGB(), 0xFFFF7F7Fu);
    EXPECT_EQ (skin.shadowColour.getARGB(), 0xFF000000u);
    EXPECT_EQ (skin.fileBrowserColour.getARGB(), 0xB800008Bu);

    EXPECT_EQ (skin.cornerAreas, 7);
    // A single shadowOffset of 6 gives x 6 and y 0, while a skin without it gives 4 and 4 (checked
    // at the end).
    EXPECT_EQ (skin.buttonOffsets1, 6);
    EXPECT_EQ (skin.buttonOffsets3, 12);
    EXPECT_EQ (skin.buttonOffsets4, 16);
    EXPECT_EQ (skin.buttonOffsets5, 2);
    EXPECT_EQ (skin.buttonMoveYRange, 32);
    EXPECT_EQ (skin.buttonMoveXRange, 52);
    EXPECT_EQ (skin.buttonBackOpacity, 0.25f);
    EXPECT_EQ (skin.backgroundOpacity, 0.42f);
    EXPECT_EQ (skin.shadowRadius, 4);
    EXPECT_EQ (skin.shadowOffsetX, 6);
    EXPECT_EQ (skin.shadowOffsetY, 0);
    EXPECT_EQ (skin.version, 1);

    // Tracks 1, 3, 5 and 7 (even t) keep a default row colour, and the others take
    // buttonRowBackColour2; for example, t = 1 is track 2 and reads 0xFF010203.
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ (loaded.chooser.processor.sequencer.tracks[t].rowColour, t % 2 == 0 ? 0x3D2D2DFFu : 0xFF010203u)
            << "track " << t + 1;

    // An empty value list shows the defaults that the given shadowOffset replaced.
    LoadedSkin defaults ({});
    EXPECT_EQ (defaults.skin().shadowOffsetX, 4);
    EXPECT_EQ (defaults.skin().shadowOffsetY, 4);
}

TEST (SkinLoader, VersionOneTakesTheJpegBackgroundFirstAndLeavesVersionTwoFieldsEmpty)
{
    struct Case
    {
        const char* name;
        bool jpg, png;
        int expectedWidth;
        const char* version;
    };

    // The expected width identifies which file loaded: 20 for the JPEG and 30 for the PNG. When
    // both exist the JPEG wins, and with neither the width is 0.
    const Case cases[] = {
        { "png only", false, true, 30, "1" },
        { "jpg and png", true, true, 20, "1" },
        { "neither", false, false, 0, "1" },
        { "version 3 reads as version 1", true, false, 20, "3" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoadedSkin loaded ({ { "Version", c.version } },
                           [&] (const juce::File& skin)
                           {
                               if (c.jpg)
                                   writeImage (skin.getChildFile ("background.jpg"), 20, 10);
                               if (c.png)
                                   writeImage (skin.getChildFile ("background.png"), 30, 10);
                               // Files that version 2 reads are written too, to show version 1
                               // ignores them; only the logo is expected to load.
                               writeImage (skin.getChildFile ("Logo.png"), 8, 4);
                               writeImage (skin.getChildFile ("Button_Play.png"), 8, 4);
                               writeImage (skin.getChildFile ("Button9P_Off.png"), 8, 8);
                           });

        ASSERT_TRUE (loaded.chooser.processor.isLoaded());
        EXPECT_EQ (loaded.skin().backgroundImage.getWidth(), c.expectedWidth);
        EXPECT_EQ (loaded.skin().logoImage.getWidth(), 8);
        EXPECT_FALSE (loaded.skin().playButtonImage.isValid());
        EXPECT_FALSE (loaded.skin().knobImage.isValid());
        EXPECT_FALSE (loaded.skin().buttonOffSlices[4].hasPixels());
    }
}

TEST (SkinLoader, VersionTwoFallsBackToTheCarriedImages)
{
    // "5,10" fills the first two of four offsets and leaves the rest 0.
    LoadedSkin loaded ({ { "Version", "2" }, { "Offsets", "5,10" } });
    ASSERT_TRUE (loaded.chooser.processor.isLoaded());
    auto& skin = loaded.skin();

    // The carried background is sliced and then dropped; its pieces cover its content.
    EXPECT_FALSE (skin.backgroundImage.isValid());
    const auto& bg = skin.backgroundSlices;
    // The background's outer one-pixel frame belongs to no piece, so each direction sums to the
    // size less 2.
    EXPECT_EQ (bg[0].getWidth() + bg[1].getWidth() + bg[2].getWidth(), 1802 - 2);
    EXPECT_EQ (bg[0].getHeight() + bg[3].getHeight() + bg[6].getHeight(), 1351 - 2);
    EXPECT_TRUE (bg[4].hasPixels());

    // A strip 128 times as tall as it is wide.
    EXPECT_EQ (skin.knobImage.getWidth(), 154);
    EXPECT_EQ (skin.knobImage.getHeight(), 154 * 128);

    // No "Button9P_Off.png": sizes 0, 0, -2 and nothing to draw.
    EXPECT_EQ (skin.buttonOffSlices[8].getWidth(), -2);
    EXPECT_EQ (skin.buttonOffSlices[8].getHeight(), -2);
    EXPECT_FALSE (skin.buttonOffSlices[8].hasPixels());
    EXPECT_FALSE (skin.playButtonImage.isValid());

    EXPECT_EQ (std::vector<int> (std::begin (skin.offsets), std::end (skin.offsets)),
               (std::vector<int> { 5, 10, 0, 0 }));
}

TEST (SkinLoader, VersionTwoUsesItsOwnBackgroundAndKnob)
{
    LoadedSkin loaded ({ { "Version", "2" } },
                       [] (const juce::File& skin)
                       {
                           writeImage (skin.getChildFile ("background.png"), 40, 30);
                           writeImage (skin.getChildFile ("Knob.png"), 16, 16 * 4);
                       });
    auto& skin = loaded.skin();

    // Version 2 slices its own background and drops the whole image as well.
    EXPECT_FALSE (skin.backgroundImage.isValid());
    EXPECT_EQ (skin.backgroundSlices[8].getWidth(), 38); // no marks: the last piece holds the content
    EXPECT_EQ (skin.backgroundSlices[8].getHeight(), 28);
    EXPECT_EQ (skin.knobImage.getWidth(), 16);
    // The knob is taken at its own size; 64 is not 128 times 16, and it is still accepted.
    EXPECT_EQ (skin.knobImage.getHeight(), 64);
}

TEST (SkinLoader, BrokenImageFilesLoadAsEmptyImages)
{
    LoadedSkin loaded ({ { "Version", "2" } },
                       [] (const juce::File& skin)
                       {
                           // A text file, an empty file and a directory, each under an image name.
                           skin.getChildFile ("Button_Play.png").replaceWithText ("not an image");
                           skin.getChildFile ("Knob.png").replaceWithText ("");
                           skin.getChildFile ("ButtonTexture.png").createDirectory();

                           // A valid PNG cut short after its header.
                           writeImage (skin.getChildFile ("whole.png"), 64, 64, juce::Colours::red);
                           juce::MemoryBlock bytes;
                           skin.getChildFile ("whole.png").loadFileAsData (bytes);
                           // Only the first 40 bytes of the whole PNG.
                           skin.getChildFile ("Button_Help.png").replaceWithData (bytes.getData(), 40);

                           // A JPEG cut short after its frame header, and one with its scan data overwritten: the
                           // decoder may make what it can of them, but must come back.
                           writeImage (skin.getChildFile ("whole.jpg"), 64, 64, juce::Colours::red);
                           juce::MemoryBlock jpeg;
                           skin.getChildFile ("whole.jpg").loadFileAsData (jpeg);
                           // The first half of a JPEG, under a .png name.
                           skin.getChildFile ("Button_Edit.png").replaceWithData (jpeg.getData(), jpeg.getSize() / 2);
                           // The second half is overwritten before the whole buffer is saved as
                           // the background. The only check is that loading finishes.
                           for (size_t i = jpeg.getSize() / 2; i < jpeg.getSize(); ++i)
                               jpeg[i] = (char) 0xa5;
                           skin.getChildFile ("background.jpg").replaceWithData (jpeg.getData(), jpeg.getSize());

                           // A header that declares 60000 x 60000 pixels.
                           bytes[18] = (char) 0xea;
                           bytes[19] = (char) 0x60;
                           bytes[22] = (char) 0xea;
                           bytes[23] = (char) 0x60;
                           // The patched whole PNG, checked through buttonOnSlices[8].
                           skin.getChildFile ("Button9P_On.png").replaceWithData (bytes.getData(), bytes.getSize());
                       });

    ASSERT_TRUE (loaded.chooser.processor.isLoaded());
    auto& skin = loaded.skin();
    EXPECT_FALSE (skin.playButtonImage.isValid());
    EXPECT_FALSE (skin.helpButtonImage.isValid());
    EXPECT_FALSE (skin.knobImage.isValid()) << "a Knob.png that exists but is unreadable is not replaced";
    EXPECT_FALSE (skin.buttonTexture.isValid());
    EXPECT_FALSE (skin.buttonOnSlices[8].hasPixels());
}

TEST (SkinLoader, NamesLeadingToDevicesOrFifosCountAsMissingFiles)
{
    // Reading either would never end: /dev/zero until memory runs out, a FIFO without a writer at all.
    const auto linkToZero = [] (const juce::File& file)
    { ASSERT_EQ (::symlink ("/dev/zero", file.getFullPathName().toRawUTF8()), 0); };
    const auto fifo = [] (const juce::File& file)
    { ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); };

    {
        SCOPED_TRACE ("version 1: the PNG background is the next choice");
        LoadedSkin loaded ({},
                           [&] (const juce::File& skin)
                           {
                               // The JPEG background is a link to a device, so the PNG background,
                               // 30 wide, is taken.
                               linkToZero (skin.getChildFile ("background.jpg"));
                               writeImage (skin.getChildFile ("background.png"), 30, 10);
                               fifo (skin.getChildFile ("Logo.png"));
                               linkToZero (skin.getChildFile ("ButtonTexture.png"));
                           });
        ASSERT_TRUE (loaded.chooser.processor.isLoaded());
        EXPECT_EQ (loaded.skin().backgroundImage.getWidth(), 30);
        EXPECT_FALSE (loaded.skin().logoImage.isValid());
        EXPECT_FALSE (loaded.skin().buttonTexture.isValid());
    }

    {
        SCOPED_TRACE ("version 2: the carried background and knob");
        LoadedSkin loaded ({ { "Version", "2" } },
                           [&] (const juce::File& skin)
                           {
                               // With its own background and knob unreadable, the skin shows the
                               // carried ones: the same 1802 - 2 sum and a knob 154 wide.
                               fifo (skin.getChildFile ("background.jpg"));
                               linkToZero (skin.getChildFile ("Knob.png"));
                               fifo (skin.getChildFile ("Button_Play.png"));
                           });
        ASSERT_TRUE (loaded.chooser.processor.isLoaded());
        const auto& bg = loaded.skin().backgroundSlices;
        EXPECT_EQ (bg[0].getWidth() + bg[1].getWidth() + bg[2].getWidth(), 1802 - 2);
        EXPECT_EQ (loaded.skin().knobImage.getWidth(), 154);
        EXPECT_FALSE (loaded.skin().playButtonImage.isValid());
    }
}

TEST (SkinImageFile, DeclaredSizesOfPngAndJpegHeaders)
{
    TempDataFolder folder;

    // writeImage picks the writer from the extension, so both header formats are read.
    for (auto* name : { "a.png", "a.jpg" })
    {
        // Odd sizes, 37 x 21, which no default or square size would produce by chance.
        writeImage (folder.file (name), 37, 21);
        juce::MemoryBlock bytes;
        folder.file (name).loadFileAsData (bytes);
        int w = 0, h = 0;
        ASSERT_TRUE (SkinImageFile::readDeclaredSize (bytes.getData(), bytes.getSize(), w, h)) << name;
        EXPECT_EQ (w, 37);
        EXPECT_EQ (h, 21);

        // Every truncation either finds the size or refuses; none reads past the end.
        for (size_t length = 0; length < 64 && length < bytes.getSize(); ++length)
        {
            // One extra byte keeps the allocation non-empty when length is 0; only length bytes
            // are copied.
            juce::HeapBlock<char> copy (length + 1);
            std::memcpy (copy.get(), bytes.getData(), length);
            // The result is ignored: only the bounds of the read matter here.
            SkinImageFile::readDeclaredSize (copy.get(), length, w, h);
        }
    }
}
