#include "ui/controls/ProgressWindow.h"

#include "engine/platform/BackgroundJob.h"
#include "ui/controls/DialogTitle.h"

namespace
{
    constexpr int followMilliseconds = 50; // the bar moves smoothly and costs the message thread next to nothing
    constexpr int itemWidth = 320, itemHeight = 20;
    constexpr int finishedResult = 1, cancelResult = 0;
} // namespace

ProgressWindow::ProgressWindow (const juce::String& title, const juce::String& message, BackgroundJob& jobToFollow,
                                const juce::LookAndFeel* lookAndFeel)
    : juce::AlertWindow ({}, {}, juce::MessageBoxIconType::NoIcon), job (jobToFollow)
{
    DialogTitle::addTitledText (*this, title, message, lookAndFeel);
    addProgressBarComponent (shownProgress);

    // The bar's track shows against the window in every skin: the window's text colour, faint; the part done
    // in the blue of the window's sound loading bar.
    for (auto* child : getChildren())
        if (auto* bar = dynamic_cast<juce::ProgressBar*> (child))
        {
            bar->setColour (juce::ProgressBar::backgroundColourId,
                            findColour (juce::AlertWindow::textColourId).withAlpha (0.2f));
            bar->setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff3a5fcd));
        }
    itemLabel.setSize (itemWidth, itemHeight);
    itemLabel.setJustificationType (juce::Justification::centredLeft);
    itemLabel.setMinimumHorizontalScale (1.0f);
    addCustomComponent (&itemLabel);
    addButton ("Cancel", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
    startTimer (followMilliseconds);
}

ProgressWindow::~ProgressWindow()
{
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

void ProgressWindow::follow()
{
    shownProgress = job.getProgress();
    itemLabel.setColour (juce::Label::textColourId, findColour (juce::AlertWindow::textColourId));
    itemLabel.setText (job.getCurrentItem(), juce::dontSendNotification);

    if (job.isFinished() && isCurrentlyModal (false))
        exitModalState (finishedResult);
}
