#!/usr/bin/env bash
# A long sound map import and export in the real program, seen and cancelled with real pointer and key events: a
# map of 200 stereo noise sounds of 2 s (141 MB of sample data) is imported into track 1 through the sound panel,
# under the progress window "Importing Sound Map", painted while the map is read, which closes by itself at the
# end; then exported: Export, Return in the options window, a name typed into the save chooser, Return.
# The progress window "Exporting Sound Map" must appear with its bar moving (the message thread answers while the
# map is written), and its Cancel button, clicked, must close it and leave "Sound Maps" as it was before. Then
# the program still answers: the panel closes with its Close button and the program quits through its window's
# close request. Keeps screenshots of the import's progress window, of the export's (twice) and after the cancel.
# Usage: standalone_export_progress.sh <program> <grid probe> <state fixture tool> <close-window tool>
#        <registry tool> <data folder> <screenshot prefix>
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 probe=$2 fixture=$3 close_window=$4 registry=$5 data_folder=$6 screenshots=$7
home=$(mktemp -d)
pid= jack_pid= capture_pid= busy_pid= status=1
trap 'stop_processes "$busy_pid"; stop_and_clean_up' EXIT
start_in_fresh_home "$data_folder" "$registry"
"$fixture" device "$HOME/.config/Pelox KVT0.settings"
maps="$home/data/Sound Maps"

# The map, written as the program writes one (its layout in zlib): track 1 holds every sound.
python3 - "$maps/Noise.PKVT1MultiSoundMap" << 'PYTHON'
import array, os, struct, sys, zlib
sounds, channels, frames = 200, 2, 88200
body = bytearray(b"Pelox KVT0 Sound Map\0" + bytes([2]) + bytes([0]) + struct.pack("<ii", 0, sounds))
for k in range(sounds):
    body += ("/kit/noise%02d.wav" % k).encode() + b"\0"
    body += struct.pack("<fffffi", 44100.0, 0.0, 1.0, 0.0, 1.0, 0) + bytes([0]) + struct.pack("<f", 0.001)
    body += struct.pack("<bq", channels, frames)
    noise = array.array("i", os.urandom(4 * channels * frames))
    body += array.array("f", [v / 4294967296.0 for v in noise]).tobytes()
body += bytes([99])
open(sys.argv[1], "wb").write(zlib.compress(bytes(body), 1))
PYTHON
maps_before=$(ls "$maps")

start_jack_server pelox-export-progress 48000 1024 "$home/jackd.log"
"$probe" "$home/data" > "$home/grid.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/grid.txt")
read -r _ _ sound_x sound_y sound_w sound_h < <(awk '$1 == "sound" && $2 == 0' "$home/grid.txt")

# The program runs on one core, which a busy loop shares with it while it imports and exports, so on a fast machine
# as on a slow one both last long enough to be watched (alone, a fast core reads the map in a second), while the
# window keeps being painted.
core=$(taskset -pc $$ | awk -F': ' '{ split ($2, cores, /[,-]/); print cores[1] }')
"$close_window" --intern
taskset -c "$core" "$program" > "$home/program.log" 2>&1 &
pid=$!

fail() {
    echo "$1"
    import -window root "${screenshots}-failure.png" || true
    echo "the windows, lowest first:"
    grep '"' <<< "$(window_tree)" || true
    cat "$home/program.log"
    exit 1
}

locate_editor "$editor_width" "$editor_height" "$home/program.log"
wait_for_program_outputs "$home/program.log"
wait_for_editor_paint

click_editor $((sound_x + sound_w / 2)) $((sound_y + sound_h / 2)) window_shown "Sound Settings" \
    || fail "the sound panel did not open"
locate_panel "Sound Settings" || fail "the sound panel was not painted"

# click_file_box <title>: a click in the framework chooser's "file:" box, above its buttons.
click_file_box() {
    local file_box_from_bottom=65 width height
    read -r _ _ _ width height < <(wait_for_window "$1" 100) || fail "the window \"$1\" cannot be found"
    click_in "$1" 100 "" $((width / 2)) $((height - file_box_from_bottom))
}

# painted_picture <title> <picture> <screenshot>: waits until the window is on the screen and painted (more than
# one flat colour) and keeps its picture and the screen's; fails when it goes first.
painted_picture() {
    local id x y w h spread=0 deadline
    read -r id _ _ _ _ < <(wait_for_window "$1" 100) || fail "no window \"$1\" appeared"
    deadline=$((SECONDS + window_wait_seconds))
    until xwininfo -id "$id" 2> /dev/null | grep -q IsViewable || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.05; done
    read -r _ x y w h < <(window_line "$1" 100) || fail "the window \"$1\" was not shown"
    until awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || [ "$SECONDS" -ge "$deadline" ]; do
        sleep 0.05
        import -window root "$home/screen.png"
        xwininfo -id "$id" 2> /dev/null | grep -q IsViewable || fail "the window \"$1\" went before it was painted"
        convert "$home/screen.png" -crop "${w}x$h+$x+$y" +repage "$2"
        spread=$(convert "$2" -format '%[fx:standard_deviation]' info:)
    done
    awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || fail "the window \"$1\" was never painted"
    cp "$home/screen.png" "$3"
}

