#pragma once

#include "ui/painters/SkinPaintCache.h"
#include "ui/painters/SkinSlicePainters.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PeloxKvt1AudioProcessor;

/**
    The interface's one look and feel. At every draw it reads the processor's skin: a version-2 skin draws
    buttons, boxes, menus, faders and knobs from the skin's images (which image a button gets is decided by its
    component ID and the engine flags it shows); any other version draws close to the framework's V4 look with
    a few changes. The skin image painters are its static members (SkinSlicePainters).

    A typeface name that is not installed (the interface asks for "Verdana") falls back to the framework's
    default typeface instead of drawing no text. Skin images without pixels, and knob strips or fader pieces of
    a size that holds no frame, draw nothing; no empty image is ever made.

    Composed nine-slice boxes and fader layers come from the editor's SkinPaintCache when one is set.

    Without a processor every draw uses the non-version-2 look. [message thread only]
*/
class PKVT1LookAndFeel : public juce::LookAndFeel_V4, public SkinSlicePainters
{
public:
    /** Makes name the default sans-serif typeface of this look and feel. */
    void useSansSerifTypeface (const juce::String& name)
    {
        sansSerifName = name;
        setDefaultSansSerifTypefaceName (name);
    }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    // Buttons.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool isMouseOverButton, bool isButtonDown) override;

    // File browser.
    juce::Button* createFileBrowserGoUpButton() override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;

    // Alert windows and menus.
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    // Combo boxes.
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // Sliders.
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, const juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** Whether alert windows show their own title and message: not with a version-2 skin (drawAlertBox). */
    bool drawsAlertText() const noexcept { return ! drawsFromImages(); }

    /** The knob strip's last frame index is fixed by the first version-2 knob drawn with a usable strip and
        kept for the rest of the program's life; this forgets it, so tests can start from a known strip. */
    static void forgetKnobFrameCount() noexcept;

    PeloxKvt1AudioProcessor* processor = nullptr;

    /** Where composed boxes and fader layers are kept between paints (the editor's); null or disabled: every
        paint composes them anew. */
    SkinPaintCache* paintCache = nullptr;

    // The fixed colours of the version-2 look.
    static constexpr juce::uint32 darkBackgroundArgb = 0xff292928; // alert boxes and menus
    static constexpr juce::uint32 textArgb = 0xff9dd9ff;           // text, arrows and ticks
    static constexpr juce::uint32 toggleOffTextArgb = 0xff96959a;  // a per-track toggle that is off
    static constexpr juce::uint32 faderFillArgb = 0x9991cefa;      // the filled part of a fader

    static constexpr float disabledOpacity = 0.22f;

private:
    bool drawsFromImages() const noexcept;
    void drawVersion2ButtonBackground (juce::Graphics&, juce::Button&);
    bool drawTrackButton (juce::Graphics&, juce::Button&, const juce::String& componentId);
    void drawSkinImageButton (juce::Graphics&, juce::Button&, const juce::String& key);
    void drawBoxSlices (juce::Graphics&, const NineSlices&, int width, int height);
    void drawFaderLayer (juce::Graphics&, const ThreeSlices&, bool horizontal, int x, int y, int width, int height);

    juce::String sansSerifName;
};
