#!/usr/bin/env bash
# The whole program used as a person uses it, with real pointer and key events (xdotool) under a window manager
# and a JACK server with the dummy driver, on a fresh copy of the bundled data folder. The session it starts
# from is in full-screen mode, holds one flash window that follows track 1, the kit's kick on every quarter of
# track 1 and its snare on the second and fourth quarter of track 2 at 120 BPM (full-screen mode is only ever
# entered from a restored session). The run:
#   1. the full-screen window's "X", then the panel's "Fullscreen" toggle: the interface comes into the editor;
#   2. the window moved to the screen's corner; an empty snare cell clicked on (step 9), the kick on step 13
#      clicked three times (first half, both halves, second half, off);
#   3. the settings panel: "Sync" off and 100 typed into the "BPM" prompt; "Flash Windows" -> "New Flash
#      Window", both flash windows moved aside; "Edit Clock Matrix" opens the clock tick matrix, which is
#      closed again;
#   4. the sound panel of track 1 opened from the track's sound button and closed with its Close button;
#   5. Play: the output recorded; every hit must lie on the grid that the edited pattern and the typed tempo
#      give; the flash window lights;
#   6. quit through the window's close request; the saved state holds the steps, the tempo, the sounds, both
#      flash windows and editor mode;
#   7. started again: editor mode, both flash windows where they were, the grid's first two rows and the
#      settings panel's tempo showing what the first run showed; quit again.
# Keeps a screenshot of every window: <screenshot folder>/screenshot-e2e-*.png (screenshot-e2e-main.png is the
# restored main window alone, the picture in the README). Prints how long each stage took.
# Usage: standalone_whole_program.sh <program> <grid probe> <state fixture tool> <close-window tool>
#        <registry tool> <onset tool (pelox_jack_host)> <data folder> <screenshot folder>
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 probe=$2 fixture=$3 close_window=$4 registry=$5 onset_tool=$6 data_folder=$7 screenshots=$8
started_at=$(date +%s)
rm -f "$screenshots/screenshot-e2e-failure.png" # from an earlier run
sample_rate=48000
period=1024
typed_bpm=100 # slow enough that each hit of a sound ends before its next one, as the onset finder needs
samples_per_step=$((sample_rate * 60 / typed_bpm / 4))
samples_per_bar=$((16 * samples_per_step))
recording_seconds=6
kick_steps=(0 4 8)    # the session's quarters less the cleared step 13
snare_steps=(4 8 12)  # the session's second and fourth quarter and the clicked step 9
spacing_tolerance=4      # samples, as in the heard test: hits against the grid of the first one
cross_sound_tolerance=8
# The session's flash window (track 1, 100 ms, not full screen) lies at 40,640 (400 x 300), over the editor's
# corner; both flash windows are moved right of the editor, where they cover nothing of it.
session_flash_width=400 session_flash_height=300
session_flash_x=1420 session_flash_y=440
new_flash_x=1420 new_flash_y=20
panel_width=400 panel_height=200        # the editor in full-screen mode
toggle_x=156 toggle_y=122 toggle_width=120 toggle_height=40

home=$(mktemp -d)
pid= jack_pid= capture_pid=
trap stop_and_clean_up EXIT
start_in_fresh_home "$data_folder" "$registry"
settings="$HOME/.config/Pelox KVT0.settings"
"$fixture" windows-session "$settings"
kit="$home/data/Sounds/Pelox Kit"

start_jack_server pelox-whole "$sample_rate" "$period" "$home/jackd.log"

