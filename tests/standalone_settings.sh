#!/usr/bin/env bash
# The global settings and the clock tick matrix used as a person uses them: starts the standalone program on a
# copy of the bundled data folder, opens the "Global Settings" window with a real click on the Settings button,
# types a tempo into the "BPM" prompt and closes the window with OK; opens it again, presses "Edit Clock Matrix",
# drags a tick in the "Clock Tick Matrix" window that opens and closes that window; quits through the window's
# close request and checks the tempo and the clock ticks of the state the program saved. Keeps a screenshot of
# each window.
# With a skin named (one of version 2, which shows the divider style button), the first opening also clicks the
# divider style button: the window closes, stores the typed tempo on the way and opens again with the next style.
# Usage: standalone_settings.sh <program> <grid probe> <state fixture tool> <close-window tool> <registry tool>
#        <data folder> <settings.png> <clock-matrix.png> [skin]
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 probe=$2 fixture=$3 close_window=$4 registry=$5 data_folder=$6 settings_shot=$7 matrix_shot=$8
skin=${9:-}
home=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
start_in_fresh_home "$data_folder" "$registry"
if [ -n "$skin" ]; then
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="Skin" val="%s"/>\n</PROPERTIES>\n' \
        "$skin" > "$home/data/Pelox KVT0 Settings.xml"
fi

"$probe" "$home/data" > "$home/layout.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")
read -r _ _ settings_x settings_y settings_w settings_h < <(grep '^button settings ' "$home/layout.txt")

"$close_window" --intern
"$program" > "$home/program.log" 2>&1 &
pid=$!

locate_editor "$editor_width" "$editor_height" "$home/program.log"
sleep 1 # the first paint and the editor's first timer tick

# find_window <title>: waits (10 s at most) for a window of that title and sets win_x, win_y, win_w, win_h to
# its client area on the screen.
find_window() {
    local title=$1 id= geometry=
    for _ in $(seq 1 100); do
        id=$(awk -v t="\"$title\"" 'index ($0, t) { print $1; exit }' <<< "$(window_tree)")
        if [ -n "$id" ] && geometry=$(xwininfo -id "$id" 2>/dev/null); then
            win_w=$(awk '/Width:/ { print $2 }' <<< "$geometry")
            win_h=$(awk '/Height:/ { print $2 }' <<< "$geometry")
            win_x=$(awk '/Absolute upper-left X/ { print $4 }' <<< "$geometry")
            win_y=$(awk '/Absolute upper-left Y/ { print $4 }' <<< "$geometry")
            [ "$win_w" -gt 50 ] && return 0
        fi
        sleep 0.1
    done
    echo "no window \"$title\" appeared"
    cat "$home/program.log"
    return 1
}

# The settings panel's top-left corner on the screen: its first pixel of the panel's own background colour
# inside the "Global Settings" window.
locate_panel() {
    find_window "Global Settings"
    sleep 0.5 # its first paint
    import -window root "$home/shot.png"
    read -r panel_x panel_y < <(first_pixel_of "$home/shot.png" "${win_w}x${win_h}+${win_x}+${win_y}" "#323E44")
    [ -n "${panel_y:-}" ] || { echo "no settings panel inside the window"; return 1; }
    panel_x=$((win_x + panel_x)) panel_y=$((win_y + panel_y))
    echo "settings window ${win_w}x$win_h at $win_x,$win_y; panel at $panel_x,$panel_y"
}

# click_until_gone <x> <y> <title>: clicks a button that closes the window of that title, again when the window
# is still there after 3 s (on a loaded machine a click can reach a modal window before it takes clicks).
click_until_gone() {
    for _ in 1 2 3; do
        xdotool mousemove --sync "$1" "$2" click 1
        for _ in $(seq 1 30); do
            grep -qF "\"$3\"" <<< "$(window_tree)" || return 0
            sleep 0.1
        done
    done
    echo "the window \"$3\" did not close"
    return 1
}

# click_at <x> <y>
click_at() {
    xdotool mousemove --sync "$1" "$2" click 1
    sleep 0.6
}

open_settings() {
    click_at $((editor_x + settings_x + settings_w / 2)) $((editor_y + settings_y + settings_h / 2))
    locate_panel
}

# 1. The tempo typed into the "BPM" prompt, then OK (Return) on the settings window.
open_settings
click_at $((panel_x + 214 + 36)) $((panel_y + 110 + 12)) # the "BPM" button
find_window "Internal BPM"
sleep 0.3
# The prompt's "Value" editor lies across the window below the title (the framework's alert layout).
click_at $((win_x + win_w / 2)) $((win_y + 70))
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 50 "142"
sleep 0.2
xdotool key Return
wait_gone "Internal BPM"
sleep 0.5
expected_style=4 # the processor's default, "E"
if [ -n "$skin" ]; then
    click_at $((panel_x + 184 + 23)) $((panel_y + 359 + 12)) # the divider style button: "E" becomes "F"
    sleep 0.5
    locate_panel
    expected_style=5
fi
import -window root "$settings_shot"
xdotool key Return
wait_gone "Global Settings"

# 2. "Edit Clock Matrix": the matrix window opens about half a second after the settings window closed.
open_settings
click_until_gone $((panel_x + 80 + 80)) $((panel_y + 8 + 12)) "Global Settings"
find_window "Clock Tick Matrix"
matrix_x=$win_x matrix_y=$win_y
echo "clock matrix ${win_w}x$win_h at $matrix_x,$matrix_y"
sleep 0.5
click_at $((matrix_x + 460)) $((matrix_y + 320)) # the first release only dismisses the help

# The centre of a tick's cell on the screen (64 cells of 12 x 36 a row, 14 and 38 pixels apart, from 14,14).
tick_point() {
    echo "$((matrix_x + 14 + 14 * ($1 % 64) + 6)) $((matrix_y + 14 + 38 * ($1 / 64) + 18))"
}

# Tick 80 (row 1) dragged onto tick 88: hovered first, so the drag takes it.
read -r from_x from_y < <(tick_point 80)
read -r to_x to_y < <(tick_point 88)
xdotool mousemove --sync "$from_x" "$from_y"
sleep 0.3
xdotool mousemove --sync $((from_x + 1)) "$from_y"
sleep 0.3
xdotool mousedown 1
for part in 1 2 3 4; do
    sleep 0.05
    xdotool mousemove --sync $((from_x + (to_x - from_x) * part / 4)) "$to_y"
done
sleep 0.1
xdotool mouseup 1
sleep 0.3
xdotool mousemove --sync $((matrix_x + 460)) $((matrix_y + 326)) # off the cells, so no tick is highlighted
sleep 0.5
import -window root "$matrix_shot"

"$close_window" "Clock Tick Matrix"
wait_gone "Clock Tick Matrix"

quit_program "$close_window" "$pid" "$home/program.log"
pid=

"$fixture" clock "$HOME/.config/Pelox KVT0.settings" > "$home/clock.txt"
cat "$home/clock.txt"

expected_ticks="ticks"
for tick in $(seq 0 16 496); do
    [ "$tick" -eq 80 ] && tick=88
    expected_ticks="$expected_ticks $tick"
done

status=0
grep -qx "bpm 142" "$home/clock.txt" || { echo "the typed tempo was not saved"; status=1; }
grep -qx "$expected_ticks" "$home/clock.txt" || { echo "expected '$expected_ticks'"; status=1; }
grep -qx "dividerStyle $expected_style" "$home/clock.txt" || { echo "expected divider style $expected_style"; status=1; }
[ "$status" -eq 0 ] && echo "the saved tempo, divider style and clock ticks are the ones typed, clicked and dragged"
exit "$status"
