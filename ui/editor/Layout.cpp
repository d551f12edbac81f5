// The interface's layout: the pure arithmetic (InterfaceLayout) and the editor's step that applies it to the
// controls, with the stacking order, the hidden controls and the recoloured labels of version-2 skins.

#include "ui/editor/Layout.h"

#include "ui/editor/PluginEditor.h"

namespace InterfaceLayout
{
    namespace
    {
        using Rect = juce::Rectangle<int>;

        // The skin version that selects the image-driven layout; `compute` and `leftColumnWidth`
        // send every other version to the fixed-coordinate layout.
        constexpr int imageSkinVersion = 2;

        // Pages of tracks: trackSelector 1 shows tracks 1 to 4, 2 shows tracks 5 to 8.
        constexpr int firstPage = 1, secondPage = 2;
        // Rows on a page of tracks. `compute` also uses it as the first track index of the second
        // page, so page 2 starts at track index 4.
        constexpr int tracksPerPage = 4;

        // Version 1: the grid starts under the 62-pixel top bar, 22 pixels in from the left column; the
        // vertical margins together take 74 pixels and the horizontal ones 44.
        constexpr int v1GridTop = 62, v1GridLeft = 22, v1VerticalMargins = 74, v1HorizontalMargins = 44;

        // The top bar's shift in full-screen mode, which makes room for the "X" button.
        constexpr int v1FullScreenShift = 50;
        // In full-screen mode, the version-2 buttons placed from the right edge move left by the
        // close image's width plus this gap.
        constexpr int v2CloseGap = 16;

        // Track controls: the three stacked buttons share the row height less 16 pixels.
        constexpr int stackedButtonMargin = 16, stackedButtons = 3;

        // Builds a rectangle in the order x, y, width, height, so each placement below reads as
        // position then size.
        Rect rect (int x, int y, int width, int height)
        {
            return { x, y, width, height };
        }

        // The width of the left column per view combination, indexed M/S * 4 + Edit * 2 + Rnd.
        constexpr int v2ColumnWidths[8] = { 0, 246, 290, 512, 58, 292, 320, 546 };
        // Example of the index: M/S on, Edit off, Rnd on gives 4 + 0 + 1 = 5, so 292 pixels for
        // version 2 and 274 for version 1. With all three views hidden the index is 0 and the
        // column has no width.
        constexpr int v1ColumnWidths[8] = { 0, 214, 248, 474, 48, 274, 310, 536 };

