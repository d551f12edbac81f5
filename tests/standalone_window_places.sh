#!/usr/bin/env bash
# Every window stays where it was put, under the window manager the test runs with (twm, which draws title bars
# and publishes no frame sizes, or openbox): six starts of the program on a copy of the bundled data folder, each
# checked to open the main window where the last one left it (the first centred on the screen, where the program
# puts it) and to save that place; in the first and the last start, the window kept in place through the
# framework's repaint after a few idle seconds and pointer moves over it. In the fifth start the sound panel, the
# settings window and the help box are opened in turn, each checked to open centred on the main window and kept
# in place while the focus goes to the main window and back, idle time included; then a flash window (a window
# with the manager's own title bar) is opened from the settings window, checked to open centred on the screen and
# to stay there when the settings window closes after idle time, saved at that place, and in the last start
# checked to come back there and stay through idle time, pointer moves and a click that hides its help text. A
# window seen elsewhere even once has moved.
# Usage: standalone_window_places.sh <program> <grid probe> <state fixture tool> <close-window tool>
#        <registry tool> <data folder> <screenshot prefix>
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 probe=$2 fixture=$3 close_window=$4 registry=$5 data_folder=$6 shots=$7
starts=6
dialogs_start=5
flash_title="Pelox KVT0 Flash Window"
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
    flash_id=$(window_line "$flash_title" 100 | cut -d ' ' -f 1) \
        && xprop -id "$flash_id" WM_NORMAL_HINTS _NET_FRAME_EXTENTS 2>/dev/null || true
    # What the manager placed by: its work area, and the main window's size hints and frame as the server holds them.
    xprop -root _NET_WORKAREA 2>/dev/null || true
    [ -z "${window_ids[Pelox KVT0]:-}" ] \
        || xprop -id "${window_ids[Pelox KVT0]}" WM_NORMAL_HINTS _NET_FRAME_EXTENTS _MOTIF_WM_HINTS 2>/dev/null || true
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

