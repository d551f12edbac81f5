#!/usr/bin/env bash
# The sound panel used as a person uses it: starts the standalone program on a copy of the bundled data folder,
# opens track 1's sound panel with a real click on the track's sound button (placed where the layout function
# puts it), clicks Insert, and in the framework's file browser types the kit's folder into the path box, clicks
# the first file and steps with the cursor keys to "Kick.wav" (each highlighted file is auditioned), opens it
# with Return; exports track 1's sound map, shows track 2 and imports the map there (an import first clears
# every track); closes the panel with its Close button and quits through the window's close request. Checks
# that the auditions were heard (the program plays through a JACK server with the dummy driver, recorded by
# jack_capture) and that the saved state holds that file for track 2 alone. Keeps screenshots of each step.
# With a skin named (the version-2 one), the program starts with that skin, so the panel is seen in its images.
# Usage: standalone_sound_panel.sh <program> <grid probe> <state fixture tool> <close-window tool> <registry tool>
#        <data folder> <screenshot prefix> [skin]
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 probe=$2 fixture=$3 close_window=$4 registry=$5 data_folder=$6 screenshots=$7 skin=${8:-}
home=$(mktemp -d)
pid= jack_pid= capture_pid=
cleanup() {
    stop_processes "$pid" "$capture_pid" "$jack_pid"
    rm -rf "$home"
}
trap cleanup EXIT
start_in_fresh_home "$data_folder" "$registry"
if [ -n "$skin" ]; then
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="Skin" val="%s"/>\n</PROPERTIES>\n' \
        "$skin" > "$home/data/Pelox KVT0 Settings.xml"
fi
"$fixture" device "$HOME/.config/Pelox KVT0.settings"
kit="$home/data/Sounds/Pelox Kit"

# An audio device that runs, so the audio thread serves the panel's requests and plays the auditions: a JACK
# server of this run's own with the dummy driver.
start_jack_server pelox-sound-panel 48000 1024 "$home/jackd.log"

"$probe" "$home/data" > "$home/grid.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/grid.txt")
read -r _ _ sound_x sound_y sound_w sound_h < <(awk '$1 == "sound" && $2 == 0' "$home/grid.txt")

"$close_window" --intern
"$program" > "$home/program.log" 2>&1 &
pid=$!

locate_editor "$editor_width" "$editor_height" "$home/program.log"

# What the program plays while the user browses is recorded.
wait_for_program_outputs "$home/program.log"
start_recording "$home/heard.wav" "$home/jack_capture.log"
sleep 1 # the first paint and the editor's first timer tick

# find_window <awk pattern>: the id of the first top-level window whose xwininfo line matches, or nothing.
find_window() {
    awk -v pattern="$1" '$0 ~ pattern { print $1; exit }' <<< "$(window_tree)"
}

# window_origin <id>: sets win_x, win_y, win_w and win_h.
window_origin() {
    local geometry
    geometry=$(xwininfo -id "$1")
    win_x=$(awk '/Absolute upper-left X/ { print $4 }' <<< "$geometry")
    win_y=$(awk '/Absolute upper-left Y/ { print $4 }' <<< "$geometry")
    win_w=$(awk '/Width:/ { print $2 }' <<< "$geometry")
    win_h=$(awk '/Height:/ { print $2 }' <<< "$geometry")
}

fail() {
    echo "$1"
    import -window root "${screenshots}-failure.png" || true
    cat "$home/program.log"
    exit 1
}

# The sound button of track 1. A click that arrives while the window is still settling may go unheard, so it
# is repeated until the panel's window appears.
panel_window=
for attempt in 1 2 3 4 5; do
    xdotool mousemove --sync "$((editor_x + sound_x + sound_w / 2))" "$((editor_y + sound_y + sound_h / 2))"
    sleep 0.2
    xdotool click 1
    for _ in $(seq 1 20); do
        panel_window=$(find_window '"Sound Settings"')
        [ -n "$panel_window" ] && break 2
        sleep 0.1
    done
done
[ -n "$panel_window" ] || fail "the sound panel did not open"
sleep 0.5
import -window root "${screenshots}.png"

