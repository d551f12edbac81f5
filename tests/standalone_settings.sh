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
trap 'stop_processes "$pid"; rm -rf "$home"' EXIT
start_in_fresh_home "$data_folder" "$registry"
choose_skin "$skin"

"$probe" "$home/data" > "$home/layout.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")
read -r _ _ settings_x settings_y settings_w settings_h < <(grep '^button settings ' "$home/layout.txt")

"$close_window" --intern
"$program" > "$home/program.log" 2>&1 &
pid=$!

locate_editor "$editor_width" "$editor_height" "$home/program.log"

open_settings() {
    click_editor $((settings_x + settings_w / 2)) $((settings_y + settings_h / 2)) window_shown "Global Settings" \
        || { echo "the settings window did not open"; return 1; }
    locate_panel || { cat "$home/program.log"; return 1; }
}

# 1. The tempo typed into the "BPM" prompt, then OK clicked on the settings window.
open_settings
click_panel $((214 + 36)) $((110 + 12)) window_shown "Internal BPM" || { echo "the tempo prompt did not open"; exit 1; }
read -r _ _ _ prompt_w _ < <(wait_for_window "Internal BPM" 100)
# The prompt's "Value" editor lies across the window below the title (the framework's alert layout).
click_in "Internal BPM" 100 "" $((prompt_w / 2)) 70
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 50 "142"
key_until Return "Internal BPM" window_gone "Internal BPM" || { echo "the tempo prompt did not close"; exit 1; }
expected_style=4 # the processor's default, "E"
if [ -n "$skin" ]; then
    # The divider style button: "E" becomes "F"; the window closes and a new one opens in its place.
    read -r first_settings _ < <(window_line "Global Settings" 100)
    click_panel $((184 + 23)) $((359 + 12)) window_replaced "Global Settings" "$first_settings" \
        || { echo "the settings window did not open again"; exit 1; }
    locate_panel || { cat "$home/program.log"; exit 1; }
    expected_style=5
fi
import -window root "$settings_shot"
press_settings_ok || exit 1

# 2. "Edit Clock Matrix": the matrix window opens about half a second after the settings window closed.
open_settings
click_panel $((80 + 80)) $((8 + 12)) window_gone "Global Settings" || { echo "the settings window did not close"; exit 1; }
read -r _ _ _ matrix_w matrix_h < <(wait_for_window "Clock Tick Matrix" 100)
echo "clock matrix ${matrix_w}x$matrix_h"
click_in "Clock Tick Matrix" 100 "" 460 320 # the first release only dismisses the help

# The centre of a tick's cell inside the matrix window (64 cells of 12 x 36 a row, 14 and 38 pixels apart, from
# 14,14).
tick_point() {
    echo "$((14 + 14 * ($1 % 64) + 6)) $((14 + 38 * ($1 / 64) + 18))"
}

# Tick 80 (row 1) dragged onto tick 88: hovered first, so the drag takes it. Every step of the drag is aimed at
# the window read afresh.
read -r from_x from_y < <(tick_point 80)
read -r to_x to_y < <(tick_point 88)
aim_at "Clock Tick Matrix" 100 "" "$from_x" "$from_y"
aim_at "Clock Tick Matrix" 100 "" $((from_x + 1)) "$from_y"
xdotool mousedown 1
for part in 1 2 3 4; do
    aim_at "Clock Tick Matrix" 100 "" $((from_x + (to_x - from_x) * part / 4)) "$to_y"
done
xdotool mouseup 1
aim_at "Clock Tick Matrix" 100 "" 460 326 # off the cells, so no tick is highlighted
sleep 0.5 # the repaint for the screenshot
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
