/*
 * Turns SIGINT, SIGTERM and SIGHUP into a call of the quit request on the message thread: the
 * handler writes one byte to a non-blocking pipe, and the message loop, which watches its read
 * end, empties it and calls the request. The handler finds the pipe through a file-scope variable,
 * so only the first live instance installs anything.
 */
#include "ui/standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    // Written by the handler, which may do nothing but async-signal-safe calls.
    volatile std::sig_atomic_t writeEnd = -1;

    void onSignal (int)
    {
        // The write can change errno under the interrupted code, so it is put back.
        const int savedErrno = errno;
        const char byte = 1;

        if (writeEnd >= 0)
            [[maybe_unused]] const auto written = ::write (writeEnd, &byte, 1);

        errno = savedErrno;
    }
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuitRequest) : quitRequest (std::move (onQuitRequest))
{
    // With a second instance or a failed pipe, installed stays false and the destructor undoes
    // nothing.
    if (writeEnd >= 0 || ::pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    writeEnd = pipeEnds[1];

    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int fd) {
        char bytes[64];

        // Empties the pipe, so several signals before the loop wakes give one request; the
        // non-blocking read ends with -1 once it is empty.
        while (::read (fd, bytes, sizeof (bytes)) > 0)
        {
        }

        if (quitRequest != nullptr)
            quitRequest();
    });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < std::size (handledSignals); ++i)
        ::sigaction (handledSignals[i], &action, &previous[i]);

    installed = true;
}

QuitSignals::~QuitSignals()
{
    if (! installed)
        return;

    for (size_t i = 0; i < std::size (handledSignals); ++i)
        ::sigaction (handledSignals[i], &previous[i], nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    writeEnd = -1;
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
}
