#!/usr/bin/env bash
# The bundled kit heard at its own pitch on a device whose rate is not the kit's (the kit's files are 44.1 kHz),
# on a first start and again after a restart. A JACK server with the dummy driver at the given rate; a fresh home;
# the README's first steps with real pointer and key events: track 1's step 1 clicked, track 1's sound panel opened
# with its sound button, Import clicked and the kit's map ("Pelox Kit.PKVT1MultiSoundMap", typed into the
# framework's own chooser, which opens in the data folder's "Sound Maps") chosen, the panel closed, Play clicked.
# The output is recorded and every whole kick in it must play the kit's kick file at speed 1 (its pitch and length
# in the device's samples) within 0.2 %: pelox_jack_host --speed finds the speed whose rendering of the file
# matches the hit best. Then the program is quit through its window's close request and started again on the
# saved session, and Play must be heard at speed 1 again, from the sounds the session restored. Keeps screenshots
# of the panel after the import and of the window playing, before and after the restart.
# Usage: standalone_sound_speed.sh <sample rate> <program> <grid probe> <state fixture tool> <close-window tool>
#        <registry tool> <speed tool (pelox_jack_host)> <data folder> <screenshot prefix>
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

sample_rate=$1 program=$2 probe=$3 fixture=$4 close_window=$5 registry=$6 speed_tool=$7 data_folder=$8
screenshots=$9
# At 120 BPM (the standalone program has no host tempo) the kick on step 1 plays every 2 s: the recording goes on
# for 8 s after the click on Play has been made, which leaves two whole kicks to measure however long the click
# took to come on a busy machine (once 5.5 s after the recorder started).
seconds_after_play=8
whole_kicks=2
tolerance=0.002 # of speed 1
least_match=0.95 # the best rendering of the file against the hit: below this the hit is not the kick

home=$(mktemp -d)
pid= jack_pid= capture_pid= status=1
trap stop_and_clean_up EXIT
start_in_fresh_home "$data_folder" "$registry"
settings="$HOME/.config/Pelox KVT0.settings"
kick="$home/data/Sounds/Pelox Kit/Kick.wav" # track 1 of the kit's map (tools/KitSoundMap.h)
log=$home/program.log

start_jack_server pelox-sound-speed "$sample_rate" 1024 "$home/jackd.log"

"$probe" "$home/data" > "$home/layout.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")
read -r _ _ sound_x sound_y sound_w sound_h < <(awk '$1 == "sound" && $2 == 0' "$home/layout.txt")

fail() {
    status=1
    echo "$1"
    import -window root "${screenshots}-failure.png" || true
    cat "$log"
    exit 1
}

# click_centre_of <button name> | <cell track step>: tracks and steps count from 0.
click_centre_of() {
    local x y
    read -r x y < <(layout_centre "$home/layout.txt" "$@") || return 1
    click_editor "$x" "$y"
}

# start_program: the program started on the home's settings, its window painted and its JACK outputs there.
start_program() {
    "$program" > "$log" 2>&1 &
    pid=$!
    locate_editor "$editor_width" "$editor_height" "$log"
    wait_for_program_outputs "$log"
    wait_for_editor_paint
}

# record_play <name>: records while Play is clicked, until seconds_after_play after the click; Play clicked again
# then stops the transport. Leaves $home/<name>.wav and a screenshot of the window playing.
record_play() {
    start_recording "$home/$1.wav" "$home/jack_capture-$1.log" || fail "jack_capture did not connect"
    click_centre_of button play
    local clicked_at=$SECONDS
    import -window root "${screenshots}-$1-playing.png"
    local left=$((clicked_at + seconds_after_play - SECONDS))
    [ "$left" -le 0 ] || sleep "$left"
    finish_recording "$home/jack_capture-$1.log" || fail "the recording did not end"
    click_centre_of button play
}

# expect_speed_one <name>: every whole kick of $home/<name>.wav plays the kick's file at speed 1.
expect_speed_one() {
    "$speed_tool" --speed "$home/$1.wav" "$kick" > "$home/$1-speeds.txt" || fail "the recording could not be measured"
    sed "s/^/$1: /" "$home/$1-speeds.txt"
    local measured
    measured=$(grep -c ' speed ' "$home/$1-speeds.txt" || true)
    [ "$measured" -ge "$whole_kicks" ] || fail "$1: $measured whole kicks were heard, not $whole_kicks"
    awk -v tolerance="$tolerance" -v least="$least_match" -v name="$1" '
        $1 == "hit" && $3 == "speed" {
            off = $4 - 1; if (off < 0) off = -off
            if (off > tolerance || $6 < least) {
                printf "%s: the kick at %d plays at speed %s (match %s), not 1 within %s\n", name, $2, $4, $6, tolerance
                bad = 1
            }
        }
        END { exit bad }' "$home/$1-speeds.txt" || status=1
}

"$close_window" --intern
start_program

# The README's first steps: a kick on step 1, the kit's map imported from track 1's sound panel.
click_centre_of cell 0 0
click_editor $((sound_x + sound_w / 2)) $((sound_y + sound_h / 2)) window_shown "Sound Settings" \
    || fail "the sound panel did not open"
locate_panel "Sound Settings" || fail "the sound panel was not painted"
# Import (187, 375, 80 x 24 in the panel) under "Sound Map".
click_panel $((187 + 40)) $((375 + 12)) window_shown "Import Sound Map(s)" || fail "the import chooser did not open"
# The framework's own chooser (the system has none here): the map's name typed into its "file:" box, which lies
# above the chooser's buttons, then Return.
read -r _ _ _ chooser_w chooser_h < <(wait_for_window "Import Sound Map(s)" 100) || fail "the chooser cannot be found"
click_in "Import Sound Map(s)" 100 "" $((chooser_w / 2)) $((chooser_h - 65))
xdotool type --delay 20 "Pelox Kit.PKVT1MultiSoundMap"
key_until Return "Import Sound Map(s)" window_gone "Import Sound Map(s)" || fail "the import chooser did not close"
import -window root "${screenshots}-imported.png"
read -r _ _ _ panel_window_w panel_window_h < <(window_line "Sound Settings" 100)
click_in_until "Sound Settings" 100 "" $((panel_window_w / 2)) $((panel_window_h - 45)) window_gone "Sound Settings" \
    || fail "the sound panel did not close"

record_play fresh
quit_program "$close_window" "$pid" "$log"
pid=

# The session names the kit's kick file for track 1: the file the recordings are measured against, and the one the
# next start loads.
"$fixture" sounds "$settings" > "$home/sounds.txt"
grep -qx "sound 0 [1-9][0-9]* $kick" "$home/sounds.txt" \
    || fail "the saved session does not hold $kick on track 1: $(cat "$home/sounds.txt")"
status=0
expect_speed_one fresh

# Started again on the saved session: its sounds come back from their files.
log=$home/program-restarted.log
start_program
record_play restarted
quit_program "$close_window" "$pid" "$log"
pid=
expect_speed_one restarted

[ "$status" -eq 0 ] && echo "the kit's kick played at speed 1 at $sample_rate Hz, after the import and after a restart"
exit "$status"
