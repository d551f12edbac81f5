#!/usr/bin/env bash
# A window manager's close request (its close button, Alt+F4, a logout) quits the program and saves the session,
# whatever dialog was opened and closed before it. Starts the standalone program on a copy of the bundled data
# folder with a saved session (kick on every quarter of track 1), clicks the empty step 2 of track 1, opens one
# kind of dialog and closes it as a user does, then sends ONE close request to the main window, as a window
# manager's close button does. The program must end within 60 s with status 0, and the settings file it saved
# must hold the clicked step. The kinds:
#   settings         "Global Settings" from the Settings button, closed with OK (Return)
#   sound-panel      track 1's "Sound Settings" from its sound button, closed with its Close button
#   help             the "?" button's help, closed with OK (Return)
#   pattern-options  the pattern button's menu -> "Options": "Pattern Options", closed with Cancel (Escape)
#   export-options   the pattern button's menu -> "Export": "Export Pattern Options"; its "Export:" list opened
#                    and closed with its "[X] Close" item, then the window closed with Cancel (Escape)
#   export-chooser   the same, Export (Return), then its file chooser closed with its Cancel button
#   clear-patterns   the pattern button's menu -> "Clear Patterns": the confirmation, found by its window title
#                    "Clear All Patterns!", closed with Cancel (Escape)
#   clock-matrix     Settings -> "Edit Clock Matrix": the "Clock Tick Matrix" window, closed by its close button
#   flash-window     Settings -> "Flash Windows" -> "New Flash Window": the flash window closed by its close
#                    button, then the settings window with Cancel (Escape)
# Keeps <screenshot folder>/screenshot-close-after-<kind>.png with the dialog open, and
# screenshot-close-after-<kind>-failure.png with the screen as a failure found it (a program that did not quit).
# Usage: standalone_close_after_dialog.sh <program> <grid probe> <state fixture tool> <close-window tool>
#        <registry tool> <data folder> <screenshot folder> <kind>
# Runs inside an X session of its own (the test registers it under xvfb-run) and starts its window manager, twm,
# itself, with a configuration that runs on a bare X server.
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 probe=$2 fixture=$3 close_window=$4 registry=$5 data_folder=$6 screenshots=$7 kind=$8
quit_deadline_s=60
clicked_track=0 clicked_step=1 # empty in the session; one click sets its first half to 127
export_box_from_bottom=81       # the centre of the "Export:" box above the bottom of its window
expected_row="127 127 0 0 127 0 0 0 127 0 0 0 127 0 0 0 | 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
shot="$screenshots/screenshot-close-after-$kind.png"
rm -f "$shot" "${shot%.png}-failure.png" # from an earlier run

started_at=$(date +%s)
# note <text>: the text with the seconds since the start, so a slow or stuck stage shows.
note() { echo "[$(($(date +%s) - started_at)) s] $kind: $1"; }