        // Sizes come from the skin's images and right-hand positions from the area's width W less
        // the full-screen shift s. A missing image gives 0 x 0, so its button gets an empty
        // rectangle rather than none.
        void layOutVersionTwoTopBar (const Inputs& in, Result& out)
        {
            const int W = in.width;
            // Example: a close image 40 pixels wide gives s = 40 + 16 = 56, so settings, help and
            // play each sit 56 pixels further left.
            const int s = in.fullScreen ? in.closeImage.width + v2CloseGap : 0;
            const auto& ms = in.muteSoloImage;
            const auto& vb = in.variationBackImage;
            const auto& box = in.patternBoxImage;

            // Outside full-screen mode `closeButton` stays empty, and the editor leaves that
            // button where it was.
            if (in.fullScreen)
                out.closeButton = rect (W + in.closeImage.width - 172, 28, in.closeImage.width, in.closeImage.height);

            out.settingsButton = rect (W - s - 376, 28, in.settingsImage.width, in.settingsImage.height);
            out.helpButton = rect (W - s - 434, 28, in.helpImage.width, in.helpImage.height);
            // The play image holds the off and on pictures one above the other.
            out.playButton = rect (W - s - 192, 28, in.playImage.width, in.playImage.height / 2);

            // The box is centred on W / 2. With W = 1200 and a 300-pixel box, x = 600 - 150 = 450.
            // Both arrows lie inside the box: "previous" on its left 46 pixels, "next" ending at
            // its right edge.
            const auto pattern = rect (W / 2 - box.width / 2, 22, box.width, box.height);
            constexpr int arrowWidth = 46;
            out.patternButton = pattern;
            out.previousPatternButton = rect (pattern.getX(), 22, arrowWidth, box.height);
            out.nextPatternButton = rect (pattern.getRight() - arrowWidth, 22, arrowWidth, box.height);

            // The four view buttons step by ms.width + 2, so they sit side by side with 2-pixel
            // gaps. Each is half the image's height, as with the play button.
            out.muteSoloButton = rect (76, 118, ms.width, ms.height / 2);
            out.editButton = rect (ms.width + 78, 118, ms.width, ms.height / 2);
            out.randomButton = rect (2 * ms.width + 80, 118, ms.width, ms.height / 2);
            out.trackSelectorButton = rect (3 * ms.width + 82, 118, ms.width, ms.height / 2);
            out.undoButton = rect (4 * ms.width + 8, 120, 60, 44);
            out.redoButton = rect (4 * ms.width + 80, 120, 78, 44);

            // Only variations A and B have buttons on this bar; C and D stay where they are.
            out.variationButtons[1] = rect (W - 156, 112, vb.width, vb.height / 2);
            // B takes the slot at W - 156 and A the one just left of it. `variationButtons[2]` and
            // `[3]` stay empty, so `place` skips them.
            out.variationButtons[0] = rect (W - 156 - vb.width, 112, vb.width, vb.height / 2);
            // The mirror button ends 22 pixels before variation A's left edge.
            out.mirrorButton = rect (W - 156 - 2 * vb.width - 22, 112, vb.width, vb.height / 2);
        }

        // `y0` is the row's offset below the grid top, and `a` turns it into the row's top in the
        // area, 2 pixels above O1 + y0. Columns are laid left to right, with `x` advancing past
        // each shown column. A hidden column leaves its rectangles empty and its flag false.
        void layOutVersionTwoRow (const Inputs& in, const Result& layout, int y0, TrackRow& row)
        {
            const int O0 = in.offsets[0], O1 = in.offsets[1];
            const int rowH = layout.rowHeight;
            const int half = rowH / 2;
            // Example: a row 70 pixels high gives th = (70 - 16) / 3 = 18 for each stacked button.
            const int th = (rowH - stackedButtonMargin) / stackedButtons;
            const int a = O1 + y0 - 2;
            int x = O0 + 2;

            if (in.showMuteSolo)
            {
                // With rowH = 70, half = 35. Mute runs from y0 + 12 for 23 pixels and ends where
                // solo begins at y0 + 35.
                row.muteButton = rect (O0 + 4, O1 + y0 + 12, 38, half - 12);
                row.soloButton = rect (O0 + 4, O1 + y0 + half, 38, half - 12);
                x = O0 + 44;
            }

            if (in.showEdit)
            {
                row.editColumnPlaced = true;
                row.nameButton = rect (x + 12, a + 10, 98, th);
                row.soundButton = rect (x + 12, a + 10 + th, 98, th);
                row.reverseButton = rect (x + 12, a + 10 + 2 * th, 24, th);
                row.accentButton = rect (x + 40, a + 10 + 2 * th, 24, th);
                row.outputButton = rect (x + 68, a + 10 + 2 * th, 42, th);
                // Volume and pan share the same x and width. Pan sits 26 pixels above the row's
                // bottom.
                row.volumeSlider = rect (x + 116, a + 2, 80, rowH - 22);
                row.panSlider = rect (x + 116, a + rowH - 26, 80, 16);
                row.attackSlider = rect (x + 194, a + 20, 20, rowH - 20);
                // Each letter label starts 12 pixels above its fader and spans the whole row
                // height, so it covers the fader. `applyRow` raises the faders above the labels
                // for this reason.
                row.attackLabel = rect (x + 194, a + 8, 20, rowH);
                row.decaySlider = rect (x + 218, a + 20, 20, rowH - 20);
                row.decayLabel = rect (x + 218, a + 8, 20, rowH);
                row.speedSlider = rect (x + 242, a + 20, 20, rowH - 20);
                row.speedLabel = rect (x + 242, a + 8, 20, rowH);
                // The version-2 edit column is 268 pixels wide; the version-1 one is 260.
                x += 268;
            }

            if (in.showRandom)
            {
                row.randomColumnPlaced = true;
                // The three stacked random buttons use the same `th` as the edit column. The
                // Euclidean and realtime labels span the row over their faders, which `applyRow`
                // raises.
                row.randomLabel = rect (x + 12, a + 10, 62, th);
                row.randomStepsButton = rect (x + 12, a + 8 + th, 62, th);
                row.randomVelocityButton = rect (x + 12, a + 8 + 2 * th, 62, th);
                row.diceImage = rect (x + 84, a + 22, 18, 20);
                row.probabilitySlider = rect (x + 84, a + 44, 20, rowH - 42);
                row.euclideanLabel = rect (x + 101, a + 14, 74, rowH);
                row.euclideanOffsetSlider = rect (x + 116, a + 44, 20, rowH - 42);
                row.euclideanBeatsSlider = rect (x + 140, a + 44, 20, rowH - 42);
                row.realtimeLabel = rect (x + 166, a + 14, 64, rowH);
                row.rndVelMinSlider = rect (x + 176, a + 44, 20, rowH - 42);
                row.rndVelMaxSlider = rect (x + 200, a + 44, 20, rowH - 42);
            }
        }

