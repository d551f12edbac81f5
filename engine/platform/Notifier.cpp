#include "engine/platform/Notifier.h"

#include "engine/platform/BackgroundJob.h"
#include "engine/platform/SystemFileChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <vector>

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

    /** The framework's dialog box; a close request from the window manager cancels it as its Cancel button does
        (the framework's own box ignores the request: a resizable window does nothing with it), and so does Escape
        while the file name box has the keyboard focus (the box takes Escape for itself and does nothing with it,
        so the Cancel button's Escape worked only while the focus was elsewhere in the box). */
    class ClosableFileChooserDialogBox final : public juce::FileChooserDialogBox
    {
    public:
        ClosableFileChooserDialogBox (const juce::String& title, juce::FileBrowserComponent& browser,
                                      bool warnAboutOverwriting, juce::Colour background)
            : FileChooserDialogBox (title, juce::String(), browser, warnAboutOverwriting, background, nullptr)
        {
            listenToTextBoxes (browser);
        }

        ~ClosableFileChooserDialogBox() override
        {
            for (auto& box : textBoxes)
                if (box != nullptr)
                    box->removeKeyListener (&escapeCancels);
        }

        void userTriedToCloseWindow() override { exitModalState (0); }

    private:
        void listenToTextBoxes (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
            {
                if (auto* box = dynamic_cast<juce::TextEditor*> (child))
                {
                    box->addKeyListener (&escapeCancels);
                    textBoxes.emplace_back (box);
                }

                listenToTextBoxes (*child);
            }
        }

        struct EscapeCancels final : juce::KeyListener
        {
            explicit EscapeCancels (juce::Component& boxToCancel) : box (boxToCancel) {}

            bool keyPressed (const juce::KeyPress& key, juce::Component*) override
            {
                if (key != juce::KeyPress (juce::KeyPress::escapeKey))
                    return false;

                box.exitModalState (0);
                return true;
            }

            juce::Component& box;
        };

        EscapeCancels escapeCancels { *this };
        std::vector<juce::Component::SafePointer<juce::TextEditor>> textBoxes;
    };

    // The flags the framework's FileChooser gives its browser for each kind of chooser.
    constexpr int folderFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                              juce::FileBrowserComponent::warnAboutOverwriting;

    /** Where a chooser starts when it is given no place: the home folder, where the system's choosers start too
        (the framework's browser would start in the folder the program was started from). */
    juce::File startOrHome (const juce::File& start)
    {
        return start == juce::File() ? juce::File::getSpecialLocation (juce::File::userHomeDirectory) : start;
    }

    /** The framework's own chooser, shown modally as its FileChooser shows it: the chosen file or folder, or a
        default File when the chooser was cancelled. */
    juce::File runFrameworkChooser (const juce::String& title, const juce::File& start, const juce::String& patterns,
                                    int flags, juce::FilePreviewComponent* preview)
    {
        const bool selectsFiles = (flags & juce::FileBrowserComponent::canSelectFiles) != 0;
        const bool selectsFolders = (flags & juce::FileBrowserComponent::canSelectDirectories) != 0;
        juce::WildcardFileFilter filter (selectsFiles ? patterns : juce::String(),
                                         selectsFolders ? "*" : juce::String(), {});
        juce::FileBrowserComponent browser (flags, startOrHome (start), &filter, preview);
        auto dialog = Notifier::makeFileChooserDialogBox (
            title, browser, (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
            browser.findColour (juce::AlertWindow::backgroundColourId));
        const bool chosen = dialog->show();
        return chosen && browser.getNumSelectedFiles() > 0 ? browser.getSelectedFile (0) : juce::File();
    }

    /** Keeps the program's windows from taking input while a chooser of another process is open, as they take
        none under the framework's own modal dialogs: a click on the main window would otherwise run a command (a
        second chooser, whose answer the first one's waited for) meanwhile. Shows nothing. */
    class OutsideChooserBlock final : public juce::Component
    {
    public:
        OutsideChooserBlock()
        {
            // It lives, unseen, in the window in front (the dialog that opened the chooser, else the active window):
            // a window brought to the front while it is modal is then its own window, and the framework does not
            // bring the modal windows to the front again, and again.
            auto* window = juce::Component::getCurrentlyModalComponent();
            window =
                window != nullptr ? window->getTopLevelComponent() : juce::TopLevelWindow::getActiveTopLevelWindow();

            if (window == nullptr && juce::TopLevelWindow::getNumTopLevelWindows() > 0)
                window = juce::TopLevelWindow::getTopLevelWindow (0);

            if (window != nullptr)
                window->addChildComponent (this);

            setInterceptsMouseClicks (false, false);
            enterModalState (false);
        }

        ~OutsideChooserBlock() override
        {
            exitModalState (0);
            showPointerWhereItIs();
        }

        // The chooser is another program's window: nothing here can be brought to the front instead.
        void inputAttemptWhenModal() override {}

    private:
        /** While the chooser is open the program sees the pointer only once more: as it leaves a window of the
            program for the chooser. X reports where it left, a point of the chooser that also lies over that window,
            so the framework keeps the component at that point as the one under the pointer (a step cell stays lit),
            until the pointer crosses the window again; none crosses when the chooser closes with the pointer
            outside the program's windows. A move to where the pointer is now puts that right (the framework's own
            fake move repeats the last point it saw). A move only: no button goes with it, and a drag under way keeps
            its component. */
        static void showPointerWhereItIs()
        {
            const auto mouse = juce::Desktop::getInstance().getMainMouseSource();

            if (mouse.isDragging())
                return;

            if (auto* under = mouse.getComponentUnderMouse())
                if (auto* peer = under->getPeer())
                    peer->handleMouseEvent (
                        juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (mouse.getScreenPosition()),
                        juce::ModifierKeys::currentModifiers.withoutMouseButtons(),
                        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                        juce::Time::currentTimeMillis());
        }
    };

    /** The system's chooser: zenity started in the given folder, or else (kdialog) the framework's FileChooser,
        which changes the program's working folder; the program's own is put back afterwards. */
    juce::File runSystemChooser (const juce::String& title, const juce::File& start, const juce::String& patterns,
                                 int flags, juce::FilePreviewComponent* preview)
    {
        if (SystemFileChooser::zenityIsTheSystemChooser())
        {
            // zenity stays above the window it belongs to.
            if (auto* top = juce::TopLevelWindow::getActiveTopLevelWindow())
                setenv ("WINDOWID",
                        juce::String ((juce::uint64) (juce::pointer_sized_uint) top->getWindowHandle()).toRawUTF8(), 1);

            const auto kind = flags == folderFlags ? SystemFileChooser::Kind::folder
                              : flags == openFlags ? SystemFileChooser::Kind::fileToOpen
                                                   : SystemFileChooser::Kind::fileToSave;
            const OutsideChooserBlock block;
            return SystemFileChooser::runZenity (kind, title, start, patterns);
        }

        const auto workingFolder = juce::File::getCurrentWorkingDirectory();
        juce::FileChooser chooser (title, start, patterns, true);
        bool chosen = false;

        if (flags == folderFlags)
            chosen = chooser.browseForDirectory();
        else if (flags == openFlags)
            chosen = chooser.browseForFileToOpen (preview);
        else
            chosen = chooser.browseForFileToSave (true);

        workingFolder.setAsCurrentWorkingDirectory();
        return chosen ? chooser.getResult() : juce::File();
    }

    juce::File runChooser (const juce::String& title, const juce::File& start, const juce::String& patterns, int flags,
                           juce::FilePreviewComponent* preview)
    {
        return Notifier::usesSystemChooser() ? runSystemChooser (title, start, patterns, flags, preview)
                                             : runFrameworkChooser (title, start, patterns, flags, preview);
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
            return runChooser (title, initialFolder, {}, folderFlags, nullptr);
        }

        juce::File chooseFileToOpen (const juce::String& title, const juce::File& initialFolder,
                                     const juce::String& patterns, juce::FilePreviewComponent* preview) override
        {
            return runChooser (title, initialFolder, patterns, openFlags, preview);
        }

        juce::File chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                     const juce::String& patterns) override
        {
            return runChooser (title, initialFile, patterns, saveFlags, nullptr);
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

bool Notifier::usesSystemChooser()
{
    static const bool frameworkAsked =
        juce::SystemStats::getEnvironmentVariable ("PELOX_FILE_CHOOSER", {}) == "framework";
    return ! frameworkAsked && juce::FileChooser::isPlatformDialogAvailable();
}

std::unique_ptr<juce::FileChooserDialogBox> Notifier::makeFileChooserDialogBox (const juce::String& title,
                                                                                juce::FileBrowserComponent& browser,
                                                                                bool warnAboutOverwriting,
                                                                                juce::Colour background)
{
    return std::make_unique<ClosableFileChooserDialogBox> (title, browser, warnAboutOverwriting, background);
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
