// The skin step: the last part of loading the data folder. Reads the skin's colours, numbers and images into
// SkinData and the tracks' row colours, then opens the loaded gate. [message thread, gate closed]

#include "engine/datafolder/DataFolderFiles.h"
#include "engine/processor/PluginProcessor.h"
#include "engine/platform/RegularFile.h"
#include "engine/datafolder/SkinImageFile.h"

#include <PeloxResources.h>

namespace
{
    // One row of the colour table: the skin key, the SkinData field it fills, and the text
    // Colour::fromString parses when the key is missing. The member pointer lets one loop in
    // loadSkin write every field through skin.*field.
    struct ColourKey
    {
        const char* key;
        juce::Colour SkinData::*field;
        const char* defaultText;
    };

    // Every colour the skin file may set, with the value a missing key takes.
    const ColourKey colourKeys[] = {
        { "lineHColour", &SkinData::lineHColour, "9E0000FF" },
        { "lineVColour", &SkinData::lineVColour, "9E0000FF" },
        { "backgroundColour", &SkinData::backgroundColour, "FF000033" },
        { "menuButtonColour", &SkinData::menuButtonColour, "886666FF" },
        { "menuButtonColourOn", &SkinData::menuButtonColourOn, "662222FF" },
        { "buttonTextColourOn", &SkinData::buttonTextColourOn, "E1FF7878" },
        { "horizontalDividerColour", &SkinData::horizontalDividerColour, "1EFF0000" },
        { "menuLine1Colour", &SkinData::menuLine1Colour, "FF0000AE" },
        { "menuLine2Colour", &SkinData::menuLine2Colour, "6B0000CA" },
        { "accentTrackColour", &SkinData::accentTrackColour, "3DFF3D3D" },
        { "sliderColour", &SkinData::sliderColour, "FFAAAAFF" },
        { "labelColour", &SkinData::labelColour, "FFCFCFFF" },
        { "buttonColour1", &SkinData::buttonColour1, "FF000000" },
        { "buttonColour2", &SkinData::buttonColour2, "FFCCCCFF" },
        { "sliderColourFill", &SkinData::sliderColourFill, "A8AAAAFF" },
        { "sliderColourBack", &SkinData::sliderColourBack, "38FFFFFF" },
        { "buttonTextColourOff", &SkinData::buttonTextColourOff, "FFECECEC" },
        { "sliderVHColourBack", &SkinData::sliderVHColourBack, "38FFFFFF" },
        { "sliderVHColourTrack", &SkinData::sliderVHColourTrack, "A8AAAAFF" },
        { "mouseOverTrackNameBackColour", &SkinData::mouseOverTrackNameBackColour, "38000000" },
        { "buttonOverColour", &SkinData::buttonOverColour, "38FFFFFF" },
        { "buttonDragginColour", &SkinData::buttonDragginColour, "9EFF0000" },
        { "cornerAreasColour", &SkinData::cornerAreasColour, "9EFF0000" },
        { "buttonAccentOverColour", &SkinData::buttonAccentOverColour, "47FF0000" },
        { "mouseOverTrackNameColour", &SkinData::mouseOverTrackNameColour, "D1FFFFFF" },
        { "buttonoutlineColourOn", &SkinData::buttonoutlineColourOn, "AEFF7878" },
        { "buttonoutlineColourOff", &SkinData::buttonoutlineColourOff, "E1999999" },
        { "frameColour", &SkinData::frameColour, "280000FF" },
        { "stepPlayingColour", &SkinData::stepPlayingColour, "1EFF0000" },
        { "playVariationButtonColour", &SkinData::playVariationButtonColour, "FFFF7F7F" },
        { "shadowColour", &SkinData::shadowColour, "FF000000" },
        { "fileBrowserColour", &SkinData::fileBrowserColour, "B800008B" },
    };

    // Like ColourKey, but for whole numbers; shadowRadius is not in this table and is read on its
    // own with defaultShadowRadius.
    struct IntegerKey
    {
        const char* key;
        int SkinData::*field;
        int defaultValue;
    };

    const IntegerKey integerKeys[] = {
        { "cornerAreas", &SkinData::cornerAreas, 18 },
        { "buttonOffsets1", &SkinData::buttonOffsets1, 6 },
        { "buttonOffsets2", &SkinData::buttonOffsets2, 6 },
        { "buttonOffsets3", &SkinData::buttonOffsets3, 12 },
        { "buttonOffsets4", &SkinData::buttonOffsets4, 16 },
        { "buttonOffsets5", &SkinData::buttonOffsets5, 2 },
        { "buttonMoveYRange", &SkinData::buttonMoveYRange, 32 },
        { "buttonMoveXRange", &SkinData::buttonMoveXRange, 52 },
    };

    // Opacities have no default of their own: every missing one takes defaultOpacity, so a loaded
    // skin never keeps SkinData's starting 1.0.
    struct OpacityKey
    {
        const char* key;
        float SkinData::*field;
    };

