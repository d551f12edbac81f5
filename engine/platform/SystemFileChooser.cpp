// zenity run as the program's file chooser, started in the folder the program names. [message thread]

#include "engine/platform/SystemFileChooser.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

namespace
{
    /** Whether an executable of that name is in one of the PATH's folders. */
    bool isOnPath (const juce::String& name)
    {
        for (const auto& folder :
             juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        {
            if (folder.isEmpty())
                continue;

            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (folder).getChildFile (name);

            if (file.existsAsFile() && access (file.getFullPathName().toRawUTF8(), X_OK) == 0)
                return true;
        }

        return false;
    }

    // How often the message loop checks whether zenity has ended (ms), as the framework's own chooser does.
    constexpr int pollMilliseconds = 20;
    // How long zenity is given to end once its output is read (ms).
    constexpr int endTimeoutMilliseconds = 60 * 1000;
} // namespace

bool SystemFileChooser::zenityIsTheSystemChooser()
{
    const bool kdeSession =
        juce::SystemStats::getEnvironmentVariable ("KDE_FULL_SESSION", {}).equalsIgnoreCase ("true");
    return isOnPath ("zenity") && ! (kdeSession && isOnPath ("kdialog"));
}

juce::StringArray SystemFileChooser::zenityArguments (Kind kind, const juce::String& title, const juce::File& start,
                                                      const juce::String& patterns)
{
    juce::StringArray args { "zenity", "--file-selection" };

    if (title.isNotEmpty())
        args.add ("--title=" + title);

    if (kind == Kind::folder)
        args.add ("--directory");

    if (kind == Kind::fileToSave)
        args.addArray ({ "--save", "--confirm-overwrite" });

    // zenity's patterns tell capitals from small letters, the framework's chooser does not: each letter matches
    // both, so both list the same files (an export named "x.pkvt0pattern" among them).
    const auto eitherCase = [] (const juce::String& pattern)
    {
        juce::String result;

        for (auto c = pattern.getCharPointer(); ! c.isEmpty(); ++c)
        {
            const auto lower = juce::CharacterFunctions::toLowerCase (*c);
            const auto upper = juce::CharacterFunctions::toUpperCase (*c);

            if (lower != upper)
                result << '[' << juce::String::charToString (lower) << juce::String::charToString (upper) << ']';
            else
                result << juce::String::charToString (*c);
        }

        return result;
    };

    if (kind != Kind::folder && patterns.isNotEmpty() && patterns != "*" && patterns != "*.*")
    {
        juce::StringArray names, filters;

        for (const auto& pattern : juce::StringArray::fromTokens (patterns, ";,|", "\""))
        {
            names.add (pattern.trim());
            filters.add (eitherCase (pattern.trim()));
        }

        names.removeEmptyStrings();
        filters.removeEmptyStrings();

        // Shown under the patterns as the program names them.
        args.add ("--file-filter=" + names.joinIntoString (" ") + " | " + filters.joinIntoString (" "));
    }

    // zenity opens the folder of the name it is given; a name that ends in a separator names the folder alone.
    const auto folderName = [] (const juce::File& folder)
    { return juce::File::addTrailingSeparator (folder.getFullPathName()); };

    if (start == juce::File() || ! start.getParentDirectory().isDirectory())
        args.add ("--filename=" + folderName (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
    else if (start.isDirectory())
        args.add ("--filename=" + folderName (start));
    else if (kind == Kind::fileToSave)
        args.add ("--filename=" + start.getFullPathName());
    else
        args.add ("--filename=" + folderName (start.getParentDirectory()));

    return args;
}

juce::File SystemFileChooser::runZenity (Kind kind, const juce::String& title, const juce::File& start,
                                         const juce::String& patterns)
{
    juce::ChildProcess zenity;

    if (! zenity.start (zenityArguments (kind, title, start, patterns), juce::ChildProcess::wantStdOut))
        return {};

    while (zenity.isRunning())
    {
        // The program is quitting: the chooser goes with it, answering nothing.
        if (! juce::MessageManager::getInstance()->runDispatchLoopUntil (pollMilliseconds))
        {
            zenity.kill();
            return {};
        }
    }

    const auto output = zenity.readAllProcessOutput().trim();
    zenity.waitForProcessToFinish (endTimeoutMilliseconds);

    if (zenity.getExitCode() != 0 || output.isEmpty() || ! juce::File::isAbsolutePath (output))
        return {};

    return juce::File (output);
}