read -r screen_width screen_height < <(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
"$probe" "$home/data" --full-screen "$screen_width" "$screen_height" > "$home/full-screen.txt"

status=0
log=$home/program.log
# stage <text>: prints the text with the seconds since the start, so a slow stage shows.
stage() { echo "[$(($(date +%s) - started_at)) s] $1"; }
fail() {
    status=1
    echo "$1"
    import -window root "$screenshots/screenshot-e2e-failure.png" || true
    cat "$log"
    exit 1
}

# editor_shot <png>: a screenshot, with editor_x and editor_y set to where the editor is in it (read right before).
editor_shot() {
    local window_x window_y
    read -r _ window_x window_y _ _ < <(window_line "Pelox KVT0" "$editor_low" "$editor_high")
    editor_x=$((window_x + editor_dx)) editor_y=$((window_y + editor_dy))
    import -window root "$1"
}

# flash_saturation <id>: the mean colour saturation of a flash window's picture (0 for white on black).
flash_saturation() {
    import -window "$1" "$home/flash.png" 2> /dev/null || { echo 1; return; }
    convert "$home/flash.png" -colorspace HSL -channel G -separate -format '%[fx:mean]' info:
}

# step_row <name of an array of steps> <value>: the 16 values of a row holding that value on those steps.
step_row() {
    local -n steps=$1
    local values=() step
    for step in $(seq 0 15); do values+=(0); done
    for step in "${steps[@]}"; do values[step]=$2; done
    echo "${values[*]}"
}
# cells_lit <screenshot> <layout> <x0> <y0> <track>: "1" for each cell of the track's row whose middle is
# bright (a step's bar is drawn there), else "0".
cells_lit() {
    local shot=$1 layout=$2 x0=$3 y0=$4 track=$5 values=() step x y w h mean
    for step in $(seq 0 15); do
        read -r x y w h < <(awk -v t="$track" -v s="$step" '$1 == "cell" && $2 == t && $3 == s { print $4, $5, $6, $7 }' "$layout")
        mean=$(convert "$shot" -crop "$((w / 5))x$((h / 3))+$((x0 + x + w * 2 / 5))+$((y0 + y + h / 3))" +repage \
            -colorspace Gray -format '%[fx:mean]' info:)
        values+=("$(awk -v m="$mean" 'BEGIN { print (m > 0.5) ? 1 : 0 }')")
    done
    echo "${values[*]}"
}
# grid_shows_edits <screenshot> <layout>: whether the first two rows light exactly the edited pattern's steps in a
# screenshot taken by editor_shot.
grid_shows_edits() {
    [ "$(cells_lit "$1" "$2" "$editor_x" "$editor_y" 0)" = "$(step_row kick_steps 1)" ] \
        && [ "$(cells_lit "$1" "$2" "$editor_x" "$editor_y" 1)" = "$(step_row snare_steps 1)" ]
}

# until_shown <what> <command...>: runs the command (which takes a screenshot and checks it) until it succeeds,
# window_wait_seconds at most: the program paints in its own time. Says so when it never does.
until_shown() {
    local what=$1 deadline=$((SECONDS + window_wait_seconds))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "$what was not shown"; return 1; }
        sleep 0.2
    done
}

"$close_window" --intern
"$program" > "$log" 2>&1 &
pid=$!

stage "full-screen window"
# 1. Full-screen mode from the session: the window covers the screen. Its "X" (stopped) leaves the panel, whose
# "Fullscreen" toggle brings the interface into the editor.
full_width_min=$((screen_width * 9 / 10))
read -r _ full_x full_y full_width full_height < <(wait_for_window "Pelox KVT0" "$full_width_min") \
    || fail "the full-screen window did not open"
echo "full-screen window ${full_width}x$full_height at $full_x,$full_y"
import -window root "$screenshots/screenshot-e2e-fullscreen.png"
read -r close_x close_y < <(layout_centre "$home/full-screen.txt" button close)
click_in_until "Pelox KVT0" "$full_width_min" "" "$close_x" "$close_y" full_screen_window_gone \
    || fail "the full-screen window did not close"
locate_editor "$panel_width" "$panel_height" "$log"
# The session's flash window was under the full-screen window too: it must show its own help text in white on
# black again, not the interface's colours left behind by the window that covered it.
read -r session_flash _ < <(window_line "Pelox KVT0 Flash Window" 100) || fail "no flash window"
deadline=$((SECONDS + window_wait_seconds))
until awk -v s="$(flash_saturation "$session_flash")" 'BEGIN { exit !(s < 0.02) }' || [ "$SECONDS" -ge "$deadline" ]; do
    sleep 0.2
done
import -window root "$screenshots/screenshot-e2e-fullscreen-panel.png"
flash_colour=$(flash_saturation "$session_flash")
echo "mean saturation of the flash window after the full-screen window closed: $flash_colour"
awk -v s="$flash_colour" 'BEGIN { exit !(s < 0.02) }' \
    || { echo "the flash window was not painted again after the full-screen window above it went"; status=1; }