        // Every bar control is 28 pixels high at y = 10. The x positions are fixed from the left,
        // from the centre W / 2, or from the right edge less the 50-pixel full-screen shift s.
        void layOutVersionOneTopBar (const Inputs& in, Result& out)
        {
            const int W = in.width;
            const int s = in.fullScreen ? v1FullScreenShift : 0;
            constexpr int y = 10, h = 28;
            const auto bar = [] (int x, int width) { return rect (x, y, width, h); };

            out.settingsButton = bar (114, 84);
            out.muteSoloButton = bar (218, 47);
            out.editButton = bar (265, 48);
            out.randomButton = bar (312, 48);
            out.undoButton = bar (380, 58);
            out.redoButton = bar (438, 58);
            // The pattern button spans W / 2 - 60 to W / 2 + 60. "<" ends at its left edge and ">"
            // starts at its right edge, each 22 wide.
            out.patternButton = bar (W / 2 - 60, 120);
            out.previousPatternButton = bar (W / 2 - 82, 22);
            out.nextPatternButton = bar (W / 2 + 60, 22);
            out.mirrorButton = bar (W - s - 100, 32);

            // In full-screen mode "X" takes W - 50. Help then moves to W - 100 and mirror to W -
            // 150.
            if (in.fullScreen)
                out.closeButton = bar (W - 50, 32);

            out.helpButton = bar (W - s - 50, 32);
            out.playButton = bar (W - s - 336, 64);

            // Centred in the gap between the next-pattern button and the play button.
            const auto next = *out.nextPatternButton;
            const int playX = out.playButton->getX();
            // Example with W = 1200 and s = 0: ">" is at 660 and 22 wide, and play is at 864. This
            // gives 660 + (864 - 22 - 660) / 2 = 660 + 91 = 751, and the selector spans 751 to
            // 815.
            out.trackSelectorButton = bar (next.getX() + (playX - next.getWidth() - next.getX()) / 2, 64);

            // The buttons are 32 pixels wide and 32 apart, so all four abut. For W = 1200 they
            // start at 950, 982, 1014 and 1046.
            for (int i = 0; i < EngineLimits::numVariations; ++i)
                out.variationButtons[(size_t) i] = bar (W - s - 250 + 32 * i, 32);
        }

