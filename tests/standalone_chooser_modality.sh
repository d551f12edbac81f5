#!/usr/bin/env bash
# The system's file chooser (zenity, another program, which the program shows where it is installed; the test is
# skipped where it is not) holds the program as the framework's own dialogs do: while it is open, the program's
# windows take no input. For each chooser of the table, opened with real pointer events as a person opens it:
#   - a step cell of the main window is clicked, and the control that opened the chooser is used again the way it
#     opened it (a click on the pattern button, or on the sound panel's Export button, each window that follows
#     answered as before): no menu or options window opens, and no second chooser;
#   - the chooser is cancelled with Escape.
# Then, with no chooser open, the same cells are clicked, and the session the program saves on its close request
# must show each of them clicked once: a click that got through under a chooser would have turned on a cell's
# second half too. Before those clicks, the hover: the import chooser is laid over the grid, the pointer enters it
# from a cell left of it across another cell (where the program last sees it) and rests in it, off the main window
# or over a third cell, and the chooser is cancelled there: the crossed cell must not stay lit, and a cell under
# the pointer must light. Keeps <screenshot prefix>-<case>.png of each chooser with the clicks made under it, and
# <screenshot prefix>-hover-<case>-open.png and -hover-<case>.png of the hover cases with the chooser open and after.
# Usage: standalone_chooser_modality.sh <program> <grid probe> <state fixture tool> <close-window tool>
#        <registry tool> <data folder> <screenshot prefix>
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 probe=$2 fixture=$3 close_window=$4 registry=$5 data_folder=$6 shots=$7
skip_status=77
command -v zenity > /dev/null || { echo "zenity is not installed: the system's chooser is not tried"; exit $skip_status; }
export PELOX_FILE_CHOOSER=system

home=$(mktemp -d)
pid= status=1
trap 'keep_home_on_failure "$pid"' EXIT
start_in_fresh_home "$data_folder" "$registry"

