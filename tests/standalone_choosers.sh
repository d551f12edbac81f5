#!/usr/bin/env bash
# Every file chooser of the program driven as a person drives it, through one kind of chooser: "system" (zenity,
# the desktops' chooser, which the program shows where it is installed; the test is skipped where it is not) or
# "framework" (the framework's own dialog, which PELOX_FILE_CHOOSER=framework asks for). Both kinds go through the
# same table of cases and must give the same results: the same files written under the same names, the same
# questions and messages.
#   - First start, no data folder: the message clicked opens the folder chooser, which is cancelled with Escape,
#     opened again and closed by a window manager's close request (it must go at once), opened again, and the
#     data folder's name typed as a name in the folder the chooser opens in. The program is started from another
#     folder holding a "data" folder of its own that is no data folder: the chooser must open in the home folder.
#   - Pattern export and import from the pattern menu: names typed with and without the extension, the program's
#     question for a name the extension was added to, the chooser's own question for a name typed whole, each
#     answered; a chooser cancelled; an import read back by exporting again.
#   - Sound maps from the sound panel: the bundled kit imported, a track's map exported with no extension typed and
#     with the extension in the wrong letter case, the "File Exported!" message each time.
# Keeps <screenshot prefix>-<step>.png of the choosers.
# Usage: standalone_choosers.sh <system|framework> <program> <grid probe> <state fixture tool> <close-window tool>
#        <registry tool> <data folder> <screenshot prefix>
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

chooser=$1 program=$2 probe=$3 fixture=$4 close_window=$5 registry=$6 data_folder=$7 shots=$8
skip_status=77
case $chooser in
    framework) export PELOX_FILE_CHOOSER=framework ;;
    system)
        command -v zenity > /dev/null || { echo "zenity is not installed: the system's chooser is not tried"; exit $skip_status; }
        export PELOX_FILE_CHOOSER=system
        ;;
    *) echo "unknown chooser kind '$chooser'"; exit 2 ;;
esac

home=$(mktemp -d)
pid= status=1
cleanup() {
    stop_processes "$pid"
    [ "$status" -eq 0 ] && rm -rf "$home" || echo "files kept in $home"
}
trap cleanup EXIT

export HOME=$home
mkdir -p "$HOME/.config" "$home/elsewhere/data"
cp -r "$data_folder" "$home/data"
patterns="$home/data/Patterns" maps="$home/data/Sound Maps"
data_folder_title="Pelox KVT0 Data Folder" export_title="Export Pattern Track(s)" import_title="Import Pattern Track(s)"
map_export_title="Export Sound Map(s)" map_import_title="Import Sound Map(s)"

"$probe" "$home/data" > "$home/layout.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")
read -r _ _ sound_x sound_y sound_w sound_h < <(awk '$1 == "sound" && $2 == 0' "$home/layout.txt")

fail() {
    echo "$chooser chooser: $1"
    import -window root "$shots-failure.png" 2>/dev/null || true
    echo "the windows:"
    grep '"' <<< "$(window_tree)" || true
    cat "$home/program.log"
    exit 1
}

# The choosers, driven by their own layout and keys.

# chooser_type <title> <folder|open|save> <name>: the name typed into the chooser of that title as a person types
# it: into the framework's "file:" box (above its buttons); into zenity's name box (a save chooser) or its location
# box (ctrl+L), where the rest of a name it completes is deleted. Sets width and height to the chooser's.
chooser_type() {
    local title=$1 mode=$2 name=$3
    wait_until 60 window_shown "$title" || fail "the chooser \"$title\" did not open"
    sleep 0.5 # the chooser lists its folder
    if [ "$chooser" = framework ]; then
        read -r _ _ _ width height < <(window_line "$title" 100) || fail "the chooser \"$title\" went away"
        click_in "$title" 100 "" $((width / 2)) $((height - 65)) || fail "the chooser \"$title\" did not keep still"
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 30 "$name"
    else
        read -r _ _ _ width height < <(window_line "$title" 100) || fail "the chooser \"$title\" went away"
        aim_at "$title" 100 "" $((width / 2)) $((height / 2)) || fail "the chooser \"$title\" did not keep still"
        if [ "$mode" = save ]; then xdotool key --clearmodifiers ctrl+a; else xdotool key --clearmodifiers ctrl+l; fi
        sleep 0.3
        xdotool type --delay 30 "$name"
        sleep 0.5
        xdotool key Delete
    fi
    import -window root "$shots-$step.png"
}

