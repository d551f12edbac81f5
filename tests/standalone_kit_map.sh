#!/usr/bin/env bash
# A new user's first beat on the bundled kit, as the README's first steps tell it: a first start in a fresh home
# (no saved session, a JACK server with the dummy driver), four step cells clicked (track 1 on steps 1 and 9,
# track 2 on steps 5 and 13), track 1's sound panel opened with its sound button, Import clicked and the kit's
# map ("Pelox Kit.PKVT1MultiSoundMap", listed in the chooser that opens in the data folder's "Sound Maps")
# chosen, the panel closed and Play clicked, all with real pointer and key events. The recording must hold the
# four hits a bar, a quarter note apart; the state saved on quit must give every track its kit sound again, from
# the kit's file in this data folder. Keeps screenshots of the chooser, the panel after the import and the
# window playing. With a skin named (the version-2 one), the program starts with that skin.
# Usage: standalone_kit_map.sh <program> <grid probe> <state fixture tool> <close-window tool> <registry tool>
#        <onset tool (pelox_jack_host)> <data folder> <screenshot prefix> [skin]
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 probe=$2 fixture=$3 close_window=$4 registry=$5 onset_tool=$6 data_folder=$7 screenshots=$8
skin=${9:-}
sample_rate=48000
samples_per_quarter=24000 # 120 BPM (the standalone program has no host tempo) at 48 kHz
# Samples: the hits of two sounds against each other. The map's data (44.1 kHz) plays converted to the device's
# rate, and the onset tool takes each sound's lag before its onset from the file at the recording's rate.
tolerance=16
# The kit's map, track by track (tools/KitSoundMap.h).
kit_sounds=("Kick.wav" "Snare.wav" "Hat Closed.wav" "Hat Open.wav" "Clap.wav" "Tom Low.wav" "Tom High.wav"
    "Cymbal Crash.wav")

home=$(mktemp -d)
pid= jack_pid= capture_pid= status=1
trap stop_and_clean_up EXIT
start_in_fresh_home "$data_folder" "$registry"
choose_skin "$skin"
settings="$HOME/.config/Pelox KVT0.settings"
kit="$home/data/Sounds/Pelox Kit"

start_jack_server pelox-kit-map "$sample_rate" 1024 "$home/jackd.log"

"$probe" "$home/data" > "$home/layout.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")
read -r _ _ sound_x sound_y sound_w sound_h < <(awk '$1 == "sound" && $2 == 0' "$home/layout.txt")

"$close_window" --intern
"$program" > "$home/program.log" 2>&1 &
pid=$!

fail() {
    echo "$1"
    import -window root "${screenshots}-failure.png" || true
    cat "$home/program.log"
    exit 1
}

locate_editor "$editor_width" "$editor_height" "$home/program.log"
wait_for_program_outputs "$home/program.log"
wait_for_editor_paint

# click_centre_of <button name> | <cell track step>: tracks and steps count from 0.
click_centre_of() {
    local x y
    read -r x y < <(layout_centre "$home/layout.txt" "$@") || return 1
    click_editor "$x" "$y"
}

for cell in "0 0" "0 8" "1 4" "1 12"; do
    # shellcheck disable=SC2086
    click_centre_of cell $cell
done

# Track 1's sound panel, and in it Import (187, 375, 80 x 24 in the panel) under "Sound Map".
click_editor $((sound_x + sound_w / 2)) $((sound_y + sound_h / 2)) window_shown "Sound Settings" \
    || fail "the sound panel did not open"
locate_panel "Sound Settings" || fail "the sound panel was not painted"
click_panel $((187 + 40)) $((375 + 12)) window_shown "Import Sound Map(s)" || fail "the import chooser did not open"
sleep 1 # the chooser lists its folder
import -window root "${screenshots}-chooser.png"

# The framework's own chooser (the system has none here): the map's name typed into its "file:" box, which lies
# above the chooser's buttons, then Return.
read -r _ _ _ chooser_w chooser_h < <(wait_for_window "Import Sound Map(s)" 100) || fail "the chooser cannot be found"
click_in "Import Sound Map(s)" 100 "" $((chooser_w / 2)) $((chooser_h - 65))
xdotool type --delay 20 "Pelox Kit.PKVT1MultiSoundMap"
key_until Return "Import Sound Map(s)" window_gone "Import Sound Map(s)" || fail "the import chooser did not close"
sleep 1 # the panel's refresh, for the screenshot
import -window root "${screenshots}-imported.png"

# The panel's Close button, centred below it.
read -r _ _ _ panel_window_w panel_window_h < <(window_line "Sound Settings" 100)
click_in_until "Sound Settings" 100 "" $((panel_window_w / 2)) $((panel_window_h - 45)) window_gone "Sound Settings" \
    || fail "the sound panel did not close"

start_recording "$home/heard.wav" "$home/jack_capture.log"
sleep 0.5 # some silence before the first hit
click_centre_of button play
sleep 5 # two bars and a half
import -window root "${screenshots}-playing.png"
finish_recording "$home/jack_capture.log"
quit_program "$close_window" "$pid" "$home/program.log"
pid=

# Heard: after the first hit, one every quarter note (kick, snare, kick, snare) as far as the recording reaches.
"$onset_tool" --onsets "$home/heard.wav" "$kit/Kick.wav" "$kit/Snare.wav" > "$home/onsets.txt"
length=$(awk '$1 == "length" { print $2 }' "$home/onsets.txt")
read -r -a hits < <(awk '$1 == "onsets" && $2 == 0 { $1 = ""; $2 = ""; print }' "$home/onsets.txt")
echo "recorded $length samples; hits at ${hits[*]:-none}"
[ "${#hits[@]}" -ge 6 ] || fail "Play on the kit's map was not heard: ${#hits[@]} hits"
for i in $(seq 1 $((${#hits[@]} - 1))); do
    spacing=$((hits[i] - hits[i - 1]))
    difference=$((spacing - samples_per_quarter))
    [ "${difference#-}" -le "$tolerance" ] || fail "hits $((i - 1)) and $i are $spacing samples apart, not a quarter"
done

# The saved session names each kit sound's file in this data folder, and the next start loads it from there.
"$fixture" sounds "$settings" > "$home/sounds.txt"
cat "$home/sounds.txt"
[ "$(wc -l < "$home/sounds.txt")" -eq 8 ] || fail "expected one sound on each of the eight tracks"
for track in 0 1 2 3 4 5 6 7; do
    line=$(awk -v t="$track" '$1 == "sound" && $2 == t' "$home/sounds.txt")
    frames=$(awk '{ print $3 }' <<< "$line")
    path=$(cut -d ' ' -f 4- <<< "$line")
    [ "$path" = "$kit/${kit_sounds[track]}" ] && [ "${frames:-0}" -gt 0 ] \
        || fail "track $((track + 1)) does not hold $kit/${kit_sounds[track]} in the next session"
done
echo "the kit's map was heard on the clicked cells, and every track keeps its kit sound into the next session"
status=0
