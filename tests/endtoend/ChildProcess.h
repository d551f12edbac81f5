#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

/**
    A program the end-to-end host starts (the JACK server, the recorder, the JACK tools). Its output goes to a
    log file; it is stopped, by its own process id only, when the object goes.
*/
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess() { stop(); }

    /** Starts the program; false when it could not be started. */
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

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        const auto logPath = logFile.getFullPathName().toStdString();
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                          0644);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

        const int result = posix_spawnp (&processId, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);

        if (result != 0)
            processId = 0;

        return result == 0;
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
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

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
        if (!isRunning())
            return;

        ::kill (processId, signal);

        if (!waitForExit (graceMs))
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

    pid_t processId = 0;
    int exitCode = -1;

    JUCE_DECLARE_NON_COPYABLE (ChildProcess)
};

/** Runs a program to its end and returns what it printed, or an empty string after the timeout. */
inline juce::String runAndRead (const juce::StringArray& arguments, const juce::File& scratchFile, int timeoutMs = 5000)
{
    scratchFile.deleteFile();
    ChildProcess child;

    if (!child.start (arguments, scratchFile) || !child.waitForExit (timeoutMs))
        return {};

    return scratchFile.loadFileAsString();
}
