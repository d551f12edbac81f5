// The interface builder: creates every control of the main interface into a parent component. It places
// nothing and shows no engine values; it asks the editor's timer for a layout and a refresh.

#include "ui/editor/Layout.h"
#include "ui/editor/PluginEditor.h"

#include "ui/windows/FullScreenWindow.h"

namespace
{
    // Connected edges, as the framework's Button flags.
    constexpr int left = juce::Button::ConnectedOnLeft;
    constexpr int right = juce::Button::ConnectedOnRight;
    constexpr int top = juce::Button::ConnectedOnTop;
    constexpr int bottom = juce::Button::ConnectedOnBottom;

    // Size limits of the editor, and the least size it starts with.
    constexpr int maximumSize = 9999;
    // A stored size is only ever raised to this start size, never lowered to it. Without a
    // settings file the defaults of 520 by 200 pass through jlimit (1280, 9999, …) and come out as
    // 1280 by 688.
    constexpr int startWidth = 1280, startHeight = 688;
    constexpr int storedWidthDefault = 520, storedHeightDefault = 200;

    // Font height of the overlay label that shows track names and status texts.
    constexpr float trackNameFontHeight = 32.0f;

    // Builds a component ID of the form key, "=", track, so ("Mute", 2) gives "Mute=2". The key
    // commands read the track back as the integer after the first "=", so a key must not itself
    // contain "=".
    juce::String trackId (const char* key, int track)
    {
        return juce::String (key) + "=" + juce::String (track);
    }

    // Sets the text with dontSendNotification so no label listener fires during a build. Labels
    // are made read-only with a transparent background, so only their text is drawn over the
    // parent.
    void setUpLabel (juce::Label& label, const juce::String& text, float fontHeight, int justification,
                     juce::Colour textColour)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font ("Verdana", "Normal", fontHeight));
        label.setJustificationType (juce::Justification (justification));
        label.setColour (juce::Label::textColourId, textColour);
        label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label.setEditable (false);
    }
} // namespace

