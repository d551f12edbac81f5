#include "DataFolderFixture.h"
#include "ProcessorHarness.h"
#include "ScriptedModalSeam.h"

#include "engine/sounds/SoundMapFile.h"
#include "tools/KitSoundMap.h"
#include "ui/editor/PluginEditor.h"
#include "ui/sounds/SoundMapCommands.h"

namespace
{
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

//==============================================================================
namespace
{
    const juce::File sourceData { juce::String (PELOX_SOURCE_DIR) + "/data" };

    juce::MemoryBlock decompressed (const juce::File& file)
    {
        juce::FileInputStream in (file);
        juce::GZIPDecompressorInputStream zlib (&in, false, juce::GZIPDecompressorInputStream::zlibFormat);
        juce::MemoryBlock bytes;
        zlib.readIntoMemoryBlock (bytes);
        return bytes;
    }

    /** A kit file's samples as the file holds them. */
    juce::AudioBuffer<float> kitSamples (const juce::File& dataFolder, const char* fileName)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (
            formats.createReaderFor (dataFolder.getChildFile (KitSoundMap::kitFolder).getChildFile (fileName)));
        juce::AudioBuffer<float> samples;

        if (reader != nullptr)
        {
            samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
        }

        return samples;
    }

    bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (! std::equal (a.getReadPointer (channel), a.getReadPointer (channel) + a.getNumSamples(),
                              b.getReadPointer (channel)))
                return false;

        return true;
    }

    /** The chooser a user meets: it lists the folder it starts in, and the user picks the kit's map there. */
    struct KitMapChooser : ScriptedModalSeam
    {
        juce::File chooseFileToOpen (const juce::String&, const juce::File& initial, const juce::String& patterns,
                                     juce::FilePreviewComponent*) override
        {
            listed = namesAChooserLists (initial, patterns);
            return listed.contains (KitSoundMap::fileName) ? initial.getChildFile (KitSoundMap::fileName)
                                                           : juce::File();
        }

        juce::StringArray listed;
    };
} // namespace

TEST (BundledData, KitSoundMapHoldsWhatTheWriterMakesFromTheKitNow)
{
    // The layout inside the zlib stream is compared: the deflate bytes are the compression library's own.
    auto tracks = std::make_unique<KitSoundMap::Tracks>();
    ASSERT_EQ (KitSoundMap::fillTracks (sourceData, *tracks), juce::String());
    juce::MemoryOutputStream expected;
    ASSERT_TRUE (SoundMapFile::writeData (expected, tracks->data(), 0, EngineLimits::numTracks - 1));

    const auto committed = sourceData.getChildFile (KitSoundMap::folderName).getChildFile (KitSoundMap::fileName);
    ASSERT_TRUE (committed.existsAsFile()) << "build/tools/pelox_datagen . writes it";
    EXPECT_TRUE (decompressed (committed) == expected.getMemoryBlock())
        << committed.getFullPathName() << " is not what the data generator makes now: run build/tools/pelox_datagen .";
}

TEST (BundledData, KitSoundMapFillsEveryTrackAndItsSoundsComeBackInTheNextSession)
{
    SKIP_WITHOUT_DISPLAY(); // the map is read under a progress window

    BundledDataCopy data;
    ScopedDataPath registry (data.folder.path());
    ProcessorHarness harness;
    ASSERT_TRUE (harness->isLoaded()) << harness->dataFolderMessage;
    harness->requestWaitIntervalMs = 1; // no audio runs while the map loads

    KitMapChooser seam;
    Notifier::ScopedSeam scoped (seam);
    ASSERT_TRUE (SoundMapCommands::importSoundMap (*harness, 0, nullptr));
    EXPECT_TRUE (seam.messages.isEmpty()) << seam.messages.joinIntoString ("\n");
    EXPECT_EQ (seam.listed, juce::StringArray (KitSoundMap::fileName)) << "the import chooser lists the kit's map";
    harness.processBlock (16); // the new data swaps in

    const auto kit = data.folder.file (KitSoundMap::kitFolder);

    auto expectKit = [&] (PeloxKvt1AudioProcessor& processor, const char* when)
    {
        for (int track = 0; track < EngineLimits::numTracks; ++track)
        {
            SCOPED_TRACE (juce::String (when) + ", track " + juce::String (track + 1));
            const auto& sequencerTrack = processor.sequencer.tracks[track];
            ASSERT_EQ (sequencerTrack.getNumSounds(), 1);
            const auto& sound = *sequencerTrack.sounds[0];
            const char* fileName = KitSoundMap::trackSounds[(size_t) track];
            EXPECT_EQ (sound.path, kit.getChildFile (fileName).getFullPathName()) << "the file in this data folder";
            EXPECT_TRUE (sameSamples (sound.activeSamples(), kitSamples (data.folder.root, fileName)));
            EXPECT_EQ (sequencerTrack.playStyle.load(), PlayStyle::normal);
        }
    };

    expectKit (*harness, "imported");

    // A session saved without the sample data names the sounds' files, and the next session loads them.
    ASSERT_FALSE (harness->embeddedAudio);
    juce::MemoryBlock state;
    harness->getStateInformation (state);
    ProcessorHarness next;
    next->setStateInformation (state.getData(), (int) state.getSize());
    next->rateConverter.finishAll(); // its files load off the message thread
    next.processBlock (16);
    expectKit (*next, "next session");
}