read -r _ minimum_width minimum_height < <(grep '^minimum ' "$home/full-screen.txt")
editor_width=$((minimum_width > 800 ? minimum_width : 800))
editor_height=$((minimum_height > 600 ? minimum_height : 600))
editor_window_grown() { window_line "Pelox KVT0" "$editor_width" $((editor_width + 40)) > /dev/null; }
click_editor $((toggle_x + toggle_width / 2)) $((toggle_y + toggle_height / 2)) editor_window_grown \
    || fail "the \"Fullscreen\" toggle did not bring the interface into the editor"
locate_editor "$editor_width" "$editor_height" "$log"
"$probe" "$home/data" --size "$editor_width" "$editor_height" > "$home/editor.txt"
editor_file=$home/editor.txt

stage "editing steps"
# 2. The window moved to the top-left corner, as a user drags it, to leave room right of it for the flash
# windows (a window manager's frame may keep it a little off the corner). Then the snare cell of step 9 clicked
# on, and the kick of step 13 cycled through to off.
read -r editor_window _ < <(window_line "Pelox KVT0" "$editor_low" "$editor_high")
xdotool windowmove "$editor_window" 0 0
in_corner() { window_line "Pelox KVT0" "$editor_low" "$editor_high" | awk '{ exit !($2 <= 40 && $3 <= 60) }'; }
deadline=$((SECONDS + window_wait_seconds))
until in_corner || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
in_corner || fail "the window did not move to the corner"
read -r x y < <(layout_centre "$home/editor.txt" cell 1 8)
click_editor "$x" "$y"
read -r x y < <(layout_centre "$home/editor.txt" cell 0 12)
for _ in 1 2 3; do click_editor "$x" "$y"; done
editor_point 10 $((editor_height - 10)) # off the cells
edited_shot() { editor_shot "$home/edited.png" && grid_shows_edits "$home/edited.png" "$home/editor.txt"; }
until_shown "the edited grid" edited_shot || status=1
first_layout=$home/editor.txt first_x=$editor_x first_y=$editor_y
cp "$home/edited.png" "$screenshots/screenshot-e2e-edited.png"

stage "settings panel"
# 3. The settings panel, opened with its button; its top-left corner is the first pixel of the panel's own
# background colour inside the "Global Settings" window.
open_settings() {
    local x y
    read -r x y < <(layout_centre "$editor_file" button settings)
    click_editor "$x" "$y" window_shown "Global Settings" || fail "the settings window did not open"
    locate_panel || fail "no settings panel inside its window"
}
# bpm_shot <png>: the "BPM" button (72 x 24 at 214, 110 in the panel), cut from a picture of the settings window.
bpm_shot() {
    local id
    read -r id _ < <(window_line "Global Settings" 100)
    import -window "$id" "$home/settings-window.png"
    convert "$home/settings-window.png" -crop "72x24+$((panel_dx + 214))+$((panel_dy + 110))" +repage "$1"
}

open_settings
bpm_shot "$home/bpm-before.png"
click_panel $((76 + 22)) $((110 + 12)) # "Sync": ON becomes OFF, so the typed tempo rules
click_panel $((214 + 36)) $((110 + 12)) window_shown "Internal BPM" || fail "no tempo prompt"
read -r _ _ _ prompt_w _ < <(wait_for_window "Internal BPM" 100) || fail "no tempo prompt"
click_in "Internal BPM" 100 "" $((prompt_w / 2)) 70 # the prompt's "Value" editor
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 50 "$typed_bpm"
key_until Return "Internal BPM" window_gone "Internal BPM" || fail "the tempo prompt stayed"
# images_differ <a> <b>: whether two pictures differ in any pixel.
images_differ() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" != 0 ]; }
typed_tempo_shown() { bpm_shot "$home/bpm-first.png" && images_differ "$home/bpm-before.png" "$home/bpm-first.png"; }
until_shown "the typed tempo" typed_tempo_shown || fail "the settings panel kept its tempo"
import -window root "$screenshots/screenshot-e2e-settings.png"
press_settings_ok || fail "the settings window stayed"

