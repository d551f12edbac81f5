#include "DataFolderFixture.h"

namespace
{
    /** A copy of the bundled data folder, so loading it (and saving settings at exit) leaves the source alone. */
    struct BundledDataCopy
    {
        BundledDataCopy()
        {
            const juce::File source (juce::String (PELOX_SOURCE_DIR) + "/data");
            EXPECT_TRUE (source.getChildFile ("Skins").isDirectory());
            EXPECT_TRUE (source.copyDirectoryTo (folder.root));
        }

        TempDataFolder folder;
    };

    void expectImage (const juce::Image& image, const char* name)
    {
        EXPECT_TRUE (image.isValid() && image.getWidth() > 0 && image.getHeight() > 0) << name;
    }

    template <size_t n> void expectPieces (const std::array<SkinPiece, n>& pieces, const char* name)
    {
        for (size_t i = 0; i < n; ++i)
            EXPECT_TRUE (pieces[i].hasPixels() && pieces[i].getWidth() > 0 && pieces[i].getHeight() > 0)
                << name << " piece " << i;
    }
} // namespace

TEST (BundledData, FolderLoadsWithTheDefaultVersionOneSkin)
{
    BundledDataCopy data;
    ScopedDataPath registry (data.folder.path());
    PeloxKvt1AudioProcessor processor;

    ASSERT_TRUE (processor.isLoaded()) << processor.dataFolderMessage;
    auto& skin = processor.skin;
    EXPECT_EQ (skin.version, 1);
    expectImage (skin.backgroundImage, "background");
    expectImage (skin.buttonTexture, "ButtonTexture");
    expectImage (skin.buttonTexture2, "ButtonTexture2");
    expectImage (skin.logoImage, "Logo");
    expectImage (skin.diceImage, "ButtonDice");
    expectImage (skin.smallDiceImage, "DiceSmall");

    for (auto* name :
         { "Sounds", "Patterns", "Sound Maps", "Help/Interface.txt", "Help/Settings.txt", "Help/Sounds.txt" })
        EXPECT_TRUE (data.folder.file (name).exists()) << name;

    // The shipped controller map lists every key of every track.
    juce::PropertiesFile map (data.folder.file ("Pelox KVT0 MIDI CC.xml"), {});
    EXPECT_TRUE (map.containsKey ("Start Stop"));

    for (int n = 1; n <= 8; ++n)
        for (auto* suffix : { " Mute", " Solo", " Volume", " Attack", " Decay", " Reverse", " Pan", " Speed",
                              " Euclidean Offset", " Euclidean Beats", " Sounds Looped", " Loop Decay", " Probability",
                              " Reverse Toggle", " Mute Toggle", " Solo Toggle", " Loop Toggle" })
            EXPECT_TRUE (map.containsKey ("Track 0" + juce::String (n) + suffix)) << n << suffix;

    EXPECT_NE (processor.sequencer.tracks[0].volumeCc, -1);
}

TEST (BundledData, VersionTwoSkinLoadsEveryImage)
{
    BundledDataCopy data;
    TempDataFolder::writeProperties (data.folder.file ("Pelox KVT0 Settings.xml"), { { "Skin", "Graphite" } });
    ScopedDataPath registry (data.folder.path());
    PeloxKvt1AudioProcessor processor;

    ASSERT_TRUE (processor.isLoaded()) << processor.dataFolderMessage;
    auto& skin = processor.skin;
    ASSERT_EQ (skin.version, 2);

    const std::pair<const juce::Image*, const char*> images[] = {
        { &skin.buttonTexture, "ButtonTexture" },
        { &skin.buttonTexture2, "ButtonTexture2" },
        { &skin.logoImage, "Logo" },
        { &skin.diceImage, "ButtonDice" },
        { &skin.smallDiceImage, "DiceSmall" },
        { &skin.playButtonImage, "Button_Play" },
        { &skin.settingsButtonImage, "Button_Settings" },
        { &skin.helpButtonImage, "Button_Help" },
        { &skin.editButtonImage, "Button_Edit" },
        { &skin.muteSoloButtonImage, "Button_MS" },
        { &skin.showAllButtonImage, "Button_ShowAll" },
        { &skin.randomButtonImage, "Button_Random" },
        { &skin.variationBackImage, "Button_ABCD_Back" },
        { &skin.variationLettersImage, "Button_ABCD_Letters" },
        { &skin.mirrorButtonImage, "Button_Mirror" },
        { &skin.patternBoxImage, "PatternBox" },
        { &skin.patternNumbersImage, "PatternNumbers" },
        { &skin.patternBoxNextImage, "PatternBoxNext" },
        { &skin.patternNumbersNextImage, "PatternNumbersNext" },
        { &skin.closeButtonImage, "Button_Close" },
        { &skin.undoBackgroundImage, "Undo_Background" },
        { &skin.soloButtonImage, "Button_Solo" },
        { &skin.muteButtonImage, "Button_Mute" },
        { &skin.knobImage, "Knob" },
    };

    for (auto& [image, name] : images)
        expectImage (*image, name);

    for (auto& texture : skin.buttonTextures)
        expectImage (texture, "ButtonTexture3..10");

    EXPECT_FALSE (skin.backgroundImage.isValid());
    expectPieces (skin.backgroundSlices, "background");
    expectPieces (skin.buttonOffSlices, "Button9P_Off");
    expectPieces (skin.buttonOnSlices, "Button9P_On");
    expectPieces (skin.fader1Slices, "Fader1");
    expectPieces (skin.fader2Slices, "Fader2");
    expectPieces (skin.fader1TSlices, "Fader1T");
    expectPieces (skin.fader2TSlices, "Fader2T");

    // Sizes the interface relies on: frames stacked in pairs, square knob frames, digit rows of 31 pixels.
    EXPECT_EQ (skin.playButtonImage.getHeight() % 2, 0);
    EXPECT_EQ (skin.knobImage.getHeight() % skin.knobImage.getWidth(), 0);
    EXPECT_EQ (skin.patternNumbersImage.getHeight(), 310);
    EXPECT_EQ (skin.variationLettersImage.getHeight(), 8 * 22);
    EXPECT_GT (skin.offsets[1], 0);
}
