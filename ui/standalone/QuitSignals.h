#pragma once

#include <csignal>
#include <functional>
#include <iterator>

/**
    The signals that ask a program to end (SIGINT from Ctrl+C in its terminal, SIGTERM at logout or from a
    service manager, SIGHUP when its terminal closes) become a quit request on the message thread, handled as the
    window's close button is: the session is saved first. The handler only writes a byte to a pipe that the
    message loop watches. One at a time; the handlers before it come back when it goes. [message thread]
*/
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequest);
    ~QuitSignals();

    static constexpr int handledSignals[] = { SIGINT, SIGTERM, SIGHUP };

private:
    std::function<void()> quitRequest;
    int pipeEnds[2] = { -1, -1 };
    struct sigaction previous[std::size (handledSignals)] {};
    bool installed = false;

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;
};