stage "new flash window"
# "Flash Windows" -> "New Flash Window": the menu's close item and a separator come first.
open_settings
menu_open() { window_shown "menu"; } # the framework's popup menu window
click_panel $((214 + 36)) $((500 + 12)) menu_open || fail "the flash windows menu did not open"
xdotool key Down Down Return
wait_for_window "Pelox KVT0 Flash Window" 100 2 > "$home/flash-windows.txt" || fail "no new flash window"
new_flash=$(awk -v id="$session_flash" '$1 != id { print $1; exit }' "$home/flash-windows.txt")
[ -n "$new_flash" ] || fail "the new flash window is not told apart from the session's"
sleep 0.5 # the new window's first paint, for the screenshot
import -window root "$screenshots/screenshot-e2e-flash-new.png"
"$close_window" "Global Settings" || true
wait_gone "Global Settings" || fail "the settings window stayed"
# moved_to <id> <x> <y>: whether the window is within a window manager's frame of that place.
moved_to() {
    windows_named "Pelox KVT0 Flash Window" | awk -v id="$1" -v x="$2" -v y="$3" \
        '$1 == id && $2 >= x && $2 <= x + 40 && $3 >= y && $3 <= y + 60 { found = 1 } END { exit !found }'
}
xdotool windowmove "$new_flash" "$new_flash_x" "$new_flash_y"
xdotool windowmove "$session_flash" "$session_flash_x" "$session_flash_y"
deadline=$((SECONDS + window_wait_seconds))
until { moved_to "$new_flash" "$new_flash_x" "$new_flash_y" && moved_to "$session_flash" "$session_flash_x" "$session_flash_y"; } \
    || [ "$SECONDS" -ge "$deadline" ]; do
    sleep 0.1
done
moved_to "$new_flash" "$new_flash_x" "$new_flash_y" && moved_to "$session_flash" "$session_flash_x" "$session_flash_y" \
    || fail "the flash windows did not move aside"

stage "clock matrix"
# "Edit Clock Matrix": the matrix window opens once the settings window has closed.
open_settings
click_panel $((80 + 80)) $((8 + 12)) window_gone "Global Settings" || fail "the settings window stayed"
wait_for_window "Clock Tick Matrix" 100 > /dev/null || fail "no clock matrix"
click_in "Clock Tick Matrix" 100 "" 460 320 # the first release only dismisses the help
import -window root "$screenshots/screenshot-e2e-clock-matrix.png"
"$close_window" "Clock Tick Matrix"
wait_gone "Clock Tick Matrix" || fail "the clock matrix stayed"

stage "sound panel"
# 4. The sound panel of track 1, from the track's sound button, closed by its Close button.
read -r x y < <(layout_centre "$home/editor.txt" sound 0)
click_editor "$x" "$y" window_shown "Sound Settings" || fail "the sound panel did not open"
read -r _ _ _ sound_w sound_h < <(wait_for_window "Sound Settings" 100) || fail "no sound panel"
sleep 0.5 # its first paint, for the screenshot
import -window root "$screenshots/screenshot-e2e-sound-panel.png"
click_in_until "Sound Settings" 100 "" $((sound_w / 2)) $((sound_h - 45)) window_gone "Sound Settings" \
    || fail "the sound panel stayed"

stage "play"
# 5. Play, recorded.
wait_for_program_outputs "$log"
start_recording "$home/heard.wav" "$home/jack_capture.log" || fail "jack_capture did not connect"
read -r play_x play_y < <(layout_centre "$home/editor.txt" button play)
click_editor "$play_x" "$play_y"

# The session's flash window follows track 1: it lights red at the kicks. A flash lasts 100 ms of every beat: one
# pixel of the window is read again and again until one read falls on a flash (60 s at most; it plays on after
# the recording).
lit=no
deadline=$((SECONDS + window_wait_seconds))
while [ "$SECONDS" -lt "$deadline" ]; do
    if [ "$(pixel_of_window "$session_flash" $((session_flash_width / 2)) $((session_flash_height / 2)))" = "#FF0000" ]; then
        lit=yes
        import -window root "$screenshots/screenshot-e2e-playing.png"
        break
    fi