# chooser_enter <title> <folder|open|save> <name>: the name typed (chooser_type) and taken: Return, or in the
# framework's folder chooser its Open button at the bottom right (Return would open the folder in the chooser).
chooser_enter() {
    local title=$1 mode=$2 width height
    chooser_type "$@"
    if [ "$chooser" = framework ] && [ "$mode" = folder ]; then
        click_in_until "$title" 100 "" $((width - 40)) $((height - 23)) window_gone "$title" \
            || fail "the chooser's Open button did not close it"
    else
        xdotool key Return
    fi
}

# chooser_cancel <title>: Escape in the chooser until it has gone.
chooser_cancel() {
    key_until Escape "$1" window_gone "$1" || fail "Escape did not close the chooser \"$1\""
}

# The system chooser's own windows: zenity, a child of the program, and the windows it shows (its overwrite
# question is the second).
zenity_windows() {
    local zenity_pid
    zenity_pid=$(ps -o pid=,comm= --ppid "$pid" | awk '$2 == "zenity" { print $1; exit }')
    [ -n "$zenity_pid" ] && xdotool search --onlyvisible --pid "$zenity_pid" 2>/dev/null | wc -l || echo 0
}
zenity_question_shown() { [ "$(zenity_windows)" -ge 2 ]; }

# chooser_question <Return|Escape>: the chooser's own question whether to overwrite a file answered: the
# framework's "File already exists" window, or zenity's question over its chooser.
chooser_question() {
    if [ "$chooser" = framework ]; then
        wait_until 30 window_shown "File already exists" || fail "the chooser did not ask whether to overwrite"
        import -window root "$shots-$step-question.png"
        key_until "$1" "File already exists" window_gone "File already exists" || fail "the question did not close"
    else
        wait_until 30 zenity_question_shown || fail "the chooser did not ask whether to overwrite"
        sleep 0.5 # its first paint
        import -window root "$shots-$step-question.png"
        # zenity's question takes the keyboard; Replace is its Alt+R.
        if [ "$1" = Return ]; then xdotool key alt+r; else xdotool key Escape; fi
        wait_until 30 eval '! zenity_question_shown' || fail "the question did not close"
    fi
}

# question_window: the id of the program's window that is none of those the test knows: the program's question
# whether to overwrite the file a name with the extension added names.
question_window() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
        case "$(xdotool getwindowname "$id" 2>/dev/null)" in
            "Pelox KVT0" | "Sound Settings" | menu | "$export_title" | "$map_export_title") continue ;;
        esac
        echo "$id"
        return 0
    done
    return 1
}
no_question_window() { ! question_window > /dev/null; }

# program_question <Return|Escape>: that question answered, the pointer in it (the window manager gives it the
# keyboard).
program_question() {
    local id x y w
    wait_until 30 question_window > /dev/null || fail "the program did not ask whether to overwrite the file"
    id=$(question_window)
    import -window root "$shots-$step-question.png"
    eval "$(xdotool getwindowgeometry --shell "$id" | grep -E '^(X|Y|WIDTH)=' | sed 's/^X=/x=/; s/^Y=/y=/; s/^WIDTH=/w=/')"
    move_pointer $((x + w / 2)) $((y + 4))
    sleep 0.3
    xdotool key "$1"
    wait_until 30 no_question_window || fail "the program's question did not close"
}

# ---- The data folder, on a first start from another folder.
"$close_window" --intern
(cd "$home/elsewhere" && exec "$program") > "$home/program.log" 2>&1 &
pid=$!

wait_until 60 eval 'window_line "Pelox KVT0" 100 > /dev/null' || fail "the program's window did not appear"
# open_data_folder_chooser: the message clicked (anywhere in the small window) until the chooser opens.
open_data_folder_chooser() {
    local width height
    read -r _ _ _ width height < <(window_line "Pelox KVT0" 100) || fail "the program's window went away"
    click_in_until "Pelox KVT0" 100 "" $((width / 2)) $((height / 2)) window_shown "$data_folder_title" \
        || fail "the data folder chooser did not open"
}

step=data-folder-escape
open_data_folder_chooser
chooser_cancel "$data_folder_title"

step=data-folder-close
open_data_folder_chooser
sleep 1 # the chooser settles
import -window root "$shots-$step.png"
"$close_window" "$data_folder_title" || fail "no data folder chooser to close"
wait_until 10 window_gone "$data_folder_title" || fail "the data folder chooser ignored the window manager's close request"
[ -z "$("$registry" get)" ] || fail "a cancelled chooser set a data folder"