# The panel's top-left corner inside its window: the first pixel of the panel's own background colour.
window_origin "$panel_window"
panel_window_x=$win_x panel_window_y=$win_y panel_window_w=$win_w panel_window_h=$win_h
import -window "$panel_window" "$home/panel.png"
convert "$home/panel.png" "txt:$home/panel.txt"
origin=$(grep -m1 -i '#323E44' "$home/panel.txt" | cut -d: -f1)
[ -n "$origin" ] || fail "the panel's background is not in its window"
panel_x=$((panel_window_x + ${origin%,*}))
panel_y=$((panel_window_y + ${origin#*,}))
echo "sound panel at $panel_x,$panel_y"

# Insert (240, 319, 104 x 24 in the panel) opens the file browser: the program's window without a name.
xdotool mousemove --sync "$((panel_x + 240 + 52))" "$((panel_y + 319 + 12))" click 1
browser_window=
for _ in $(seq 1 50); do
    browser_window=$(find_window '\(has no name\): \("Pelox KVT0"')
    if [ -n "$browser_window" ]; then
        window_origin "$browser_window"
        [ "$win_w" -ge 300 ] && break
    fi
    browser_window=
    sleep 0.1
done
[ -n "$browser_window" ] || fail "the file browser did not open"
echo "file browser ${win_w}x$win_h at $win_x,$win_y"
sleep 0.5

# The kit's folder typed into the path box along the browser's top, then Return; a click on the first file
# (Clap.wav) and the cursor keys step down the alphabetical list to Kick.wav. Every file stepped on is loaded
# and auditioned.
path_box_y=59 first_row_y=93 # below the dialog's empty header, as the look and feel lays the browser out
xdotool mousemove --sync "$((win_x + win_w / 2))" "$((win_y + path_box_y))" click 1
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 20 "$kit"
xdotool key Return
sleep 1 # the folder's scan
xdotool mousemove --sync "$((win_x + 100))" "$((win_y + first_row_y))" click 1
sleep 0.5
for _ in 1 2 3 4 5 6; do
    xdotool key Down
    sleep 0.3
done
import -window root "${screenshots}-browser.png"
xdotool key Return

for _ in $(seq 1 100); do
    [ -z "$(find_window '\(has no name\): \("Pelox KVT0"')" ] && break
    sleep 0.1
done
[ -z "$(find_window '\(has no name\): \("Pelox KVT0"')" ] || fail "the file browser did not close"
sleep 1 # the panel's refresh and the repaint of what the browser covered
import -window root "${screenshots}-inserted.png"

# The auditions were heard: the recording of the program's outputs is not silent.
kill -INT "$capture_pid"
wait "$capture_pid" || true
capture_pid=
python3 - "$home/heard.wav" << 'PYTHON' || fail "the auditions were not heard"
import struct, sys
data = open(sys.argv[1], "rb").read()
position, tag, bits, samples = 12, 1, 16, b""
while position + 8 <= len(data):
    name, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
    body = data[position + 8:position + 8 + size]
    if name == b"fmt ":
        tag, bits = struct.unpack("<H", body[:2])[0], struct.unpack("<H", body[14:16])[0]
    elif name == b"data":
        samples = body
    position += 8 + size + (size & 1)
if tag == 3 or (tag == 0xFFFE and bits == 32):
    values = [abs(v) for v in struct.unpack("<%df" % (len(samples) // 4), samples[:len(samples) // 4 * 4])]
else:
    width = bits // 8
    values = [abs(int.from_bytes(samples[i:i + width], "little", signed=True)) / float(1 << (bits - 1))
              for i in range(0, len(samples) - width + 1, width)]
peak = max(values, default=0.0)
print("recorded %.1f s, peak %.3f" % (len(values) / 2 / 48000.0, peak))
sys.exit(0 if peak > 0.05 else 1)
PYTHON

# The id of the first top-level window with exactly this title, or nothing.
find_window_named() {
    awk -v name="\"$1\":" 'index($0, name) { print $1; exit }' <<< "$(window_tree)"
}

# click_file_box <title>: clicks into the "file:" box of the framework's own file chooser of that title (the system
# has no chooser of its own here), which lies above the chooser's buttons. The chooser's window can be made anew
# just after it first shows (when it is put on top), so its id is looked up until its geometry can be read.
click_file_box() {
    local file_box_from_bottom=65 id= geometry=
    for _ in $(seq 1 50); do
        id=$(find_window_named "$1")
        [ -n "$id" ] && geometry=$(xwininfo -id "$id" 2>/dev/null) && break
        geometry=
        sleep 0.1
    done
    [ -n "$geometry" ] || fail "the window \"$1\" cannot be found"
    win_x=$(awk '/Absolute upper-left X/ { print $4 }' <<< "$geometry")
    win_y=$(awk '/Absolute upper-left Y/ { print $4 }' <<< "$geometry")
    win_w=$(awk '/Width:/ { print $2 }' <<< "$geometry")
    win_h=$(awk '/Height:/ { print $2 }' <<< "$geometry")
    xdotool mousemove --sync "$((win_x + win_w / 2))" "$((win_y + win_h - file_box_from_bottom))" click 1
    sleep 0.3
}

# A window of the program with this title; waits for it (up to 10 s).
wait_for_window() {
    local id=
    for _ in $(seq 1 100); do
        id=$(find_window_named "$1")
        [ -n "$id" ] && break
        sleep 0.1
    done
    echo "$id"
}

wait_until_gone() {
    for _ in $(seq 1 100); do
        [ -z "$(find_window_named "$1")" ] && return 0
        sleep 0.1
    done
    return 1
}

# The sound map of track 1 exported: Export (283, 375), the options window's Return (Export, "Track 1" chosen),
# the file name typed into the save chooser, Return, and the "File Exported!" message closed with Return.
map_file="$home/data/Sound Maps/Kick.PKVT1SoundMap"
xdotool mousemove --sync "$((panel_x + 283 + 40))" "$((panel_y + 375 + 12))" click 1
sleep 1
import -window root "${screenshots}-export-options.png"
xdotool key Return
save_window=$(wait_for_window "Export Sound Map(s)")
[ -n "$save_window" ] || fail "the export chooser did not open"
sleep 0.5
click_file_box "Export Sound Map(s)"
xdotool type --delay 20 "Kick.PKVT1SoundMap"
import -window root "${screenshots}-export-chooser.png"
xdotool key Return
wait_until_gone "Export Sound Map(s)" || fail "the export chooser did not close"
sleep 1
import -window root "${screenshots}-exported.png"
xdotool key Return
sleep 1
[ -f "$map_file" ] || fail "no sound map was written"

# Imported into track 2: its track button (T2 at 82, 16), Import (187, 375), the map's name typed into the open
# chooser and Return.
xdotool mousemove --sync "$((panel_x + 82 + 18))" "$((panel_y + 16 + 12))" click 1
sleep 0.5
xdotool mousemove --sync "$((panel_x + 187 + 40))" "$((panel_y + 375 + 12))" click 1
open_window=$(wait_for_window "Import Sound Map(s)")
[ -n "$open_window" ] || fail "the import chooser did not open"
sleep 0.5
click_file_box "Import Sound Map(s)"
xdotool type --delay 20 "$(basename "$map_file")" # the chooser opens in the data folder's "Sound Maps"
xdotool key Return
wait_until_gone "Import Sound Map(s)" || fail "the import chooser did not close"
sleep 1
import -window root "${screenshots}-imported.png"

# The window's Close button, centred below the panel; like the sound button, repeated while the window stays.
for attempt in 1 2 3 4 5; do
    [ -z "$(find_window '"Sound Settings"')" ] && break
    xdotool mousemove --sync "$((panel_window_x + panel_window_w / 2))" "$((panel_window_y + panel_window_h - 45))"
    sleep 0.2
    xdotool click 1
    for _ in $(seq 1 20); do
        [ -z "$(find_window '"Sound Settings"')" ] && break
        sleep 0.1
    done
done
[ -z "$(find_window '"Sound Settings"')" ] || fail "the sound panel did not close"

quit_program "$close_window" "$pid" "$home/program.log"
pid=

"$fixture" sounds "$HOME/.config/Pelox KVT0.settings" > "$home/sounds.txt"
cat "$home/sounds.txt"

read -r _ track frames path < <(head -n 1 "$home/sounds.txt") || true
if [ "$(wc -l < "$home/sounds.txt")" -ne 1 ] || [ "${track:-}" != 1 ] || [ "${path:-}" != "$kit/Kick.wav" ] ||
    [ "${frames:-0}" -le 0 ]; then
    echo "expected one sound, of track 2, holding $kit/Kick.wav (the import clears every track first)"
    exit 1
fi
echo "the saved state holds the sound chosen in the browser, moved to track 2 through the sound map"
