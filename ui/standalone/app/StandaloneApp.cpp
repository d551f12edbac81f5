// The standalone program's application object: the framework's plug-in holder and window, with what a person
// using the program on this platform needs around them.
// - The window is painted before the audio device opens (opening a JACK client takes longer than the whole
//   rest of the start), and the device opens with the first two outputs active even when no setup was saved.
// - The settings file is read once, with bounds, and checked by the program; the framework's window gets a plain
//   property set of what passed. A damaged file or value is kept aside, not fatal. A file of many megabytes (a
//   session that keeps its sounds' samples) takes seconds to read: it is read on a thread of its own while the
//   window shows and says so, and nothing is saved over it before it has been read.
// - Quitting (the window's close button, the window manager's close request, the session ending, SIGINT,
//   SIGTERM, SIGHUP) saves the session once, into a new file that then replaces the old one, and says so when the
//   file can't be written.
// - A second program started on the same settings file says so and saves nothing: the first one's work stays.
// - The session is also written to a recovery file once a minute when it changed, so an ending no program can
//   catch loses at most that minute; the next start restores it and says so.
// - Every window keeps the place the program gives it, under window managers that frame it without saying so as
//   well (StaticGravityHints) and those that place their frame only after framing it (UnplacedFrameFilter), and
//   a dialog opened from another dialog stays in front of it (BehindRestackOrder).
// - A window uncovered by a list, menu or dialog that closed is painted again at once (QueuedWindowEvents).
// - Every window has the window manager protocols, also when the manager starts after the program
//   (WindowManagerProtocols), so the manager's close button asks the program to quit.

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "engine/platform/Notifier.h"
#include "ui/editor/PluginEditor.h"
#include "ui/lookandfeel/TypefaceWarmUp.h"
#include "ui/standalone/HostSettingsFile.h"
#include "ui/standalone/QuitSignals.h"
#include "ui/standalone/SessionRecovery.h"
#include "ui/standalone/SessionLock.h"
#include "ui/x11workarounds/BehindRestackOrder.h"
#include "ui/x11workarounds/DisplayFrameRate.h"
#include "ui/x11workarounds/QueuedWindowEvents.h"
#include "ui/x11workarounds/StaticGravityHints.h"
#include "ui/x11workarounds/UnplacedFrameFilter.h"
#include "ui/x11workarounds/WindowManagerFrame.h"
#include "ui/x11workarounds/WindowManagerProtocols.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <unistd.h>
#include <iostream>
#include <optional>
#include <string>

namespace
{
    constexpr const char* audioSetupKey = HostSettingsFile::audioSetupKey;
    constexpr int numOutputChannels = 2; // the main output: the program plays in stereo
    constexpr juce::uint32 noDeviceNoticeMs = 8000;
    constexpr juce::uint32 largeSessionNoticeMs = 6000;
    constexpr int decodedPollMs = 20;
    constexpr int repaintAfterPlacingMs = 500; // well past the window manager's move of the window
    constexpr int recoveryIntervalSeconds = 60;
    constexpr int recoveryWriteWaitMs = 10000; // at quit, for a recovery write still going on
    constexpr const char* recoveryIntervalVariable = "PELOX_RECOVERY_SECONDS"; // tests make it shorter

    // Set to print the milliseconds since the epoch at the window's first paint (the launch measurement).
    constexpr const char* firstPaintVariable = "PELOX_PRINT_FIRST_PAINT";

    /**
        While it lives, the JACK client library finds no server. The framework's holder scans every device type
        while it is made (twice), and each scan of a running JACK server opens and closes a client: more time than
        the rest of the start. Made while this lives, the holder finds no JACK devices; the scan is repeated, with
        the server back, when the device opens after the first paint.
    */
    class JackServerHidden
    {
    public:
        JackServerHidden()
        {
            if (const auto* value = std::getenv (variable))
                previous = value;

            const auto hidden = "pelox-kvt0-starting-" + juce::String ((int) ::getpid()) + "-" +
                                juce::String (juce::Random::getSystemRandom().nextInt64());
            ::setenv (variable, hidden.toRawUTF8(), 1);
        }