        // The row's top `b` is fixed at 78 pixels below the area's top plus y0; the skin's offsets
        // play no part. Mute/solo is 42 wide at x = 22 and moves the next column to 62.
        void layOutVersionOneRow (const Inputs& in, const Result& layout, int y0, TrackRow& row)
        {
            const int rowH = layout.rowHeight;
            const int half = rowH / 2;
            const int th = (rowH - stackedButtonMargin) / stackedButtons;
            const int b = 78 + y0;
            int x = 0;

            if (in.showMuteSolo)
            {
                row.muteButton = rect (22, b - 8, 42, half - 18);
                row.soloButton = rect (22, b - 8 + half, 42, half - 18);
                x = 62;
            }

            if (in.showEdit)
            {
                row.editColumnPlaced = true;
                row.nameButton = rect (x + 12, b - 8, 98, th);
                row.soundButton = rect (x + 12, b - 10 + th, 98, th);
                row.reverseButton = rect (x + 12, b - 6 + 2 * th, 24, th);
                row.accentButton = rect (x + 40, b - 6 + 2 * th, 24, th);
                row.outputButton = rect (x + 68, b - 6 + 2 * th, 42, th);
                row.volumeSlider = rect (x + 116, b - 12, 80, rowH - 22);
                // In version 1 the "V" label takes the knob's own rectangle. `applyRow` then
                // raises the volume slider so the knob keeps its clicks.
                row.volumeLabel = row.volumeSlider;
                row.panSlider = rect (x + 116, b - 38 + rowH, 80, 20);
                row.attackSlider = rect (x + 194, b, 20, rowH - 24);
                row.attackLabel = rect (x + 194, b - 12, 20, rowH);
                row.decaySlider = rect (x + 218, b, 20, rowH - 24);
                row.decayLabel = rect (x + 218, b - 12, 20, rowH);
                row.speedSlider = rect (x + 242, b, 20, rowH - 24);
                row.speedLabel = rect (x + 242, b - 12, 20, rowH);
                x += 260;
            }

            if (in.showRandom)
            {
                row.randomColumnPlaced = true;
                row.randomLabel = rect (x + 12, b - 4, 62, th);
                row.randomStepsButton = rect (x + 12, b - 10 + th, 62, th);
                row.randomVelocityButton = rect (x + 12, b - 10 + 2 * th, 62, th);
                row.diceImage = rect (x + 84, b - 4, 18, 20);
                row.probabilitySlider = rect (x + 84, b + 18, 20, rowH - 42);
                row.euclideanLabel = rect (x + 101, b - 12, 74, rowH);
                row.euclideanOffsetSlider = rect (x + 116, b + 18, 20, rowH - 42);
                row.euclideanBeatsSlider = rect (x + 140, b + 18, 20, rowH - 42);
                row.realtimeLabel = rect (x + 166, b - 12, 64, rowH);
                row.rndVelMinSlider = rect (x + 176, b + 18, 20, rowH - 42);
                row.rndVelMaxSlider = rect (x + 200, b + 18, 20, rowH - 42);
            }
        }
    } // namespace

    // Each view sets one bit of the table index: M/S 4, Edit 2, Rnd 1. This gives eight
    // combinations, from 0 (none shown) to 7 (all shown).
    int leftColumnWidth (int skinVersion, bool showMuteSolo, bool showEdit, bool showRandom) noexcept
    {
        const int combination = (showMuteSolo ? 4 : 0) + (showEdit ? 2 : 0) + (showRandom ? 1 : 0);
        return skinVersion == imageSkinVersion ? v2ColumnWidths[combination] : v1ColumnWidths[combination];
    }

