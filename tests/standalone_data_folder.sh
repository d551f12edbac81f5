#!/usr/bin/env bash
# The data folder chosen as a person does on a first start, with the small window near the screen's bottom-right
# corner: the program starts in a fresh home with no data folder set, its window is moved near that corner, the
# "Click here to find the location of the Data folder" message is clicked, and in the framework's folder chooser
# the copied data folder's path is typed and the chooser's button pressed. Checks that the window grown to the
# editor's full size lies wholly on the screen, the window manager's frame and title bar included, and is painted
# whole, and that the program quits on one close request, with the chosen folder kept in its registry. Keeps
# screenshots of the chooser and of the grown window.
# Usage: standalone_data_folder.sh <program> <grid probe> <state fixture tool (unused)> <close-window tool>
#        <registry tool> <data folder> <screenshot prefix>
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 probe=$2 close_window=$4 registry=$5 data_folder=$6 shots=$7
home=$(mktemp -d)
pid= status=1
cleanup() {
    stop_processes "$pid"
    [ "$status" -eq 0 ] && rm -rf "$home" || echo "files kept in $home"
}
trap cleanup EXIT

export HOME=$home
mkdir -p "$HOME/.config"
cp -r "$data_folder" "$home/data"
# A fresh home has no registry: no data folder is set (the registry tool is asked only to read it).
[ -z "$("$registry" get)" ] || { echo "a fresh home's registry holds a data folder"; exit 1; }

# The editor's full size on this data folder (the default skin).
"$probe" "$home/data" > "$home/layout.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")

read -r screen_width screen_height < <(xwininfo -root |
    awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
title="Pelox KVT0"
chooser_title="Pelox KVT0 Data Folder"

fail() {
    echo "$1"
    import -window root "$shots-failure.png" 2>/dev/null || true
    echo "the program's windows:"
    grep '"Pelox KVT0' <<< "$(window_tree)" || true
    cat "$home/program.log"
    exit 1
}

# geometry_of <id>: "<x> <y> <width> <height> <border>" of a window, x and y at its outer corner on the screen
# (as xwininfo gives them) and the size inside its border; nothing when the window is gone.
geometry_of() {
    { xwininfo -id "$1" 2>/dev/null || true; } |
        awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 }
             /Height:/ { h = $2 } /Border width:/ { b = $3 } END { if (w > 0) print x, y, w, h, b }'
}

# frame_of <id>: the window's ancestor that is a child of the root window: the window manager's frame (the
# window itself when it is not framed); nothing when the window is gone.
frame_of() {
    local id=$1 parent root
    for _ in $(seq 1 16); do
        read -r root parent < <({ xwininfo -children -id "$id" 2>/dev/null || true; } |
            awk '/Root window id:/ { r = $4 } /Parent window id:/ { p = $4 } END { print r, p }')
        [ -n "$parent" ] || return 0
        [ "$parent" = "$root" ] && { echo "$id"; return 0; }
        id=$parent
    done
}

# main_window: the id of the program's main window (by its exact title), or nothing.
main_window() {
    awk -v title="\"$title\": " 'index ($0, title) { print $1; exit }' <<< "$(window_tree)"
}

# read_main_window: sets window (the id), client_x/y/w/h (the window itself) and frame_x/y/w/h (the frame with
# its border: the whole box the window takes on the screen). Fails while the window is missing or not framed.
read_main_window() {
    local frame b
    window=$(main_window)
    [ -n "$window" ] || return 1
    read -r client_x client_y client_w client_h _ < <(geometry_of "$window") || return 1
    frame=$(frame_of "$window")
    [ -n "$frame" ] && [ "$frame" != "$window" ] || return 1
    read -r frame_x frame_y frame_w frame_h b < <(geometry_of "$frame") || return 1
    frame_w=$((frame_w + 2 * b)) frame_h=$((frame_h + 2 * b))
}

describe_main_window() {
    echo "window ${client_w}x$client_h at $client_x,$client_y; its frame ${frame_w}x$frame_h at $frame_x,$frame_y" \
        "(right edge $((frame_x + frame_w)), bottom edge $((frame_y + frame_h)), screen ${screen_width}x$screen_height)"
}