# Import (187, 375 in the panel): the map's name typed into the chooser, Return; the map is read under its
# progress window, which goes by itself once the sounds are in.
click_panel $((187 + 40)) $((375 + 12)) window_shown "Import Sound Map(s)" || fail "the import chooser did not open"
click_file_box "Import Sound Map(s)"
xdotool type --delay 20 "Noise.PKVT1MultiSoundMap"
taskset -c "$core" sh -c 'while :; do :; done' &
busy_pid=$!
key_until Return "Import Sound Map(s)" window_gone "Import Sound Map(s)" || fail "the import chooser did not close"
painted_picture "Importing Sound Map" "$home/importing.png" "${screenshots}-importing.png"
deadline=$((SECONDS + 120))
until window_gone "Importing Sound Map" || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.2; done
window_gone "Importing Sound Map" || fail "the import's progress window did not go"
stop_processes "$busy_pid"
busy_pid=
window_shown "Error Loading Sound Map" && fail "the import was refused"

# Export (283, 375): the options window's Return (Export, "Track 1"), then the save chooser.
click_panel $((283 + 40)) $((375 + 12)) window_shown "Export Sound Map Options" || fail "the export options did not open"
for _ in 1 2 3; do
    window_shown "Export Sound Map(s)" && break
    xdotool key Return
    deadline=$((SECONDS + 10))
    until window_shown "Export Sound Map(s)" || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
done
window_shown "Export Sound Map(s)" || fail "the export chooser did not open"
click_file_box "Export Sound Map(s)"
xdotool type --delay 20 "Long"
taskset -c "$core" sh -c 'while :; do :; done' &
busy_pid=$!
key_until Return "Export Sound Map(s)" window_gone "Export Sound Map(s)" || fail "the export chooser did not close"

read -r progress_id _ _ _ _ < <(wait_for_window "Exporting Sound Map" 100) || fail "no progress window appeared"
# Shown: a window hidden at the end of the export stays in the window tree for a moment.
progress_shown() { xwininfo -id "$progress_id" 2> /dev/null | grep -q IsViewable; }
# The window exists before it is shown: its place is read once it is on the screen.
deadline=$((SECONDS + window_wait_seconds))
until xwininfo -id "$progress_id" 2> /dev/null | grep -q IsViewable || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.05; done
read -r _ progress_x progress_y progress_w progress_h < <(window_line "Exporting Sound Map" 100) \
    || fail "the progress window was not shown"
progress_region="${progress_w}x$progress_h+$progress_x+$progress_y"
# Its first picture once it has painted (more than one flat colour).
deadline=$((SECONDS + window_wait_seconds))
spread=0
until awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || [ "$SECONDS" -ge "$deadline" ]; do
    sleep 0.05
    import -window root "${screenshots}-running.png"
    progress_shown || fail "the export ended before it could be cancelled"
    convert "${screenshots}-running.png" -crop "$progress_region" +repage "$home/progress-1.png"
    spread=$(convert "$home/progress-1.png" -format '%[fx:standard_deviation]' info:)
done
# The bar moves: the window is repainted while the map is written (looked at until it has changed, for as long as
# any window is waited for, while the export goes on).
changed=0
deadline=$((SECONDS + window_wait_seconds))
while [ "${changed%% *}" -eq 0 ] && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.2
    import -window root "${screenshots}-later.png"
    progress_shown || fail "the export ended before it could be cancelled"
    convert "${screenshots}-later.png" -crop "$progress_region" +repage "$home/progress-2.png"
    changed=$(compare -metric AE "$home/progress-1.png" "$home/progress-2.png" null: 2>&1 || true)
done
echo "pixels changed between the two pictures of the progress window: $changed"
[ "${changed%% *}" -gt 0 ] || fail "the progress window did not change while the map was written"

# Cancel, the window's one button, centred along its bottom.
click_in_until "Exporting Sound Map" 100 "" $((progress_w / 2)) $((progress_h - 30)) window_gone "Exporting Sound Map" \
    || fail "Cancel did not close the progress window"
stop_processes "$busy_pid"
busy_pid=
sleep 0.5
import -window root "${screenshots}-cancelled.png"
ls -la "$maps"
[ "$(ls "$maps")" = "$maps_before" ] || fail "a cancelled export left a file"
window_shown "OK" && fail "a cancelled export was told as exported"

# The program answers: the panel's Close button, centred below it, then quit.
read -r _ _ _ panel_window_w panel_window_h < <(window_line "Sound Settings" 100)
click_in_until "Sound Settings" 100 "" $((panel_window_w / 2)) $((panel_window_h - 45)) window_gone "Sound Settings" \
    || fail "the sound panel did not close"
quit_program "$close_window" "$pid" "$home/program.log"
pid=
echo "the export showed its progress, and Cancel left no file"
status=0