namespace
{
    /** The pixels of an area of the image whose colour is near one of the given colours (every channel within
        the tolerance): the skin's text colours, which its pictures use for labels and symbols. */
    int countTextPixels (const juce::Image& image, juce::Rectangle<int> area, const juce::Array<juce::Colour>& colours)
    {
        constexpr int tolerance = 24;
        int count = 0;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                for (auto colour : colours)
                {
                    if (std::abs (pixel.getRed() - colour.getRed()) <= tolerance &&
                        std::abs (pixel.getGreen() - colour.getGreen()) <= tolerance &&
                        std::abs (pixel.getBlue() - colour.getBlue()) <= tolerance)
                    {
                        ++count;
                        break;
                    }
                }
            }
        }

        return count;
    }
} // namespace

// With the version-2 skin the buttons whose component ID is "HIDE" or "IMAGE{...}" draw no text of their own:
// only the skin's pictures can tell the user what each one is. In the bundled skin every such button the editor
// shows has a label or symbol in one of the skin's text colours, and the Undo and Redo labels of the picture
// under those two buttons lie where each button takes its clicks.
TEST (BundledData, VersionTwoSkinPicturesShowWhatEachButtonIs)
{
    BundledDataCopy data;
    TempDataFolder::writeProperties (data.folder.file ("Pelox KVT0 Settings.xml"), { { "Skin", "Graphite" } });
    ScopedDataPath registry (data.folder.path());
    PeloxKvt1AudioProcessor processor;
    ASSERT_TRUE (processor.isLoaded()) << processor.dataFolderMessage;
    ASSERT_EQ (processor.skin.version, 2);

    const auto& skin = processor.skin;
    const juce::Array<juce::Colour> textColours { skin.labelColour, skin.buttonTextColourOn, skin.buttonTextColourOff,
                                                  skin.playVariationButtonColour };
    PeloxKvt1AudioProcessorEditor editor (processor);
    editor.timerCallback(); // places the controls

    // A variation's letter is lit while it plays: each variation button is looked at while its variation plays.
    std::array<juce::Image, 2> shots;

    for (int variation = 0; variation < 2; ++variation)
    {
        processor.sequencer.currentVariation = variation;
        shots[(size_t) variation] = editor.createComponentSnapshot (editor.getLocalBounds());
    }

    // The two labels of the undo picture: each inside its own button's part of the picture, nothing between.
    auto& undo = *editor.undoButton;
    auto& redo = *editor.redoButton;
    ASSERT_EQ (undo.getComponentID(), "HIDE");
    ASSERT_EQ (redo.getComponentID(), "HIDE");
    ASSERT_EQ (undo.getY(), redo.getY());
    const int undoPixels = countTextPixels (shots[0], undo.getBounds(), textColours);
    const int redoPixels = countTextPixels (shots[0], redo.getBounds(), textColours);
    const auto bothButtons = undo.getBounds().getUnion (redo.getBounds());
    EXPECT_GT (undoPixels, 40);
    EXPECT_GT (redoPixels, 40);
    EXPECT_EQ (countTextPixels (shots[0], bothButtons, textColours), undoPixels + redoPixels)
        << "a label reaches outside the button that takes its clicks";

    // Every other picture button the editor shows, found by its component ID.
    int pictureButtons = 0;

    for (auto* child : editor.getChildren())
    {
        const auto id = child->getComponentID();

        if (! child->isVisible() || ! (id == "HIDE" || id.startsWith ("IMAGE{")))
            continue;

        SCOPED_TRACE (id + " " + child->getName() + " " + child->getBounds().toString());
        const int variation =
            id.contains ("VARIATION") ? id.fromFirstOccurrenceOf ("VARIATION", false, false).getIntValue() : 0;
        ASSERT_LT (variation, (int) shots.size());
        EXPECT_GT (countTextPixels (shots[(size_t) variation], child->getBounds(), textColours), 40);
        ++pictureButtons;
    }

    // Settings, help, play, pattern with its two arrows, M/S, edit, random, mirror, variations A and B, undo, redo.
    EXPECT_EQ (pictureButtons, 14);

    processor.editorBeingDeleted (&editor);
}