    Result compute (const Inputs& in)
    {
        Result out;
        const bool imageSkin = in.skinVersion == imageSkinVersion;
        // Only selector values 1 and 2 page the tracks. Any other value shows all tracks.
        const bool paged = in.trackSelector == firstPage || in.trackSelector == secondPage;

        out.numTrackRows = paged ? tracksPerPage : EngineLimits::numTracks;
        // Selector 2 shows tracks from index 4, selector 1 from index 0. Unpaged layouts also
        // start at 0 with `numTracks` rows.
        out.firstTrack = in.trackSelector == secondPage ? tracksPerPage : 0;
        out.leftColumnWidth = leftColumnWidth (in.skinVersion, in.showMuteSolo, in.showEdit, in.showRandom);

        const int n = out.numTrackRows;
        const int D = out.leftColumnWidth;
        const int O0 = in.offsets[0], O1 = in.offsets[1], O2 = in.offsets[2], O3 = in.offsets[3];

        // The accent row is row n, so n + 1 rows share the height.
        out.rowHeight = imageSkin ? (in.height - O3 - O1) / (n + 1) : (in.height - v1VerticalMargins) / (n + 1);
        // The division truncates, so any remainder of the width stays unused right of the last
        // step.
        out.stepWidth = imageSkin ? (in.width - O2 - O0 - D) / EngineLimits::numSteps
                                  : (in.width - D - v1HorizontalMargins) / EngineLimits::numSteps;

        // The top bar is laid before the grid. Its rectangles depend only on the inputs, not on
        // the grid's row or step sizes.
        if (imageSkin)
            layOutVersionTwoTopBar (in, out);
        else
            layOutVersionOneTopBar (in, out);

        // The grid starts right of the left column. In version 2 it is inset by the left and top
        // offsets; in version 1 it is inset by 22 pixels and sits under the 62-pixel top bar.
        const int gridLeft = imageSkin ? O0 + D : D + v1GridLeft;
        const int gridTop = imageSkin ? O1 : v1GridTop;
        const auto cellAt = [&] (int gridRow, int step) {
            return rect (gridLeft + step * out.stepWidth, gridTop + gridRow * out.rowHeight, out.stepWidth,
                         out.rowHeight);
        };

        // Shown row r holds track firstTrack + r, so on page 2 track index 4 takes grid row 0.
        // Cells and rows of unshown tracks stay empty, and the editor leaves them where they were.
        for (int r = 0; r < n; ++r)
        {
            const int track = out.firstTrack + r;

            for (int k = 0; k < EngineLimits::numSteps; ++k)
                out.cells[(size_t) (track * EngineLimits::numSteps + k)] = cellAt (r, k);

            // The offset is relative to the grid top. The row functions add O1 (version 2) or 78
            // (version 1) to it.
            const int y0 = r * out.rowHeight;

            if (imageSkin)
                layOutVersionTwoRow (in, out, y0, out.tracks[(size_t) track]);
            else
                layOutVersionOneRow (in, out, y0, out.tracks[(size_t) track]);
        }

        // The accent cells always sit in grid row n, right after the shown tracks, but are stored
        // at index accentRow * numSteps whatever the page.
        for (int k = 0; k < EngineLimits::numSteps; ++k)
            out.cells[(size_t) (accentRow * EngineLimits::numSteps + k)] = cellAt (n, k);

        if (! imageSkin)
        {
            constexpr int lineHeight = 2;
            // Two 2-pixel lines run across the full width at y = 37 and 39, so they touch. The
            // upper one overlaps the bar's last pixel row, since the bar spans y 10 to 38.
            out.menuLine1 = rect (0, 37, in.width, lineHeight);
            out.menuLine2 = rect (0, 39, in.width, lineHeight);
        }

        // The resizer goes in the bottom-right corner as a `resizerSize` square. In full-screen
        // mode it stays empty.
        if (! in.fullScreen)
            out.resizer = rect (in.width - resizerSize, in.height - resizerSize, resizerSize, resizerSize);

        return out;
    }

