// The per-track commands: random steps and velocities, the name and output-note prompts, the four toggles and
// the output menu. All run on the message thread, inside the click.

#include "ui/editor/PluginEditor.h"

namespace
{
    // The highest MIDI velocity: the value a random step is set to, and the upper limit of a
    // random velocity.
    constexpr int maxVelocity = 127;

    // Output menu ids: outputs 1..8 are 1..8, MIDI channels 1..16 are 100..115.
    constexpr int firstChannelId = 100;
    // This id and outputNoteId both lie above the channel ids, so showOutputMenu must test them
    // before its "result >= firstChannelId" branch, or they would be read as channels 21 and 25.
    constexpr int midiOffId = 120;
    constexpr int outputNoteId = 124;
    constexpr int drumChannelIndex = 9; // MIDI channel 10, the only channel offered in this build

    /** Writes first and second to one step of every variation the edit targets. */
    void writeStep (Sequencer& sequencer, TrackSteps& steps, const Sequencer::EditScope& scope, int step, int first,
                    int second)
    {
        // Filled by targetVariations, which returns how many entries it wrote; only that many are
        // read.
        int variations[EngineLimits::numVariations];
        const int count = sequencer.targetVariations (scope, false, variations);

        for (int i = 0; i < count; ++i)
        {
            // Half 0 and half 1 of the step; callers pass values in 0..127, so the cast to uint8_t
            // keeps them unchanged.
            steps.at (scope.pattern, variations[i], 0, step) = (uint8_t) first;
            steps.at (scope.pattern, variations[i], 1, step) = (uint8_t) second;
        }
    }

    /** A step's first-half value in the scope's variation: a track's without its chance flag. */
    int firstHalf (const Sequencer& sequencer, const Sequencer::EditScope& scope, int row, int step)
    {
        uint8_t halves[2] {};
        sequencer.getStepHalves (scope, row, step, halves);
        return halves[0];
    }

    // A track has a Euclidean rhythm when its beat count is above zero.
    bool hasEuclideanRhythm (const SequencerTrack& track)
    {
        return track.euclideanBeats.load() > 0.0f;
    }
} // namespace

void PeloxKvt1AudioProcessorEditor::randomSteps (int row)
{
    auto& processor = *ownerProcessor;
    auto& sequencer = processor.sequencer;
    Sequencer::EditScope scope;
    auto* steps = sequencer.rowSteps (row);

    // Without step storage for the row or a current edit scope, the command returns before the
    // undo record, so nothing changes.
    if (steps == nullptr || ! sequencer.getEditScope (scope))
        return;

    // Recorded before any write, so the whole randomisation is undone as one step.
    processor.recordUndo (false, row, -1, false, nullptr);

    // A track with a Euclidean rhythm gets the rhythm, thinned at random; any other row gets plain coins.
    const bool thinEuclidean = row != EngineLimits::accentRow && hasEuclideanRhythm (sequencer.tracks[row]);

    // The rhythm must be written first, because the loop below reads each step's first half back
    // to decide which hits survive.
    if (thinEuclidean)
        processor.applyEuclidean (row);

    for (int step = 0; step < EngineLimits::numSteps; ++step)
    {
        const bool coin = commandRandom.nextInt (2) != 0;
        // For example, on a Euclidean track a hit that wins the coin becomes 127/127, while a hit
        // that loses and every non-hit become 0/0; other rows take 127/127 or 0/0 on the coin
        // alone.
        const bool set = coin && (! thinEuclidean || firstHalf (sequencer, scope, row, step) != 0);
        const int value = set ? maxVelocity : 0;
        writeStep (sequencer, *steps, scope, step, value, value);
    }

    // Adds one to the shared refresh counter atomically, once the whole row has been written.
    refreshRequests.fetch_add (1);
}

void PeloxKvt1AudioProcessorEditor::randomVelocities (int row)
{
    auto& processor = *ownerProcessor;
    auto& sequencer = processor.sequencer;
    Sequencer::EditScope scope;
    auto* steps = sequencer.rowSteps (row);

    if (steps == nullptr || ! sequencer.getEditScope (scope))
        return;

    processor.recordUndo (false, row, -1, false, nullptr);

    const bool isAccentRow = row == EngineLimits::accentRow;

    // As in randomSteps, a Euclidean track is first reset to its rhythm, so the velocities land on
    // its hits.
    if (! isAccentRow && hasEuclideanRhythm (sequencer.tracks[row]))
        processor.applyEuclidean (row);

    for (int step = 0; step < EngineLimits::numSteps; ++step)
    {
        // Empty steps stay empty: only steps that already have a first half get a velocity.
        if (firstHalf (sequencer, scope, row, step) == 0)
            continue;

        // 1..127: the draw of 0..128 limited, then truncated.
        const float drawn = juce::jlimit (1.0f, (float) maxVelocity, commandRandom.nextFloat() * 128.0f);
        // The draw spans 0..128: 0.5 gives 64, 0.001 gives 0.128 and is raised to 1, and 0.999
        // gives 127.87 and is cut to 127.
        const int velocity = (int) drawn;
        // The accent row keeps the velocity in both halves; a track step gets 0 as its second
        // half.
        writeStep (sequencer, *steps, scope, step, velocity, isAccentRow ? velocity : 0);
    }

    refreshRequests.fetch_add (1);
}

