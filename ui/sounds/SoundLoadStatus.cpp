/*
 * Turns the converter's progress into a two-line text and a fill fraction, places the box in the
 * strip left of the accent row, and paints a rounded background, the text and a bar. Only show
 * changes what is drawn: it hides the box when textFor gives empty text and repaints only on a
 * change.
 */
#include "ui/sounds/SoundLoadStatus.h"

namespace
{
    constexpr int margin = 8;       // from the window's edge and from the accent row's first cell
    constexpr int boxHeight = 46;   // two lines of text and the bar
    constexpr int barHeight = 6;
    constexpr float fontHeight = 14.0f;
    constexpr int textInset = 6;
    const juce::Colour background (0xe0101018);
    const juce::Colour barColour (0xff3a5fcd);
    const juce::Colour textColour (0xffe8e8f0);
} // namespace

SoundLoadStatus::SoundLoadStatus()
{
    // Clicks pass through to whatever lies beneath, and the box stays hidden until show has
    // progress to report.
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

juce::String SoundLoadStatus::textFor (const SoundRateConverter::Progress& progress)
{
    // This also covers a total of 0: done 0 >= total 0 gives empty text, so show hides the box.
    if (progress.done >= progress.total)
        return {};

    // The sound being read is the one after those done.
    const int current = juce::jmin (progress.done + 1, progress.total);
    auto line = "Loading sounds " + juce::String (current) + " of " + juce::String (progress.total);

    if (progress.currentFile != juce::File())
        line << "\n" << progress.currentFile.getFileName();

    return line;
}

juce::Rectangle<int> SoundLoadStatus::boundsBeside (juce::Rectangle<int> firstAccentCell)
{
    // For a cell at x 300 with centre y 500 and height 40, the box is at x 8, y 480, 284 wide and
    // 40 high.
    const int height = juce::jmin (boxHeight, firstAccentCell.getHeight());
    return { margin, firstAccentCell.getCentreY() - height / 2, juce::jmax (0, firstAccentCell.getX() - 2 * margin),
             height };
}

void SoundLoadStatus::show (const SoundRateConverter::Progress& progress)
{
    const auto newText = textFor (progress);
    // The fraction counts finished sounds only: 11 of 400 fills 0.0275 of the bar while the 12th
    // is read.
    const float newFraction = progress.total > 0 ? (float) progress.done / (float) progress.total : 0.0f;

    if (newText.isEmpty())
    {
        text = {};
        setVisible (false);
        return;
    }

    if (newText != text || newFraction != fraction)
    {
        text = newText;
        fraction = newFraction;
        repaint();
    }

    if (! isVisible())
    {
        setVisible (true);
        toFront (false);
    }
}

void SoundLoadStatus::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    g.setColour (background);
    g.fillRoundedRectangle (area.toFloat(), 4.0f);

    // A 10 px bottom strip, reduced by 6 px at each side and 2 px at top and bottom, leaves a 6 px
    // bar over a faint track.
    auto bar = area.removeFromBottom (barHeight + 4).reduced (textInset, 2);
    g.setColour (textColour.withAlpha (0.2f));
    g.fillRect (bar);
    g.setColour (barColour);
    g.fillRect (bar.withWidth (juce::roundToInt ((float) bar.getWidth() * fraction)));

    g.setColour (textColour);
    g.setFont (juce::Font (fontHeight));
    g.drawFittedText (text, area.reduced (textInset, 0), juce::Justification::centredLeft, 2);
}