    // Reads the current views, page, full-screen flag, skin version, offsets and image sizes. A
    // null `juce::Image` reports width and height 0, so a missing image yields a 0 x 0 size.
    Inputs inputsFrom (const PeloxKvt1AudioProcessor& processor, int width, int height)
    {
        const auto& skin = processor.skin;
        const auto sizeOf = [] (const juce::Image& image) { return Size { image.getWidth(), image.getHeight() }; };

        Inputs in;
        in.width = width;
        in.height = height;
        in.skinVersion = skin.version;
        in.showMuteSolo = processor.sequencer.showMuteSoloColumn;
        in.showEdit = processor.sequencer.showEditColumn;
        in.showRandom = processor.showRandomColumn;
        in.trackSelector = processor.trackSelector;
        in.fullScreen = processor.fullScreenMode;

        // The four offsets are copied for every skin, but only the version-2 layout reads them.
        for (int i = 0; i < 4; ++i)
            in.offsets[i] = skin.offsets[i];

        in.closeImage = sizeOf (skin.closeButtonImage);
        in.settingsImage = sizeOf (skin.settingsButtonImage);
        in.helpImage = sizeOf (skin.helpButtonImage);
        in.playImage = sizeOf (skin.playButtonImage);
        in.patternBoxImage = sizeOf (skin.patternBoxImage);
        in.muteSoloImage = sizeOf (skin.muteSoloButtonImage);
        in.variationBackImage = sizeOf (skin.variationBackImage);
        return in;
    }
} // namespace InterfaceLayout

//==============================================================================
namespace
{
    // Skips the control when it does not exist or has no rectangle. This is how controls the
    // layout does not place keep their last bounds.
    void place (juce::Component* component, const InterfaceLayout::Bounds& bounds)
    {
        if (component != nullptr && bounds.has_value())
            component->setBounds (*bounds);
    }

    // The same rule for controls held by reference, which always exist.
    void place (juce::Component& component, const InterfaceLayout::Bounds& bounds)
    {
        place (&component, bounds);
    }

    // Text of the labels that the version-2 layout greys.
    const juce::Colour greyLabelText { 0xff96959a };

    // Places every control of one track, then fixes the stacking within each placed column.
    // `toFront (false)` raises a control among its siblings without taking keyboard focus. Later
    // calls end on top, so order matters.
    void applyRow (TrackControls& controls, const InterfaceLayout::TrackRow& row, bool imageSkin)
    {
        place (controls.muteButton, row.muteButton);
        place (controls.soloButton, row.soloButton);

        place (controls.nameButton, row.nameButton);
        place (controls.soundButton, row.soundButton);
        place (controls.reverseButton, row.reverseButton);
        place (controls.accentButton, row.accentButton);
        place (controls.outputButton, row.outputButton);
        place (controls.volumeSlider, row.volumeSlider);
        place (controls.volumeLabel, row.volumeLabel);
        place (controls.panSlider, row.panSlider);
        place (controls.attackSlider, row.attackSlider);
        place (controls.attackLabel, row.attackLabel);
        place (controls.decaySlider, row.decaySlider);
        place (controls.decayLabel, row.decayLabel);
        place (controls.speedSlider, row.speedSlider);
        place (controls.speedLabel, row.speedLabel);

        if (row.editColumnPlaced)
        {
            // Version 2 hides the "V" label and greys the letters. Version 1 raises volume and pan
            // above the "V" label, which shares the volume rectangle.
            if (imageSkin)
            {
                // The knob image has no room for the "V" label.
                controls.volumeLabel.setVisible (false);

                for (auto* label : { &controls.attackLabel, &controls.decayLabel, &controls.speedLabel })
                    label->setColour (juce::Label::textColourId, greyLabelText);
            }
            else
            {
                controls.volumeSlider.toFront (false);
                controls.panSlider.toFront (false);
            }

            // Each fader over its letter, so the letter never takes the fader's clicks.
            controls.attackSlider.toFront (false);
            controls.decaySlider.toFront (false);
            controls.speedSlider.toFront (false);
        }

        place (controls.randomLabel, row.randomLabel);
        place (controls.randomStepsButton, row.randomStepsButton);
        place (controls.randomVelocityButton, row.randomVelocityButton);
        place (controls.diceImage, row.diceImage);
        place (controls.probabilitySlider, row.probabilitySlider);
        place (controls.euclideanLabel, row.euclideanLabel);
        place (controls.euclideanOffsetSlider, row.euclideanOffsetSlider);
        place (controls.euclideanBeatsSlider, row.euclideanBeatsSlider);
        place (controls.realtimeLabel, row.realtimeLabel);
        place (controls.rndVelMinSlider, row.rndVelMinSlider);
        place (controls.rndVelMaxSlider, row.rndVelMaxSlider);

        if (row.randomColumnPlaced)
        {
            // Greying applies to version-2 skins only; version 1 keeps the labels' colour as it
            // is.
            if (imageSkin)
                for (auto* label : { &controls.randomLabel, &controls.euclideanLabel, &controls.realtimeLabel })
                    label->setColour (juce::Label::textColourId, greyLabelText);

            // The labels span the faders below them: the faders go on top.
            controls.euclideanOffsetSlider.toFront (false);
            controls.euclideanBeatsSlider.toFront (false);
            controls.rndVelMaxSlider.toFront (false);
            controls.rndVelMinSlider.toFront (false);
        }
    }
} // namespace