// Can be run again on the same or another parent, so it first tears down what an earlier build
// made. The track controls and menu labels are editor members reused each time, while the step
// cells and top-bar buttons are made anew.
void PeloxKvt1AudioProcessorEditor::buildInterface (juce::Component& parent)
{
    auto& processor = *ownerProcessor;
    const auto& skin = processor.skin;
    const bool fullScreen = processor.fullScreenMode;

    // removeAllChildren only detaches, so the step cells are deleted separately by the owning
    // array. This leaves the member controls alive for re-adding below.
    parent.removeAllChildren();
    stepButtons.clear (true);
    stepButtons.minimiseStorageOverheads();
    cellPictures.clear(); // pictures of the cells just deleted

    parent.setLookAndFeel (lookAndFeel.get());

    // In full-screen mode the window also gets the editor's look-and-feel, alongside the content
    // component that is the parent.
    if (fullScreen && processor.fullScreenWindow != nullptr)
        processor.fullScreenWindow->setLookAndFeel (lookAndFeel.get());

    // The minimum width depends on the skin version, and both axes are capped at 9999.
    constrainer.setSizeLimits (InterfaceLayout::minimumWidth (skin.version), InterfaceLayout::minimumHeight,
                               maximumSize, maximumSize);

    // The resizer is always recreated against the editor and its constrainer. It is only added in
    // windowed mode, so in full screen it exists but is never shown.
    resizer = std::make_unique<juce::ResizableCornerComponent> (this, &constrainer);

    if (! fullScreen)
        parent.addAndMakeVisible (*resizer);

    // Every button reports its clicks to the editor and takes the skin's menu colours. Its
    // component ID is the only per-button data set here.
    const auto setUpButton = [&] (juce::TextButton& button, int edges, const juce::String& componentId)
    {
        button.addListener (this);
        button.setColour (juce::TextButton::buttonColourId, skin.menuButtonColour);
        button.setColour (juce::TextButton::textColourOnId, skin.buttonTextColourOn);
        button.setColour (juce::TextButton::textColourOffId, skin.buttonTextColourOff);
        button.setConnectedEdges (edges);
        button.setComponentID (componentId);
    };

    // The top bar, in creation order; a button that is not added stays reachable but is never shown.
    const auto makeTopButton = [&] (std::unique_ptr<juce::TextButton>& field, const juce::String& text, int edges,
                                    const juce::String& componentId, bool added)
    {
        // Assigning a new button deletes the one from the previous build. A JUCE component
        // detaches itself from any parent as it is destroyed.
        field = std::make_unique<juce::TextButton> (text);

        if (added)
            parent.addAndMakeVisible (*field);

        setUpButton (*field, edges, componentId);
    };

    makeTopButton (settingsButton, "Settings", bottom, "IMAGE{Settings}", true);
    makeTopButton (playButton, "Play", bottom, "IMAGE{Play}", true);
    makeTopButton (trackSelectorButton, "TrackSelector", bottom, "IMAGE{TSelector}", false);
    makeTopButton (helpButton, "?", bottom, "IMAGE{Help}", true);

    // In windowed mode no close button is made or added here.
    if (fullScreen)
        makeTopButton (closeButton, "X", bottom, "IMAGE{Close}", true);

    makeTopButton (undoButton, "Undo", right | bottom, "HIDE", true);
    makeTopButton (redoButton, "Redo", left | bottom, "HIDE", true);
    makeTopButton (muteSoloButton, "M/S", right | bottom, "IMAGE{MS}", true);
    makeTopButton (editButton, "Edit", left | right | bottom, "IMAGE{Edit}", true);
    makeTopButton (randomButton, "Rnd", left | bottom, "IMAGE{Rnd}", true);
    makeTopButton (patternButton, "Pattern 01", left | right | bottom, "IMAGE{Pattern}", true);
    makeTopButton (previousPatternButton, "<", right | bottom, "HIDE", true);
    makeTopButton (nextPatternButton, ">", left | bottom, "HIDE", true);
    makeTopButton (mirrorButton, "M", bottom, "IMAGE{Mirror}", true);

    // Only A and B are shown; C and D stay reachable from the keyboard.
    const int variationEdges[EngineLimits::numVariations] = { right | bottom, left | right | bottom,
                                                              left | right | bottom, left | bottom };

    // Only variations 0 and 1 are added to the parent. For i = 2 the button is labelled "C" with
    // ID "IMAGE{VARIATION2}" but stays off screen.
    for (int i = 0; i < EngineLimits::numVariations; ++i)
        makeTopButton (variationButtons[i], juce::String::charToString ((juce::juce_wchar) ('A' + i)),
                       variationEdges[i], "IMAGE{VARIATION" + juce::String (i) + "}", i < 2);

    // The step cells, row by row, so that a cell's index is row * 16 + step; row 8 is the accent row.
    for (int row = 0; row <= EngineLimits::numTracks; ++row)
    {
        for (int step = 0; step < EngineLimits::numSteps; ++step)
        {
            // The cells are owned by stepButtons, which is why clearing it with true at the start
            // deletes them.
            auto* cell = stepButtons.add (new PKVT1Button());
            cell->processor = &processor;
            cell->paintCache = &paintCache;
            cell->cellPictures = &cellPictures;
            // Rows 0 to numTracks - 1 take their track's colour. The extra row at index numTracks,
            // reached by the <= bound, is the accent row and uses the skin's accent colour.
            cell->cellColour = row < EngineLimits::numTracks ? juce::Colour (processor.sequencer.tracks[row].rowColour)
                                                             : skin.accentTrackColour;
            cell->column = step;
            cell->row = row;
            cell->dropShadow =
                juce::DropShadow (skin.shadowColour, skin.shadowRadius, { skin.shadowOffsetX, skin.shadowOffsetY });
            parent.addAndMakeVisible (cell);
        }
    }

    // The track rows: the same objects on every build, set up again and added in drawing order.
    for (int t = 0; t < EngineLimits::numTracks; ++t)
    {
        auto& row = trackControls[t];
        const auto& track = processor.sequencer.tracks[t];

        row.muteButton.setButtonText ("M");
        setUpButton (row.muteButton, 0, trackId ("Mute", t));
        row.soloButton.setButtonText ("S");
        setUpButton (row.soloButton, 0, trackId ("Solo", t));
        row.accentButton.setButtonText ("A");
        setUpButton (row.accentButton, left | right | top, trackId ("UseAccent", t));
        // The output bus is stored zero-based and shown one-based: bus 0 reads "O1".
        row.outputButton.setButtonText ("O" + juce::String (track.outputBus + 1));
        setUpButton (row.outputButton, right | top, trackId ("Output", t));
        row.reverseButton.setButtonText ("R");
        setUpButton (row.reverseButton, left | top, trackId ("Reverse", t));
        row.nameButton.setButtonText (track.name);
        setUpButton (row.nameButton, bottom, trackId ("Name", t));
        row.soundButton.setButtonText ("Edit SND");
        setUpButton (row.soundButton, top | bottom, trackId ("Filename", t));
        row.randomStepsButton.setButtonText ("Step");
        setUpButton (row.randomStepsButton, bottom, trackId ("Random Steps", t));
        row.randomVelocityButton.setButtonText ("Vel");
        setUpButton (row.randomVelocityButton, top, trackId ("Random Velocity", t));

        // Added in this order, so each later button is drawn above the ones before it where they
        // overlap.
        for (auto* button :
             { &row.muteButton, &row.soloButton, &row.accentButton, &row.outputButton, &row.reverseButton,
               &row.nameButton, &row.soundButton, &row.randomStepsButton, &row.randomVelocityButton })
            parent.addAndMakeVisible (button);

        row.diceImage.setImage (skin.smallDiceImage);
        parent.addAndMakeVisible (row.diceImage);

        // Captures t, so every slider ID carries this track, for example "Volume=3". Rotary
        // sliders take the rotary fill and outline colours, while linear ones take the background
        // and track colours.
        const auto setUpSlider = [&] (PSlider& slider, const char* key, double minimum, double maximum, double interval,
                                      juce::Slider::SliderStyle style, const juce::String& tooltip)
        {
            slider.setComponentID (trackId (key, t));
            slider.setRange (minimum, maximum, interval);
            slider.setSliderStyle (style);
            slider.setTooltip (tooltip);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            slider.addListener (this);

            if (style == juce::Slider::RotaryVerticalDrag)
            {
                slider.setColour (juce::Slider::thumbColourId, skin.sliderColour);
                slider.setColour (juce::Slider::rotarySliderFillColourId, skin.sliderColourFill);
                slider.setColour (juce::Slider::rotarySliderOutlineColourId, skin.sliderColourBack);
            }
            else
            {
                slider.setColour (juce::Slider::thumbColourId, skin.sliderColour);
                slider.setColour (juce::Slider::backgroundColourId, skin.sliderVHColourBack);
                slider.setColour (juce::Slider::trackColourId, skin.sliderVHColourTrack);
            }
        };

        constexpr auto vertical = juce::Slider::LinearVertical;
        // Offset runs 0 to 15 and beats 0 to 16 in whole steps. These are the same limits the
        // keyboard's Euclidean nudges stop at.
        setUpSlider (row.euclideanOffsetSlider, "EuclideanOffset", 0.0, 15.0, 1.0, vertical, "Euclidean Offset");
        parent.addAndMakeVisible (row.euclideanOffsetSlider);
        setUpSlider (row.euclideanBeatsSlider, "EuclideanBeats", 0.0, 16.0, 1.0, vertical, "Euclidean Beats");
        parent.addAndMakeVisible (row.euclideanBeatsSlider);
        // Fine 0.001 steps, so the keyboard's 0.025 nudges land exactly on slider values.
        setUpSlider (row.probabilitySlider, "Random", 0.0, 1.0, 0.001, vertical, "Random Steps");
        parent.addAndMakeVisible (row.probabilitySlider);
        setUpSlider (row.rndVelMinSlider, "RndVelMin", 0.0, 1.0, 0.001, vertical, "Random Velocity Min");
        parent.addAndMakeVisible (row.rndVelMinSlider);
        setUpSlider (row.rndVelMaxSlider, "RndVelMax", 0.0, 1.0, 0.001, vertical, "Random Velocity Max");
        parent.addAndMakeVisible (row.rndVelMaxSlider);

        constexpr int centred = juce::Justification::centred;
        constexpr int centredTop = juce::Justification::centredTop;
        setUpLabel (row.randomLabel, "Random", 14.0f, centredTop, skin.labelColour);
        parent.addAndMakeVisible (row.randomLabel);
        setUpLabel (row.euclideanLabel, "Euclidean\nOfs Bts", 14.0f, centredTop, skin.labelColour);
        parent.addAndMakeVisible (row.euclideanLabel);
        setUpLabel (row.realtimeLabel, "Realtime\nRnd.Vel", 14.0f, centredTop, skin.labelColour);
        parent.addAndMakeVisible (row.realtimeLabel);

        // Volume runs up to 2.0, so the knob can go past unity.
        setUpSlider (row.volumeSlider, "Volume", 0.0, 2.0, 0.001, juce::Slider::RotaryVerticalDrag, "Volume");
        parent.addAndMakeVisible (row.volumeSlider);
        setUpLabel (row.volumeLabel, "V", 14.0f, centred, skin.labelColour);
        parent.addAndMakeVisible (row.volumeLabel);

        setUpSlider (row.panSlider, "Pan", -1.0, 1.0, 0.001, juce::Slider::LinearHorizontal, "Pan");
        parent.addAndMakeVisible (row.panSlider);
        // Raised above the siblings added before it, without taking focus. Controls added later in
        // this loop and later tracks still draw over it.
        row.panSlider.toFront (false);

        setUpSlider (row.attackSlider, "Attack", 0.0, 1.0, 0.001, vertical, "Attack");
        parent.addAndMakeVisible (row.attackSlider);
        setUpLabel (row.attackLabel, "A", 16.0f, centredTop, skin.labelColour);
        parent.addAndMakeVisible (row.attackLabel);
        setUpSlider (row.decaySlider, "Decay", 0.0, 1.0, 0.001, vertical, "Decay");
        parent.addAndMakeVisible (row.decaySlider);
        setUpLabel (row.decayLabel, "D", 16.0f, centredTop, skin.labelColour);
        parent.addAndMakeVisible (row.decayLabel);
        // The lower bound is just above zero, so speed can never be set to exactly 0.
        setUpSlider (row.speedSlider, "Speed", 0.00001, 4.0, 0.001, vertical, "Speed");
        parent.addAndMakeVisible (row.speedSlider);
        setUpLabel (row.speedLabel, "S", 16.0f, centredTop, skin.labelColour);
        parent.addAndMakeVisible (row.speedLabel);
    }

    // The menu lines and the overlay, which the timer hides after its show time.
    menuLine1.setColour (juce::Label::backgroundColourId, skin.menuLine1Colour);
    // Both lines ignore mouse clicks, so clicks fall through to the controls beneath them.
    menuLine2.setColour (juce::Label::backgroundColourId, skin.menuLine2Colour);

    for (auto* line : { &menuLine1, &menuLine2 })
    {
        line->setEditable (false);
        line->setInterceptsMouseClicks (false, false);
        parent.addAndMakeVisible (line);
    }

    // The overlay is set up hidden for track names. The key commands reuse it for status texts,
    // changing its justification and bounds, and the editor's timer hides it again.
    overlayLabel.setColour (juce::Label::textColourId, skin.mouseOverTrackNameColour);
    overlayLabel.setColour (juce::Label::backgroundColourId, skin.mouseOverTrackNameBackColour);
    overlayLabel.setFont (juce::Font ("Verdana", "Normal", trackNameFontHeight));
    overlayLabel.setJustificationType (juce::Justification (processor.trackNameJustification));
    overlayLabel.setEditable (false);
    overlayLabel.setInterceptsMouseClicks (false, false);
    overlayLabel.setVisible (false);
    // addChildComponent attaches without showing. The load status keeps whatever visibility it
    // already had.
    parent.addChildComponent (overlayLabel);
    parent.addChildComponent (soundLoadStatus);

    // Only the windowed editor sizes itself here. A full-screen parent was sized to the window by
    // its caller before the build.
    if (! fullScreen)
    {
        int width = storedWidthDefault, height = storedHeightDefault;

        if (processor.settingsFile != nullptr)
        {
            // A missing key falls back to the same small default, which the clamp below then
            // raises.
            width = processor.settingsFile->getIntValue ("WindowSizeW", storedWidthDefault);
            height = processor.settingsFile->getIntValue ("WindowSizeH", storedHeightDefault);
        }

        // A stored size is raised to the start size and kept within the size limits.
        parent.setSize (juce::jlimit (startWidth, maximumSize, width), juce::jlimit (startHeight, maximumSize, height));
    }

    // The keyboard belongs to the editor (or the full-screen window): a click on a control hands the focus to
    // it instead of keeping it, so a button clicked with the mouse does not turn Return into its own click.
    for (auto* child : parent.getChildren())
        child->setWantsKeyboardFocus (false);

    // The build only raises requests; the editor's timer then does the layout and value refresh.
    refreshRequests.fetch_add (1);
    layoutRequests.fetch_add (1);
    // Set last, after every control exists. The key commands check this flag before clicking any
    // control.
    interfaceBuilt = true;
}
