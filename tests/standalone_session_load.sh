#!/usr/bin/env bash
# A session of many long sounds loads behind a window that answers: the program starts on a session of 8 tracks
# naming 25 stereo files of 10 s each (200 sounds), with a JACK server running. While the window's box counts the
# sounds loading, a step cell is clicked with a real pointer event and must light up while the box is still
# there; the box must then go once all sounds have loaded, and the clicked cell must be in the saved session.
# Usage: standalone_session_load.sh <program> <grid probe> <state fixture tool> <close-window tool> <registry tool>
#        <data folder> <screenshot prefix>
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 probe=$2 fixture=$3 close_window=$4 registry=$5 data_folder=$6 screenshot=$7
bar_colour='#3A5FCD' # the box's progress bar (ui/sounds/SoundLoadStatus.cpp)
clicked_step=2

home=$(mktemp -d)
pid= jack_pid=
trap stop_and_clean_up EXIT
start_in_fresh_home "$data_folder" "$registry"
"$fixture" many-sounds-session "$HOME/.config/Pelox KVT0.settings" "$home/sounds" 8 25 10
start_jack_server pelox-session-load 48000 1024 "$home/jackd.log"

"$probe" "$home/data" > "$home/layout.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")
read -r _ box_x box_y box_w box_h < <(grep '^status ' "$home/layout.txt")
bar_x=$((box_x + 8)) bar_y=$((box_y + box_h - 5))

"$close_window" --intern
"$program" > "$home/program.log" 2>&1 &
pid=$!
locate_editor "$editor_width" "$editor_height" "$home/program.log"
wait_for_editor_paint

window_id() { window_line "Pelox KVT0" "$editor_low" "$editor_high" | cut -d ' ' -f 1; }
bar_shown() { [ "$(pixel_of_window "$(window_id)" $((editor_dx + bar_x)) $((editor_dy + bar_y)))" = "$bar_colour" ]; }

deadline=$((SECONDS + window_wait_seconds))
until bar_shown; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "the box counting the sounds never showed"; cat "$home/program.log"; exit 1; }
    sleep 0.2
done
import -window root "$screenshot-loading.png"

read -r cell_x cell_y < <(layout_centre "$home/layout.txt" cell 0 "$clicked_step")
before=$(pixel_of_window "$(window_id)" $((editor_dx + cell_x)) $((editor_dy + cell_y)))
click_editor "$cell_x" "$cell_y"
cell_changed() { [ "$(pixel_of_window "$(window_id)" $((editor_dx + cell_x)) $((editor_dy + cell_y)))" != "$before" ]; }
deadline=$((SECONDS + 5))
until cell_changed; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "the clicked cell did not light up within 5 s during the load"; exit 1; }
    sleep 0.1
done
bar_shown || { echo "the sounds had all loaded before the click was answered: the load was too short to show it"; exit 1; }
echo "the clicked cell lit up while the sounds were loading"

deadline=$((SECONDS + 600))
while bar_shown; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "the sounds did not finish loading in 600 s"; exit 1; }
    sleep 1
done
import -window root "$screenshot-loaded.png"
quit_program "$close_window" "$pid" "$home/program.log"
pid=

"$fixture" steps "$HOME/.config/Pelox KVT0.settings" > "$home/steps.txt"
status=0
expect_saved_row "$home/steps.txt" 0 "127 0 127 0 127 0 0 0 127 0 0 0 127 0 0 0 | 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0" || status=1
exit "$status"
