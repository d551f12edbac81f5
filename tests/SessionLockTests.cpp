// The standalone program's guards around its settings file: one program at a time owns the session, and the
// signals that ask a program to end reach the message thread as a quit request.

#include "SoundTestHelpers.h"

#include "ui/standalone/QuitSignals.h"
#include "ui/standalone/SessionLock.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>

TEST (SessionLock, OneProgramAtATimeOwnsTheSessionAndALockGoesWithItsProgram)
{
    ScratchFolder scratch;
    const auto settings = scratch.folder.getChildFile ("config").getChildFile ("Pelox KVT0.settings");

    {
        SessionLock first (settings);
        EXPECT_TRUE (first.ownsSession());
        EXPECT_TRUE (first.getLockFile().existsAsFile()) << "made beside the settings file, its folder included";

        SessionLock second (settings);
        EXPECT_FALSE (second.ownsSession()) << "a second program while the first runs";

        SessionLock elsewhere (scratch.folder.getChildFile ("other.settings"));
        EXPECT_TRUE (elsewhere.ownsSession()) << "another settings file is another session";
    }

    SessionLock later (settings);
    EXPECT_TRUE (later.ownsSession()) << "the first one's lock went with it";

    // Where no lock can be made, the program still owns its session: saving then says why it cannot.
    SessionLock nowhere (juce::File ("/proc/pelox-no-such-folder/Pelox KVT0.settings"));
    EXPECT_TRUE (nowhere.ownsSession());
}

TEST (QuitSignals, EachSignalThatAsksAProgramToEndBecomesOneQuitRequestOnTheMessageThread)
{
    for (int signal : QuitSignals::handledSignals)
    {
        SCOPED_TRACE (signal);
        int requests = 0;
        bool onMessageThread = false;
        struct sigaction before {};
        ::sigaction (signal, nullptr, &before);

        {
            QuitSignals signals ([&] {
                ++requests;
                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            });

            ASSERT_EQ (std::raise (signal), 0);
            EXPECT_EQ (requests, 0) << "nothing is done inside the handler";

            for (int i = 0; i < 100 && requests == 0; ++i)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

            EXPECT_EQ (requests, 1);
            EXPECT_TRUE (onMessageThread);
        }

        // Gone with its owner: the handler before it is back.
        struct sigaction after {};
        ::sigaction (signal, nullptr, &after);
        EXPECT_EQ (after.sa_handler, before.sa_handler);
    }
}