done
echo "flash window lit at a hit: $lit"
[ "$lit" = yes ] || { echo "the flash window did not light"; import -window root "$screenshots/screenshot-e2e-playing.png"; status=1; }
# The recording goes on for that long after a hit was seen, however late the click took effect (a recording of a
# fixed length from before the click heard only three kicks when the click came 3.6 s late).
sleep "$recording_seconds"
finish_recording "$home/jack_capture.log"
click_editor "$play_x" "$play_y"
# Where both flash windows are now, which the state saved at quit must hold.
read -r _ session_x session_y session_w session_h < <(windows_named "Pelox KVT0 Flash Window" | awk -v id="$session_flash" '$1 == id')
read -r _ new_x new_y new_w new_h < <(windows_named "Pelox KVT0 Flash Window" | awk -v id="$new_flash" '$1 == id')
echo "flash windows at $session_x,$session_y (${session_w}x$session_h) and $new_x,$new_y (${new_w}x$new_h)"

"$onset_tool" --onsets "$home/heard.wav" "$kit/Kick.wav" "$kit/Snare.wav" > "$home/onsets.txt"
length=$(awk '$1 == "length" { print $2 }' "$home/onsets.txt")
read -r -a kicks < <(awk '$1 == "onsets" && $2 == 0 { $1 = ""; $2 = ""; print }' "$home/onsets.txt")
read -r -a snares < <(awk '$1 == "onsets" && $2 == 1 { $1 = ""; $2 = ""; print }' "$home/onsets.txt")
echo "recorded $length samples: kicks at ${kicks[*]:-none}; snares at ${snares[*]:-none}"
[ "${#kicks[@]}" -ge 5 ] && [ "${#snares[@]}" -ge 3 ] || fail "too few hits were heard"

# The grid begins one sample before the first hit (the first kick, on step 1); every hit of a sound must lie on
# one of its steps, as far as the recording reaches.
origin=$((kicks[0] - 1))
near() { local d=$(($1 - $2)); [ "${d#-}" -le "$3" ]; }
check_hits() {
    local name=$1 tolerance=$2 steps_name=$3 hits_name=$4
    local -n steps=$steps_name all_hits=$hits_name
    local expected=() hits=() bar position step i
    # A hit whose onset lies in the recording's last 2000 samples may or may not be found: left out on both sides.
    for position in "${all_hits[@]}"; do
        [ $((position + 2000)) -lt "$length" ] && hits+=("$position")
    done
    for ((bar = 0; origin + bar * samples_per_bar < length; ++bar)); do
        for step in "${steps[@]}"; do
            position=$((origin + bar * samples_per_bar + step * samples_per_step))
            [ $((position + 2000)) -lt "$length" ] && expected+=("$position")
        done
    done
    [ "$name" = kick ] && expected[0]=${kicks[0]} # the first hit is the origin's own
    if [ "${#hits[@]}" -ne "${#expected[@]}" ]; then
        echo "expected ${#expected[@]} ${name}s at ${expected[*]}, heard ${#hits[@]}"
        return 1
    fi
    for i in "${!expected[@]}"; do
        near "${hits[i]}" "${expected[i]}" "$tolerance" \
            || { echo "$name $i at ${hits[i]}, expected at ${expected[i]}"; return 1; }
    done
    echo "${#hits[@]} ${name}s on their steps at $typed_bpm BPM"
}
check_hits kick "$spacing_tolerance" kick_steps kicks || status=1
check_hits snare "$cross_sound_tolerance" snare_steps snares || status=1

stage "quit"
# 6. Quit; the saved state.
quit_program "$close_window" "$pid" "$log"
pid=
"$fixture" steps "$settings" > "$home/steps.txt"
"$fixture" clock "$settings" > "$home/clock.txt"
"$fixture" flash-windows "$settings" > "$home/saved-windows.txt"
row_of() { echo "$(step_row "$1" 127) | 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"; }
expect_line() {
    grep -qx "$2" "$1" || { echo "expected \"$2\" in what was saved:"; cat "$1"; return 1; }
}
expect_saved_row "$home/steps.txt" 0 "$(row_of kick_steps)" || status=1
expect_saved_row "$home/steps.txt" 1 "$(row_of snare_steps)" || status=1
expect_line "$home/clock.txt" "bpm $typed_bpm" || status=1
expect_line "$home/clock.txt" "sync 0" || status=1
expect_line "$home/saved-windows.txt" "fullscreen 0" || status=1
expect_line "$home/saved-windows.txt" "flash 0 100 0 $session_x $session_y $session_w $session_h" || status=1
expect_line "$home/saved-windows.txt" "flash -1 100 0 $new_x $new_y $new_w $new_h" || status=1
"$fixture" sounds "$settings" > "$home/sounds.txt"
expect_line "$home/sounds.txt" "sound 0 [1-9][0-9]* $kit/Kick.wav" || status=1
expect_line "$home/sounds.txt" "sound 1 [1-9][0-9]* $kit/Snare.wav" || status=1
[ "$(wc -l < "$home/sounds.txt")" -eq 2 ] || { echo "expected only the kick and the snare:"; cat "$home/sounds.txt"; status=1; }