        ~JackServerHidden()
        {
            if (previous.has_value())
                ::setenv (variable, previous->c_str(), 1);
            else
                ::unsetenv (variable);
        }

    private:
        static constexpr const char* variable = "JACK_DEFAULT_SERVER";
        std::optional<std::string> previous;

        JUCE_DECLARE_NON_COPYABLE (JackServerHidden)
    };

    /** The values the framework's window keeps in the settings: remembers whether any changed since they were read
        or saved. */
    class SettingsValues final : public juce::PropertySet
    {
    public:
        bool changed = false;

    protected:
        void propertyChanged() override { changed = true; }
    };

    class MainWindow final : public juce::StandaloneFilterWindow
    {
    public:
        MainWindow (const juce::String& title, juce::PropertySet* settings, std::function<void()> onCloseRequest)
            : juce::StandaloneFilterWindow (title,
                                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (
                                                juce::ResizableWindow::backgroundColourId),
                                            settings, false, {}, nullptr,
                                            // No channels while the window is made: the device opens after the
                                            // first paint.
                                            juce::Array<PluginInOuts> { PluginInOuts { 0, 0 } }),
              closeRequest (std::move (onCloseRequest))
        {
        }

        std::function<void()> onFirstPaint;

        void closeButtonPressed() override { closeRequest(); }

        void resized() override
        {
            juce::StandaloneFilterWindow::resized();

            // Both corrections wait for the resize that caused them to finish.
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainWindow> (this)] {
                if (safe != nullptr)
                    safe->keepSizeAndPlace();
            });
        }

        void paintOverChildren (juce::Graphics& g) override
        {
            juce::StandaloneFilterWindow::paintOverChildren (g);

            if (painted)
                return;

            painted = true;

            if (juce::SystemStats::getEnvironmentVariable (firstPaintVariable, {}).isNotEmpty())
                std::cout << "first paint " << juce::Time::currentTimeMillis() << std::endl;

            if (onFirstPaint != nullptr)
                juce::MessageManager::callAsync (std::move (onFirstPaint));
        }

    private:
        // The window manager may resize the window as it likes (a request of any client is obeyed); the editor
        // is never squeezed below its minimum. And a window that grew (the interface built once a data folder
        // is chosen) is moved back onto its display, title bar included.
        void keepSizeAndPlace()
        {
            auto* processor = getAudioProcessor();
            auto* editor = processor != nullptr ? dynamic_cast<PeloxKvt1AudioProcessorEditor*> (
                                                      processor->getActiveEditor())
                                                : nullptr;
            auto* content = getContentComponent();

            if (editor == nullptr || content == nullptr || ! isOnDesktop())
                return;

            const auto missingWidth = editor->getWidth() < editor->constrainer.getMinimumWidth()
                                          ? editor->constrainer.getMinimumWidth() - content->getWidth()
                                          : 0;
            const auto missingHeight = editor->getHeight() < editor->constrainer.getMinimumHeight()
                                           ? editor->constrainer.getMinimumHeight() - content->getHeight()
                                           : 0;

            auto* pelox = dynamic_cast<PeloxKvt1AudioProcessor*> (processor);
            const bool fullScreen = pelox != nullptr && pelox->fullScreenMode;

            if (editor->interfaceBuilt && ! fullScreen && (missingWidth > 0 || missingHeight > 0))
            {
                setSize (getWidth() + juce::jmax (0, missingWidth), getHeight() + juce::jmax (0, missingHeight));
                return;
            }

            const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());

            if (display == nullptr)
                return;

            const auto frameSize = measureFrame();
            const auto outer = frameSize.border.addedTo (getScreenBounds());
            const auto area = display->userArea;

            if (area.contains (outer) || outer.getWidth() > area.getWidth() || outer.getHeight() > area.getHeight())
            {
                if (outer.getY() >= area.getY() && outer.getX() >= area.getX())
                    return;
            }

            // Placed with room for the manager's drop below it, so that the frame lies on the display whether the
            // window lands where it is asked to or lower.
            const auto needed = outer.withSize (outer.getWidth() + frameSize.drop.x,
                                                outer.getHeight() + frameSize.drop.y);
            const auto furthestX = juce::jmax (area.getX(), area.getRight() - needed.getWidth());
            const auto furthestY = juce::jmax (area.getY(), area.getBottom() - needed.getHeight());
            const auto placed = needed.withPosition (juce::jlimit (area.getX(), furthestX, needed.getX()),
                                                     juce::jlimit (area.getY(), furthestY, needed.getY()));

            if (placed != needed)
            {
                setTopLeftPosition (placed.getX() + frameSize.border.getLeft(),
                                    placed.getY() + frameSize.border.getTop());

                // The part that was off the display does not always get painted when it comes into view (a strip
                // of the title bar stayed black): the whole window is painted again once the manager has put it.
                juce::Timer::callAfterDelay (repaintAfterPlacingMs,
                                             [safe = juce::Component::SafePointer<MainWindow> (this)] {
                                                 if (safe != nullptr)
                                                     safe->repaint();
                                             });
            }
        }

        struct FrameSize
        {
            juce::BorderSize<int> border;
            juce::Point<int> drop; // how much lower and further right than asked the manager may put the window
        };

        // The window manager's frame around the window. The framework knows it only for a window with a native
        // title bar: for this one it gives an empty border. Where a manager frames the window anyway, the frame is
        // measured; such a manager may also take a position asked for the window for its frame's corner (twm
        // does), and put the window lower and further right by as much as the frame's top and left sides.
        FrameSize measureFrame()
        {
            auto* peer = getPeer();

            if (peer == nullptr)
                return {};

            if (const auto known = peer->getFrameSizeIfPresent(); known && ! known->isEmpty())
                return { *known, {} };

            const auto measured = frame.measureFrame (*this).value_or (juce::BorderSize<int>());
            return { measured, { measured.getLeft(), measured.getTop() } };
        }

        std::function<void()> closeRequest;
        WindowManagerFrame frame;
        bool painted = false;
    };
} // namespace

class PeloxStandaloneApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // Before any window is placed: the framework opened its display as the program started.
        windowManagerProtocols = std::make_unique<WindowManagerProtocols>();
        staticGravityHints = std::make_unique<StaticGravityHints>();
        unplacedFrameFilter = std::make_unique<UnplacedFrameFilter>();
        behindRestackOrder = std::make_unique<BehindRestackOrder>();

        // The typefaces are listed while the settings are read and the window and processor are made.
        TypefaceWarmUp::start();

        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        settingsFile = options.getDefaultFile();
        sessionLock = std::make_unique<SessionLock> (settingsFile);

        unfinishedSaves = HostSettingsFile::removeStaleTemporaries (settingsFile);

        if (sessionLock->ownsSession())
            HostSettingsFile::removeStaleTemporaries (SessionRecovery::fileFor (settingsFile)); // a write cut short

        // Saved when the program quits, where a failure can be told; never behind the user's back.
        settings = std::make_unique<SettingsValues>();

        // Small files are read before the window, which then opens where it was and with its session. A large
        // settings or recovery file takes seconds to read: the window shows first, at its first place and with a
        // new session, and says so; the file's place and session follow once it has been read.
        const bool ownsSession = sessionLock->ownsSession();
        const auto startBytes =
            settingsFile.getSize() + (ownsSession ? SessionRecovery::bytesToRead (settingsFile) : 0);
        const bool readBeforeWindow = startBytes <= HostSettingsFile::largeSessionBytes;

        if (readBeforeWindow)
            takeSettings (readStartFiles (settingsFile, ownsSession));

        // Every window's frames at the display's rate, which a virtual display does not report.
        DisplayFrameRate::assumeWhereUnreported();

        {
            const JackServerHidden noScanYet;
            mainWindow = std::make_unique<MainWindow> (getApplicationName(), settings.get(), [this] { quitAndSave(); });
        }

        if (auto* pelox = dynamic_cast<PeloxKvt1AudioProcessor*> (mainWindow->getAudioProcessor()))
        {
            pelox->audioThreadIsOwn.store (true);

            // Said in the window too, where the data folder is chosen.
            if (pelox->registryProblem.isNotEmpty())
                std::cerr << pelox->registryProblem << std::endl;
        }

        mainWindow->onFirstPaint = [this] { afterFirstPaint(); };
        mainWindow->setVisible (true);
        quitSignals = std::make_unique<QuitSignals> ([this] { quitAndSave(); });

        if (readBeforeWindow)
        {
            afterSettingsRead();
        }
        else
        {
            readingText = "Reading the saved settings (" +
                          juce::String (juce::roundToInt ((double) startBytes / (1 << 20))) + " MB)...";
            std::cerr << readingText << std::endl;
            settingsRead = std::make_unique<OffThread<StartFiles>> (
                [file = settingsFile, ownsSession] { return readStartFiles (file, ownsSession); },
                [this] (const StartFiles& startFiles)
                {
                    if (quitting || mainWindow == nullptr)
                        return;

                    takeSettings (startFiles);
                    placeAndLoadReadSettings();
                    afterSettingsRead();
                },
                // The read settings' session replaces every sound: not while another thread reads them.
                [this]
                {
                    auto* pelox = mainWindow == nullptr
                                      ? nullptr
                                      : dynamic_cast<PeloxKvt1AudioProcessor*> (mainWindow->getAudioProcessor());
                    return pelox != nullptr && pelox->isSoundDataHeld();
                });
        }

        // With no display nothing paints: open the device anyway.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            afterFirstPaint();
    }

    void shutdown() override
    {
        TypefaceWarmUp::finish(); // when no editor was made
        recoveryTimer.stopTimer();
        waitForRecoveryWrite();
        quitSignals = nullptr;
        largeSessionLoad = nullptr; // waits for its decoder
        settingsRead = nullptr;     // waits for the read
        mainWindow = nullptr;

        if (! sessionLock->ownsSession() || ! settingsReady)
            return; // the other program's session stays as it saved it; a file not read yet stays as it is

        if (deviceDeferred)
            restoreDeferredSetup();

        if (settings->changed)
            if (const auto saved = saveSettings(); saved.failed())
                std::cerr << HostSettingsFile::saveFailedMessage (settingsFile, saved.getErrorMessage()) << std::endl;
    }

    void systemRequestedQuit() override { quitAndSave(); }

