#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

/**
    A program the end-to-end host starts (the JACK server, the recorder, the JACK tools). Its output goes to a
    log file; it is stopped, by its own process id only, when the object goes.
*/
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess() { stop(); }

    /** Starts the program (found on the PATH); false when no process could be made. A program that cannot be
        run ends at once with code 127. */
    bool start (const juce::StringArray& arguments, const juce::File& logFile)
    {
        jassert (processId == 0);
        std::vector<std::string> strings;

        for (auto& argument : arguments)
            strings.push_back (argument.toStdString());

        std::vector<char*> argv;

        for (auto& string : strings)
            argv.push_back (string.data());

        argv.push_back (nullptr);

        const auto logPath = logFile.getFullPathName().toStdString();
        const pid_t parent = getpid();
        processId = fork();

        if (processId == 0)
        {
            // The child ends with this process even when it dies without stopping its children.
            prctl (PR_SET_PDEATHSIG, SIGTERM);

            if (getppid() != parent)
                _exit (childSetupFailed);

            const int log = open (logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            const int input = open ("/dev/null", O_RDONLY);

            if (log < 0 || input < 0)
                _exit (childSetupFailed);

            dup2 (input, STDIN_FILENO);
            dup2 (log, STDOUT_FILENO);
            dup2 (log, STDERR_FILENO);
            execvp (argv[0], argv.data());
            _exit (childSetupFailed);
        }

        const bool forked = processId > 0;

        if (! forked)
            processId = 0;

        return forked;
    }

    bool isRunning()
    {
        if (processId == 0)
            return false;

        int status = 0;

        if (waitpid (processId, &status, WNOHANG) == processId)
        {
            processId = 0;
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            return false;
        }

        return true;
    }

    /** Waits for the program to end by itself; false when it still runs after the timeout. */
    bool waitForExit (int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (isRunning())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            juce::Thread::sleep (pollIntervalMs);
        }

        return true;
    }

    /** Asks the program to end with this signal, waits a while, then kills it. */
    void stop (int signal = SIGTERM, int graceMs = 5000)
    {
        if (! isRunning())
            return;

        ::kill (processId, signal);

        if (! waitForExit (graceMs))
        {
            ::kill (processId, SIGKILL);
            waitpid (processId, nullptr, 0);
            processId = 0;
        }
    }

    /** The exit code of a program that ended by itself (-1 after a signal). */
    int getExitCode() const noexcept { return exitCode; }

private:
    static constexpr int pollIntervalMs = 20;
    static constexpr int childSetupFailed = 127; // the shell's code for a program that could not be run

    pid_t processId = 0;
    int exitCode = -1;

    JUCE_DECLARE_NON_COPYABLE (ChildProcess)
};

/** Runs a program to its end and returns what it printed, or an empty string after the timeout. */
inline juce::String runAndRead (const juce::StringArray& arguments, const juce::File& scratchFile, int timeoutMs = 5000)
{
    scratchFile.deleteFile();
    ChildProcess child;

    if (! child.start (arguments, scratchFile) || ! child.waitForExit (timeoutMs))
        return {};

    return scratchFile.loadFileAsString();
}
