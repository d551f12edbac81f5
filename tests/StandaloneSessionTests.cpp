// The standalone program's guards around its settings file: one program at a time owns the session, the signals
// that ask a program to end reach the message thread as a quit request, and the recovery file gives back the
// session of a program that ended without saving.

#include "SoundTestHelpers.h"

#include "ui/standalone/QuitSignals.h"
#include "ui/standalone/SessionRecovery.h"
#include "ui/standalone/SessionLock.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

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
    EXPECT_TRUE (nowhere.getProblem().isEmpty());
}

// Something other than a lock file where the lock belongs could let two programs write one session: each program
// runs as a second one then, and says why.
TEST (SessionLock, AFolderOrALinkInTheLocksPlaceMakesEveryProgramASecondOne)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        const char* problem;
    };

    const Case cases[] = {
        { "a folder", [] (const juce::File& lock) { lock.createDirectory(); }, "it is a folder" },
        { "a link to nowhere",
          [] (const juce::File& lock) { ::symlink ("nowhere", lock.getFullPathName().toRawUTF8()); },
          "symbolic link" },
        { "a link to a file",
          [] (const juce::File& lock)
          {
              lock.getSiblingFile ("elsewhere").replaceWithText ("");
              ::symlink ("elsewhere", lock.getFullPathName().toRawUTF8());
          },
          "symbolic link" },
    };

    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        const auto settings = scratch.folder.getChildFile ("Pelox KVT0.settings");
        c.make (settings.getSiblingFile ("Pelox KVT0.settings.lock"));

        SessionLock first (settings), second (settings);
        EXPECT_FALSE (first.ownsSession()) << c.what;
        EXPECT_FALSE (second.ownsSession()) << c.what;
        EXPECT_TRUE (first.getProblem().contains (c.problem)) << c.what << ": " << first.getProblem();
    }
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

// The recovery file is taken only when the program ended without saving after it, and only when it holds a session
// of this program (its header begins with the product's name); one that cannot be used is found with its problem,
// read no further than its start, and moved aside by the program while the saved session stays.
TEST (SessionRecovery, TheRecoveryFileIsTakenOnlyWhenTheProgramEndedWithoutSavingAfterIt)
{
    ScratchFolder scratch;
    const auto settings = scratch.folder.getChildFile ("Pelox KVT0.settings");
    const auto recovery = SessionRecovery::fileFor (settings);
    EXPECT_EQ (recovery.getFileName(), "Pelox KVT0.settings.recovery");

    const auto sessionWithHeader = [] (const char* header)
    {
        juce::MemoryOutputStream out;
        out.writeString (header);
        out.writeInt (20);
        out.write ("a session", 9);
        return out.getMemoryBlock();
    };

    const auto state = sessionWithHeader ("Pelox KVT0 plug-in state");
    const auto hour = juce::RelativeTime::hours (1);
    const auto now = juce::Time::getCurrentTime();

    const auto replaceWith = [&] (const juce::MemoryBlock& bytes)
    {
        settings.deleteFile();
        recovery.replaceWithData (bytes.getData(), bytes.getSize());
    };

    juce::Random random (7);
    juce::MemoryBlock noise (60); // within the size a session may have here
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    enum class Outcome
    {
        none,    // not looked at: saved after it, or not there
        session, // the session it holds
        problem  // found, but it cannot be used
    };

    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        Outcome outcome;
        const char* problem = "";
        juce::MemoryBlock expected = {};
    };

    const Case cases[] = {
        { "no settings file: a first session that never saved", [&] { settings.deleteFile(); }, Outcome::session, "",
          state },
        { "saved before the recovery file was written",
          [&] {
              settings.replaceWithText ("saved");
              settings.setLastModificationTime (now - hour);
              recovery.setLastModificationTime (now);
          },
          Outcome::session, "", state },
        { "saved after it (a quit that saved, then the file was left)",
          [&] {
              settings.replaceWithText ("saved");
              settings.setLastModificationTime (now);
              recovery.setLastModificationTime (now - hour);
          },
          Outcome::none },
        { "another header that names the product",
          [&] { replaceWith (sessionWithHeader ("Pelox KVT0 state of another writer")); }, Outcome::session, "",
          sessionWithHeader ("Pelox KVT0 state of another writer") },
        { "an empty recovery file",
          [&] {
              settings.deleteFile();
              recovery.deleteFile();
              recovery.create();
          },
          Outcome::problem, "too few" },
        { "random bytes", [&] { replaceWith (noise); }, Outcome::problem, "not a session of this program" },
        { "a text file", [&] { replaceWith (juce::MemoryBlock ("bpm = 20\nsounds = 3\n", 21)); }, Outcome::problem,
          "not a session of this program" },
        { "larger than a session may be", [&] { replaceWith (juce::MemoryBlock (100, true)); }, Outcome::problem,
          "more than a session may be" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (SessionRecovery::write (recovery, state));
        c.arrange();
        const auto found = SessionRecovery::find (settings, 64);
        ASSERT_EQ (found.has_value(), c.outcome != Outcome::none);

        if (! found)
            continue;

        EXPECT_EQ (found->file, recovery);

        if (c.outcome == Outcome::session)
        {
            EXPECT_TRUE (found->problem.isEmpty()) << found->problem;
            EXPECT_EQ (found->state, c.expected);
        }
        else
        {
            EXPECT_TRUE (found->problem.contains (c.problem)) << found->problem;
            EXPECT_TRUE (found->state.isEmpty());

            juce::MemoryBlock before, after;
            ASSERT_TRUE (recovery.loadFileAsData (before));
            const auto aside = SessionRecovery::moveAside (recovery);
            EXPECT_EQ (aside.getFileName(), "Pelox KVT0.settings.recovery.damaged");
            EXPECT_FALSE (recovery.exists());
            ASSERT_TRUE (aside.loadFileAsData (after));
            EXPECT_EQ (after, before) << "kept to be looked at";
            EXPECT_FALSE (SessionRecovery::find (settings, 64).has_value()) << "the next start finds none";
        }
    }

    // Not a regular file: a pipe there is never read.
    recovery.deleteFile();
    settings.deleteFile();
    ASSERT_EQ (::mkfifo (recovery.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (SessionRecovery::find (settings, 64).has_value());
}

TEST (SessionRecovery, AWriteReplacesTheFileWholeOrLeavesItAsItWas)
{
    ScratchFolder scratch;
    const auto recovery = scratch.folder.getChildFile ("Pelox KVT0.settings.recovery");
    juce::MemoryBlock first, second;
    first.append ("first", 5);
    second.append ("second session", 14);


    ASSERT_TRUE (SessionRecovery::write (recovery, first));
    ASSERT_TRUE (SessionRecovery::write (recovery, second));
    juce::MemoryBlock read;
    ASSERT_TRUE (recovery.loadFileAsData (read));
    EXPECT_EQ (read, second);
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file is left";

    // A folder that cannot be written: the write fails and the file keeps what it held.
    scratch.folder.setReadOnly (true);
    const bool written = SessionRecovery::write (recovery, first);
    scratch.folder.setReadOnly (false);

    if (::geteuid() != 0) // root writes anywhere
    {
        EXPECT_FALSE (written);
        ASSERT_TRUE (recovery.loadFileAsData (read));
        EXPECT_EQ (read, second);
    }

    EXPECT_NE (SessionRecovery::fingerprint (first), SessionRecovery::fingerprint (second));
}