private:
    // What the settings file held, checked, as the program's settings; said where it was damaged. The session
    // recovered after an ending without a save takes the saved one's place, and a large session and the audio
    // setup are kept aside for after the first paint.
    struct StartFiles
    {
        HostSettingsFile::Preparation preparation;
        std::optional<SessionRecovery::Found> recovered;
    };

    // The settings file, and the recovery file of an ending without a save when this program owns the session.
    // [any thread]
    static StartFiles readStartFiles (const juce::File& settingsFile, bool ownsSession)
    {
        StartFiles files { HostSettingsFile::prepare (settingsFile), std::nullopt };

        if (ownsSession)
            files.recovered = SessionRecovery::find (settingsFile, HostSettingsFile::maxBytes);

        return files;
    }

    void takeSettings (const StartFiles& startFiles)
    {
        const auto& preparation = startFiles.preparation;

        if (preparation.damaged)
            std::cerr << preparation.message << std::endl;

        settings->getAllProperties() = preparation.values;
        preparationMessage = { preparation.title, preparation.message };

        // The program ended without saving last time: what it wrote to its recovery file is newer.
        if (const auto& recovered = startFiles.recovered)
        {
            // One that cannot be used goes aside, and the saved session stays.
            if (recovered->problem.isNotEmpty())
            {
                const auto aside = SessionRecovery::moveAside (recovered->file);
                const auto text = "The program ended last time without saving its session, but its recovery file\n" +
                                  recovered->file.getFullPathName() + "\ncannot be used: " + recovered->problem +
                                  ".\n\n" +
                                  (aside != juce::File() ? "It was moved aside as " + aside.getFileName().quoted() +
                                                               ". "
                                                         : juce::String ("It could not be moved aside. ")) +
                                  "The session saved before it was loaded.";
                std::cerr << text << std::endl;
                tellLater ("Recovery file not used", text);
            }
            else
            {
                settings->setValue (HostSettingsFile::sessionKey, HostSettingsFile::encodeSession (recovered->state));
                const auto text = "The program ended last time without saving its session (it was stopped, it "
                                  "crashed, or its display went away).\n\nThe session was restored from\n" +
                                  recovered->file.getFullPathName() + "\nwritten " +
                                  recovered->written.toString (true, true, false, true) + ".";
                std::cerr << text << std::endl;
                tellLater ("Session recovered", text);
                sessionRecovered = true;
            }
        }

        // The holder opens its saved device while it is made; it opens none when it finds no setup and needs
        // no channels, and gets the setup back once the window shows.
        deferredAudioSetup =
            BoundedXml::parse (settings->getValue (audioSetupKey), HostSettingsFile::xmlValueLimits).root;
        settings->getAllProperties().remove (audioSetupKey);

        // A session of a hundred megabytes takes seconds to decode and read: the window shows first, and says so.
        if (HostSettingsFile::storedSessionBytes (settings->getValue (HostSettingsFile::sessionKey)) >
            HostSettingsFile::largeSessionBytes)
        {
            largeSession = settings->getValue (HostSettingsFile::sessionKey);
            settings->getAllProperties().remove (HostSettingsFile::sessionKey);
        }
    }

    // The settings read after the window showed: the window goes where they put it, as the framework's window
    // puts itself when it is made, and a session small enough to read at once is loaded now.
    void placeAndLoadReadSettings()
    {
        constexpr int noPlace = -100; // the framework's own "no place saved"
        const auto x = settings->getIntValue ("windowX", noPlace);
        const auto y = settings->getIntValue ("windowY", noPlace);

        if (x != noPlace && y != noPlace)
        {
            const auto saved = mainWindow->getBounds().withPosition (x, y);

            if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (saved))
            {
                const auto area = display->userArea;
                mainWindow->setTopLeftPosition (
                    juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - saved.getWidth()), x),
                    juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - saved.getHeight()), y));
            }
        }

        if (largeSession.isEmpty())
            mainWindow->getPluginHolder()->reloadPluginState();
    }

    // What follows the settings once they are read and the window is up: the messages about the files, the
    // recovery writes, and the session and device once the window has painted.
    void afterSettingsRead()
    {
        settingsReady = true;

        // When the session was recovered, the work of that run is back, and the recovery message says so.
        if (! unfinishedSaves.isEmpty() && ! sessionRecovered)
        {
            const auto text = HostSettingsFile::unfinishedSaveMessage (settingsFile, unfinishedSaves);
            std::cerr << text << std::endl;
            tellLater ("Last save unfinished", text);
        }

        if (preparationMessage.second.isNotEmpty())
            tellLater (preparationMessage.first, preparationMessage.second);

        if (! sessionLock->ownsSession() && sessionLock->getProblem().isNotEmpty())
        {
            const auto text = "The session's lock " + sessionLock->getLockFile().getFullPathName().quoted() +
                              " cannot be taken: " + sessionLock->getProblem() +
                              ".\n\nThis window opened the session saved in\n" + settingsFile.getFullPathName() +
                              "\nas it was last saved, as a second window of " + JucePlugin_Name +
                              " would: nothing done here is saved when it quits. Remove the lock's path and start "
                              "again to work on the session.";
            std::cerr << text << std::endl;
            tellLater ("Session lock unavailable", text);
        }
        else if (! sessionLock->ownsSession())
        {
            const auto text = juce::String (JucePlugin_Name) + " is already running with the session saved in\n" +
                              settingsFile.getFullPathName() +
                              "\n\nThis window opened that session as it was last saved. Nothing done here is saved when "
                              "it quits, so the other window's work is kept. Quit this one and work in the other.";
            std::cerr << text << std::endl;
            tellLater ("Already running", text);
        }

        if (sessionLock->ownsSession())
        {
            // The session as it starts needs no recovery.
            lastRecoveryFingerprint = SessionRecovery::fingerprint (currentSession());
            const auto seconds =
                juce::SystemStats::getEnvironmentVariable (recoveryIntervalVariable, {}).getIntValue();
            recoveryTimer.startTimer (1000 * (seconds > 0 ? seconds : recoveryIntervalSeconds));
        }

        if (firstPaintDone)
            loadSessionAndOpenDevice();
    }

    void openAudioDevice()
    {
        if (! deviceDeferred || mainWindow == nullptr)
            return;

        auto* holder = mainWindow->getPluginHolder();

        // The session's sounds waited for the device's rate (given by the device's prepareToPlay); with no device
        // they load at the rate the program plays at without one.
        const juce::ScopeGuard releaseSounds { [holder] {
            if (auto* pelox = dynamic_cast<PeloxKvt1AudioProcessor*> (holder->processor.get()))
                pelox->releaseSoundLoads();
        } };

        holder->channelConfiguration = { juce::StandalonePluginHolder::PluginInOuts { 0, numOutputChannels } };
        restoreDeferredSetup();

        for (auto* type : holder->deviceManager.getAvailableDeviceTypes())
            type->scanForDevices();

        const auto setup = settings->getXmlValue (audioSetupKey);
        const auto error = holder->deviceManager.initialise (0, numOutputChannels, setup.get(), true);

        if (error.isEmpty() && holder->deviceManager.getCurrentAudioDevice() != nullptr)
            return;

        // Said over the window, not in a box: the program is usable without audio, and Play says it again.
        const auto text = "No audio device could be opened" + (error.isNotEmpty() ? ": " + error : juce::String (".")) +
                          "\nChoose one in Options, Audio/MIDI Settings.";
        std::cerr << text << std::endl;

        if (auto* editor = dynamic_cast<PeloxKvt1AudioProcessorEditor*> (holder->processor->getActiveEditor()))
            if (editor->interfaceBuilt)
                editor->showStatusOverlay (text, noDeviceNoticeMs);
    }

    void afterFirstPaint()
    {
        firstPaintDone = true;

        if (settingsReady)
        {
            loadSessionAndOpenDevice();
            return;
        }

        // The settings file is still being read: the window says so until it has been.
        if (auto* editor = dynamic_cast<PeloxKvt1AudioProcessorEditor*> (
                mainWindow->getPluginHolder()->processor->getActiveEditor()))
            if (editor->interfaceBuilt)
                editor->showStatusOverlay (readingText, 0);
    }

    void loadSessionAndOpenDevice()
    {
        if (largeSession.isNotEmpty())
            loadLargeSession();
        else
            openAudioDevice();
    }

    /** Work on a thread of its own whose result the message thread takes once it is there. Destroyed before
        then, it waits for the work. */
    template <typename Result>
    struct OffThread final : private juce::Timer
    {
        OffThread (std::function<Result()> work, std::function<void (const Result&)> whenDone,
                   std::function<bool()> whileThisHoldsOff = {})
            : result (std::async (std::launch::async, std::move (work))),
              onDone (std::move (whenDone)),
              holdsOff (std::move (whileThisHoldsOff))
        {
            startTimer (decodedPollMs);
        }

        ~OffThread() override { stopTimer(); }

    private:
        void timerCallback() override
        {
            if (result.wait_for (std::chrono::seconds (0)) != std::future_status::ready || (holdsOff && holdsOff()))
                return;

            stopTimer();
            onDone (result.get());
        }

        std::future<Result> result;
        std::function<void (const Result&)> onDone;
        std::function<bool()> holdsOff; // the result waits while this says so
    };

    // The large session the start left for now: decoded on a thread of its own while the window shows and says
    // so, then given to the processor (the window does not answer for that second) and only then is the device
    // opened, so that its sounds wait for the device's rate as a session's always do.
    void loadLargeSession()
    {
        auto* editor = dynamic_cast<PeloxKvt1AudioProcessorEditor*> (
            mainWindow->getPluginHolder()->processor->getActiveEditor());
        const auto megabytes = juce::String (
            juce::roundToInt ((double) HostSettingsFile::storedSessionBytes (largeSession) / (1 << 20)));
        const auto loading = "Loading the saved session (" + megabytes + " MB)...";
        std::cerr << loading << std::endl;

        if (editor != nullptr && editor->interfaceBuilt)
            editor->showStatusOverlay (loading, 0);

        auto* pelox = dynamic_cast<PeloxKvt1AudioProcessor*> (mainWindow->getPluginHolder()->processor.get());
        largeSessionLoad = std::make_unique<OffThread<juce::MemoryBlock>> (
            [stored = largeSession]
            {
                juce::MemoryBlock state;
                HostSettingsFile::decodeStoredSession (stored, state);
                return state;
            },
            [this, megabytes] (const juce::MemoryBlock& state)
            {
                if (quitting || mainWindow == nullptr)
                    return;

                auto* holder = mainWindow->getPluginHolder();
                settings->getAllProperties().set (HostSettingsFile::sessionKey, largeSession);
                largeSession = {};
                holder->processor->setStateInformation (state.getData(), (int) state.getSize());

                const auto loaded = "The saved session (" + megabytes +
                                    " MB) was loaded.\nIt holds the sample data of its sounds (Embedded Audio, in "
                                    "Settings),\nwhich makes it slow to load and save.";
                std::cerr << loaded << std::endl;

                if (auto* shown = dynamic_cast<PeloxKvt1AudioProcessorEditor*> (holder->processor->getActiveEditor()))
                    if (shown->interfaceBuilt)
                        shown->showStatusOverlay (loaded, largeSessionNoticeMs);

                openAudioDevice();
            },
            // The session replaces every sound: not while another thread reads them.
            [pelox] { return pelox != nullptr && pelox->isSoundDataHeld(); });
    }

    // The processor's state into the settings, as the framework's holder stores it; a large session not loaded
    // yet stays as it was read.
    void storeSession (juce::StandalonePluginHolder& holder)
    {
        if (largeSession.isNotEmpty())
        {
            settings->setValue (HostSettingsFile::sessionKey, largeSession);
            return;
        }

        juce::MemoryBlock state;
        holder.processor->getStateInformation (state);
        settings->setValue (HostSettingsFile::sessionKey, HostSettingsFile::encodeSession (state));
    }

    void restoreDeferredSetup()
    {
        deviceDeferred = false;

        if (deferredAudioSetup != nullptr)
            settings->setValue (audioSetupKey, deferredAudioSetup.get());

        deferredAudioSetup.reset();
    }

    // Everything the program keeps goes into the settings file now, while a message can still be shown.
    void quitAndSave()
    {
        if (quitting)
            return;

        quitting = true;

        // A dialog still open would hold the quit until it is answered.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();

        // Another program owns the session: its work is not written over. A file not read yet stays as it is.
        if (! sessionLock->ownsSession() || ! settingsReady)
        {
            quit();
            return;
        }

        if (mainWindow != nullptr)
        {
            auto* holder = mainWindow->getPluginHolder();
            storeSession (*holder);

            if (deviceDeferred)
                restoreDeferredSetup();
            else
                holder->saveAudioDeviceState();

            settings->setValue ("windowX", mainWindow->getX());
            settings->setValue ("windowY", mainWindow->getY());
        }

        recoveryTimer.stopTimer();
        waitForRecoveryWrite();

        // Saved: nothing to recover. (When the save fails, the recovery file keeps the last minute's work.)
        if (const auto saved = settings->changed ? saveSettings() : juce::Result::ok(); saved.wasOk())
        {
            SessionRecovery::fileFor (settingsFile).deleteFile();
        }
        else
        {
            const auto text = HostSettingsFile::saveFailedMessage (settingsFile, saved.getErrorMessage());
            std::cerr << text << std::endl;
            Notifier::showMessageBox (Notifier::Icon::warning, "Session not saved", text);
        }

        quit();
    }

    juce::MemoryBlock currentSession() const
    {
        juce::MemoryBlock state;

        if (mainWindow != nullptr)
            if (auto* processor = mainWindow->getAudioProcessor())
                processor->getStateInformation (state);

        return state;
    }

    // Writes the session to the recovery file when it changed since the last write, on a thread of its own; one
    // write at a time.
    void writeRecoveryIfChanged()
    {
        if (quitting || recoveryWriting->load())
            return;

        auto state = currentSession();
        const auto fingerprint = SessionRecovery::fingerprint (state);

        if (state.isEmpty() || fingerprint == lastRecoveryFingerprint)
            return;

        lastRecoveryFingerprint = fingerprint;
        recoveryWriting->store (true);
        juce::Thread::launch ([file = SessionRecovery::fileFor (settingsFile), state = std::move (state),
                               writing = recoveryWriting] {
            if (! SessionRecovery::write (file, state))
                std::cerr << "The session could not be written to " << file.getFullPathName() << std::endl;

            writing->store (false);
        });
    }

    void waitForRecoveryWrite()
    {
        for (int waited = 0; recoveryWriting->load() && waited < recoveryWriteWaitMs; waited += 10)
            juce::Thread::sleep (10);
    }

    struct RecoveryTimer final : juce::Timer
    {
        explicit RecoveryTimer (PeloxStandaloneApp& appToUse) : app (appToUse) {}
        void timerCallback() override { app.writeRecoveryIfChanged(); }
        PeloxStandaloneApp& app;
    };


    juce::Result saveSettings()
    {
        const auto saved = HostSettingsFile::save (settingsFile, settings->getAllProperties());

        if (saved.wasOk())
            settings->changed = false;

        return saved;
    }

    // A message shown once the window is up and the start has finished.
    void tellLater (const juce::String& title, const juce::String& text)
    {
        juce::MessageManager::callAsync ([title, text] {
            Notifier::showMessageBox (Notifier::Icon::warning, title, text);
        });
    }

    // Every window of the program painted again as soon as it is uncovered, whatever the X library has read.
    QueuedWindowEvents queuedWindowEvents;
    std::unique_ptr<WindowManagerProtocols> windowManagerProtocols;
    std::unique_ptr<StaticGravityHints> staticGravityHints; // these three outlive every window
    std::unique_ptr<UnplacedFrameFilter> unplacedFrameFilter;
    std::unique_ptr<BehindRestackOrder> behindRestackOrder;
    std::unique_ptr<SessionLock> sessionLock;
    std::unique_ptr<QuitSignals> quitSignals;
    bool sessionRecovered = false;
    RecoveryTimer recoveryTimer { *this };
    juce::uint64 lastRecoveryFingerprint = 0;
    std::shared_ptr<std::atomic<bool>> recoveryWriting = std::make_shared<std::atomic<bool>> (false);
    std::unique_ptr<SettingsValues> settings;
    juce::File settingsFile;
    std::unique_ptr<juce::XmlElement> deferredAudioSetup;
    juce::String largeSession;
    std::pair<juce::String, juce::String> preparationMessage; // the title and text of what the read found
    juce::String readingText;
    std::unique_ptr<OffThread<juce::MemoryBlock>> largeSessionLoad;
    std::unique_ptr<OffThread<StartFiles>> settingsRead;
    juce::Array<juce::File> unfinishedSaves;
    bool settingsReady = false; // the settings file has been read (until then nothing is saved over it)
    bool firstPaintDone = false;
    bool deviceDeferred = true;
    bool quitting = false;
    std::unique_ptr<MainWindow> mainWindow;
};

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new PeloxStandaloneApp();
}
