#!/usr/bin/env bash
# The full-screen window and a flash window in the real program: a JACK server with the dummy driver, the
# standalone program on a copy of the bundled data folder with a saved session in full-screen mode (kick on every
# quarter of track 1, internal tempo 120) that holds one flash window following track 1. Checks that the
# full-screen window covers the screen, that its "X" is refused while the sequencer plays (Play clicked in it) and
# served once it stops, that the panel's "Open Interface" brings it back and its "Fullscreen" toggle leaves
# full-screen mode, that Play clicked in the editor lights the flash window at the hits, and that the flash window
# and editor mode come back from the state saved at quit. (The flash window is checked in editor mode: twm keeps
# no window above the full-screen window, which comes to the front.)
# Usage: standalone_windows.sh <program> <grid probe> <state fixture tool> <close-window tool> <registry tool>
#        <data folder> <screenshot folder>
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 probe=$2 fixture=$3 close_window=$4 registry=$5 data_folder=$6 screenshots=$7
flash_x=40 flash_y=640 flash_width=400 flash_height=300 # where the session puts the flash window
panel_width=400 panel_height=200                        # the editor in full-screen mode
open_x=120 open_y=80 open_width=160 open_height=40         # the panel's "Open Interface"
toggle_x=156 toggle_y=122 toggle_width=120 toggle_height=40 # the panel's "Fullscreen" toggle

home=$(mktemp -d)
pid= jack_pid=
trap stop_and_clean_up EXIT
start_in_fresh_home "$data_folder" "$registry"
settings="$HOME/.config/Pelox KVT0.settings"
"$fixture" windows-session "$settings"

start_jack_server pelox-windows 48000 1024 "$home/jackd.log"

