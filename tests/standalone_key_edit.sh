#!/usr/bin/env bash
# The step grid edited from the computer keyboard as a person does it: starts the standalone program on a copy of
# the bundled data folder, clicks into an empty spot of the editor so it has the keyboard focus, sends real key
# events (xdotool) that switch PC key editing on, move the cursor, type values, cycle a step and undo one edit,
# keeps screenshots with the cursor on a track row and on an accent half, quits through the window's close request
# and checks the step bytes of the state the program saved.
# Usage: standalone_key_edit.sh <program> <grid probe> <state fixture tool> <close-window tool> <registry tool>
#        <data folder> <out.png>
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 probe=$2 fixture=$3 close_window=$4 registry=$5 data_folder=$6 screenshot=$7
home=$(mktemp -d)
pid=
trap 'stop_processes "$pid"; rm -rf "$home"' EXIT
start_in_fresh_home "$data_folder" "$registry"

"$probe" "$home/data" > "$home/grid.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/grid.txt")
# The empty corner below the track controls and left of the accent row: a click there changes nothing but gives
# the editor the keyboard focus.
read -r _ _ _ grid_left _ _ _ < <(awk '$1 == "cell" && $2 == 0 && $3 == 0' "$home/grid.txt")
focus_x=$((grid_left / 2))
focus_y=$((editor_height - 40))

"$close_window" --intern
"$program" > "$home/program.log" 2>&1 &
pid=$!

locate_editor "$editor_width" "$editor_height" "$home/program.log"
wait_for_editor_paint

# The window manager gives the keyboard to the window under the pointer, which stays in the editor from here on.
click_editor "$focus_x" "$focus_y"

# Escape: editing on, cursor on track 1, step 1.
#   5           track 1 step 1 gets 70 in its first half; the cursor moves on
#   Right Right 9   track 1 step 4 gets 127
#   Down shift+7    track 2 step 5 gets 98 in both halves (Shift+7 arrives as '&')
#   Return      track 2 step 6 cycles from silent to (127, 0)
#   Down 3 ctrl+z   track 3 step 6 gets 42, taken back at once
#   Down Return Return   track 4 step 7 cycles to (127, 127)
#   Up          leaves the cursor on track 3, step 7, for the screenshot
xdotool key --delay 120 Escape 5 Right Right 9 Down shift+7 Return Down 3 ctrl+z Down Return Return Up

# The status text from the first Escape hides after the editor's show time (2 s); the screenshot shows the grid.
sleep 2.5
import -window root "$screenshot"

# A pattern button clicked with the mouse (next, then back to pattern 1) leaves the keys with the grid: Return then
# cycles track 3 step 7 to (127, 0) instead of clicking the button again.
read -r _ _ next_x next_y next_w next_h < <(grep '^button nextPattern ' "$home/grid.txt")
read -r _ _ prev_x prev_y prev_w prev_h < <(grep '^button previousPattern ' "$home/grid.txt")
click_editor "$((next_x + next_w / 2))" "$((next_y + next_h / 2))"
click_editor "$((prev_x + prev_w / 2))" "$((prev_y + prev_h / 2))"
xdotool key --delay 120 Return

# The accent row, one half at a time:
#   ctrl+End Home   the first half of accent step 1
#   8 4         step 1 gets 112 in its first half, 56 in its second; the cursor moves to step 2
#   Right Delete    the second half of step 2 becomes 0; the cursor moves to the first half of step 3
#   Right       leaves the cursor on the second half of step 3, for the second screenshot
xdotool key --delay 120 ctrl+End Home 8 4 Right Delete Right
sleep 0.5
import -window root "${screenshot%.png}-accent.png"

quit_program "$close_window" "$pid" "$home/program.log"
pid=

"$fixture" steps "$HOME/.config/Pelox KVT0.settings" > "$home/steps.txt"
cat "$home/steps.txt"

zeros="0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
status=0
expect_saved_row "$home/steps.txt" 0 "70 0 0 127 0 0 0 0 0 0 0 0 0 0 0 0 | $zeros" || status=1
expect_saved_row "$home/steps.txt" 1 "0 0 0 0 98 127 0 0 0 0 0 0 0 0 0 0 | 0 0 0 0 98 0 0 0 0 0 0 0 0 0 0 0" || status=1
expect_saved_row "$home/steps.txt" 2 "0 0 0 0 0 0 127 0 0 0 0 0 0 0 0 0 | $zeros" || status=1
expect_saved_row "$home/steps.txt" 3 "0 0 0 0 0 0 127 0 0 0 0 0 0 0 0 0 | 0 0 0 0 0 0 127 0 0 0 0 0 0 0 0 0" || status=1
for track in 4 5 6 7; do
    expect_saved_row "$home/steps.txt" "$track" "$zeros | $zeros" || status=1
done
# The accent row's default levels repeat 127 90 116 82 along the steps.
accent=$(awk '$1 == "accent" { $1 = ""; sub (/^ +/, ""); print }' "$home/steps.txt")
expected_accent="112 90 116 82 127 90 116 82 127 90 116 82 127 90 116 82 | 56 0 116 82 127 90 116 82 127 90 116 82 127 90 116 82"
if [ "$accent" != "$expected_accent" ]; then
    echo "accent row: expected '$expected_accent', saved '$accent'"
    status=1
fi
[ "$status" -eq 0 ] && echo "the saved steps are the ones the keys wrote"
exit "$status"
