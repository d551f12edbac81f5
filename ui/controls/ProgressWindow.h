#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BackgroundJob;

/**
    A small window over a job that runs on its own thread: a message, a progress bar, the item the job is at, and
    Cancel (Escape). It follows the job on a timer and closes itself (result 1) once the job has finished; Cancel
    closes it with 0. Run it with Notifier::runJobWithProgress, which starts the job and stops it after a
    Cancel. [message thread]
*/
class ProgressWindow final : public juce::AlertWindow, private juce::Timer
{
public:
    /** lookAndFeel: the one the window will be shown in (null: the default), for where its title goes. */
    ProgressWindow (const juce::String& title, const juce::String& message, BackgroundJob& jobToFollow,
                    const juce::LookAndFeel* lookAndFeel);
    ~ProgressWindow() override;

    /** What the window shows now. */
    double getShownProgress() const noexcept { return shownProgress; }
    juce::String getShownItem() const { return itemLabel.getText(); }

    /** The Cancel button, as a test presses it. */
    juce::Button& getCancelButton();

    /** Takes the job's progress and item now, as the timer does. */
    void follow();

    /** The colours the bar's percentage is drawn in: over the part done, and over the rest of the track. */
    juce::Colour getPercentageColourOverDone() const;
    juce::Colour getPercentageColourOverTrack() const;

private:
    class BarLookAndFeel;

    void timerCallback() override { follow(); }

    BackgroundJob& job;
    std::unique_ptr<BarLookAndFeel> barLookAndFeel;
    juce::ProgressBar* bar = nullptr;
    double shownProgress = 0.0; // the progress bar reads it
    juce::Label itemLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressWindow)
};
