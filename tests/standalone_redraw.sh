#!/usr/bin/env bash
# Nothing stays drawn after it has gone: every list, menu, dialog and chooser that closes leaves the windows it
# covered painted again at once, with no compositor and no pointer move to help. Starts the standalone program on
# a copy of the bundled data folder under the given window manager and, with real pointer and key events:
#   1. "Global Settings": the "UI Skin" list opened and closed with "[X] Close";
#   2. the pattern menu, closed by "Options": behind "Pattern Options";
#   3. the pattern menu, closed by "Import": behind the import chooser (cancelled);
#   4. the pattern menu, closed by "Export"; in "Export Pattern Options" the "Export:" list, closed by choosing
#      "Accent Track"; the export chooser with the name of an existing pattern file without its extension typed and
#      saved: behind the question that follows, which must carry the window name "File already exists";
#   5. a track's sound panel: "Export" of "Sound Map"; in "Export Sound Map Options" the list closed by choosing
#      "Track 2".
# After each close, the part of each window below that the closed one covered must show again what that window
# showed before it was covered (the windows still open on top and the step cell lit by the pointer left out), within
# 3 s; the pointer stays where the closing click left it. The choosers are the framework's own (the program's PATH holds no zenity or kdialog).
# Keeps <shots>-<step>.png of each picture compared, and <shots>-<step>-stale.png beside a failure.
# Usage: standalone_redraw.sh <twm|openbox> <program> <grid probe> <state fixture tool> <close-window tool>
#        <registry tool> <data folder> <shots> [skin]
# Runs inside an X session of its own (the test registers it under xvfb-run): with twm inside
# with_window_manager.sh, which starts twm with title bars; openbox is started here.
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

manager=$1 program=$2 probe=$3 close_window=$5 registry=$6 data_folder=$7 shots=$8 skin=${9:-}
repaint_seconds=3     # far more than a frame; a picture left behind stays for good
allowed_per_mille=30  # differing pixels allowed: the edge of a box whose text changed
home=$(mktemp -d)
pid= wm_pid=
cleanup() {
    stop_processes "$pid" "$wm_pid"
    [ "${status:-1}" -eq 0 ] && rm -rf "$home" || echo "files kept in $home"
}
trap cleanup EXIT
start_in_fresh_home "$data_folder" "$registry"
choose_skin "$skin"
mkdir -p "$home/data/Patterns" "$home/bin"
echo "an older pattern" > "$home/data/Patterns/p2all.PKVT0Pattern"
ln -s "$(command -v which)" "$home/bin/which"
"$probe" "$home/data" > "$home/layout.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")