step=data-folder
open_data_folder_chooser
chooser_enter "$data_folder_title" folder data
wait_until 30 window_gone "$data_folder_title" || fail "the data folder chooser did not close"
locate_editor "$editor_width" "$editor_height" "$home/program.log" > /dev/null \
    || fail "the editor did not open on the data folder (registry: '$("$registry" get)')"
[ "$("$registry" get)" = "$home/data/" ] || fail "the registry holds '$("$registry" get)', not $home/data/"
wait_for_editor_paint

# ---- Patterns, from the pattern menu.

# pattern_menu <item index> <title of the window it opens>: the pattern button's menu, and in it that item.
pattern_menu() {
    local bx by mx= my=
    read -r bx by < <(layout_centre "$home/layout.txt" button pattern)
    click_editor "$bx" "$by" window_shown menu || fail "the pattern menu did not open"
    sleep 0.3 # its first paint
    read -r mx my < <(menu_item "$1") || true
    [ -n "$my" ] || fail "no item $1 in the pattern menu"
    move_pointer "$mx" "$my"
    # A click that reaches the menu before it takes clicks leaves it open: clicked again while it stays open.
    for _ in 1 2 3; do
        xdotool click 1
        wait_until 10 window_shown "$2" && return 0
        window_shown menu || break
    done
    wait_until 30 window_shown "$2" || fail "the pattern menu's item $1 did not open \"$2\""
}
import_item=5 export_item=6

# export_pattern <typed name> <what follows>: Export, "All Tracks" kept (Return), the name typed into the chooser,
# and then: "-" nothing; "overwrite" the program's question answered Overwrite; "keep" the chooser's own question
# answered Cancel and the chooser cancelled.
export_pattern() {
    pattern_menu "$export_item" "Export Pattern Options"
    key_until Return "Export Pattern Options" window_shown "$export_title" || fail "the export options did not close"
    chooser_enter "$export_title" save "$1"
    case $2 in
        overwrite) program_question Return ;;
        keep)
            chooser_question Escape
            chooser_cancel "$export_title"
            ;;
    esac
    wait_until 30 window_gone "$export_title" || fail "the export chooser did not close"
}

import_pattern() {
    pattern_menu "$import_item" "$import_title"
    chooser_enter "$import_title" open "$1"
    wait_until 30 window_gone "$import_title" || fail "the import chooser did not close"
}

# written <file>: the file is there, holding a pattern (not the junk written over it before).
written() {
    [ -f "$1" ] && ! grep -q junk "$1" && [ -s "$1" ]
}

step=export-no-extension
export_pattern p1 -
wait_until 10 written "$patterns/p1.PKVT0Pattern" || fail "\"p1\" did not write p1.PKVT0Pattern"
[ ! -e "$patterns/p1" ] || fail "\"p1\" wrote a file without the extension"

step=export-extension
export_pattern p2.PKVT0Pattern -
wait_until 10 written "$patterns/p2.PKVT0Pattern" || fail "\"p2.PKVT0Pattern\" did not write that file"
cmp -s "$patterns/p1.PKVT0Pattern" "$patterns/p2.PKVT0Pattern" || fail "two exports of one pattern differ"

step=export-program-question
echo junk > "$patterns/p1.PKVT0Pattern"
export_pattern p1 overwrite
wait_until 10 written "$patterns/p1.PKVT0Pattern" || fail "Overwrite did not write p1.PKVT0Pattern again"

step=export-chooser-question
echo junk > "$patterns/p2.PKVT0Pattern"
export_pattern p2.PKVT0Pattern keep
grep -q junk "$patterns/p2.PKVT0Pattern" || fail "a file kept at the chooser's question was written over"

# Cancelled with Escape just after a name was typed, the keyboard still in the name box.
step=export-cancel
pattern_menu "$export_item" "Export Pattern Options"
key_until Return "Export Pattern Options" window_shown "$export_title" || fail "the export options did not close"
chooser_type "$export_title" save p3
chooser_cancel "$export_title"
[ ! -e "$patterns/p3.PKVT0Pattern" ] || fail "a cancelled export wrote p3.PKVT0Pattern"