stage "restart"
# 7. Started again: editor mode at the size the editor keeps (the builder raises a stored size to its start-up
# minimum, so the layout is probed again), both flash windows back, the grid and the tempo as the first run
# showed them.
"$probe" "$home/data" > "$home/restored.txt"
read -r _ restored_width restored_height < <(grep '^editor ' "$home/restored.txt")
log=$home/program-restarted.log
"$program" > "$log" 2>&1 &
pid=$!
locate_editor "$restored_width" "$restored_height" "$log"
wait_for_window "Pelox KVT0 Flash Window" 100 2 > "$home/restored-windows.txt" || fail "the flash windows were not restored"
# Each placed where it was saved.
for id in $(cut -d ' ' -f 1 "$home/restored-windows.txt"); do
    placed_bounds "$id"
done > "$home/restored-places.txt"
grep -qx "$session_x $session_y $session_w $session_h" "$home/restored-places.txt" \
    || { echo "the session's flash window was not restored where it was moved:"; cat "$home/restored-places.txt"; status=1; }
grep -qx "$new_x $new_y $new_w $new_h" "$home/restored-places.txt" \
    || { echo "the new flash window was not restored where it was moved:"; cat "$home/restored-places.txt"; status=1; }
full_screen_window_exists && { echo "full-screen mode came back after it was left"; status=1; }
editor_point 10 $((restored_height - 10)) # off the cells
restored_shot() {
    editor_shot "$screenshots/screenshot-e2e-restored.png" \
        && grid_shows_edits "$screenshots/screenshot-e2e-restored.png" "$home/restored.txt"
}
until_shown "the restored grid" restored_shot || status=1
convert "$screenshots/screenshot-e2e-restored.png" \
    -crop "${restored_width}x${restored_height}+${editor_x}+${editor_y}" +repage "$screenshots/screenshot-e2e-main.png"

for track in 0 1; do
    [ "$track" -eq 0 ] && expected=$(step_row kick_steps 1) || expected=$(step_row snare_steps 1)
    first=$(cells_lit "$home/edited.png" "$first_layout" "$first_x" "$first_y" "$track")
    restored=$(cells_lit "$screenshots/screenshot-e2e-restored.png" "$home/restored.txt" "$editor_x" "$editor_y" "$track")
    echo "track $((track + 1)) lit: $first after the clicks, $restored after the restart"
    [ "$first" = "$expected" ] && [ "$restored" = "$expected" ] \
        || { echo "track $((track + 1)) should light $expected"; status=1; }
done
editor_file=$home/restored.txt
open_settings
import -window root "$screenshots/screenshot-e2e-restored-settings.png"
restored_tempo_shown() {
    bpm_shot "$home/bpm-restored.png"
    [ "$(compare -metric AE -fuzz 3% "$home/bpm-first.png" "$home/bpm-restored.png" null: 2>&1 || true)" = 0 ]
}
until_shown "the restored tempo" restored_tempo_shown || true
differing=$(compare -metric AE -fuzz 3% "$home/bpm-first.png" "$home/bpm-restored.png" null: 2>&1 || true)
[ "$differing" = 0 ] || { echo "the restored settings panel shows another tempo ($differing pixels differ)"; status=1; }
press_settings_ok || status=1
quit_program "$close_window" "$pid" "$log"
pid=

echo "the whole program took $(($(date +%s) - started_at)) s"
[ "$status" -eq 0 ] && echo "edited, heard, every window opened and closed, the session restored"
exit "$status"