// Lays out the given area from the processor's current state in four steps: top bar, step grid,
// track rows, then the menu lines, sound status and resizer. Controls whose rectangle is empty
// keep their bounds.
void PeloxKvt1AudioProcessorEditor::layoutInterface (juce::Component& area)
{
    const auto inputs = InterfaceLayout::inputsFrom (*ownerProcessor, area.getWidth(), area.getHeight());
    const auto layout = InterfaceLayout::compute (inputs);
    // The same test as `imageSkinVersion` inside the layout: only version 2 counts as an image
    // skin.
    const bool imageSkin = inputs.skinVersion == 2;

    place (closeButton.get(), layout.closeButton);
    place (settingsButton.get(), layout.settingsButton);
    place (helpButton.get(), layout.helpButton);
    place (playButton.get(), layout.playButton);
    place (patternButton.get(), layout.patternButton);
    place (previousPatternButton.get(), layout.previousPatternButton);
    place (nextPatternButton.get(), layout.nextPatternButton);
    place (muteSoloButton.get(), layout.muteSoloButton);
    place (editButton.get(), layout.editButton);
    place (randomButton.get(), layout.randomButton);
    place (trackSelectorButton.get(), layout.trackSelectorButton);
    place (undoButton.get(), layout.undoButton);
    place (redoButton.get(), layout.redoButton);
    place (mirrorButton.get(), layout.mirrorButton);

    // Version 2 fills only the first two variation slots, so C and D keep their bounds there.
    for (int i = 0; i < EngineLimits::numVariations; ++i)
        place (variationButtons[i].get(), layout.variationButtons[(size_t) i]);

    // The cells are placed only when the whole grid exists, so every index names the cell it is meant for.
    if (stepButtons.size() == InterfaceLayout::numCells)
        for (int index = 0; index < InterfaceLayout::numCells; ++index)
            place (stepButtons[index], layout.cells[(size_t) index]);

    // Every track is applied, not only the shown page. Rows of unshown tracks have empty
    // rectangles and false flags, so their controls neither move nor change stacking.
    for (int track = 0; track < EngineLimits::numTracks; ++track)
        applyRow (trackControls[track], layout.tracks[(size_t) track], imageSkin);

    if (imageSkin)
    {
        menuLine1.setVisible (false);
        menuLine2.setVisible (false);
    }
    else
    {
        // The lines are placed and raised over the controls beneath them.
        place (menuLine1, layout.menuLine1);
        place (menuLine2, layout.menuLine2);
        menuLine1.toFront (false);
        menuLine2.toFront (false);
    }

    // `compute` fills the accent row on every call, so this cell always has a rectangle. The
    // sound-load status is placed beside the grid's first accent cell.
    if (const auto& firstAccentCell = layout.cells[(size_t) InterfaceLayout::accentRow * EngineLimits::numSteps])
        soundLoadStatus.setBounds (SoundLoadStatus::boundsBeside (*firstAccentCell));

    // In full-screen mode there is no resizer rectangle, so the resizer keeps its bounds and
    // alpha. Otherwise both are set on each layout.
    if (resizer != nullptr && layout.resizer.has_value())
    {
        resizer->setBounds (*layout.resizer);
        resizer->setAlpha (InterfaceLayout::resizerAlpha);
    }
}