# The pattern changed by a click on track 1's first step, exported, then p1 imported: an export after the
# import is p1 again.
read -r cx cy < <(layout_centre "$home/layout.txt" cell 0 0)
click_editor "$cx" "$cy"
step=export-changed
export_pattern p3 -
wait_until 10 written "$patterns/p3.PKVT0Pattern" || fail "\"p3\" did not write p3.PKVT0Pattern"
! cmp -s "$patterns/p1.PKVT0Pattern" "$patterns/p3.PKVT0Pattern" || fail "the clicked step did not change the pattern"
step=import
import_pattern p1.PKVT0Pattern
step=export-imported
export_pattern p4 -
wait_until 10 written "$patterns/p4.PKVT0Pattern" || fail "\"p4\" did not write p4.PKVT0Pattern"
cmp -s "$patterns/p1.PKVT0Pattern" "$patterns/p4.PKVT0Pattern" || fail "the import did not bring p1's pattern back"

step=import-cancel
pattern_menu "$import_item" "$import_title"
chooser_cancel "$import_title"

expected_patterns="p1.PKVT0Pattern p2.PKVT0Pattern p3.PKVT0Pattern p4.PKVT0Pattern"
found=$(cd "$patterns" && LC_ALL=C ls | tr '\n' ' ' | sed 's/ $//')
echo "patterns written: $found"
[ "$found" = "$expected_patterns" ] || fail "the patterns folder holds other files than $expected_patterns"

# ---- Sound maps, from track 1's sound panel: Import (187, 375) and Export (283, 375), 80 x 24 each.
click_editor $((sound_x + sound_w / 2)) $((sound_y + sound_h / 2)) window_shown "Sound Settings" \
    || fail "the sound panel did not open"
locate_panel "Sound Settings" > /dev/null || fail "the sound panel was not painted"

step=map-import
click_panel $((187 + 40)) $((375 + 12)) window_shown "$map_import_title" || fail "the map import chooser did not open"
chooser_enter "$map_import_title" open "Pelox Kit.PKVT1MultiSoundMap"
wait_until 30 window_gone "$map_import_title" || fail "the map import chooser did not close"

# export_map <typed name>: Export, "Track 1" kept (Return), the name typed, and the "File Exported!" message
# (titled "OK") closed with Return.
export_map() {
    click_panel $((283 + 40)) $((375 + 12)) window_shown "Export Sound Map Options" \
        || fail "the map export options did not open"
    key_until Return "Export Sound Map Options" window_shown "$map_export_title" \
        || fail "the map export options did not close"
    chooser_enter "$map_export_title" save "$1"
    wait_until 30 window_shown OK || fail "no message said the map was exported"
    import -window root "$shots-$step-message.png"
    key_until Return OK window_gone OK || fail "the export message did not close"
}

step=map-export-no-extension
export_map kick
[ -s "$maps/kick.PKVT1SoundMap" ] || fail "\"kick\" did not write kick.PKVT1SoundMap"
step=map-export-extension-case
export_map kick2.pkvt1soundmap
[ -s "$maps/kick2.PKVT1SoundMap" ] || fail "\"kick2.pkvt1soundmap\" did not write kick2.PKVT1SoundMap"
[ ! -e "$maps/kick2.pkvt1soundmap" ] || fail "a single map was written under an extension in another case"
cmp -s "$maps/kick.PKVT1SoundMap" "$maps/kick2.PKVT1SoundMap" || fail "two exports of one track's map differ"
# The map holds the kit's kick (its packed sound data: tens of kilobytes), not an empty track's few bytes.
[ "$(stat -c %s "$maps/kick.PKVT1SoundMap")" -gt 10000 ] || fail "the exported map does not hold the imported kit's kick"

# The panel closed by a close request (its Close button, at its bottom, can lie below the screen's edge once a
# window manager has moved the panel).
"$close_window" "Sound Settings" || fail "no sound panel to close"
wait_until 30 window_gone "Sound Settings" || fail "the sound panel did not close"

maps_found=$(cd "$maps" && LC_ALL=C ls | tr '\n' ' ' | sed 's/ $//')
echo "sound maps: $maps_found"
[ "$maps_found" = "Pelox Kit.PKVT1MultiSoundMap kick.PKVT1SoundMap kick2.PKVT1SoundMap" ] \
    || fail "the sound maps folder holds other files than the bundled kit and the two exports"

quit_program "$close_window" "$pid" "$home/program.log"
pid=
status=0
echo "$chooser chooser: every chooser gave the expected files, questions and messages"