frame_on_screen() {
    [ "$frame_x" -ge 0 ] && [ "$frame_y" -ge 0 ] && [ $((frame_x + frame_w)) -le "$screen_width" ] &&
        [ $((frame_y + frame_h)) -le "$screen_height" ]
}

# count_near <png> <region WxH+X+Y> <colour RRGGBB>: the pixels of that region near the colour.
count_near() {
    convert "$1" -crop "$2" +repage -fill white -fuzz 12% -opaque "#$3" -fill black +opaque white \
        -format "%[fx:round(mean*w*h)]" info:
}

# message_shown: the main window is framed and shows the data-folder message (its orange-red text).
message_shown() {
    read_main_window || return 1
    import -window root "$home/screen.png"
    [ "$(count_near "$home/screen.png" "${client_w}x$client_h+$client_x+$client_y" FF4500)" -gt 200 ]
}

# pointer_at <x> <y>: the pointer is there.
pointer_at() {
    [ "$(xdotool getmouselocation | awk '{ sub (/x:/, "", $1); sub (/y:/, "", $2); print $1, $2 }')" = "$1 $2" ]
}

# click <x> <y>: a click there, once the pointer has got there (a move with --sync can wait for ever on a loaded
# machine, for a motion it missed).
click() {
    xdotool mousemove "$1" "$2"
    wait_until 5 pointer_at "$1" "$2" || fail "the pointer did not move to $1,$2"
    xdotool click 1
}

# unchanged_for <milliseconds>: the main window (framed) has kept the same geometry, frame included, for that long
# since this was first asked (polled through wait_until; "unchanged_since" is reset before each wait).
unchanged_geometry= unchanged_since=
unchanged_for() {
    read_main_window || return 1
    local now="$client_x $client_y $client_w $client_h $frame_x $frame_y $frame_w $frame_h" clock
    clock=$(date +%s%3N)
    if [ "$now" != "$unchanged_geometry" ] || [ -z "$unchanged_since" ]; then
        unchanged_geometry=$now unchanged_since=$clock
    fi
    [ $((clock - unchanged_since)) -ge "$1" ]
}

"$close_window" --intern
"$program" > "$home/program.log" 2>&1 &
pid=$!

wait_until 30 message_shown || fail "the program's window with the data-folder message did not appear"
describe_main_window
[ "$client_w" -lt "$editor_width" ] || fail "the window is not the small one of a start without a data folder"

# The small window moved near the bottom-right corner, clear of the edges by a margin: asked for its own
# position, which a window manager may take as its frame's; either way it is there once its frame lies within the
# screen, close to the corner.
margin=60 near=150
target_x=$((screen_width - margin - (frame_x + frame_w - client_x)))
target_y=$((screen_height - margin - (frame_y + frame_h - client_y)))
xdotool windowmove "$window" "$target_x" "$target_y"
near_the_corner() {
    read_main_window && frame_on_screen && [ $((frame_x + frame_w)) -ge $((screen_width - near)) ] &&
        [ $((frame_y + frame_h)) -ge $((screen_height - near)) ]
}
wait_until 30 near_the_corner || { describe_main_window; fail "the window did not move near the bottom-right corner"; }
echo "moved near the corner:"
describe_main_window
[ $((frame_x + editor_width)) -gt "$screen_width" ] && [ $((frame_y + editor_height)) -gt "$screen_height" ] ||
    fail "the window is not near enough the corner for the grown editor to pass the screen's edge"

# chooser_window: sets chooser (the id) and chooser_x/y/w/h (its client area, where the framework lays out the
# dialog). Fails while no chooser is shown.
chooser_window() {
    chooser=$(awk -v title="\"$chooser_title\": " 'index ($0, title) { print $1; exit }' <<< "$(window_tree)")
    [ -n "$chooser" ] || return 1
    read -r chooser_x chooser_y chooser_w chooser_h _ < <(geometry_of "$chooser") || return 1
    [ "$chooser_w" -ge 300 ]
}
chooser_gone() { ! chooser_window; }

