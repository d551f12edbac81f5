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
choose_skin "$skin"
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

fail() {
    echo "$1"
    import -window root "${screenshots}-failure.png" || true
    cat "$home/program.log"
    exit 1
}

# The sound button of track 1, clicked until the panel's window appears.
click_editor $((sound_x + sound_w / 2)) $((sound_y + sound_h / 2)) window_shown "Sound Settings" \
    || fail "the sound panel did not open"
locate_panel "Sound Settings" || fail "the sound panel was not painted"
import -window root "${screenshots}.png"

# browser_open: the file browser is open, the program's window named after the panel's button, at least 300 pixels
# wide.
browser_open() { window_line "Insert Sound" 300 > /dev/null; }
browser_closed() { ! browser_open; }

# Insert (240, 319, 104 x 24 in the panel) opens the file browser.
click_panel $((240 + 52)) $((319 + 12)) browser_open || fail "the file browser did not open"
read -r browser_id _ _ browser_w browser_h < <(window_line "Insert Sound" 300)
echo "file browser ${browser_w}x$browser_h"

# The kit's folder typed into the path box along the browser's top, then Return; once the folder's files are
# listed, a click on the first file (Clap.wav) and the cursor keys step down the alphabetical list to Kick.wav.
# Every file stepped on is loaded and auditioned.
path_box_y=59 first_row_y=93 # below the dialog's empty header, as the look and feel lays the browser out
list_region="$((browser_w - 40))x40+20+$((first_row_y - 12))"
import -window "$browser_id" -crop "$list_region" +repage "$home/list-before.png"
click_in "Insert Sound" 300 "" $((browser_w / 2)) "$path_box_y"
xdotool key ctrl+a
xdotool type --delay 20 "$kit"
xdotool key Return
# list_changed: the first rows of the list no longer look as they did before the folder was typed in.
list_changed() {
    import -window "$browser_id" -crop "$list_region" +repage "$home/list-now.png" 2> /dev/null || return 1
    [ "$(compare -metric AE "$home/list-before.png" "$home/list-now.png" null: 2>&1 || true)" != 0 ]
}
deadline=$((SECONDS + window_wait_seconds))
until list_changed; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the kit's files were not listed"
    sleep 0.2
done
click_in "Insert Sound" 300 "" 100 "$first_row_y"
xdotool key --delay 300 Down Down Down Down Down Down
import -window root "${screenshots}-browser.png"
key_until Return "Insert Sound" browser_closed || fail "the file browser did not close"
sleep 1 # the panel's refresh and the repaint of what the browser covered, for the screenshot
import -window root "${screenshots}-inserted.png"

# The auditions were heard: the recording of the program's outputs is not silent.
finish_recording "$home/jack_capture.log"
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

# click_file_box <title>: clicks into the "file:" box of the framework's own file chooser of that title (the system
# has no chooser of its own here), which lies above the chooser's buttons.
click_file_box() {
    local file_box_from_bottom=65 width height
    read -r _ _ _ width height < <(wait_for_window "$1" 100) || fail "the window \"$1\" cannot be found"
    click_in "$1" 100 "" $((width / 2)) $((height - file_box_from_bottom))
}

# The sound map of track 1 exported: Export (283, 375) opens the options window "Export Sound Map Options", whose
# Return (Export, "Track 1" chosen) opens the save chooser; the file name typed into it, Return, and the "File
# Exported!" message (titled "OK") closed with Return.
map_file="$home/data/Sound Maps/Kick.PKVT1SoundMap"
click_panel $((283 + 40)) $((375 + 12)) window_shown "Export Sound Map Options" || fail "the export options did not open"
import -window root "${screenshots}-export-options.png"
# The options window takes the keyboard when it opens; the pointer stays where it is, so the focus stays there.
for _ in 1 2 3; do
    window_shown "Export Sound Map(s)" && break
    xdotool key Return
    deadline=$((SECONDS + 10))
    until window_shown "Export Sound Map(s)" || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
done
window_shown "Export Sound Map(s)" || fail "the export chooser did not open"
click_file_box "Export Sound Map(s)"
xdotool type --delay 20 "Kick.PKVT1SoundMap"
import -window root "${screenshots}-export-chooser.png"
key_until Return "Export Sound Map(s)" window_gone "Export Sound Map(s)" || fail "the export chooser did not close"
wait_for_window "OK" 100 > /dev/null || fail "no message said the file was exported"
import -window root "${screenshots}-exported.png"
key_until Return "OK" window_gone "OK" || fail "the export message did not close"
[ -f "$map_file" ] || fail "no sound map was written"

# Imported into track 2: its track button (T2 at 82, 16), Import (187, 375), the map's name typed into the open
# chooser and Return. The program takes the two clicks in the order they come.
click_panel $((82 + 18)) $((16 + 12))
click_panel $((187 + 40)) $((375 + 12)) window_shown "Import Sound Map(s)" || fail "the import chooser did not open"
click_file_box "Import Sound Map(s)"
xdotool type --delay 20 "$(basename "$map_file")" # the chooser opens in the data folder's "Sound Maps"
key_until Return "Import Sound Map(s)" window_gone "Import Sound Map(s)" || fail "the import chooser did not close"
sleep 1 # the panel's repaint, for the screenshot
import -window root "${screenshots}-imported.png"

# The window's Close button, centred below the panel.
read -r _ _ _ panel_window_w panel_window_h < <(window_line "Sound Settings" 100)
click_in_until "Sound Settings" 100 "" $((panel_window_w / 2)) $((panel_window_h - 45)) window_gone "Sound Settings" \
    || fail "the sound panel did not close"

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
