#!/usr/bin/env bash
# Every window stays where it was put, under the window manager the test runs with (twm, which draws title bars
# and publishes no frame sizes, or openbox): five starts of the program on a copy of the bundled data folder,
# each checked to open the main window where the last one left it (the first where the program centres it) and
# to save that place; in the first and the last start, the window kept in place through the framework's repaint
# after a few idle seconds and pointer moves over it. In the last start the sound panel, the settings window and the help box are
# opened in turn, each kept in place while the focus goes to the main window and back, idle time included.
# A window may be seen elsewhere for one reading (a manager that moves it as it repaints, and the program that
# puts it straight back); one seen elsewhere twice in a row has moved.
# Usage: standalone_window_places.sh <program> <grid probe> <state fixture tool> <close-window tool>
#        <registry tool> <data folder> <screenshot prefix>
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 probe=$2 fixture=$3 close_window=$4 registry=$5 data_folder=$6 shots=$7
starts=5
idle_seconds=4 # longer than the framework waits before it drops a window's image (its next paint sets the bounds)
home=$(mktemp -d)
pid= jack_pid= status=1
trap stop_and_clean_up EXIT
start_in_fresh_home "$data_folder" "$registry"
settings="$HOME/.config/Pelox KVT0.settings"
"$fixture" session "$settings"
"$probe" "$home/data" > "$home/layout.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")

fail() {
    echo "[$SECONDS s] $1"
    import -window root "$shots-failure.png" 2>/dev/null || true
    grep '"Pelox\|"Global\|"Sound' <<< "$(window_tree)" || true
    cat "$home/program.log"
    exit 1
}

