#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class BackgroundJob;

namespace juce
{
    class AlertWindow;
    class Colour;
    class ComboBox;
    class FileBrowserComponent;
    class FileChooserDialogBox;
    class FilePreviewComponent;
    class LookAndFeel;
    class PopupMenu;
} // namespace juce

/**
    The one way the program asks the user anything: message boxes from the engine, and every modal interaction
    of the interface (dialogs, prompts and confirmations, pop-up menus, file and folder choosers).

    By default each runs the framework's synchronous modal call, which waits until the user answers. Tests (and
    tools that run without a display) install a seam of their own that scripts the answers, or a handler that
    records or prints the messages. [message thread]
*/
namespace Notifier
{
    enum class Icon
    {
        none,
        info,
        warning,
        question
    };

    /** Shows a modal message box, or hands it to the installed handler (else the installed seam). */
    void showMessageBox (Icon icon, const juce::String& title, const juce::String& text);

    using Handler = std::function<void (Icon icon, const juce::String& title, const juce::String& text)>;

    /** Replaces the way messages are shown; an empty handler gives them back to the seam. Returns the handler
        that was installed before. */
    Handler setHandler (Handler newHandler);

    /** Installs a handler for its lifetime and puts the previous one back when it goes. */
    class ScopedHandler
    {
    public:
        explicit ScopedHandler (Handler handler) : previous (setHandler (std::move (handler))) {}
        ~ScopedHandler() { setHandler (std::move (previous)); }

    private:
        Handler previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedHandler)
    };

    /**
        Every modal interaction, answered. The real seam runs the framework's modal calls; a test's seam answers
        from its script (and may fill in a dialog's text editors and combo boxes before it returns a result).
    */
    class ModalSeam
    {
    public:
        virtual ~ModalSeam() = default;

        virtual void showMessageBox (Icon icon, const juce::String& title, const juce::String& text) = 0;

        /** Runs a dialog (a prompt, a confirmation, any alert window with its buttons) modally and returns the
            result of the button that closed it: by convention 1 for OK (Return) and 0 for Cancel (Escape). */
        virtual int runDialog (juce::AlertWindow& dialog) = 0;

        /** Shows a pop-up menu modally and returns the chosen item id, 0 when nothing was chosen. */
        virtual int showMenu (juce::PopupMenu& menu) = 0;

        /** Shows a combo box's list modally, below the box as its look and feel places it, and returns the chosen
            item id, 0 when nothing was chosen. By default a seam answers it as any other menu. */
        virtual int showList (juce::PopupMenu& list, juce::ComboBox& box);

        /** Choosers: the chosen folder or file, or a default-constructed File when the user cancelled. A file
            chooser may show a preview component beside its list (null: none). */
        virtual juce::File chooseFolder (const juce::String& title, const juce::File& initialFolder) = 0;
        virtual juce::File chooseFileToOpen (const juce::String& title, const juce::File& initialFolder,
                                             const juce::String& patterns, juce::FilePreviewComponent* preview) = 0;
        virtual juce::File chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                             const juce::String& patterns) = 0;

        /** A file browser the caller has built (the framework's own, never the system's): the dialog box around
            browser, shown modally at this size. Returns the browser's chosen file, or a default-constructed File
            when the user cancelled. The real seam shows the dialog box; by default the dialog box takes the size
            and the answer comes from chooseFileToOpen with the browser's folder and preview component, so a
            seam that scripts choosers scripts this one too. */
        virtual juce::File runFileBrowser (juce::FileChooserDialogBox& dialog, juce::FileBrowserComponent& browser,
                                           const juce::String& patterns, int width, int height);

        /** A progress window over a job that runs on its own thread: shown modally until the job has finished (the
            window then closes itself) or its Cancel button was pressed. The real seam runs the window's modal
            loop; by default a seam dispatches messages until the job has finished, as the modal loop would, and
            a test's seam may press Cancel meanwhile. */
        virtual void runProgress (juce::AlertWindow& window, BackgroundJob& job);
    };

    /** Whether the real seam's choosers are the system's (zenity, or kdialog on KDE, where the framework finds one)
        rather than the framework's own dialog. The environment variable PELOX_FILE_CHOOSER=framework asks for the
        framework's own dialog even where the system has one, so that either can be used and tested on purpose. */
    bool usesSystemChooser();

    /** The framework's file chooser dialog box around browser, as the real seam shows it: a close request from the
        window manager (its title bar's close button) cancels it at once, as its Cancel button and Escape do. */
    std::unique_ptr<juce::FileChooserDialogBox> makeFileChooserDialogBox (const juce::String& title,
                                                                          juce::FileBrowserComponent& browser,
                                                                          bool warnAboutOverwriting,
                                                                          juce::Colour background);

    /** The installed seam, or the real one. */
    ModalSeam& seam();

    /** Runs a dialog through the seam as the program's dialogs run: always on top, in the given look and feel
        (null: the default), which is taken off it again afterwards. Returns the dialog's result. */
    int runDialogOnTop (juce::AlertWindow& dialog, juce::LookAndFeel* lookAndFeel);

    /** Starts job and runs its progress window through the seam, always on top, in the given look and feel (null:
        the default). Returns once the job has finished: after Cancel the job is asked to stop and waited for.
        True when the job ran to its end without being asked to stop. */
    bool runJobWithProgress (juce::AlertWindow& window, BackgroundJob& job, juce::LookAndFeel* lookAndFeel);

    /** Installs a seam (null: the real one again) and returns the one installed before (null: the real one). */
    ModalSeam* setSeam (ModalSeam* newSeam);

    /** Installs a seam for its lifetime and puts the previous one back when it goes. */
    class ScopedSeam
    {
    public:
        explicit ScopedSeam (ModalSeam& seamToUse) : previous (setSeam (&seamToUse)) {}
        ~ScopedSeam() { setSeam (previous); }

    private:
        ModalSeam* previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedSeam)
    };
} // namespace Notifier