void PeloxKvt1AudioProcessorEditor::promptTrackName (int track)
{
    auto& name = ownerProcessor->sequencer.tracks[track].name;
    const auto answer = promptForValue ("Track Name", {}, name);

    // An empty answer keeps the old name, so a prompt left blank never clears it; the refresh is
    // requested either way.
    if (answer.isNotEmpty())
        name = answer;

    refreshRequests.fetch_add (1);
}

void PeloxKvt1AudioProcessorEditor::promptOutputNote (int track)
{
    auto& note = ownerProcessor->sequencer.tracks[track].midiOutNote;
    // The prompt starts from the current note; an answer of "200" is stored as 127, and "abc" as
    // 0.
    const auto answer = promptForValue ("Output Note", "(0 to 127)", juce::String (note.load()));

    // MIDI notes are 0..127; the leading integer of the answer (0 when there is none) is kept in that range.
    if (answer.isNotEmpty())
        note = juce::jlimit (0, 127, answer.getIntValue());
}

void PeloxKvt1AudioProcessorEditor::showOutputMenu (int track)
{
    auto& sequencerTrack = ownerProcessor->sequencer.tracks[track];
    // -1 means MIDI output off; 0..15 are channels 1..16.
    const int channel = sequencerTrack.midiOutChannel;

    juce::PopupMenu midiMenu;
    midiMenu.addItem (outputNoteId, "Note " + juce::String (sequencerTrack.midiOutNote.load()));
    midiMenu.addSeparator();
    midiMenu.addItem (midiOffId, "Off", true, channel == -1);

    // Only channel 10 is enabled, and the current channel is ticked.
    for (int i = 0; i < 16; ++i)
        midiMenu.addItem (firstChannelId + i, "CH #" + juce::String (i + 1), i == drumChannelIndex, channel == i);

    juce::PopupMenu menu;
    menu.addSubMenu ("MIDI Out", midiMenu);
    menu.addSeparator();

    // Only output 1 is enabled. Item ids start at 1 because a result of 0 or below is treated as
    // no choice.
    for (int i = 0; i < EngineLimits::numBuses; ++i)
        menu.addItem (1 + i, "Output " + juce::String (i + 1), i == 0, sequencerTrack.outputBus == i);

    const int result = showMenu (menu);

    // A result of 0 or below means no item was chosen and leaves the track unchanged.
    if (result <= 0)
        return;

    if (result == outputNoteId)
    {
        // The note prompt is the whole action here; the refresh at the end is not reached.
        promptOutputNote (track);
        return;
    }

    // The checks run in this order because midiOffId lies above firstChannelId; whatever is left
    // below 100 is an output id, so 3 selects bus 2.
    if (result == midiOffId)
        sequencerTrack.midiOutChannel = -1;
    else if (result >= firstChannelId)
        sequencerTrack.midiOutChannel = result - firstChannelId;
    else
        sequencerTrack.outputBus = result - 1;

    refreshRequests.fetch_add (1);
}

void PeloxKvt1AudioProcessorEditor::toggleTrackSwitch (juce::Button& button, RelaxedAtomic<bool>& value)
{
    // Flips the shared flag and recolours its button to match; the read and the write are two
    // separate atomic steps.
    const bool on = ! value.load();
    value = on;
    setToggleColours (button, on, false);
}

bool PeloxKvt1AudioProcessorEditor::handleTrackCommand (juce::Button& button)
{
    const auto id = button.getComponentID();

    // Ids take the form "<command>=<row>", as in "Mute=3"; an id without "=" is not a track
    // command and is left to other handlers.
    if (id.isEmpty() || ! id.contains ("="))
        return false;

    int row = id.fromFirstOccurrenceOf ("=", false, false).getIntValue();

    // A pending trackOverride replaces the row from the id. It is cleared on every call, so it
    // applies to one command only.
    if (trackOverride != -1)
        row = trackOverride;

    trackOverride = -1;

    // The random commands come before the track range check, because they take any row for which
    // rowSteps returns storage, not only track rows.
    if (id.contains ("Random Steps"))
    {
        randomSteps (row);
        return true;
    }

    if (id.contains ("Random Velocity"))
    {
        randomVelocities (row);
        return true;
    }

    // The other commands belong to tracks only.
    if (row < 0 || row >= EngineLimits::numTracks)
        return true;

    auto& track = ownerProcessor->sequencer.tracks[row];
    auto& controls = trackControls[row];

    if (id.contains ("Name"))
        promptTrackName (row);
    else if (id.contains ("Mute"))
        toggleTrackSwitch (controls.muteButton, track.mute);
    else if (id.contains ("Solo"))
        toggleTrackSwitch (controls.soloButton, track.solo);
    else if (id.contains ("Reverse"))
        toggleTrackSwitch (controls.reverseButton, track.reverse);
    else if (id.contains ("UseAccent"))
        toggleTrackSwitch (controls.accentButton, track.useAccent);
    else if (id.contains ("Filename"))
        openSoundSettings (row);
    else if (id.contains ("Output"))
        showOutputMenu (row);

    // Any id with "=" counts as handled, even when no command matched or the row was out of range.
    return true;
}
