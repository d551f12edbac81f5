#!/usr/bin/env bash
# The step grid used as a person uses it: starts the standalone program on a copy of the bundled data folder,
# edits steps with real pointer events (xdotool) at the cells' positions that the layout function gives, keeps a
# screenshot of the edited grid, quits through the window's close request and checks the step bytes of the
# state the program saved.
# Usage: standalone_grid_edit.sh <program> <grid probe> <state fixture tool> <close-window tool> <registry tool>
#        <data folder> <out.png>
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 probe=$2 fixture=$3 close_window=$4 registry=$5 data_folder=$6 screenshot=$7
home=$(mktemp -d)
pid=
trap 'stop_processes "$pid"; rm -rf "$home"' EXIT
start_in_fresh_home "$data_folder" "$registry"

# Where the cells are, in the editor's coordinates, from the same layout the program uses.
"$probe" "$home/data" > "$home/grid.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/grid.txt")
read -r _ corner_zone move_y_range _ < <(grep '^zones ' "$home/grid.txt")

"$close_window" --intern
"$program" > "$home/program.log" 2>&1 &
pid=$!

locate_editor "$editor_width" "$editor_height" "$home/program.log"
wait_for_editor_paint

# A point of a cell in the editor: x and y given as fractions (in thousandths) of the cell, or, with a leading
# "+", as pixels from its left or top edge.
cell_point() {
    local track=$1 step=$2 fx=$3 fy=$4
    read -r _ _ _ cx cy cw ch < <(awk -v t="$track" -v s="$step" '$1 == "cell" && $2 == t && $3 == s' "$home/grid.txt")
    [ -n "${cw:-}" ] || { echo "cell $track,$step is not placed" >&2; return 1; }
    local px py
    if [[ $fx == +* ]]; then px=$((cx + ${fx#+})); else px=$((cx + cw * fx / 1000)); fi
    if [[ $fy == +* ]]; then py=$((cy + ${fy#+})); else py=$((cy + ch * fy / 1000)); fi
    echo "$px $py"
}

# A click in the middle of a cell, the window read right before it.
click_cell() {
    read -r x y < <(cell_point "$1" "$2" 500 500)
    click_editor "$x" "$y"
}

# Presses at a point of a cell (its window read right before), moves the pointer by dy on the screen in a few
# steps, and releases. The gesture's length is the pointer's travel on the screen, whether or not the window moves
# meanwhile.
drag_cell() {
    local track=$1 step=$2 fx=$3 fy=$4 dy=$5
    read -r x y < <(cell_point "$track" "$step" "$fx" "$fy")
    editor_point "$x" "$y"
    xdotool mousedown 1
    for part in 1 2 3 4; do
        sleep 0.05
        xdotool mousemove --sync "$aim_x" "$((aim_y + dy * part / 4))"
    done
    sleep 0.1
    xdotool mouseup 1
    sleep 0.6 # longer than a double click's interval: the next press is a press of its own
}

# Track 1, step 1: one click turns the first half on. Track 2, step 3: two clicks turn both halves on.
click_cell 0 0
click_cell 1 2
click_cell 1 2
# Track 3, step 5: a press in the cell's left zone dragged 60 pixels up raises the first half to 60.
drag_cell 2 4 "+$((corner_zone / 2))" 500 -60
# Track 4, step 9: a press in the middle dragged down between four and five times the gesture distance turns
# the first half of every step from there to the row's end on.
drag_cell 3 8 500 500 $((move_y_range * 9 / 2))

sleep 0.3
import -window root "$screenshot"

quit_program "$close_window" "$pid" "$home/program.log"
pid=

"$fixture" steps "$HOME/.config/Pelox KVT0.settings" > "$home/steps.txt"
cat "$home/steps.txt"

zeros="0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
status=0
expect_saved_row "$home/steps.txt" 0 "127 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 | $zeros" || status=1
expect_saved_row "$home/steps.txt" 1 "0 0 127 0 0 0 0 0 0 0 0 0 0 0 0 0 | 0 0 127 0 0 0 0 0 0 0 0 0 0 0 0 0" || status=1
expect_saved_row "$home/steps.txt" 2 "0 0 0 0 60 0 0 0 0 0 0 0 0 0 0 0 | $zeros" || status=1
expect_saved_row "$home/steps.txt" 3 "0 0 0 0 0 0 0 0 127 127 127 127 127 127 127 127 | $zeros" || status=1
for track in 4 5 6 7; do
    expect_saved_row "$home/steps.txt" "$track" "$zeros | $zeros" || status=1
done
[ "$status" -eq 0 ] && echo "the saved steps are the ones the pointer wrote"
exit "$status"
