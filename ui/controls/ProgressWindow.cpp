#include "ui/controls/ProgressWindow.h"

#include "engine/platform/BackgroundJob.h"
#include "ui/controls/DialogTitle.h"

namespace
{
    constexpr int followMilliseconds = 50; // the bar moves smoothly and costs the message thread next to nothing
    constexpr int itemWidth = 320, itemHeight = 20;
    constexpr int finishedResult = 1, cancelResult = 0;
} // namespace

/** Draws the bar as the window's look and feel does, and its percentage over it in colours that read on both the
    part done and the faint track: the framework's own text colour, a blend between the bar's two colours, is
    faint against a skin's window. [message thread] */
class ProgressWindow::BarLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    explicit BarLookAndFeel (ProgressWindow& windowToDrawFor) : window (windowToDrawFor) {}

    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& progressBar, int width, int height, double progress,
                          const juce::String& textToShow) override
    {
        window.getLookAndFeel().drawProgressBar (g, progressBar, width, height, progress, {});

        if (textToShow.isEmpty())
            return;

        const auto doneWidth = juce::roundToInt (width * juce::jlimit (0.0, 1.0, progress));
        g.setFont (juce::Font ((float) height * textHeightShare, juce::Font::bold));

        for (const bool overDone : { true, false })
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (overDone ? juce::Rectangle<int> (0, 0, doneWidth, height)
                                         : juce::Rectangle<int> (doneWidth, 0, width - doneWidth, height));
            g.setColour (overDone ? window.getPercentageColourOverDone() : window.getPercentageColourOverTrack());
            g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
        }
    }

private:
    static constexpr float textHeightShare = 0.6f; // of the bar's height, as the framework draws it

    ProgressWindow& window;
};

ProgressWindow::ProgressWindow (const juce::String& title, const juce::String& message, BackgroundJob& jobToFollow,
                                const juce::LookAndFeel* lookAndFeel)
    : juce::AlertWindow ({}, {}, juce::MessageBoxIconType::NoIcon), job (jobToFollow)
{
    DialogTitle::addTitledText (*this, title, message, lookAndFeel);
    addProgressBarComponent (shownProgress);

    // The bar's track shows against the window in every skin: the window's text colour, faint; the part done
    // in the blue of the window's sound loading bar.
    for (auto* child : getChildren())
        if (auto* progressBar = dynamic_cast<juce::ProgressBar*> (child))
            bar = progressBar;

    jassert (bar != nullptr);
    bar->setColour (juce::ProgressBar::backgroundColourId,
                    findColour (juce::AlertWindow::textColourId).withAlpha (0.2f));
    bar->setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff3a5fcd));
    barLookAndFeel = std::make_unique<BarLookAndFeel> (*this);
    bar->setLookAndFeel (barLookAndFeel.get());
    itemLabel.setSize (itemWidth, itemHeight);
    itemLabel.setJustificationType (juce::Justification::centredLeft);
    itemLabel.setMinimumHorizontalScale (1.0f);
    addCustomComponent (&itemLabel);
    addButton ("Cancel", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
    startTimer (followMilliseconds);
}

ProgressWindow::~ProgressWindow()
{
    bar->setLookAndFeel (nullptr);
    removeCustomComponent (getNumCustomComponents() - 1);
}

juce::Button& ProgressWindow::getCancelButton()
{
    juce::Button* cancel = nullptr;

    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child);
            button != nullptr && button->getButtonText() == "Cancel")
            cancel = button;

    jassert (cancel != nullptr);
    return *cancel;
}

juce::Colour ProgressWindow::getPercentageColourOverDone() const
{
    return bar->findColour (juce::ProgressBar::foregroundColourId).contrasting (1.0f);
}

juce::Colour ProgressWindow::getPercentageColourOverTrack() const
{
    // The track is the window's text colour, faint, over the window: the text colour itself reads on it.
    return findColour (juce::AlertWindow::textColourId).withAlpha (1.0f);
}

void ProgressWindow::follow()
{
    shownProgress = job.getProgress();
    itemLabel.setColour (juce::Label::textColourId, findColour (juce::AlertWindow::textColourId));
    itemLabel.setText (job.getCurrentItem(), juce::dontSendNotification);

    if (job.isFinished() && isCurrentlyModal (false))
        exitModalState (finishedResult);
}
