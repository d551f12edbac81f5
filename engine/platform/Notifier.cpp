#include "engine/platform/Notifier.h"

#include "engine/platform/BackgroundJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    Notifier::Handler& installedHandler()
    {
        static Notifier::Handler handler;
        return handler;
    }

    Notifier::ModalSeam*& installedSeam()
    {
        static Notifier::ModalSeam* seam = nullptr;
        return seam;
    }

    juce::MessageBoxIconType toAlertIcon (Notifier::Icon icon)
    {
        switch (icon)
        {
            case Notifier::Icon::info: return juce::MessageBoxIconType::InfoIcon;
            case Notifier::Icon::warning: return juce::MessageBoxIconType::WarningIcon;
            case Notifier::Icon::question: return juce::MessageBoxIconType::QuestionIcon;
            case Notifier::Icon::none: break;
        }

        return juce::MessageBoxIconType::NoIcon;
    }

    /** The framework's synchronous modal calls. */
    class RealSeam final : public Notifier::ModalSeam
    {
    public:
        void showMessageBox (Notifier::Icon icon, const juce::String& title, const juce::String& text) override
        {
            juce::AlertWindow::showMessageBox (toAlertIcon (icon), title, text);
        }

        int runDialog (juce::AlertWindow& dialog) override { return dialog.runModalLoop(); }

        int showMenu (juce::PopupMenu& menu) override { return menu.show(); }

        int showList (juce::PopupMenu& list, juce::ComboBox& box) override
        {
            // The look and feel places a list by the box's text label, its only label child.
            juce::Label* label = nullptr;

            for (auto* child : box.getChildren())
                if ((label = dynamic_cast<juce::Label*> (child)) != nullptr)
                    break;

            const auto options =
                label != nullptr
                    ? box.getLookAndFeel().getOptionsForComboBoxPopupMenu (box, *label)
                    : juce::PopupMenu::Options().withTargetComponent (&box).withMinimumWidth (box.getWidth());
            return list.showMenu (options);
        }

        juce::File chooseFolder (const juce::String& title, const juce::File& initialFolder) override
        {
            juce::FileChooser chooser (title, initialFolder);
            return chooser.browseForDirectory() ? chooser.getResult() : juce::File();
        }

        juce::File chooseFileToOpen (const juce::String& title, const juce::File& initialFolder,
                                     const juce::String& patterns, juce::FilePreviewComponent* preview) override
        {
            juce::FileChooser chooser (title, initialFolder, patterns);
            return chooser.browseForFileToOpen (preview) ? chooser.getResult() : juce::File();
        }

        juce::File chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                     const juce::String& patterns) override
        {
            juce::FileChooser chooser (title, initialFile, patterns);
            return chooser.browseForFileToSave (true) ? chooser.getResult() : juce::File();
        }

        juce::File runFileBrowser (juce::FileChooserDialogBox& dialog, juce::FileBrowserComponent& browser,
                                   const juce::String&, int width, int height) override
        {
            return dialog.show (width, height) ? browser.getSelectedFile (0) : juce::File();
        }

        void runProgress (juce::AlertWindow& window, BackgroundJob&) override { window.runModalLoop(); }
    };
} // namespace

int Notifier::ModalSeam::showList (juce::PopupMenu& list, juce::ComboBox&)
{
    return showMenu (list);
}

juce::File Notifier::ModalSeam::runFileBrowser (juce::FileChooserDialogBox& dialog, juce::FileBrowserComponent& browser,
                                                const juce::String& patterns, int width, int height)
{
    dialog.setSize (width, height);
    return chooseFileToOpen (dialog.getName(), browser.getRoot(), patterns, browser.getPreviewComponent());
}

void Notifier::ModalSeam::runProgress (juce::AlertWindow&, BackgroundJob& job)
{
    constexpr int dispatchMilliseconds = 10;

    while (! job.isFinished())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (dispatchMilliseconds);
}

void Notifier::showMessageBox (Icon icon, const juce::String& title, const juce::String& text)
{
    if (auto& handler = installedHandler())
    {
        handler (icon, title, text);
        return;
    }

    seam().showMessageBox (icon, title, text);
}

Notifier::Handler Notifier::setHandler (Handler newHandler)
{
    auto previous = std::move (installedHandler());
    installedHandler() = std::move (newHandler);
    return previous;
}

Notifier::ModalSeam& Notifier::seam()
{
    static RealSeam realSeam;

    if (auto* seam = installedSeam())
        return *seam;

    return realSeam;
}

int Notifier::runDialogOnTop (juce::AlertWindow& dialog, juce::LookAndFeel* lookAndFeel)
{
    dialog.setAlwaysOnTop (true);
    dialog.setLookAndFeel (lookAndFeel);
    const int result = seam().runDialog (dialog);
    dialog.setLookAndFeel (nullptr);
    return result;
}

bool Notifier::runJobWithProgress (juce::AlertWindow& window, BackgroundJob& job, juce::LookAndFeel* lookAndFeel)
{
    window.setAlwaysOnTop (true);
    window.setLookAndFeel (lookAndFeel);
    job.start();
    seam().runProgress (window, job);

    if (! job.isFinished())
        job.cancel(); // the window was closed by its Cancel button

    job.waitUntilFinished();
    window.setVisible (false); // gone before whatever tells the job's outcome
    window.setLookAndFeel (nullptr);
    return ! job.isCancelled();
}

Notifier::ModalSeam* Notifier::setSeam (ModalSeam* newSeam)
{
    return std::exchange (installedSeam(), newSeam);
}