# The message: a click anywhere on it opens the chooser. A click that arrives while the window is still settling
# may go unheard, so it is repeated (3 times at most) until the chooser shows.
for _ in 1 2 3; do
    read_main_window || fail "the program's window went away"
    click "$((client_x + client_w / 2))" "$((client_y + client_h / 2))"
    wait_until 5 chooser_window && break
done
chooser_window || fail "the folder chooser \"$chooser_title\" did not open"
echo "folder chooser ${chooser_w}x$chooser_h at $chooser_x,$chooser_y"

# The framework's chooser: its "file:" box lies above its buttons, its button ("Open", Return's shortcut) at the
# bottom right, as FileChooserDialogBox lays them out in its window.
file_box_from_bottom=65 button_from_bottom=23 button_from_right=40
file_box_text() {
    chooser_window || return 1
    # The box's left part, where typed text starts, inside its outline.
    import -window root -crop "200x10+$((chooser_x + 50))+$((chooser_y + chooser_h - file_box_from_bottom - 5))" \
        +repage "$home/file-box.png" 2> /dev/null
    convert "$home/file-box.png" -format "%[fx:maxima.g > 0.5 ? 1 : 0]" info:
}
typed_path() { [ "$(file_box_text)" = 1 ]; }

# The path typed into the file box: the chooser may move (the window manager drops it by its title bar as the
# framework sets its bounds), so the box is found again and the path typed again until the box shows it.
[ "$(file_box_text)" = 0 ] || fail "the chooser's file box is not empty, or not where it should be"
for _ in 1 2 3; do
    chooser_window || fail "the folder chooser closed"
    click "$((chooser_x + chooser_w / 2))" "$((chooser_y + chooser_h - file_box_from_bottom))"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$home/data"
    wait_until 3 typed_path && break
    xdotool key --clearmodifiers ctrl+a BackSpace
done
typed_path || fail "the data folder's path could not be typed into the chooser"
import -window root "$shots-chooser.png"

# The chooser's button, pressed until the chooser closes.
for _ in 1 2 3; do
    chooser_window || break
    click "$((chooser_x + chooser_w - button_from_right))" "$((chooser_y + chooser_h - button_from_bottom))"
    wait_until 5 chooser_gone && break
done
chooser_gone || fail "the folder chooser did not close when its button was pressed"

# The window grows to the editor's full size (with the framework's own title bar inside it) and settles: the
# same geometry for two seconds, more than the window manager and the program's corrections take. Then its
# frame must lie within the screen.
grown() {
    read_main_window && [ "$client_w" -ge "$editor_width" ] && [ "$client_h" -gt "$editor_height" ]
}
wait_until 30 grown || { describe_main_window; fail "the window did not grow to the editor's full size"; }
unchanged_since=
wait_until 30 unchanged_for 2000 || { describe_main_window; fail "the grown window does not keep still"; }
import -window root "$shots.png"
echo "grown:"
describe_main_window
frame_on_screen || fail "the grown window does not lie within the screen"
# The framework's title bar at the window's top is painted across its whole width, the part that was off the
# screen before the window was moved back included: a row through it has no black (unpainted) pixel.
unpainted=$(count_near "$shots.png" "$((client_w - 2))x1+$((client_x + 1))+$((client_y + 5))" 000000)
[ "$unpainted" -eq 0 ] || fail "$unpainted pixels of the window's title bar are left unpainted"
[ "$("$registry" get)" = "$home/data/" ] || fail "the chosen data folder is not in the registry"

# One close request from the window manager quits the program, and the data folder stays chosen.
"$close_window" "$title" || fail "no window to close"
program_gone() { ! kill -0 "$pid" 2>/dev/null; }
wait_until 60 program_gone || fail "the program did not quit on one close request"
exit_status=0
wait "$pid" || exit_status=$?
pid=
[ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status"
saved=$("$registry" get)
[ "$saved" = "$home/data/" ] || fail "the registry holds '$saved', not the chosen data folder $home/data/"
echo "the registry keeps the chosen data folder: $saved"

status=0
echo "the grown window lies within the screen, and the program quit on one close request"