# stays_at <title> <place> <what happened>: the window read ten times a second for a second; fails as soon as it
# is seen elsewhere.
stays_at() {
    local now
    for _ in $(seq 1 10); do
        now=$(place_of "$1") || now=gone
        [ "$now" = "$2" ] || fail "after $3, \"$1\" moved from $2 to $now"
        sleep 0.1
    done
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

# main_title_x <title>: how far into the main window a click on its title bar lands clear of the dialog of that
# title and its frame: twm's title bar of a dialog the program puts near the main window's top lies over that
# window's title bar, and a click there goes to twm, not to the program (twm then moves the dialog, holding the
# display until the button comes up, which a test's own button release, queued behind that hold, never does).
# Left of the dialog when there is room, else right of it; the ends of the main window's title bar hold buttons.
main_title_x() {
    local main_x main_width dialog_x dialog_width margin=20 buttons=150
    read -r _ main_x _ main_width _ < <(window_line "Pelox KVT0" "$editor_low" "$editor_high") || return 1
    read -r _ dialog_x _ dialog_width _ < <(window_line "$1" 100) || return 1
    if [ $((dialog_x - margin)) -gt $((main_x + buttons)) ]; then
        echo "$buttons"
    elif [ $((dialog_x + dialog_width + margin)) -lt $((main_x + main_width - buttons)) ]; then
        echo $((dialog_x + dialog_width + margin - main_x))
    else
        return 1
    fi
}

# focus_changes <title> <place>: twice, the focus to the main window (a click in its title bar: while a
# dialog is open, the program brings the dialog back to the front) and back to the dialog (a click on its top
# edge), idle time before the last one.
focus_changes() {
    local round main_x
    main_x=$(main_title_x "$1") || fail "no part of the main window's title bar is clear of \"$1\""
    for round in 1 2; do
        [ "$round" -eq 2 ] && sleep "$idle_seconds"
        aim_at "Pelox KVT0" "$editor_low" "$editor_high" "$main_x" 8 && xdotool click 1
        sleep 0.5
        stays_at "$1" "$2" "a click on the main window"
        aim_at "$1" 100 "" 40 3 && xdotool click 1
        sleep 0.5
        stays_at "$1" "$2" "a click on the dialog"
    done
}

# centred_place <title> <low width> <high width> <area x> <area y> <area width> <area height>: "<x> <y>" that centres
# the window of that title (and width) on the area, as the program places it.
centred_place() {
    local width height
    read -r _ _ _ width height < <(window_line "$1" "$2" "$3") || return 1
    echo $(($4 + ($6 - width) / 2)) $(($5 + ($7 - height) / 2))
}

read -r screen_width screen_height < <(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')

# dialog_opened <title>: the dialog's settled place, checked to be where the program puts it (centred on the main
# window); sets dialog_place.
dialog_opened() {
    local main_x main_y main_width main_height expected
    dialog_place=$(settled_place "$1") || fail "\"$1\" did not settle"
    echo "[$SECONDS s] \"$1\" at $dialog_place"
    read -r _ main_x main_y main_width main_height < <(window_line "Pelox KVT0" "$editor_low" "$editor_high")
    expected=$(centred_place "$1" 100 "" "$main_x" "$main_y" "$main_width" "$main_height")
    [ "$dialog_place" = "$expected" ] || fail "\"$1\" opened at $dialog_place, put at $expected"
}

# open_flash_window: "Flash Windows" -> "New Flash Window" in the open settings window; the flash window's settled
# place, checked to be where the program puts a new one (centred on the screen), goes to flash_place.
open_flash_window() {
    local x y expected
    locate_panel "Global Settings" || fail "no panel in the settings window"
    click_panel $((214 + 36)) $((500 + 12)) window_shown menu || fail "the \"Flash Windows\" menu did not open"
    read -r x y < <(menu_item 2) || fail "no \"New Flash Window\" in the \"Flash Windows\" menu"
    move_pointer "$x" "$y"
    xdotool click 1
    wait_until 10 window_shown "$flash_title" || fail "\"New Flash Window\" opened no flash window"
    flash_place=$(settled_place "$flash_title") || fail "the flash window did not settle"
    echo "[$SECONDS s] the flash window at $flash_place"
    expected=$(centred_place "$flash_title" 100 "" 0 0 "$screen_width" "$screen_height")
    [ "$flash_place" = "$expected" ] || fail "the flash window opened at $flash_place, put at $expected (centred)"
}

# flash_window_plain: whether the flash window shows one flat colour (its help text gone).
flash_window_plain() {
    local id
    id=$(window_line "$flash_title" 100 | cut -d ' ' -f 1) && import -window "$id" "$home/flash.png" 2> /dev/null \
        && [ "$(convert "$home/flash.png" -format '%[fx:standard_deviation == 0]' info:)" = 1 ]
}

previous_place= flash_place=
for start in $(seq 1 "$starts"); do
    "$close_window" --intern
    "$program" > "$home/program.log" 2>&1 &
    pid=$!
    window_ids=()
    locate_editor "$editor_width" "$editor_height" "$home/program.log" > /dev/null
    wait_for_editor_paint
    place=$(settled_place "Pelox KVT0") || fail "start $start: the main window did not settle"
    echo "[$SECONDS s] start $start: the main window at $place"
    if [ "$start" -eq 1 ]; then
        expected=$(centred_place "Pelox KVT0" "$editor_low" "$editor_high" 0 0 "$screen_width" "$screen_height")
        [ "$place" = "$expected" ] || fail "start 1: the main window opened at $place, put at $expected (centred)"
    fi
    [ -z "$previous_place" ] || [ "$place" = "$previous_place" ] \
        || fail "start $start: the main window opened at $place, the last start left it at $previous_place"
    if [ "$start" -eq 1 ] || [ "$start" -eq "$starts" ]; then pointer_moves "Pelox KVT0" "$place"; fi

    # The flash window that the last start saved: back where it was, and kept there through idle time, pointer
    # moves and a click that hides its help text (its first paint after idle time, when the framework places it
    # again).
    if [ -n "$flash_place" ]; then
        restored=$(settled_place "$flash_title") || fail "start $start: the flash window did not come back"
        echo "[$SECONDS s] start $start: the flash window at $restored"
        [ "$restored" = "$flash_place" ] \
            || fail "start $start: the flash window came back at $restored, the last start left it at $flash_place"
        pointer_moves "$flash_title" "$flash_place"
        sleep "$idle_seconds"
        click_in_until "$flash_title" 100 "" 20 20 flash_window_plain || fail "the flash window kept its help text"
        stays_at "$flash_title" "$flash_place" "a click on the flash window"
        import -window root "$shots-flash-window-restored.png"
    fi

    if [ "$start" -eq "$dialogs_start" ]; then
        # The sound panel of track 1, closed with its Close button.
        read -r x y < <(layout_centre "$home/layout.txt" sound 0)
        click_editor "$x" "$y" window_shown "Sound Settings" || fail "the sound panel did not open"
        dialog_opened "Sound Settings"
        panel=$dialog_place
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
        dialog_opened "Global Settings"
        settings_place=$dialog_place
        focus_changes "Global Settings" "$settings_place"
        press_settings_ok || fail "the settings window did not close"

        # The help box, closed with Escape.
        read -r x y < <(layout_centre "$home/layout.txt" button help)
        click_editor "$x" "$y" window_shown "Pelox KVT0 Help" || fail "the help did not open"
        dialog_opened "Pelox KVT0 Help"
        help_place=$dialog_place
        focus_changes "Pelox KVT0 Help" "$help_place"
        key_until Escape "Pelox KVT0 Help" window_gone "Pelox KVT0 Help" || fail "the help did not close"

        # A flash window from the settings window, which is then closed with OK after idle time: the closing has
        # the program paint the windows it uncovered, the flash window among them, and the framework places a
        # window again at its first paint after idle time. The flash window keeps the manager's own title bar
        # (the framework knows that frame once the manager says how large it is).
        read -r x y < <(layout_centre "$home/layout.txt" button settings)
        click_editor "$x" "$y" window_shown "Global Settings" || fail "the settings window did not open again"
        dialog_opened "Global Settings"
        open_flash_window
        import -window root "$shots-flash-window.png"
        sleep "$idle_seconds"
        press_settings_ok || fail "the settings window did not close"
        stays_at "$flash_title" "$flash_place" "the settings window closed"
        echo "[$SECONDS s] the flash window kept its place"
        stays_at "Pelox KVT0" "$place" "the dialogs"
    fi

    quit_program "$close_window" "$pid" "$home/program.log"
    pid=
    saved=$(grep -o '"window[XY]" val="[-0-9]*"' "$settings" | sed 's/.*val="\(.*\)"/\1/' | tr '\n' ' ')
    [ "${saved% }" = "$place" ] || fail "start $start: the window was at $place, saved as ${saved:-nothing}"
    if [ -n "$flash_place" ]; then
        saved=$("$fixture" flash-windows "$settings" | awk '$1 == "flash" { print $5, $6 }')
        [ "$saved" = "$flash_place" ] \
            || fail "start $start: the flash window was at $flash_place, saved as ${saved:-nothing}"
    fi
    previous_place=$place
done
status=0
echo "the main window and the flash window kept their places over $starts starts, and each window through focus"\
    "changes and idle time"