    const OpacityKey opacityKeys[] = {
        { "buttonBackOpacity", &SkinData::buttonBackOpacity },
        { "backgroundOpacity", &SkinData::backgroundOpacity },
        { "buttonTexture2Opacity", &SkinData::buttonTexture2Opacity },
    };

    constexpr float defaultOpacity = 0.42f;
    constexpr int defaultShadowRadius = 4;
    // Text in the same "x,y" form the skin key uses; loadSkin splits it at the comma.
    const char* const defaultShadowOffset = "4,4";
    // Row background colours: even-numbered tracks take the first, odd-numbered tracks the second.
    const char* const defaultRowColour1 = "3D2D2DFF";
    const char* const defaultRowColour2 = "704B4BFF";

    // A file name inside the skin folder and the image field it fills, written through the same
    // member-pointer loop as the other tables.
    struct ImageKey
    {
        const char* file;
        juce::Image SkinData::*field;
    };

    // Version-2 images loaded whole, in the order they are read.
    const ImageKey versionTwoImages[] = {
        { "Button_Play.png", &SkinData::playButtonImage },
        { "Button_Settings.png", &SkinData::settingsButtonImage },
        { "Button_Help.png", &SkinData::helpButtonImage },
        { "Button_Edit.png", &SkinData::editButtonImage },
        { "Button_MS.png", &SkinData::muteSoloButtonImage },
        { "Button_ShowAll.png", &SkinData::showAllButtonImage },
        { "Button_Random.png", &SkinData::randomButtonImage },
        { "Button_ABCD_Back.png", &SkinData::variationBackImage },
        { "Button_ABCD_Letters.png", &SkinData::variationLettersImage },
        { "PatternBox.png", &SkinData::patternBoxImage },
        { "PatternNumbers.png", &SkinData::patternNumbersImage },
        { "PatternBoxNext.png", &SkinData::patternBoxNextImage },
        { "PatternNumbersNext.png", &SkinData::patternNumbersNextImage },
        { "Button_Mirror.png", &SkinData::mirrorButtonImage },
        { "Button_Close.png", &SkinData::closeButtonImage },
        { "Undo_Background.png", &SkinData::undoBackgroundImage },
    };

    // Index i of buttonTextures reads "ButtonTexture" + (i + 3), so i 0 gives ButtonTexture3.png
    // and i 7 gives ButtonTexture10.png.
    constexpr int firstNumberedTexture = 3; // "ButtonTexture3.png" is buttonTextures[0]

    // An image built into the program, decoded from its resource bytes by the framework's image
    // cache rather than by SkinImageFile, so SkinImageFile's size limits do not apply to it.
    juce::Image carriedImage (const char* data, int size)
    {
        return juce::ImageCache::getFromMemory (data, size);
    }
} // namespace