fail() {
    echo "$1"
    import -window root "$shots-failure.png" 2>/dev/null || true
    echo "the windows:"
    grep '"' <<< "$(window_tree)" || true
    cat "$home/program.log" 2>/dev/null || true
    exit 1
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

if [ "$manager" = openbox ]; then
    openbox > "$home/openbox.log" 2>&1 &
    wm_pid=$!
    openbox_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    wait_until 10 openbox_ready || { cat "$home/openbox.log"; fail "openbox did not start"; }
fi

# at <title>: sets at_id, at_x, at_y, at_w, at_h to the window of that title (its client area on the screen).
at() {
    local line
    line=$(windows_named "$1" | awk 'NR == 1') && [ -n "$line" ] || return 1
    read -r at_id at_x at_y at_w at_h <<< "$line"
}

# capture <title> <png>: the picture of that window as the screen shows it now; records where the window was
# (<png>.at: "<x> <y>").
capture() {
    at "$1" || return 1
    import -window "$at_id" "$2" 2>/dev/null || return 1
    echo "$at_x $at_y" > "$2.at"
}

# cover_of <title>: "WxH+X+Y" of the window of that title with room for a window manager's frame around it, on the
# screen; nothing when there is none.
cover_of() {
    at "$1" || return 0
    echo "$((at_w + 20))x$((at_h + 40))+$((at_x - 10))+$((at_y - 30))"
}

# stale_pixels <title> <before png> <area WxH+X+Y on the screen> <covers...>: how many pixels of the area, read
# within the window of that title now, differ from the same part of the window in the picture taken before it was
# covered, the given covers (on the screen, where windows still open lie) left out. Prints "<differing> <total>".
stale_pixels() {
    local title=$1 before=$2 area=$3 now_png="$home/now.png" bx by aw ah ax ay
    shift 3
    capture "$title" "$now_png" || return 1
    read -r bx by < "$before.at"
    IFS='x+' read -r aw ah ax ay <<< "$area"
    # The area inside the window as it is now, and the same part of the window in the earlier picture (the window
    # may have moved in between).
    local inside="${aw}x$ah+$((ax - at_x))+$((ay - at_y))"
    local masks=() cover cw ch cx cy
    for cover in "$@"; do
        [ -n "$cover" ] || continue
        IFS='x+' read -r cw ch cx cy <<< "$cover"
        masks+=(-draw "rectangle $((cx - ax)),$((cy - ay)) $((cx - ax + cw - 1)),$((cy - ay + ch - 1))")
    done
    convert "$now_png" -crop "$inside" +repage -fill black "${masks[@]}" "$home/area-now.png"
    convert "$before" -crop "$inside" +repage -fill black "${masks[@]}" "$home/area-before.png"
    local differing
    differing=$(compare -metric AE -fuzz 12% "$home/area-now.png" "$home/area-before.png" null: 2>&1 || true)
    echo "${differing%% *} $((aw * ah))"
}

# lit_cell: "WxH+X+Y" on the screen of the step cell under the pointer, which lights up while the pointer is over it
# (a closing click can leave the pointer there); nothing when the pointer is over no cell.
lit_cell() {
    local px py
    at "$main" || return 0
    read -r px py < <(xdotool getmouselocation | awk '{ sub (/x:/, "", $1); sub (/y:/, "", $2); print $1, $2 }')
    awk -v x=$((px - at_x - editor_dx)) -v y=$((py - at_y - editor_dy)) -v ox=$((at_x + editor_dx)) \
        -v oy=$((at_y + editor_dy)) '$1 == "cell" && x >= $4 && x < $4 + $6 && y >= $5 && y < $5 + $7 {
            print $6 + 4 "x" $7 + 4 "+" ox + $4 - 2 "+" oy + $5 - 2; exit }' "$home/layout.txt"
}

# redrawn <title> <before png> <area> <covers...>: whether the area shows the window as before (see stale_pixels).
redrawn() {
    local differing total
    read -r differing total < <(stale_pixels "$@" "$(lit_cell)") || return 1
    last_stale="$differing of $total"
    [ "$((differing * 1000))" -le "$((total * allowed_per_mille))" ]
}

# expect_redrawn <step> <title> <before png> <area> <covers...>: waits (repaint_seconds) until the area of the
# window shows it as before it was covered; keeps the picture, and says how much differs on a failure.
expect_redrawn() {
    local step=$1
    shift
    if wait_until "$repaint_seconds" redrawn "$@"; then
        echo "$step: the window \"$1\" was painted again where it was uncovered ($last_stale pixels differ)"
        import -window root "$shots-$step.png"
        return 0
    fi
    import -window root "$shots-$step-stale.png"
    fail "$step: the window \"$1\" still shows what covered it $repaint_seconds s after it closed: $last_stale pixels of the uncovered area differ from the window before"
}

# find_popup: waits for the open list or menu (a window named "menu") and its first paint; sets menu_x/y/w/h and
# popup ("WxH+X+Y" on the screen).
find_popup() {
    wait_until 10 at menu || return 1
    sleep 0.3 # the list's own first paint
    at menu || return 1
    menu_x=$at_x menu_y=$at_y menu_w=$at_w menu_h=$at_h
    popup="${menu_w}x$menu_h+$menu_x+$menu_y"
}

