#!/usr/bin/env bash
# The three help texts in real windows, opened with real clicks in one skin: the "?" button's help window, the
# global settings' help and a track's sound panel help. Each must come up showing its text, and close again as a
# user closes it; then the program must quit on its close button. Keeps a screenshot of each help:
# <prefix>-interface.png, <prefix>-settings.png and <prefix>-sounds.png, and one of the editor after they closed,
# <prefix>-closed.png.
# Usage: standalone_help.sh <program> <grid probe> <state fixture tool> <close-window tool> <registry tool>
#        <data folder> <screenshot prefix> [skin]
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 probe=$2 close_window=$4 registry=$5 data_folder=$6 screenshots=$7 skin=${8:-}
home=$(mktemp -d)
pid=
trap 'stop_processes "$pid"; rm -rf "$home"' EXIT
start_in_fresh_home "$data_folder" "$registry"
choose_skin "$skin"

"$probe" "$home/data" > "$home/layout.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")

fail() {
    echo "$1"
    import -window root "${screenshots}-failure.png" || true
    cat "$home/program.log"
    exit 1
}

# changed_since <picture> <title>: whether the window of that title now differs from the picture taken of it
# before in more than 2000 pixels (a help box has covered what was there).
changed_since() {
    local id
    id=$(window_line "$2" 100 | cut -d ' ' -f 1) || return 1
    import -window "$id" "$home/now.png" 2> /dev/null || return 1
    local differing
    differing=$(compare -metric AE "$1" "$home/now.png" null: 2>&1 || true)
    awk -v n="${differing%% *}" 'BEGIN { exit !(n > 2000) }'
}

# panel_help <title> <help x> <help y> <shot>: the panel of that window (located by locate_panel) shows its help
# after a click on its "?" button at x, y; the screen is kept as the shot.
panel_help() {
    local id
    id=$(window_line "$1" 100 | cut -d ' ' -f 1)
    import -window "$id" "$home/before.png"
    click_panel "$2" "$3" changed_since "$home/before.png" "$1" || fail "the help of \"$1\" did not show"
    sleep 0.3 # the help's first paint, for the picture only
    import -window root "$4"
}

"$close_window" --intern
"$program" > "$home/program.log" 2>&1 &
pid=$!
locate_editor "$editor_width" "$editor_height" "$home/program.log"
wait_for_editor_paint || fail "the editor was not painted"

# 1. "?" in the editor: the help window, closed with Return.
read -r help_x help_y < <(layout_centre "$home/layout.txt" button help)
click_editor "$help_x" "$help_y" window_shown "Pelox KVT0 Help" || fail "the help window did not open"
read -r help_id _ _ help_w help_h < <(wait_for_window "Pelox KVT0 Help" 100)
sleep 0.3 # the window's first paint
import -window "$help_id" "$home/help.png"
spread=$(convert "$home/help.png" -format '%[fx:standard_deviation]' info:)
echo "help window ${help_w}x$help_h, standard deviation $spread"
awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' || fail "the help window shows no text"
import -window root "${screenshots}-interface.png"
key_until Return "Pelox KVT0 Help" window_gone "Pelox KVT0 Help" || fail "the help window did not close"

# 2. The global settings' "?" (264, 8, 31 x 24 in the panel); "Close Help" along the panel's bottom, then OK.
read -r _ _ settings_x settings_y settings_w settings_h < <(grep '^button settings ' "$home/layout.txt")
click_editor $((settings_x + settings_w / 2)) $((settings_y + settings_h / 2)) window_shown "Global Settings" \
    || fail "the settings window did not open"
locate_panel || fail "the settings panel was not painted"
panel_help "Global Settings" $((264 + 15)) $((8 + 12)) "${screenshots}-settings.png"
press_settings_ok || fail "the settings window did not close"

# 3. Track 1's sound panel: its "?" (372, 16, 31 x 24 in the panel); the panel's Close button along the window's
# bottom closes the help, and again the panel.
read -r _ _ sound_x sound_y sound_w sound_h < <(awk '$1 == "sound" && $2 == 0' "$home/layout.txt")
click_editor $((sound_x + sound_w / 2)) $((sound_y + sound_h / 2)) window_shown "Sound Settings" \
    || fail "the sound panel did not open"
locate_panel "Sound Settings" || fail "the sound panel was not painted"
panel_help "Sound Settings" $((372 + 15)) $((16 + 12)) "${screenshots}-sounds.png"
read -r _ _ _ sound_window_w sound_window_h < <(window_line "Sound Settings" 100)
click_in_until "Sound Settings" 100 "" $((sound_window_w / 2)) $((sound_window_h - 45)) window_gone "Sound Settings" \
    || fail "the sound panel did not close"

sleep 0.3 # the editor's repaint where the windows were, for the picture only
import -window root "${screenshots}-closed.png"
quit_program "$close_window" "$pid" "$home/program.log"
pid=
echo "each help showed and closed, and the program quit"
