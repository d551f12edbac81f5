#pragma once

#include "engine/processor/PluginProcessor.h"
#include "ui/controls/TrackControls.h"
#include "ui/lookandfeel/PKVT1LookAndFeel.h"
#include "ui/painters/SkinPaintCache.h"
#include "ui/sounds/SoundLoadStatus.h"
#include "ui/stepgrid/CellPictureCache.h"
#include "ui/stepgrid/PKVT1Button.h"
#include "ui/windows/PComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

/**
    The processor's editor: the content of the program's main window. It owns every control of the interface
    (built into itself, or in full-screen mode into the full-screen window's content), its look and feel, and
    the request counters and flags through which the engine, the windows and the commands ask for work; its
    timer serves them all, one request of each kind per tick.

    Until the data folder has loaded it shows only the processor's message, and a click opens the folder
    chooser.

    Everything here runs on the message thread. The audio thread reaches only refreshRequests and
    patternLabelRequests, which live in the processor (it bumps them only while an editor is active).
*/
class PeloxKvt1AudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public juce::Button::Listener,
                                      public juce::Timer,
                                      public juce::Slider::Listener
{
public:
    explicit PeloxKvt1AudioProcessorEditor (PeloxKvt1AudioProcessor&);
    ~PeloxKvt1AudioProcessorEditor() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;
    void sliderValueChanged (juce::Slider* slider) override;

    /** Paints the interface's background and grid for the area's size: the editor's, or the full-screen
        window's. */
    void paintInterface (juce::Graphics& g, juce::Component& area);

    /** Creates every control of the interface into parent (the editor, or the full-screen content), then asks
        the timer for a layout and a refresh. Safe to run again: it starts by emptying the parent. */
    void buildInterface (juce::Component& parent);

    /** Copies the engine's state into the controls: switch colours, the page of cells and track rows shown,
        the three optional columns, the track buttons' texts and colours, every slider's value (without
        notification, so no undo entry is made). Served by the timer once per refreshRequests. */
    void refreshInterface();

    /** The pattern button's text ("Pattern 01") and colours: the queued pattern in the playing colours while
        one waits, else the current pattern in the off colours. */
    void updatePatternLabel();

    /** Gives the controls their bounds for the area's size (see InterfaceLayout); controls the layout does not
        place keep their bounds. Also sets the stacking order of the track sliders, and with version-2 skins
        hides the menu lines and the "V" labels and greys six track labels. */
    void layoutInterface (juce::Component& area);

    /** Recolours the four variation buttons for the edited and playing variation and repaints every cell. */
    void refreshVariationButtons();

    /** A button's fill, text and outline colours for off, on, or playing (playing wins over on); repaints it. */
    void setToggleColours (juce::Button& button, bool on, bool playing);

    /** Shows one of the program's menus modally (through the modal seam) in the editor's look and feel, with
        the "[X] Close" item and a separator in front. Returns the chosen id; 0 when the close item was chosen,
        the menu was dismissed, or it has no items (then nothing is shown). */
    int showMenu (juce::PopupMenu& menu);

    /** An OK/Cancel confirmation through the modal seam: one text block of title, an empty line and message,
        in the given look and feel (null: the default). True when OK was chosen. */
    static bool askConfirmation (const juce::String& title, const juce::String& message,
                                 juce::LookAndFeel* lookAndFeelToUse);

    /** A one-value prompt through the modal seam in the default look and feel: a text editor "Value" holding
        initialText with valueLabel under it, "Ok" (Return) and "Cancel" (Escape). Returns the text when Ok was
        chosen, else empty. */
    static juce::String promptForValue (const juce::String& title, const juce::String& message,
                                        const juce::String& initialText, const juce::String& valueLabel = {});

    /** The sound browser of the sound panel's Insert (insert true: a new sound is appended to the track and
        selected) and Replace (the selected sound): every highlighted file is loaded into the selected sound and
        auditioned; OK keeps the last one and remembers its folder, Cancel removes the inserted sound again or
        restores the replaced one. */
    void browseForSound (int track, bool insert);

    /** Repaints the step cells: every cell for step -1, else the 9 cells of that column (rows 0..8); nothing
        before the grid exists. With invalidateCache each cell forgets what it last painted first. */
    void repaintStepButtons (bool invalidateCache, int step);

    /** Full-screen form: makes a FullScreenWindow over the main display with a new PComponent content, builds
        the interface into it and turns the editor into the 400 x 200 panel ("Open Interface" and the
        "Fullscreen" toggle). With no display, the interface is built into the editor and full-screen mode is
        left. (FullScreenInterface.cpp) */
    void openFullScreenInterface();

    /** Puts the full-screen window back over the main display when it has moved off the display's origin, lays
        the interface out again and brings the window to the front. Run by the timer. */
    void keepFullScreenWindowOnDisplay();

    // Its full behaviour comes with the keys code.
    bool handleKeyPress (const juce::KeyPress& key, juce::Component& messageArea);

    /** The full-screen window's close request (its "X" button, the "Fullscreen" toggle, the window's own close):
        while the sequencer is stopped the timer deletes the window at its next tick; while it plays the window
        stays and the overlay says why, over the whole window, for the overlay's show time but at least
        FullScreenWindow::refusedCloseMinimumMs. */
    void closeFullScreenWindow();

    /** Paints the main window and the flash windows again: they were under the full-screen window, and without a
        compositor the window system does not always ask for them once it has gone. */
    void repaintUncoveredWindows();
    static constexpr int uncoveredRepaintDelayMs = 300; // well after the window system took the window away

    /** Play and Space: starts or stops the sequencer. While no audio device plays, nothing is asked of the
        engine (a request would wait and start the transport by itself once audio runs); the status overlay says
        so and where to choose a device instead. */
    void togglePlay();

    /** The status overlay over the whole window (or the full-screen window) with this text, for the overlay's
        show time but never less than minimumMs. */
    void showStatusOverlay (const juce::String& text, juce::uint32 minimumMs);

    static constexpr const char* noAudioDeviceText =
        "No audio device is playing.\nChoose one in Options, Audio/MIDI Settings.";

    /** The modal About box in the given look and feel (the editor's, or the full-screen content's). */
    void showAboutBox (juce::LookAndFeel* boxLookAndFeel);

    /** The track slider that a component ID names, or null when there is none (any track, any ID). */
    PSlider* findTrackSlider (int track, const juce::String& componentId);

    /** The "Settings" command: runs the "Global Settings" window, and again while its divider style button asks
        for a reopening; acts on each result (ui/editor/SettingsCommand.cpp). */
    void openSettingsWindow();

    /** The "?" help's text box: the data folder's Help/Interface.txt, read only, wrapped at the box's width (each
        line of the file is a paragraph, a heading or a list item); a file that cannot be read gives the line that
        says why (HelpFile). */
    std::unique_ptr<juce::TextEditor> makeInterfaceHelpText() const;

    /** The area the layout fills: the full-screen window when one exists, else the editor. */
    juce::Component& layoutArea();

    static constexpr const char* productName = "Pelox KVT0";
    static constexpr const char* productVersion = "1.1.4";
    static constexpr const char* invalidFolderMessage =
        "This is not a valid data folder or files are missing. Try again.";

    /** What the timer served, for tests that watch the order of serving. */
    enum class ServedRequest
    {
        refresh,
        layout,
        patternLabel,
        stepRedraw
    };

    //==============================================================================
    // The version-2 pictures the paints reuse (background, cell textures, control boxes), shared by the look and
    // feel and the cells; declared first, so it outlives them.
    SkinPaintCache paintCache;
    // The version-1 step cells' pictures, shared by the cells that show the same one; declared before the cells.
    CellPictureCache cellPictures;
    std::unique_ptr<juce::TextButton> settingsButton;
    std::unique_ptr<juce::TextButton> nextPatternButton, previousPatternButton;
    std::unique_ptr<juce::TextButton> variationButtons[EngineLimits::numVariations];
    std::unique_ptr<juce::TextButton> mirrorButton;
    std::unique_ptr<juce::TextButton> openInterfaceButton;
    std::unique_ptr<juce::TextButton> editButton, patternButton, playButton, trackSelectorButton, muteSoloButton,
        undoButton, redoButton, helpButton, closeButton, randomButton;
    std::unique_ptr<juce::ToggleButton> fullscreenToggle;
    juce::Label menuLine1, menuLine2;
    juce::Image backgroundCache;
    juce::Label overlayLabel;
    SoundLoadStatus soundLoadStatus; // while sounds load in the background
    std::unique_ptr<PKVT1LookAndFeel> lookAndFeel;
    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<juce::ResizableCornerComponent> resizer;
    PeloxKvt1AudioProcessor* ownerProcessor;
    TrackControls trackControls[EngineLimits::numTracks];
    juce::OwnedArray<PKVT1Button> stepButtons;
    juce::Component::SafePointer<PComponent> fullScreenContent; // owned by the full-screen window
    bool interfaceBuilt = false;
    juce::uint32 overlayShownAt = 0; // approximate millisecond counter when shown; 0 = not shown
    juce::uint32 overlayMinimumMs = 0; // the shortest time the overlay now shown stays
    int overlayTrack = 99;           // 99 = none
    bool openClockMatrixRequest = false;
    bool firstTimerTick = true;
    std::atomic<int>& refreshRequests;      // the processor's, so the audio thread never reaches the editor
    std::atomic<int>& patternLabelRequests; // the processor's
    std::atomic<int> layoutRequests { 0 };
    std::atomic<int> stepRedrawRequests { 0 };
    std::atomic<bool> closeFullScreenRequest { false };
    std::atomic<bool> rebuildInterfaceRequest { false };
    int trackOverride = -1;     // row for the next component-ID command; 8 = the accent row
    int lastPlayColumn = -1;    // column repainted for the last playing-column hand-off; -1 = none
    EngineRandom commandRandom; // the commands' own draws; the sequencer's generator is the audio thread's

    /** Called after each served counter request and before its counter is decremented; tests only. */
    std::function<void (ServedRequest)> requestServedProbe;

    // Timer periods. While the sequencer is stopped and nothing has been asked of the timer for idleAfterTicks
    // ticks (no request, no hand-off, no overlay, no pointer or key input), it ticks at idleTickIntervalMs: an idle
    // window then wakes its program 5 times a second instead of 20. A press, a drag, a wheel or a key brings the fast
    // period back at once; a request raised by the engine or a host waits one idle period at most.
    static constexpr int firstTickDelayMs = 200;
    static constexpr int tickIntervalMs = 50;
    static constexpr int idleTickIntervalMs = 200;
    static constexpr int idleAfterTicks = 20; // a second of fast ticks with nothing to do

    /** Puts the timer back to its fast period when it ticks at the idle one. */
    void wakeTimer();

    /** Whether the timer ticks at its idle period. */
    bool isTimerIdle() const { return isTimerRunning() && getTimerInterval() == idleTickIntervalMs; }

private:
    /** Wakes the timer at the pointer's presses, drags and wheel moves over the editor or the full-screen
        content and any of their children. */
    struct InputWake final : juce::MouseListener
    {
        explicit InputWake (PeloxKvt1AudioProcessorEditor& editorToWake) : editor (editorToWake) {}
        void mouseDown (const juce::MouseEvent&) override { editor.wakeTimer(); }
        void mouseDrag (const juce::MouseEvent&) override { editor.wakeTimer(); }
        void mouseUp (const juce::MouseEvent&) override { editor.wakeTimer(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { editor.wakeTimer(); }

        PeloxKvt1AudioProcessorEditor& editor;
    };

    /** Whether anything waits for the timer, or keeps it busy: the sequencer plays, a request or hand-off is
        raised, the overlay shows. */
    bool timerHasWork() const;

    InputWake inputWake { *this };
    int quietTicks = 0; // fast ticks in a row that found nothing to do

    void chooseDataFolder();
    void installSliderHooks();
    void startInterface();
    void serveEngineHandOffs();
    void serveCounters();
    void keepWindowOnItsDisplay();

    // Commands (Commands.cpp, TrackCommands.cpp).
    bool handleTrackCommand (juce::Button& button);
    void handleTopBarCommand (juce::Button& button);
    void randomSteps (int row);
    void randomVelocities (int row);
    void promptTrackName (int track);
    void showOutputMenu (int track);
    void promptOutputNote (int track);
    void toggleTrackSwitch (juce::Button& button, RelaxedAtomic<bool>& value);
    void toggleColumn (bool& shown);
    void changePattern (int direction);
    void showInterfaceHelp();

    // The pattern menu's file items: write the current pattern to a pattern file, read one into it.
    void exportPatternFile();
    void importPatternFile();

    // The pattern button's menu (PatternMenu.cpp).
    void openPatternMenu();

    // The track's "Filename" command: runs the modal "Sound Settings" window with the sound panel.
    void openSoundSettings (int track);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeloxKvt1AudioProcessorEditor)
};