# menu_row <layout> <n> [menu]: the y on the screen of the middle of the n-th item (from 1) of the open list or menu,
# whose rows the layout spells from the top: "I" an item, "S" a separator. The framework lays the rows inside a
# 2-pixel border, every item as high as the others; a separator is a tenth of that in a combo box's list (the
# list's items take the box's height) and 10 pixels in a menu.
pattern_menu_rows=ISISIISIISIISIIIIISI # [X] Close | Options | Copy, Paste | Import, Export | Clear ... | Clear Patterns
list_rows() { printf 'IS%*s' "$1" '' | tr ' ' I; } # [X] Close | the box's items
menu_row() {
    awk -v layout="$1" -v n="$2" -v y0="$menu_y" -v h="$menu_h" -v kind="${3:-list}" 'BEGIN {
        spelt = layout; items = gsub (/I/, "I", spelt); separators = length (layout) - items
        if (kind == "menu") { row = (h - 4 - 10 * separators) / items; gap = 10 }
        else for (row = h; row > 1 && 4 + items * row + separators * int (row / 10) > h; --row) gap = int ((row - 1) / 10)
        y = 2
        for (i = 1; i <= length (layout); ++i) {
            if (substr (layout, i, 1) == "S") { y += gap; continue }
            if (++item == n) { print int (y0 + y + row / 2); exit }
            y += row
        }
    }'
}

# click_at <x> <y>: a click there, the pointer left there.
click_at() {
    xdotool mousemove --sync "$1" "$2" 2>/dev/null || xdotool mousemove "$1" "$2"
    xdotool click 1
}

# choose_at <x> <y>: an item of the open list or menu clicked there until the list or menu closes (a menu takes no
# click in the moment after it opened); three clicks at most.
choose_at() {
    for _ in 1 2 3; do
        click_at "$1" "$2"
        wait_until 5 window_gone menu && return 0
    done
    return 1
}

# point_in <title> <dx> <dy>: the pointer to dx, dy of the window of that title (read once it keeps its place).
point_in() {
    aim_at "$1" 100 "" "$2" "$3"
}

# open_popup <title> <dx> <dy> <png>: the pointer put at dx, dy of the window of that title, the window's picture
# taken (<png>) once the pointer's light has been painted, then clicked until a list or menu opens (find_popup).
# The window is read again before each try: a window manager can move it when it gets the pointer.
open_popup() {
    local title=$1 dx=$2 dy=$3 png=$4 moved
    for _ in 1 2 3; do
        point_in "$title" "$dx" "$dy" || return 1
        sleep 0.3
        capture "$title" "$png" || return 1
        moved=$(cat "$png.at")
        at "$title" && [ "$at_x $at_y" = "$moved" ] || continue
        xdotool click 1
        wait_until 5 window_shown menu && { find_popup; return; }
    done
    return 1
}

PATH="$home/bin" "$program" > "$home/program.log" 2>&1 &
pid=$!
locate_editor "$editor_width" "$editor_height" "$home/program.log"
wait_for_editor_paint

in_editor() {
    local x y
    read -r x y < <(layout_centre "$home/layout.txt" "$@") || return 1
    echo "$((editor_dx + x)) $((editor_dy + y))"
}

main="Pelox KVT0"
# open_pattern_menu: the editor's picture taken (main.png), then the pattern button clicked until its menu shows.
open_pattern_menu() {
    read -r px py < <(in_editor button pattern)
    open_popup "$main" "$px" "$py" "$home/main.png" || fail "the pattern menu did not open"
    pattern_menu=$popup
}

# choose_item <n> <title>: the n-th item of the open pattern menu clicked; waits for the window of that title.
choose_item() {
    local y
    y=$(menu_row "$pattern_menu_rows" "$1" menu)
    [ -n "$y" ] || fail "the menu has no item $1"
    choose_at $((menu_x + menu_w / 4)) "$y" || fail "the menu did not close"
    wait_until 10 window_shown "$2" || fail "the menu's item did not open \"$2\""
    sleep 0.3 # the new window's first paint
}

# 1. The "UI Skin" list in the settings, closed by its close item.
read -r sx sy < <(layout_centre "$home/layout.txt" button settings)
click_editor "$sx" "$sy" window_shown "Global Settings" || fail "no settings window"
locate_panel
open_popup "Global Settings" $((panel_dx + 152 + 72)) $((panel_dy + 467 + 11)) "$home/settings.png" \
    || fail "the \"UI Skin\" box did not open its list"
list=$popup
choose_at $((menu_x + menu_w / 4)) "$(menu_row "$(list_rows "$(ls "$home/data/Skins" | wc -l)")" 1)" \
    || fail "the close item did not close the list"
