#pragma once

#include <juce_core/juce_core.h>

/**
    The desktops' own file chooser, zenity, run as the program's choosers need it: it opens in the folder it is
    given (the framework's own call of zenity names the folder as a file, so that an open chooser starts in the
    recently used files and a save chooser offers the folder's name as the file name). [message thread]
*/
namespace SystemFileChooser
{
    enum class Kind
    {
        folder,
        fileToOpen,
        fileToSave // asks before it returns a file that exists
    };

    /** Whether zenity is the system's chooser: it is installed (on the PATH), and this is no KDE session where
        kdialog is installed (which the framework runs there instead). */
    bool zenityIsTheSystemChooser();

    /** The arguments zenity is run with: the chooser of that kind and title, showing the files that match patterns
        ("*.a;*.b"; empty or "*": every file), started in the folder start names (its parent folder when start is
        a file, the file's name then given as the name to save under; the home folder for a default File). */
    juce::StringArray zenityArguments (Kind kind, const juce::String& title, const juce::File& start,
                                       const juce::String& patterns);

    /** Runs zenity modally (the message loop runs meanwhile) and returns the chosen folder or file, or a default
        File when the user cancelled or zenity could not be run. */
    juce::File runZenity (Kind kind, const juce::String& title, const juce::File& start, const juce::String& patterns);
} // namespace SystemFileChooser