read -r screen_width screen_height < <(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
"$probe" "$home/data" --full-screen "$screen_width" "$screen_height" > "$home/full-screen.txt"

status=0
check() { "$@" || status=1; }

"$close_window" --intern
"$program" > "$home/program.log" 2>&1 &
pid=$!

# Full-screen mode from the saved state: the window covers the screen (a window manager that frames it leaves at
# most its own frame uncovered).
full_width_min=$((screen_width * 9 / 10))
read -r full_id full_x full_y full_width full_height < <(wait_for_window "Pelox KVT0" "$full_width_min")
echo "full-screen window ${full_width}x$full_height at $full_x,$full_y on a ${screen_width}x$screen_height screen"
covers() {
    [ "$full_x" -le 0 ] && [ "$full_y" -le 40 ] && [ $((full_x + full_width)) -ge "$screen_width" ] \
        && [ $((full_y + full_height)) -ge "$screen_height" ] \
        || { echo "the full-screen window does not cover the screen"; return 1; }
}
check covers
# Play is served by the audio thread: until the program's JACK client runs, a click on Play starts nothing yet.
wait_for_program_outputs "$home/program.log"
import -window root "$screenshots/screenshot-fullscreen.png"

read -r play_x play_y < <(layout_centre "$home/full-screen.txt" button play)
read -r close_x close_y < <(layout_centre "$home/full-screen.txt" button close)

# click_full_screen <x> <y> [command...]: a click in the full-screen window, read right before the click.
click_full_screen() {
    local x=$1 y=$2
    shift 2
    if [ $# -eq 0 ]; then
        click_in "Pelox KVT0" "$full_width_min" "" "$x" "$y"
    else
        click_in_until "Pelox KVT0" "$full_width_min" "" "$x" "$y" "$@"
    fi
}
# "X" while playing: refused, the window stays and says why.
click_full_screen "$play_x" "$play_y"
click_full_screen "$close_x" "$close_y"
if full_screen_window_exists; then
    echo "close refused while playing"
else
    echo "the full-screen window closed while the sequencer played"
    status=1
fi
import -window root "$screenshots/screenshot-fullscreen-refused.png"

# Stopped: "X" closes the window at the editor's next tick; the panel stays.
click_full_screen "$play_x" "$play_y"
click_full_screen "$close_x" "$close_y" full_screen_window_gone \
    || { echo "the full-screen window did not close while stopped"; status=1; }

# The panel's "Open Interface" brings a new full-screen window over the screen; its "X" closes it again.
locate_editor "$panel_width" "$panel_height" "$home/program.log"
# The panel is painted again once the window above it has gone: black at its corner.
panel_painted() {
    [ "$(window_pixel "Pelox KVT0" "$editor_low" "$editor_high" $((editor_dx + 20)) $((editor_dy + 20)))" = "#000000" ]
}
deadline=$((SECONDS + window_wait_seconds))
until panel_painted || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.2; done
import -window root "$screenshots/screenshot-fullscreen-panel.png"
panel_painted || { echo "the panel was not painted again after the window above it went"; status=1; }
click_editor $((open_x + open_width / 2)) $((open_y + open_height / 2)) full_screen_window_exists \
    || { echo "\"Open Interface\" brought no full-screen window"; exit 1; }
read -r full_id full_x full_y full_width full_height < <(wait_for_window "Pelox KVT0" "$full_width_min")
echo "reopened full-screen window ${full_width}x$full_height at $full_x,$full_y"
check covers
click_full_screen "$close_x" "$close_y" full_screen_window_gone \
    || { echo "the reopened full-screen window did not close"; status=1; }

# The panel's "Fullscreen" toggle leaves full-screen mode: the interface comes back into the program's window,
# which the editor sizes to at least 800 x 600 and no less than its smallest size.
read -r _ minimum_width minimum_height < <(grep '^minimum ' "$home/full-screen.txt")
rebuilt_width=$((minimum_width > 800 ? minimum_width : 800))
rebuilt_height=$((minimum_height > 600 ? minimum_height : 600))
editor_window_grown() { window_line "Pelox KVT0" "$rebuilt_width" $((rebuilt_width + 40)) > /dev/null; }
click_editor $((toggle_x + toggle_width / 2)) $((toggle_y + toggle_height / 2)) editor_window_grown \
    || { echo "the \"Fullscreen\" toggle did not bring the interface into the editor"; exit 1; }
locate_editor "$rebuilt_width" "$rebuilt_height" "$home/program.log"
full_screen_window_exists && { echo "the full-screen window came back"; status=1; }
# Grown from the small panel, the window is brought back onto the 1920 x 1080 screen where the program placed
# it.
read -r placed_x placed_y placed_width placed_height \
    < <(placed_bounds "$(window_line "Pelox KVT0" "$editor_low" "$editor_high" | cut -d ' ' -f 1)")
echo "the program placed its window (${placed_width}x$placed_height) at $placed_x,$placed_y"
[ $((placed_x + placed_width)) -le 1920 ] && [ $((placed_y + placed_height)) -le 1080 ] \
    || { echo "the program's window reaches past the screen"; status=1; }
"$probe" "$home/data" --size "$rebuilt_width" "$rebuilt_height" > "$home/editor.txt"

# Play in the editor: the kick on every quarter lights the flash window (its help text goes with the first flash).
# A flash lasts 100 ms of every beat: one pixel of the flash window, wherever it is, is read again and again until
# one read falls on a flash (60 s at most).
read -r play_x play_y < <(layout_centre "$home/editor.txt" button play)
click_editor "$play_x" "$play_y"
lit=no
deadline=$((SECONDS + window_wait_seconds))
while [ "$SECONDS" -lt "$deadline" ]; do
    if [ "$(window_pixel "Pelox KVT0 Flash Window" 100 "" $((flash_width / 2)) $((flash_height / 2)))" = "#FF0000" ]; then
        lit=yes
        import -window root "$screenshots/screenshot-flash.png"
        break
    fi
done
echo "flash window lit at a hit: $lit"
[ "$lit" = yes ] || { status=1; import -window root "$screenshots/screenshot-flash.png"; }
click_editor "$play_x" "$play_y"
# Where the flash window is now, which the state saved at quit must hold (a window manager's frame and the
# program's own placing can have moved it since the start).
read -r _ flash_x flash_y flash_width flash_height < <(window_line "Pelox KVT0 Flash Window" 100)
echo "flash window ${flash_width}x$flash_height at $flash_x,$flash_y at quit"

quit_program "$close_window" "$pid" "$home/program.log"
pid=
"$fixture" flash-windows "$settings" | tee "$home/saved-windows.txt"
grep -q "^fullscreen 0$" "$home/saved-windows.txt" || { echo "full-screen mode was saved on"; status=1; }
grep -q "^flash 0 100 0 $flash_x $flash_y $flash_width $flash_height$" "$home/saved-windows.txt" \
    || { echo "the flash window was not saved as it was"; status=1; }

# Restarted: editor mode, and the flash window back where it was.
"$program" > "$home/program-restarted.log" 2>&1 &
pid=$!
wait_for_window "Pelox KVT0 Flash Window" 100 > /dev/null || status=1
# Placed where it was saved: the window can show before the restored session has placed it, so its place is
# read until it is the saved one (the window wait at most).
flash_restored() {
    read -r restored_x restored_y restored_width restored_height \
        < <(placed_bounds "$(window_line "Pelox KVT0 Flash Window" 100 | cut -d ' ' -f 1)") || return 1
    [ "$restored_x" = "$flash_x" ] && [ "$restored_y" = "$flash_y" ] && [ "$restored_width" = "$flash_width" ] \
        && [ "$restored_height" = "$flash_height" ]
}
restored_x= restored_y= restored_width= restored_height=
deadline=$((SECONDS + window_wait_seconds))
flash_restored || echo "the restored flash window first showed ${restored_width:-?}x${restored_height:-?} at" \
    "${restored_x:-?},${restored_y:-?}"
until flash_restored || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.2; done
echo "restored flash window ${restored_width:-?}x${restored_height:-?} at ${restored_x:-?},${restored_y:-?}"
flash_restored || { echo "the flash window was not restored"; status=1; }
# In editor mode the program's window takes the editor's size (in full-screen mode it would be the small panel
# beside a window over the whole screen).
editor_mode_shown() { window_line "Pelox KVT0" 800 $((full_width_min - 1)) > /dev/null; }
deadline=$((SECONDS + window_wait_seconds))
until editor_mode_shown || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.2; done
editor_mode_shown || { echo "the program did not come back in editor mode"; status=1; }
full_screen_window_exists && { echo "full-screen mode came back after it was left"; status=1; }
quit_program "$close_window" "$pid" "$home/program-restarted.log"
pid=

[ "$status" -eq 0 ] && echo "full-screen and flash windows behaved in the real program"
exit "$status"