expect_redrawn skin-list "Global Settings" "$home/settings.png" "$list"
key_until Escape "Global Settings" window_gone "Global Settings" || fail "the settings did not close"

# 2. The pattern menu, closed by "Options".
open_pattern_menu
choose_item 2 "Pattern Options"
expect_redrawn pattern-menu-options "$main" "$home/main.png" "$pattern_menu" "$(cover_of "Pattern Options")"
key_until Escape "Pattern Options" window_gone "Pattern Options" || fail "\"Pattern Options\" did not close"

# 3. The pattern menu, closed by "Import": the chooser opens over the editor.
open_pattern_menu
choose_item 5 "Import Pattern Track(s)"
expect_redrawn pattern-menu-import "$main" "$home/main.png" "$pattern_menu" "$(cover_of "Import Pattern Track(s)")"
at "Import Pattern Track(s)"
click_in_until "Import Pattern Track(s)" 100 "" $((at_w - 146)) $((at_h - 24)) window_gone "Import Pattern Track(s)" \
    || fail "the import chooser's Cancel did not close it"

# 4. "Export": the options' list, the chooser, and the question after it.
open_pattern_menu
choose_item 6 "Export Pattern Options"
expect_redrawn pattern-menu-export "$main" "$home/main.png" "$pattern_menu" "$(cover_of "Export Pattern Options")"
at "Export Pattern Options"
open_popup "Export Pattern Options" $((at_w * 9 / 10 - 12)) $((at_h - 81)) "$home/options.png" \
    || fail "the \"Export:\" box did not open its list"
list=$popup
choose_at $((menu_x + menu_w / 4)) "$(menu_row "$(list_rows 6)" 6)" || fail "\"Accent Track\" did not close the list"
expect_redrawn export-list "Export Pattern Options" "$home/options.png" "$list"
# "Export", left of "Cancel" below the box (Return would open the box's list again: the box has the keyboard).
at "Export Pattern Options"
click_in_until "Export Pattern Options" 100 "" $((at_w / 2 - 52)) $((at_h - 26)) window_shown "Export Pattern Track(s)" \
    || fail "no export chooser"
wait_until 10 at "Export Pattern Track(s)" || fail "no export chooser"
sleep 0.5 # its first paint
chooser=$(cover_of "Export Pattern Track(s)")
point_in "Export Pattern Track(s)" $((at_w / 2)) $((at_h - 65))
xdotool click 1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 p2all
xdotool key Return
wait_until 10 window_shown "File already exists" \
    || fail "no window named \"File already exists\" asked whether to overwrite the pattern file"
sleep 0.3
expect_redrawn export-chooser "$main" "$home/main.png" "$chooser" "$(cover_of "File already exists")"
key_until Escape "File already exists" window_gone "File already exists" || fail "the question did not close"
[ "$(cat "$home/data/Patterns/p2all.PKVT0Pattern")" = "an older pattern" ] || fail "the declined export wrote the file"

# 5. A sound panel's sound map export: the options' list closed by choosing "Track 2".
read -r tx ty < <(layout_centre "$home/layout.txt" sound 0)
click_editor "$tx" "$ty" window_shown "Sound Settings" || fail "no sound panel"
locate_panel "Sound Settings"
click_panel $((283 + 40)) $((375 + 12)) window_shown "Export Sound Map Options" || fail "no sound map options"
sleep 0.3
at "Export Sound Map Options"
open_popup "Export Sound Map Options" $((at_w * 9 / 10 - 12)) $((at_h - 81)) "$home/map-options.png" \
    || fail "the \"Export Sounds From:\" box did not open its list"
list=$popup
choose_at $((menu_x + menu_w / 4)) "$(menu_row "$(list_rows 5)" 3)" || fail "\"Track 2\" did not close the list"
expect_redrawn sound-map-list "Export Sound Map Options" "$home/map-options.png" "$list"
key_until Escape "Export Sound Map Options" window_gone "Export Sound Map Options" || fail "the options did not close"

quit_program "$close_window" "$pid" "$home/program.log"
pid=
status=0
echo "every window uncovered by a closed list, menu, dialog or chooser was painted again at once"
