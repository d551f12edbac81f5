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