home=$(mktemp -d)
pid= wm_pid=
cleanup() {
    stop_processes "$pid" "$wm_pid"
    [ "${status:-1}" -eq 0 ] && rm -rf "$home" || echo "files kept in $home"
}
trap cleanup EXIT
start_in_fresh_home "$data_folder" "$registry"
settings="$HOME/.config/Pelox KVT0.settings"
"$fixture" session "$settings"
"$probe" "$home/data" > "$home/layout.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")
read -r screen_width screen_height < <(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')

fail() {
    echo "$kind: $1"
    import -window root "${shot%.png}-failure.png" 2>/dev/null || true
    echo "the windows:"
    grep '"' <<< "$(window_tree)" || true
    cat "$home/program.log" 2>/dev/null || true
    exit 1
}

# start_window_manager: twm, with a configuration of its own. twm's usual one asks for fonts that a bare X server
# lacks, and twm quits without them: this one takes the server's built-in "fixed" font, in the C locale, which
# needs no other character set. twm places each new window itself (by default it lets the user place it, holding
# the server until a click that a test's own click would never finish), and frames every window with its title
# bar and border as on a desktop, publishing no frame sizes: the program keeps its windows in place all the same.
# Sets wm_pid; ready once twm has made its icon manager.
start_window_manager() {
    printf '%s "fixed"\n' TitleFont ResizeFont MenuFont IconFont IconManagerFont > "$home/twmrc"
    printf '%s\n' RandomPlacement >> "$home/twmrc"
    LC_ALL=C twm -f "$home/twmrc" > "$home/twm.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 1 100); do
        grep -q '"TWM Icon Manager"' <<< "$(window_tree)" && return 0
        kill -0 "$wm_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "the window manager (twm) did not start:"
    cat "$home/twm.log"
    return 1
}

# A window manager must be there: it puts a frame around the program's window, so the window is no longer a
# child of the root window.
window_manager_frames() {
    local id parent
    id=$(windows_named "Pelox KVT0" | awk 'NR == 1 { print $1 }')
    [ -n "$id" ] || return 1
    parent=$(xwininfo -children -id "$id" 2>/dev/null | awk '/Parent window id:/ { print $4 }')
    [ -n "$parent" ] && [ "$parent" != "$(xwininfo -root | awk '/Window id:/ { print $4; exit }')" ]
}

# settled <title>: waits (10 s at most) until a window of that title is there and has kept its place and size
# over three reads; sets win_id, win_x, win_y, win_w, win_h. A window manager's frame can still move a window
# just after it appears.
settled() {
    local line previous= same=0
    for _ in $(seq 1 100); do
        line=$(windows_named "$1" | awk 'NR == 1')
        if [ -n "$line" ] && [ "$line" = "$previous" ]; then
            same=$((same + 1))
            if [ "$same" -ge 2 ]; then
                read -r win_id win_x win_y win_w win_h <<< "$line"
                return 0
            fi
        else
            same=0
        fi
        previous=$line
        sleep 0.1
    done
    return 1
}

# move_pointer <x> <y>: the pointer moved there and seen there (5 s at most). A point off the screen is an
# error: the pointer could never reach it.
move_pointer() {
    if [ "$1" -lt 0 ] || [ "$2" -lt 0 ] || [ "$1" -ge "$screen_width" ] || [ "$2" -ge "$screen_height" ]; then
        echo "$1,$2 is off the ${screen_width}x$screen_height screen"
        return 1
    fi
    timeout 5 xdotool mousemove --sync "$1" "$2"
}

# pointer_at: "<x> <y>" of the pointer.
pointer_at() {
    xdotool getmouselocation | awk '{ sub (/x:/, "", $1); sub (/y:/, "", $2); print $1, $2 }'
}

# point_into <title> <x> <y>: the pointer moved to x, y inside the window of that title, read afresh; should the
# window move on as the pointer enters it (as the framework's windows do under a window manager that draws title
# bars), the pointer follows until it stays put.
point_into() {
    local title=$1 x=$2 y=$3 here
    for _ in 1 2 3; do
        settled "$title" || return 1
        [ "$(pointer_at)" = "$((win_x + x)) $((win_y + y))" ] && return 0
        move_pointer $((win_x + x)) $((win_y + y)) || return 1
    done
    settled "$title"
}

# click_in <title> <x> <y> <command...>: clicks at x, y inside the window of that title until the command
# succeeds, checked for 10 s after each click; a second click only when the first one showed nothing by then (a
# click can reach a window before it takes clicks). Never sooner: a menu that is late opens under the pointer,
# and a second click would choose one of its items.
click_in() {
    local title=$1 x=$2 y=$3
    shift 3
    for _ in 1 2; do
        point_into "$title" "$x" "$y" || return 1
        xdotool click 1
        wait_until 10 "$@" && return 0
    done
    return 1
}

# key_to <title> <key>: the key pressed once the window of that title has the keyboard. The window manager
# gives the keyboard to the window the pointer enters; a window that took it for itself and went (a flash
# window) leaves it nowhere, so the pointer leaves and enters again, as a user's hand would.
has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(($1))" ]; }

key_to() {
    local focused=no
    for _ in 1 2 3; do
        settled "$1" || return 1
        if has_keyboard "$win_id"; then
            focused=yes
            break
        fi
        move_pointer 0 $((screen_height - 1)) || return 1
        point_into "$1" $((win_w / 2)) 4 || return 1
        wait_until 2 has_keyboard "$win_id" && { focused=yes; break; }
    done
    [ "$focused" = yes ] || { echo "the window \"$1\" did not get the keyboard"; return 1; }
    xdotool key "$2"
}

# in_editor <kind> <a> [b]: the centre of a button, sound button or cell of the layout, in the program's window
# (editor_dx, editor_dy: the editor's place in it).
in_editor() {
    local x y
    read -r x y < <(layout_centre "$home/layout.txt" "$@") || return 1
    echo "$((editor_dx + x)) $((editor_dy + y))"
}

# cell_lit <track> <step>: whether the middle of that cell is bright, as a step's bar makes it.
cell_lit() {
    local x y mean
    settled "Pelox KVT0" || return 1
    read -r x y < <(in_editor cell "$1" "$2")
    import -window root -crop "8x8+$((win_x + x - 4))+$((win_y + y - 4))" +repage "$home/cell.png" 2>/dev/null \
        || return 1
    mean=$(convert "$home/cell.png" -colorspace Gray -format '%[fx:mean]' info:)
    awk -v m="$mean" 'BEGIN { exit !(m > 0.5) }'
}

# wait_until <seconds> <command...>: true once the command succeeds, false when the deadline passes first.
wait_until() {
    local tenths=$(($1 * 10))
    shift
    for _ in $(seq 1 "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# menu_item <index from 1>: the centre of that item of the open pop-up menu, on the screen: the items are the
# bands of text read down the menu's left half (a separator is a single line).
menu_item() {
    settled menu || return 1
    import -window root -crop "$((win_w / 2))x$win_h+$((win_x + 8))+$win_y" +repage "$home/menu.png"
    convert "$home/menu.png" -colorspace Gray -scale "1x$win_h!" -depth 8 "txt:$home/menu.txt"
    awk -F'[(),: ]+' -v n="$1" 'NR > 1 { value[$2 + 0] = $3 + 0; seen[$3 + 0]++; count++ }
        END {
            # The background is the commonest shade down the menu.
            for (shade in seen) if (seen[shade] > most) { most = seen[shade]; background = shade + 0 }
            start = -1
            for (y = 0; y <= count; ++y) {
                bright = y < count && value[y] > background + 3
                if (bright && start < 0) start = y
                if (! bright && start >= 0) {
                    if (y - start >= 4 && ++band == n) { print int ((start + y) / 2); exit }
                    start = -1
                }
            }
        }' "$home/menu.txt" | awk -v x="$((win_x + win_w / 4))" -v y0="$win_y" '{ print x, y0 + $1 }'
}

# choose_menu_item <index> <title of the window it opens>
choose_menu_item() {
    local x= y=
    read -r x y < <(menu_item "$1")
    [ -n "$y" ] || { echo "no item $1 in the menu"; return 1; }
    if [ "$(pointer_at)" != "$x $y" ]; then
        move_pointer "$x" "$y" || return 1
    fi
    xdotool click 1
    wait_until 10 window_shown "$2"
}

# The settings panel's top-left corner inside the "Global Settings" window: its first pixel of the panel's own
# background colour. Sets panel_dx, panel_dy.
find_settings_panel() {
    settled "Global Settings" || return 1
    import -window root "$home/shot.png"
    read -r panel_dx panel_dy < <(first_pixel_of "$home/shot.png" "${win_w}x${win_h}+${win_x}+${win_y}" "#323E44")
    [ -n "${panel_dy:-}" ]
}

open_settings() {
    click_in "Pelox KVT0" $(in_editor button settings) window_shown "Global Settings" \
        || fail "the settings window did not open"
    wait_until 10 find_settings_panel || fail "no settings panel in its window"
}

open_pattern_menu() {
    click_in "Pelox KVT0" $(in_editor button pattern) window_shown menu || fail "the pattern menu did not open"
}

keep_screenshot() {
    note "dialog open"
    sleep 0.3 # the dialog's first paint, for the picture only
    import -window root "$shot"
}

# expect_gone <title>: waits (window_wait_seconds at most: a loaded machine can take seconds to take a window away)
# until no window of that title is left.
expect_gone() {
    wait_until "$window_wait_seconds" window_gone "$1" || fail "the window \"$1\" did not close"
}

start_window_manager
"$program" > "$home/program.log" 2>&1 &
pid=$!

locate_editor "$editor_width" "$editor_height" "$home/program.log" > /dev/null
wait_until 10 window_manager_frames || fail "no window manager framed the program's window"
# The editor's place inside the program's window: it fills the window below the title bar, inside a frame as
# thick at the sides as at the bottom.
settled "Pelox KVT0" || fail "the program's window did not settle"
editor_dx=$(((win_w - editor_width) / 2))
editor_dy=$((win_h - editor_dx - editor_height))
# The session's step 1 lit: the editor has painted its cells.
wait_until 20 cell_lit "$clicked_track" 0 || fail "the editor did not paint the session's steps"

# One click on an empty cell: the session now differs from the saved one. Clicked once only, since a second
# click would cycle the cell on.
read -r x y < <(in_editor cell "$clicked_track" "$clicked_step")
point_into "Pelox KVT0" "$x" "$y" || fail "the program's window did not settle"
xdotool click 1
wait_until 10 cell_lit "$clicked_track" "$clicked_step" || fail "the clicked step did not light"
note "step clicked"

case $kind in
    settings)
        open_settings
        keep_screenshot
        key_to "Global Settings" Return || fail "no Return for the window \"Global Settings\""
        expect_gone "Global Settings"
        ;;
    sound-panel)
        click_in "Pelox KVT0" $(in_editor sound 0) window_shown "Sound Settings" || fail "the sound panel did not open"
        keep_screenshot
        settled "Sound Settings"
        click_in "Sound Settings" $((win_w / 2)) $((win_h - 45)) window_gone "Sound Settings" \
            || fail "the sound panel's Close button did not close it"
        ;;
    help)
        click_in "Pelox KVT0" $(in_editor button help) window_shown "Pelox KVT0 Help" || fail "the help did not open"
        keep_screenshot
        key_to "Pelox KVT0 Help" Return || fail "no Return for the window \"Pelox KVT0 Help\""
        expect_gone "Pelox KVT0 Help"
        ;;
    pattern-options)
        open_pattern_menu
        choose_menu_item 2 "Pattern Options" || fail "\"Options\" did not open the pattern options"
        keep_screenshot
        key_to "Pattern Options" Escape || fail "no Escape for the window \"Pattern Options\""
        expect_gone "Pattern Options"
        ;;
    export-options | export-chooser)
        open_pattern_menu
        choose_menu_item 6 "Export Pattern Options" || fail "\"Export\" did not open the export options"
        if [ "$kind" = export-options ]; then
            # The "Export:" list opens with "[X] Close" before its six choices, and the close item closes it and
            # keeps the choice. The box lies across the window above the buttons, as the framework's alert window
            # lays out one labelled box. menu_item finds the bands of text on the list's own background: all but
            # the chosen "All Tracks", which the list opens highlighted, so six bands with the close item.
            settled "Export Pattern Options"
            box_text="$((win_w * 3 / 10))x12+$((win_x + win_w / 10 + 8))+$((win_y + win_h - export_box_from_bottom - 6))"
            import -window root -crop "$box_text" +repage "$home/box-before.png"
            click_in "Export Pattern Options" $((win_w * 9 / 10 - 12)) $((win_h - export_box_from_bottom)) \
                window_shown menu || fail "the \"Export:\" box did not open its list"
            keep_screenshot
            band6= band7=
            read -r _ band6 < <(menu_item 6) || true
            read -r _ band7 < <(menu_item 7) || true
            [ -n "$band6" ] && [ -z "$band7" ] || fail "the \"Export:\" list does not hold the close item and six choices"
            choose_menu_item 1 "Export Pattern Options" && wait_until 10 window_gone menu \
                || fail "the list's first item did not close it"
            import -window root -crop "$box_text" +repage "$home/box-after.png"
            [ "$(compare -metric AE "$home/box-before.png" "$home/box-after.png" null: 2>&1 || true)" = 0 ] \
                || fail "the list's first item changed the choice"
            key_to "Export Pattern Options" Escape || fail "no Escape for the window \"Export Pattern Options\""
            expect_gone "Export Pattern Options"
        else
            key_to "Export Pattern Options" Return || fail "no Return for the window \"Export Pattern Options\""
            wait_until 10 window_shown "Export Pattern Track(s)" || fail "the export's file chooser did not open"
            keep_screenshot
            # Cancel, left of Save in the chooser's bottom right corner.
            settled "Export Pattern Track(s)"
            click_in "Export Pattern Track(s)" $((win_w - 146)) $((win_h - 24)) window_gone "Export Pattern Track(s)" \
                || fail "the file chooser's Cancel button did not close it"
        fi
        ;;
    clear-patterns)
        open_pattern_menu
        choose_menu_item 14 "Clear All Patterns!" || fail "\"Clear Patterns\" did not open a window of that title"
        keep_screenshot
        key_to "Clear All Patterns!" Escape || fail "no Escape for the window \"Clear All Patterns!\""
        expect_gone "Clear All Patterns!"
        ;;
    clock-matrix)
        open_settings
        click_in "Global Settings" $((panel_dx + 80 + 80)) $((panel_dy + 8 + 12)) window_gone "Global Settings" \
            || fail "\"Edit Clock Matrix\" did not close the settings window"
        wait_until 10 window_shown "Clock Tick Matrix" || fail "the clock matrix did not open"
        settled "Clock Tick Matrix"
        keep_screenshot
        "$close_window" "Clock Tick Matrix" || fail "no clock matrix to close"
        expect_gone "Clock Tick Matrix"
        ;;
    flash-window)
        open_settings
        click_in "Global Settings" $((panel_dx + 214 + 36)) $((panel_dy + 500 + 12)) window_shown menu \
            || fail "the \"Flash Windows\" menu did not open"
        choose_menu_item 2 "Pelox KVT0 Flash Window" || fail "\"New Flash Window\" did not open a flash window"
        settled "Pelox KVT0 Flash Window"
        # New flash windows all open at the screen's centre, one over the other: only one may be there.
        flash_windows=$(windows_named "Pelox KVT0 Flash Window" | wc -l)
        [ "$flash_windows" -eq 1 ] || fail "$flash_windows flash windows opened instead of one"
        keep_screenshot
        "$close_window" "Pelox KVT0 Flash Window" || fail "no flash window to close"
        expect_gone "Pelox KVT0 Flash Window"
        key_to "Global Settings" Escape || fail "no Escape for the window \"Global Settings\""
        expect_gone "Global Settings"
        ;;
    *)
        echo "unknown kind of dialog: $kind"
        exit 2
        ;;
esac

# One close request, as a window manager's close button sends it; never repeated, so a lost one shows.
note "dialog closed"
window_shown "Pelox KVT0" || fail "the program's window went with the dialog"
"$close_window" "Pelox KVT0" || fail "no window \"Pelox KVT0\" to ask"
note "close request sent"
ended=no
for _ in $(seq 1 $((quit_deadline_s * 10))); do
    kill -0 "$pid" 2>/dev/null || { ended=yes; break; }
    sleep 0.1
done
[ "$ended" = yes ] || fail "the program was still running $quit_deadline_s s after the close request"
exit_status=0
wait "$pid" || exit_status=$?
pid=
[ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status"

"$fixture" steps "$settings" > "$home/steps.txt" || fail "no state was saved"
expect_saved_row "$home/steps.txt" "$clicked_track" "$expected_row" || fail "the clicked step was not saved"
status=0
note "one close request quit the program with status 0, and it saved the clicked step"