// Builds the path dataPath/skinsFolderName/skinName/skinFileName and reads it. If the file is
// missing or cannot be opened, it sets dataFolderMessage, clears dataPath and returns before
// settingsLoaded is stored, so the gate stays closed. Otherwise it writes every value below and
// then opens the gate.
void PeloxKvt1AudioProcessor::loadSkin()
{
    const auto skinPath = dataPath + DataFolderFiles::skinsFolderName + juce::File::getSeparatorString() + skinName +
                          juce::File::getSeparatorString() + DataFolderFiles::skinFileName;
    const juce::File skinXml (skinPath);

    if (! skinXml.existsAsFile())
    {
        dataFolderMessage = "Could not find the skin file:\n\n" + skinPath;
        dataPath = {};
        return;
    }

    // opened carries both the properties and a problem text; the properties can exist even when a
    // problem is set, and the warning below covers that case.
    auto opened = DataFolderFiles::openPropertiesFile (skinXml, true);
    skinFile = std::move (opened.properties);

    if (skinFile == nullptr)
    {
        dataFolderMessage =
            "Fatal error loading the skin file:\n\n" + skinPath + DataFolderFiles::describeProblem (opened.problem);
        dataPath = {};
        return;
    }

    // A skin whose file cannot be read takes every value's default, and says so.
    if (opened.problem.isNotEmpty())
        Notifier::showMessageBox (Notifier::Icon::warning, "Error Reading Skin File!",
                                  skinPath + DataFolderFiles::describeProblem (opened.problem));

    // Each image name is looked up inside the skin's own folder. SkinImageFile::load gives an
    // empty image for a missing, irregular, oversized or undecodable file, so a bad file only
    // leaves its field empty.
    auto& properties = *skinFile;
    const auto folder = skinXml.getParentDirectory();
    auto image = [&] (const juce::String& name) { return SkinImageFile::load (folder.getChildFile (name)); };

    for (auto& colour : colourKeys)
        skin.*colour.field = juce::Colour::fromString (properties.getValue (colour.key, colour.defaultText));

    for (auto& number : integerKeys)
        skin.*number.field = properties.getIntValue (number.key, number.defaultValue);

    for (auto& opacity : opacityKeys)
        skin.*opacity.field = (float) properties.getDoubleValue (opacity.key, (double) defaultOpacity);

    skin.shadowRadius = properties.getIntValue ("shadowRadius", defaultShadowRadius);

    // Example: "4,4" gives 4 and 4; "7" has no comma, so the whole text gives X 7 and Y is 0;
    // "3,-2" gives 3 and -2.
    const auto shadowOffset = properties.getValue ("shadowOffset", defaultShadowOffset);
    skin.shadowOffsetX = shadowOffset.upToFirstOccurrenceOf (",", false, false).getIntValue();
    skin.shadowOffsetY =
        shadowOffset.containsChar (',') ? shadowOffset.fromFirstOccurrenceOf (",", false, false).getIntValue() : 0;

    const juce::Colour rowColours[] = {
        juce::Colour::fromString (properties.getValue ("buttonRowBackColour1", defaultRowColour1)),
        juce::Colour::fromString (properties.getValue ("buttonRowBackColour2", defaultRowColour2)),
    };

    // Track t takes rowColours[t % 2]: tracks 0, 2, 4 and so on get the first colour, tracks 1, 3,
    // 5 the second, stored as packed ARGB.
    for (size_t t = 0; t < std::size (sequencer.tracks); ++t)
        sequencer.tracks[t].rowColour = rowColours[t % 2].getARGB();

    // A JPEG background wins over a PNG one; with neither the field keeps what it holds. A name that leads to a
    // device, a FIFO or a folder counts as no file, so the next choice is taken.
    if (RegularFile::isRegular (folder.getChildFile ("background.jpg")))
        skin.backgroundImage = image ("background.jpg");
    else if (RegularFile::isRegular (folder.getChildFile ("background.png")))
        skin.backgroundImage = image ("background.png");

    // These four are assigned on every load, so a skin without one of the files leaves that field
    // empty rather than keeping an earlier skin's image.
    skin.buttonTexture = image ("ButtonTexture.png");
    skin.buttonTexture2 = image ("ButtonTexture2.png");
    skin.diceImage = image ("ButtonDice.png");
    skin.smallDiceImage = image ("DiceSmall.png");

    if (skin.version == 1)
        skin.logoImage = image ("Logo.png");

    // Only Version 2 takes the block below. A missing key reads as 1, and any other value leaves
    // the version-2 fields as they are.
    skin.version = properties.getIntValue ("Version", 1);

    if (skin.version == 2)
    {
        // A width of 0 means no background file gave an image, so the built-in background is
        // sliced in its place.
        if (skin.backgroundImage.getWidth() == 0)
            skin.backgroundImage =
                carriedImage (PeloxResources::background_zero_png, PeloxResources::background_zero_pngSize);

        // The slices are copies made by cutPiece, so clearing the whole image right after frees
        // its pixels without touching the pieces.
        SkinSlicer::sliceNine (skin.backgroundImage, skin.backgroundSlices);
        skin.backgroundImage = {};

        SkinSlicer::sliceNine (image ("Button9P_Off.png"), skin.buttonOffSlices);
        SkinSlicer::sliceNine (image ("Button9P_On.png"), skin.buttonOnSlices);

        // Offsets is comma-separated text such as "10,20,10,20", split into lines and read as
        // left, top, right, bottom; "10,20" fills the first two and leaves right and bottom at 0.
        const auto offsetLines =
            juce::StringArray::fromLines (properties.getValue ("Offsets", {}).replaceCharacter (',', '\n'));

        for (int i = 0; i < 4; ++i)
            skin.offsets[i] = offsetLines[i].getIntValue(); // a missing line reads as 0

        for (auto& entry : versionTwoImages)
            skin.*entry.field = image (entry.file);

        for (size_t i = 0; i < skin.buttonTextures.size(); ++i)
            skin.buttonTextures[i] = image ("ButtonTexture" + juce::String ((int) i + firstNumberedTexture) + ".png");

        skin.soloButtonImage = image ("Button_Solo.png");
        skin.muteButtonImage = image ("Button_Mute.png");

        // Only a Knob.png that is not a regular file brings in the built-in knob; a regular file
        // that fails to decode leaves knobImage empty.
        if (RegularFile::isRegular (folder.getChildFile ("Knob.png")))
            skin.knobImage = image ("Knob.png");
        else
            skin.knobImage = carriedImage (PeloxResources::knob_png, PeloxResources::knob_pngSize);

        // Each fader image and its T image are cut the same way, so the plain and T slices line up
        // piece for piece.
        SkinSlicer::sliceThreeVertical (image ("Fader1.png"), skin.fader1Slices);
        SkinSlicer::sliceThreeHorizontal (image ("Fader2.png"), skin.fader2Slices);
        SkinSlicer::sliceThreeVertical (image ("Fader1T.png"), skin.fader1TSlices);
        SkinSlicer::sliceThreeHorizontal (image ("Fader2T.png"), skin.fader2TSlices);
    }

    // Last: the audio thread reads this with acquire ordering, so it sees everything written above.
    settingsLoaded.store (true, std::memory_order_release);
    // Runs after the store, so it sees the gate open; the early returns above skip both the store
    // and this call.
    applyKeptState();
}
