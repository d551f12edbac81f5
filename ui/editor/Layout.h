#pragma once

#include "engine/processor/EngineTypes.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

class PeloxKvt1AudioProcessor;

/**
    The arithmetic of the interface's layout, kept apart from the components so that it can be computed (and
    tested) without an editor or a window: the same inputs always give the same rectangles.

    Two layouts: one for skins of version 2, whose top bar takes its sizes from the skin's button images and
    whose grid is inset by the skin's four offsets, and one with fixed coordinates for every other version.
    All arithmetic is integer arithmetic; divisions truncate toward zero.

    A control the layout does not place has no rectangle (an empty optional): the editor leaves such a
    control where it was. Everything here is plain computation and may be called from any thread; reading the
    inputs from the processor (inputsFrom) belongs on the message thread.
*/
namespace InterfaceLayout
{
    using Bounds = std::optional<juce::Rectangle<int>>;

    /** A width and a height in pixels (the size of a skin image; 0 x 0 when the image is missing). */
    struct Size
    {
        int width = 0, height = 0;
    };

    /** Everything the layout depends on. */
    struct Inputs
    {
        int width = 0, height = 0; // the area: the full-screen window when one exists, else the editor
        int skinVersion = 1;       // 2 = the image layout, any other value the fixed one
        bool showMuteSolo = false, showEdit = false, showRandom = false;
        int trackSelector = 0; // 1: tracks 1 to 4, 2: tracks 5 to 8, any other value: all eight
        bool fullScreen = false;

        // Version-2 skins only: the grid's left, top, right and bottom margins and the sizes of the images
        // that size the top bar.
        int offsets[4] {};
        Size closeImage, settingsImage, helpImage, playImage, patternBoxImage, muteSoloImage, variationBackImage;
    };

    /** The controls of one track row, named as the editor's TrackControls members. */
    struct TrackRow
    {
        Bounds muteButton, soloButton;

        Bounds nameButton, soundButton, reverseButton, accentButton, outputButton, volumeSlider, volumeLabel, panSlider,
            attackSlider, attackLabel, decaySlider, decayLabel, speedSlider, speedLabel;

        Bounds randomLabel, randomStepsButton, randomVelocityButton, diceImage, probabilitySlider, euclideanLabel,
            euclideanOffsetSlider, euclideanBeatsSlider, realtimeLabel, rndVelMinSlider, rndVelMaxSlider;

        bool editColumnPlaced = false, randomColumnPlaced = false;
    };

    static constexpr int numCells = (EngineLimits::numTracks + 1) * EngineLimits::numSteps;
    static constexpr int accentRow = EngineLimits::numTracks;

    /** Where everything goes. */
    struct Result
    {
        // Derived values.
        int numTrackRows = 0;    // 4 with a page of tracks, else 8; the accent row follows them
        int firstTrack = 0;      // track shown in the first row
        int rowHeight = 0;       // height of one grid row
        int stepWidth = 0;       // width of one step column
        int leftColumnWidth = 0; // the track controls' column, from the three views

        Bounds closeButton, settingsButton, helpButton, playButton, patternButton, previousPatternButton,
            nextPatternButton, muteSoloButton, editButton, randomButton, trackSelectorButton, undoButton, redoButton,
            mirrorButton;
        std::array<Bounds, EngineLimits::numVariations> variationButtons;

        /** Index row * 16 + step, row 8 the accent row: the editor's stepButtons order. */
        std::array<Bounds, numCells> cells;
        std::array<TrackRow, EngineLimits::numTracks> tracks;

        Bounds menuLine1, menuLine2; // placed by version-1 layouts; version 2 hides the lines
        Bounds resizer;              // placed outside full-screen mode
    };

    /** The left column's width for the three views ("M/S", "Edit", "Rnd") of a skin version. */
    int leftColumnWidth (int skinVersion, bool showMuteSolo, bool showEdit, bool showRandom) noexcept;

    /** The whole layout for these inputs. */
    Result compute (const Inputs& inputs);

    /** The inputs as the processor holds them now, for an area of this size. [message thread] */
    Inputs inputsFrom (const PeloxKvt1AudioProcessor& processor, int width, int height);

    /** The narrowest editor a skin version lays out. For the fixed layout it is the width at which "<", kept
        left of the centred pattern button, clears "Redo" (438 + 58 = W / 2 - 82). */
    constexpr int minimumWidth (int skinVersion) noexcept
    {
        return skinVersion == 2 ? 1172 : 1156;
    }
    constexpr int minimumHeight = 688;

    // Skin-version independent constants of the layout.
    static constexpr float resizerAlpha = 0.72f;
    static constexpr int resizerSize = 28;
} // namespace InterfaceLayout