"$probe" "$home/data" > "$home/layout.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")
read -r pattern_x pattern_y < <(layout_centre "$home/layout.txt" button pattern)
read -r sound_x sound_y < <(layout_centre "$home/layout.txt" sound 0)
read -r _ screen_width screen_height < <(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { print "-", w, $2 }')

fail() {
    echo "$1"
    import -window root "$shots-failure.png" 2>/dev/null || true
    echo "the windows:"
    grep '"' <<< "$(window_tree)" || true
    cat "$home/program.log"
    exit 1
}

# settle: time for the program to take (or refuse) the input just sent and to show what it opens.
settle() { sleep 1.5; }

# The opening steps, each usable once as a person would go through them (the chooser then open) and again with
# the chooser open, where every window the program opens is followed as before, so that a click that got through
# ends in a second chooser.

# choose_in_menu <item index> <title of the window it opens>: the item of the open menu clicked (again while the
# menu stays open: a click that reaches it before it takes clicks leaves it open).
choose_in_menu() {
    local mx= my=
    sleep 0.3 # its first paint
    read -r mx my < <(menu_item "$1") || true
    [ -n "$my" ] || fail "no item $1 in the pattern menu"
    move_pointer "$mx" "$my"
    for _ in 1 2 3; do
        xdotool click 1
        wait_until 10 window_shown "$2" && return 0
        window_shown menu || break
    done
    wait_until 30 window_shown "$2" || fail "the pattern menu's item $1 did not open \"$2\""
}

# take_options <title> <chooser title>: the options window answered with Return (its defaults kept).
take_options() {
    key_until Return "$1" window_shown "$2" || fail "the options \"$1\" did not close"
}

# open_pattern <item> <options title or -> <chooser title>: the pattern button, its menu's item, the options.
open_pattern() {
    click_editor "$pattern_x" "$pattern_y" window_shown menu || fail "the pattern menu did not open"
    if [ "$2" = - ]; then
        choose_in_menu "$1" "$3"
    else
        choose_in_menu "$1" "$2"
        take_options "$2" "$3"
    fi
}

# open_map_export <chooser title>: the sound panel's Export button (80 x 24 at 283, 375 of the panel),
# the options. The panel stays open.
open_map_export() {
    click_panel $((283 + 40)) $((375 + 12)) window_shown "Export Sound Map Options" \
        || fail "the map export options did not open"
    take_options "Export Sound Map Options" "$1"
}

# again_pattern <item> <options title or -> <chooser title>: the pattern button clicked once under the chooser,
# and the menu's item and the options followed should they open.
again_pattern() {
    local mx= my=
    click_editor "$pattern_x" "$pattern_y" || fail "the main window did not stay in one place to be clicked"
    settle
    window_shown menu || return 0
    echo "the pattern menu opened under the chooser"
    read -r mx my < <(menu_item "$1") || return 0
    move_pointer "$mx" "$my"
    xdotool click 1
    settle
    [ "$2" != - ] && window_shown "$2" && { key_until Return "$2" window_gone "$2" || true; settle; }
    return 0
}

# again_map_export <chooser title>: the panel's Export button clicked once under the chooser, and the options
# followed should they open.
again_map_export() {
    click_panel $((283 + 40)) $((375 + 12)) || fail "the sound panel did not stay in one place to be clicked"
    settle
    window_shown "Export Sound Map Options" || return 0
    echo "the map export options opened under the chooser"
    key_until Return "Export Sound Map Options" window_gone "Export Sound Map Options" || true
    settle
}

# The chooser itself.

# chooser_windows <title>: how many choosers of that title are shown.
chooser_windows() { windows_named "$1" | wc -l; }

# zenity_processes: how many zenity processes the program runs.
zenity_processes() { ps -o comm= --ppid "$pid" | grep -c '^zenity$' || true; }

# clear_of_chooser <title> <screen x> <screen y>...: the chooser moved out of the way of the points, as a person
# moves it, so that the clicks reach the windows under test: right of them, or else below them (partly off the
# screen if need be).
clear_of_chooser() {
    local title=$1 id x y w h right=0 low=0 i points
    shift
    points=("$@")
    for ((i = 0; i < ${#points[@]}; i += 2)); do
        [ "${points[i]}" -gt "$right" ] && right=${points[i]}
        [ "${points[i + 1]}" -gt "$low" ] && low=${points[i + 1]}
    done
    read -r id x y w h < <(window_line "$title") || fail "the chooser \"$title\" went away"
    if [ $((right + 40)) -lt $((screen_width - 200)) ]; then x=$((right + 40)); else y=$((low + 60)); fi
    xdotool windowmove "$id" "$x" "$y"
    wait_until 10 chooser_clear_of "$title" "$@" || fail "the chooser \"$title\" could not be moved off the points to click"
}

# chooser_clear_of <title> <screen x> <screen y>...: whether the chooser covers none of the points.
chooser_clear_of() {
    local title=$1 x y w h points i
    shift
    points=("$@")
    read -r _ x y w h < <(window_line "$title") || return 1
    for ((i = 0; i < ${#points[@]}; i += 2)); do
        [ "${points[i]}" -ge $((x - 10)) ] && [ "${points[i]}" -lt $((x + w + 10)) ] \
            && [ "${points[i + 1]}" -ge $((y - 30)) ] && [ "${points[i + 1]}" -lt $((y + h + 10)) ] && return 1
    done
    return 0
}

# cancel_chooser <title>: the keyboard given to the chooser (the pointer put into it, for a manager whose focus
# follows the pointer, and the focus set, for one whose focus follows clicks), then Escape until it has gone.
cancel_chooser() {
    local action
    printf -v action 'aim_at %q 100 "" 40 40 || true; xdotool windowfocus --sync "$(window_line %q | cut -d " " -f 1)" 2> /dev/null || true; xdotool key Escape || true' "$1" "$1"
    act_until "$action" window_gone "$1" || fail "Escape did not close the chooser \"$1\""
}

# editor_on_screen <x> <y>: that point of the editor on the screen, its window read now.
editor_on_screen() {
    local line x y
    line=$(window_line "Pelox KVT0" "$editor_low" "$editor_high") || return 1
    read -r _ x y _ _ <<< "$line"
    echo "$((x + editor_dx + $1)) $((y + editor_dy + $2))"
}

"$close_window" --intern
"$program" > "$home/program.log" 2>&1 &
pid=$!
locate_editor "$editor_width" "$editor_height" "$home/program.log" || fail "the editor did not open"
wait_for_editor_paint || fail "the editor was not painted"

# still_running <when>: fails, with the program's status, when the program has ended (it was crashed by input it
# should have refused, or by the chooser's end).
still_running() {
    local code=0
    kill -0 "$pid" 2> /dev/null && return 0
    wait "$pid" || code=$?
    pid=
    fail "$1: the program ended (status $code$([ "$code" -gt 128 ] && echo ", signal $((code - 128))"))"
}

# The cases: the chooser, how it is opened and opened again (a function and its arguments), the cell clicked
# under it (track, step).
export_title="Export Pattern Track(s)" import_title="Import Pattern Track(s)" map_export_title="Export Sound Map(s)"
cases=(
    "pattern-export|$export_title|pattern 6 Export Pattern Options|0 0"
    "pattern-import|$import_title|pattern 5 -|1 2"
    "map-export|$map_export_title|map_export|2 4"
)

for entry in "${cases[@]}"; do
    IFS='|' read -r name title opener cell <<< "$entry"
    read -r opener_kind opener_args <<< "$opener"
    read -r track step <<< "$cell"
    echo "---- $name: \"$title\", cell of track $((track + 1)), step $((step + 1))"

    if [ "$opener_kind" = map_export ] && ! window_shown "Sound Settings"; then
        click_editor "$sound_x" "$sound_y" window_shown "Sound Settings" || fail "the sound panel did not open"
        locate_panel "Sound Settings" > /dev/null || fail "the sound panel was not painted"
        # Moved to the screen's left edge, left of the cells (which it covers where the program puts it).
        xdotool windowmove "$(window_line "Sound Settings" 100 | cut -d ' ' -f 1)" 0 "$(window_line "Sound Settings" 100 | cut -d ' ' -f 3)"
        wait_until 10 eval '[ "$(window_line "Sound Settings" 100 | cut -d " " -f 2)" -lt 10 ]' || fail "the sound panel did not move"
    fi
    if [ "$opener_kind" = pattern ]; then
        read -r item options <<< "$opener_args"
        open_pattern "$item" "$options" "$title"
    else
        open_map_export "$title"
    fi
    wait_until 60 window_shown "$title" || fail "the chooser \"$title\" did not open"
    settle # the chooser lists its folder

    # The cell, and the control that opened the chooser, kept clear of it.
    read -r cell_x cell_y < <(layout_centre "$home/layout.txt" cell "$track" "$step")
    read -r cell_screen_x cell_screen_y < <(editor_on_screen "$cell_x" "$cell_y") || fail "the main window went away"
    if [ "$opener_kind" = pattern ]; then
        read -r control_x control_y < <(editor_on_screen "$pattern_x" "$pattern_y") || fail "the main window went away"
    else
        read -r _ control_x control_y _ _ < <(window_line "Sound Settings" 100) || fail "the sound panel went away"
        control_x=$((control_x + panel_dx + 283 + 40)) control_y=$((control_y + panel_dy + 375 + 12))
    fi
    clear_of_chooser "$title" "$cell_screen_x" "$cell_screen_y" "$control_x" "$control_y"

    click_editor "$cell_x" "$cell_y" || fail "the main window did not stay in one place to be clicked"
    if [ "$opener_kind" = pattern ]; then again_pattern "$item" "$options" "$title"; else again_map_export "$title"; fi
    settle
    import -window root "$shots-$name.png"

    still_running "$name: under the chooser"
    choosers=$(chooser_windows "$title") zenities=$(zenity_processes)
    echo "under the chooser: $choosers chooser window(s) \"$title\", $zenities zenity process(es)"
    window_gone menu || fail "$name: the pattern menu opened under the chooser"
    [ "$choosers" -eq 1 ] && [ "$zenities" -eq 1 ] || fail "$name: a second chooser opened under the first"
    for options_title in "Export Pattern Options" "Export Sound Map Options"; do
        window_gone "$options_title" || fail "$name: \"$options_title\" opened under the chooser"
    done

    cancel_chooser "$title"
    wait_until 30 eval '[ "$(zenity_processes)" -eq 0 ]' || fail "$name: zenity still runs after its chooser closed"
    settle
    still_running "$name: once the chooser had closed"
done

"$close_window" "Sound Settings" || fail "no sound panel to close"
wait_until 30 window_gone "Sound Settings" || fail "the sound panel did not close"

# The hover once a chooser closes. The program saw the pointer last as it left the main window for the chooser,
# at a point of the chooser that lies over a cell of the grid (the crossed cell); the pointer then rests elsewhere
# in the chooser, which is cancelled there. The cells light as the pointer really lies then: the crossed cell not,
# and a cell only where the pointer rests on one. Each case: the point of rest (the cell, or "outside": right of
# the main window), and the cells lit then.
crossed_cell="1 10"
hover_cases=(
    "outside|outside|"
    "over-cell|2 12|2 12"
)

# cell_picture <track> <step> <png>: that cell as the main window shows it now.
cell_picture() {
    local id x y w h
    id=$(window_line "Pelox KVT0" "$editor_low" "$editor_high" | cut -d ' ' -f 1) || return 1
    read -r x y w h < <(awk -v t="$1" -v s="$2" '$1 == "cell" && $2 == t && $3 == s { print $4, $5, $6, $7 }' "$home/layout.txt")
    import -window "$id" -crop "${w}x$h+$((editor_dx + x))+$((editor_dy + y))" +repage "$3" 2> /dev/null
}

# cell_lit <track> <step>: whether the cell looks otherwise than it did with the pointer away from the grid (more
# than a tenth of its pixels changed).
cell_lit() {
    local differing pixels
    cell_picture "$1" "$2" "$home/cell-now.png" || return 1
    differing=$(compare -metric AE -fuzz 5% "$home/cell-$1-$2.png" "$home/cell-now.png" null: 2>&1 || true)
    pixels=$(identify -format '%[fx:w*h]' "$home/cell-now.png")
    [ "${differing%% *}" -gt $((pixels / 10)) ]
}
cell_dark() { ! cell_lit "$@"; }

# chooser_over <title> <screen x> <screen y>...: whether the chooser covers every point.
chooser_over() {
    local title=$1 x y w h points i
    shift
    points=("$@")
    read -r _ x y w h < <(window_line "$title" 100) || return 1
    for ((i = 0; i < ${#points[@]}; i += 2)); do
        [ "${points[i]}" -ge $((x + 10)) ] && [ "${points[i]}" -lt $((x + w - 10)) ] \
            && [ "${points[i + 1]}" -ge $((y + 10)) ] && [ "${points[i + 1]}" -lt $((y + h - 10)) ] || return 1
    done
}

hover_ok=yes
for entry in "${hover_cases[@]}"; do
    IFS='|' read -r name rest lit <<< "$entry"
    echo "---- hover, $name: the pointer rests $([ "$rest" = outside ] && echo "off the main window" || echo "on the cell of track $((${rest% *} + 1)), step $((${rest#* } + 1))") as the chooser closes"

    # The cells as they look with the pointer on the empty place left of the accent row.
    editor_point 160 640 || fail "the main window did not stay in one place"
    settle
    cell_picture $crossed_cell "$home/cell-${crossed_cell/ /-}.png" || fail "the main window could not be pictured"
    [ "$rest" = outside ] || cell_picture $rest "$home/cell-${rest/ /-}.png" || fail "the main window could not be pictured"

    open_pattern 5 - "$import_title"
    wait_until 60 window_shown "$import_title" || fail "the chooser \"$import_title\" did not open"
    settle

    # The chooser over the grid's right half from track 2 down, and past the main window's right edge.
    read -r left_x left_y < <(editor_on_screen $(layout_centre "$home/layout.txt" cell 1 6)) || fail "the main window went away"
    read -r crossed_x crossed_y < <(editor_on_screen $(layout_centre "$home/layout.txt" cell $crossed_cell))
    read -r corner_x corner_y < <(editor_on_screen $(awk '$1 == "cell" && $2 == 1 && $3 == 8 { print $4, $5 }' "$home/layout.txt"))
    if [ "$rest" = outside ]; then
        read -r _ main_x _ main_width _ < <(window_line "Pelox KVT0" "$editor_low" "$editor_high") || fail "the main window went away"
        rest_x=$((main_x + main_width + 60)) rest_y=$crossed_y
    else
        read -r rest_x rest_y < <(editor_on_screen $(layout_centre "$home/layout.txt" cell $rest))
    fi
    xdotool windowmove "$(window_line "$import_title" 100 | cut -d ' ' -f 1)" "$corner_x" $((corner_y - 20))
    wait_until 10 chooser_over "$import_title" "$crossed_x" "$crossed_y" "$rest_x" "$rest_y" \
        || fail "the chooser could not be moved over the grid"
    chooser_clear_of "$import_title" "$left_x" "$left_y" || fail "the chooser covers the cell left of it"

    # From a cell left of the chooser into it, over the crossed cell, and on to the point of rest.
    move_pointer "$left_x" "$left_y"
    sleep 0.3
    move_pointer "$crossed_x" "$crossed_y"
    sleep 0.3
    move_pointer "$rest_x" "$rest_y"
    sleep 0.3
    import -window root "$shots-hover-$name-open.png"

    # Escape with the pointer left where it rests.
    printf -v action 'xdotool windowfocus --sync "$(window_line %q 100 | cut -d " " -f 1)" 2> /dev/null || true; xdotool key Escape || true' "$import_title"
    act_until "$action" window_gone "$import_title" || fail "Escape did not close the chooser \"$import_title\""
    wait_until 30 eval '[ "$(zenity_processes)" -eq 0 ]' || fail "hover, $name: zenity still runs after its chooser closed"
    still_running "hover, $name: once the chooser had closed"

    if wait_until 5 cell_dark $crossed_cell; then
        echo "the crossed cell (track $((${crossed_cell% *} + 1)), step $((${crossed_cell#* } + 1))) is not lit"
    else
        echo "the crossed cell (track $((${crossed_cell% *} + 1)), step $((${crossed_cell#* } + 1))) is still lit"
        hover_ok=no
    fi
    if [ -n "$lit" ]; then
        if wait_until 5 cell_lit $lit; then echo "the cell under the pointer is lit"; else echo "the cell under the pointer is not lit"; hover_ok=no; fi
    fi
    import -window root "$shots-hover-$name.png"
done
[ "$hover_ok" = yes ] || fail "a cell's hover did not follow the pointer once the chooser had closed"

# The control: the same cells clicked with no chooser open each turn their first half on.
for entry in "${cases[@]}"; do
    IFS='|' read -r _ _ _ cell <<< "$entry"
    click_editor $(layout_centre "$home/layout.txt" cell $cell) || fail "the main window did not stay in one place to be clicked"
done
sleep 0.3
import -window root "$shots-after.png"

quit_program "$close_window" "$pid" "$home/program.log" || fail "the program did not quit"
pid=
"$fixture" steps "$HOME/.config/Pelox KVT0.settings" > "$home/steps.txt"
cat "$home/steps.txt"

# expected_row <track>: the first half of each case's cell on that track turned on by the one click with no
# chooser open, nothing else.
expected_row() {
    local first=(0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0) entry cell_track cell_step
    for entry in "${cases[@]}"; do
        IFS='|' read -r _ _ _ cell <<< "$entry"
        read -r cell_track cell_step <<< "$cell"
        [ "$cell_track" -eq "$1" ] && first[cell_step]=127
    done
    echo "${first[*]} | 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
}
steps_ok=yes
for track in 0 1 2 3 4 5 6 7; do
    expect_saved_row "$home/steps.txt" "$track" "$(expected_row "$track")" || steps_ok=no
done
[ "$steps_ok" = yes ] || fail "the saved steps show a click under a chooser (a cell's second half on), or a control click lost"
status=0
echo "no chooser let a click through to the program's windows; the same clicks with no chooser open took"