# place_of <title>: "<x> <y>" of the window of that title (the main window: the one of the editor's width), read
# by its id once found (a walk of the whole window tree is slow on a loaded machine).
declare -A window_ids
place_of() {
    local id=${window_ids[$1]:-} place
    if [ -n "$id" ] && place=$(xwininfo -id "$id" 2>/dev/null \
        | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { if (y != "") print x, y }') \
        && [ -n "$place" ]; then
        echo "$place"
        return 0
    fi
    if [ "$1" = "Pelox KVT0" ]; then
        id=$(window_line "$1" "$editor_low" "$editor_high" | cut -d ' ' -f 1) || return 1
    else
        id=$(window_line "$1" 100 | cut -d ' ' -f 1) || return 1
    fi
    window_ids[$1]=$id
    place_of "$1"
}

# settled_place <title>: the window's place once it has been the same for a whole second (window_wait_seconds at
# most): a manager places a new window a moment after it shows.
settled_place() {
    local now previous= same=0 deadline=$((SECONDS + window_wait_seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        now=$(place_of "$1") || now=
        if [ -n "$now" ] && [ "$now" = "$previous" ]; then
            same=$((same + 1))
            [ "$same" -ge 10 ] && { echo "$now"; return 0; }
        else
            same=0 previous=$now
        fi
        sleep 0.1
    done
    return 1
}

# stays_at <title> <place> <what happened>: the window read ten times a second for a second; fails when it is
# elsewhere twice in a row, or at the end.
stays_at() {
    local now away=0
    for _ in $(seq 1 10); do
        now=$(place_of "$1") || now=gone
        if [ "$now" = "$2" ]; then away=0; else away=$((away + 1)); fi
        [ "$away" -ge 2 ] && fail "after $3, \"$1\" moved from $2 to $now"
        sleep 0.1
    done
    [ "$away" -eq 0 ] || fail "after $3, \"$1\" moved from $2 to $now"
}

# pointer_moves <title> <place>: the pointer moved across the window in five steps, after idle time.
pointer_moves() {
    local x y w h step
    read -r _ x y w h < <(window_line "$1" 100)
    sleep "$idle_seconds"
    for step in 1 2 3 4 5; do
        xdotool mousemove --sync $((x + w * step / 6)) $((y + h / 3))
        sleep 0.2
    done
    stays_at "$1" "$2" "idle time and pointer moves"
}

# focus_changes <title> <place>: twice, the focus to the main window (a click in its title bar: while a
# dialog is open, the program brings the dialog back to the front) and back to the dialog (a click on its top
# edge), idle time before the last one.
focus_changes() {
    local round
    for round in 1 2; do
        [ "$round" -eq 2 ] && sleep "$idle_seconds"
        aim_at "Pelox KVT0" "$editor_low" "$editor_high" $((editor_width / 2)) 8 && xdotool click 1
        sleep 0.5
        stays_at "$1" "$2" "a click on the main window"
        aim_at "$1" 100 "" 40 3 && xdotool click 1
        sleep 0.5
        stays_at "$1" "$2" "a click on the dialog"
    done
}

previous_place=
for start in $(seq 1 "$starts"); do
    "$close_window" --intern
    "$program" > "$home/program.log" 2>&1 &
    pid=$!
    window_ids=()
    locate_editor "$editor_width" "$editor_height" "$home/program.log" > /dev/null
    wait_for_editor_paint
    place=$(settled_place "Pelox KVT0") || fail "start $start: the main window did not settle"
    echo "[$SECONDS s] start $start: the main window at $place"
    [ -z "$previous_place" ] || [ "$place" = "$previous_place" ] \
        || fail "start $start: the main window opened at $place, the last start left it at $previous_place"
    if [ "$start" -eq 1 ] || [ "$start" -eq "$starts" ]; then pointer_moves "Pelox KVT0" "$place"; fi

    if [ "$start" -eq "$starts" ]; then
        # The sound panel of track 1, closed with its Close button.
        read -r x y < <(layout_centre "$home/layout.txt" sound 0)
        click_editor "$x" "$y" window_shown "Sound Settings" || fail "the sound panel did not open"
        panel=$(settled_place "Sound Settings") || fail "the sound panel did not settle"
        echo "[$SECONDS s] the sound panel at $panel"
        focus_changes "Sound Settings" "$panel"
        echo "[$SECONDS s] the sound panel kept its place"
        stays_at "Pelox KVT0" "$place" "the sound panel"
        import -window root "$shots-sound-panel.png"
        read -r _ _ _ w h < <(window_line "Sound Settings" 100)
        click_in_until "Sound Settings" 100 "" $((w / 2)) $((h - 45)) window_gone "Sound Settings" \
            || fail "the sound panel's Close button did not close it"

        # The settings window, closed with OK.
        read -r x y < <(layout_centre "$home/layout.txt" button settings)
        click_editor "$x" "$y" window_shown "Global Settings" || fail "the settings window did not open"
        settings_place=$(settled_place "Global Settings") || fail "the settings window did not settle"
        echo "[$SECONDS s] the settings window at $settings_place"
        focus_changes "Global Settings" "$settings_place"
        press_settings_ok || fail "the settings window did not close"

        # The help box, closed with Escape.
        read -r x y < <(layout_centre "$home/layout.txt" button help)
        click_editor "$x" "$y" window_shown "Pelox KVT0 Help" || fail "the help did not open"
        help_place=$(settled_place "Pelox KVT0 Help") || fail "the help did not settle"
        echo "[$SECONDS s] the help at $help_place"
        focus_changes "Pelox KVT0 Help" "$help_place"
        key_until Escape "Pelox KVT0 Help" window_gone "Pelox KVT0 Help" || fail "the help did not close"
        stays_at "Pelox KVT0" "$place" "the dialogs"
    fi

    quit_program "$close_window" "$pid" "$home/program.log"
    pid=
    saved=$(grep -o '"window[XY]" val="[-0-9]*"' "$settings" | sed 's/.*val="\(.*\)"/\1/' | tr '\n' ' ')
    [ "${saved% }" = "$place" ] || fail "start $start: the window was at $place, saved as ${saved:-nothing}"
    previous_place=$place
done
status=0
echo "the main window kept its place over $starts starts, and each window through focus changes and idle time"
