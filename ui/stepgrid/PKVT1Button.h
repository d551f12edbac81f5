#pragma once

#include "engine/sequencer/Sequencer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class CellPictureCache;
class PeloxKvt1AudioProcessor;
class SkinPaintCache;
struct SkinData;

/**
    One step cell of the grid (row 0..7 a track, row 8 the accent row; column the step). It shows the step's two
    halves in the current pattern's edited variation as two level bars, with the chance dice, the divider, the
    playing column, the keyboard cursor, the hover and the click zones, and edits the step (and the rest of its
    row) with the mouse.

    Paint cache: version-2 skins paint from the skin's images, stretched to the cell's size; paintCache (the
    editor's) keeps them per cell size, so a paint draws them unscaled, and no picture of the cell's own is kept
    (every paint shows the step's values as they are). Other skins render the cell and its
    bars into cellImage and barImage once per change of the step's values; anything else that changes the
    picture (hover, view flags, size, skin) must call invalidateAndRepaint(). The playing column and the
    keyboard cursor are drawn outside the cache, so a plain repaint() moves them.

    Everything here runs on the message thread. The step bytes it writes are read by the audio thread; they go
    through the sequencer's step edits, one relaxed atomic byte at a time.
*/
class PKVT1Button : public juce::Component
{
public:
    ~PKVT1Button() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    /** Drops the cached picture and repaints. */
    void invalidateAndRepaint();

    /** Repaints the cell when its last picture shows the pointer over it (hover, press, click zones) and the
        pointer has left since. The cell's own mouseExit does that, but a modal window blocks it: a dialog that
        opens while the pointer is over a cell would leave the cell lit. The editor's timer calls this for every
        cell; a cell whose picture shows no pointer costs one flag test. */
    void repaintIfPointerLeft();

    /** Where a press on a track cell landed; the accent row has no zones (always middle). */
    enum class Zone
    {
        middle,
        top,
        left,
        right,
        bottom
    };

    /** The zone of a press at this position in a track cell of this row. */
    Zone zoneAt (juce::Point<float> position) const;

    //==============================================================================
    bool gestureActive = false; // a drag or wheel event changed the step since the last press
    PeloxKvt1AudioProcessor* processor = nullptr;
    SkinPaintCache* paintCache = nullptr; // null or disabled: version-2 textures are stretched at every paint
    CellPictureCache* cellPictures = nullptr; // null: a version-1 cell renders its own picture
    juce::Colour cellColour;
    int column = 0;
    int row = 0;
    uint8_t downValues[2] { 0, 0 }; // the step's halves at the last press
    bool downChance = false;        // the step's chance flag at the last press
    juce::DropShadow dropShadow;
    juce::Image barImage;  // cached bars (not version 2)
    juce::Image cellImage; // cached cell (not version 2); may be a picture of cellPictures: never drawn into

    /** The step values the cached picture shows; 0xFF 0xFF = no cached picture, paint anew. */
    uint8_t paintedValues[2] { 0xFF, 0xFF };

protected:
    /** What the mouse does over the cell, as painting sees it. Tests override it; the cell asks the framework. */
    struct PointerState
    {
        bool overOrDragging = false; // isMouseOverOrDragging()
        bool over = false;           // isMouseOver()
        bool buttonDown = false;     // isMouseButtonDown()
        juce::Point<int> position;   // getMouseXYRelative()
    };

    virtual PointerState getPointerState() const;

private:
    /** The version-2 textures of one paint, each stretched over the whole cell: from the cache when there is
        one and the context draws 1:1, else stretched into g. */
    struct VersionTwoTextures
    {
        VersionTwoTextures (juce::Graphics& g, SkinPaintCache* cache, const SkinData& skin, int w, int h);

        void overCell (const juce::Image& image);             // the whole image
        void withBackgroundSource (const juce::Image& image); // its part of the cell background's size
        void bars (const juce::Image& image, const juce::RectangleList<int>& cleared); // all but cleared

    private:
        void draw (const juce::Image& image, juce::Rectangle<int> source);

        juce::Graphics& g;
        const SkinData& skin;
        SkinPaintCache* paintCache = nullptr;
        int w, h;
    };

    // Painting (PKVT1ButtonPaint.cpp).
    void paintVersionTwo (juce::Graphics& g, const uint8_t (&values)[2], bool chance);
    void paintCached (juce::Graphics& g, const uint8_t (&values)[2], bool chance);
    void renderCache (const uint8_t (&values)[2], const PointerState& pointer);
    void drawClickZone (juce::Graphics& g, const PointerState& pointer) const;
    bool isPlayingColumn() const;
    bool isKeyCursor() const;
    bool isDividerColumn() const;

    // Editing (PKVT1ButtonMouse.cpp).
    void dragAccentRow (const juce::MouseEvent& event);
    void dragTrackLevel (const juce::MouseEvent& event);
    void dragTrackRow (const juce::MouseEvent& event);
    void applyBand (int ady, int threshold, bool right);
    void applyFade (bool fadeIn, bool interpolate, bool right);
    void applyFillOrRamp (const juce::MouseEvent& event, bool right);
    int fillCount (const juce::MouseEvent& event) const;
    void recordStepEntry();
    void recordRowEntry();
    void repaintRestOfRow();

    // Whether the last picture painted (or, with the cache, the cached one) shows the pointer over the cell.
    bool pointerShown = false;

    // The pattern and variation a gesture edits, taken at the press and kept until the release.
    Sequencer::EditScope gestureScope;
    bool gestureScopeValid = false;
    Zone pressZone = Zone::middle;
    bool middleGestureStarted = false;
};
