#!/usr/bin/env bash
# One of the data folder's own XML files written so that the framework's parser could not safely read it, and the
# program started on it under a window manager:
#   deep-map       the MIDI CC map with 30,000 elements nested inside its PROPERTIES (this crashed every start);
#   doctype-skin   the Default skin's file declaring a document type that names /dev/zero, with a value that
#                  refers to one of its entities (this grew the program without bound, and no window ever showed);
#   deep-settings  the data folder's settings holding a value nested 30,000 deep.
# The program must tell about the file in a message box of its own title, which is pictured and answered with
# Return; then the editor must show and be painted, a click on a step cell must take (seen in the cell and in the
# state saved on quit), and the window's close request must end the program with status 0, its memory never past
# memory_limit_mb. After the quit the map or the skin file is as it was written; the settings file lies aside
# byte for byte as "Pelox KVT0 Settings.xml.damaged", and a new settings file of well-formed XML is in its place.
# Keeps <prefix>-<case>-message.png (the message box) and <prefix>-<case>-editor.png (the editor after the click).
# Usage: standalone_data_files.sh <case> <program> <grid probe> <state fixture tool> <close-window tool>
#        <registry tool> <data folder> <screenshot prefix>
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

test_case=$1 program=$2 probe=$3 fixture=$4 close_window=$5 registry=$6 data_folder=$7 shots=$8-$1
home=$(mktemp -d)
pid= status=1
trap 'keep_home_on_failure "$pid"' EXIT
start_in_fresh_home "$data_folder" "$registry"
settings_name="Pelox KVT0 Settings.xml"

# The file each case writes (in the data folder), the title of the message about it, and what the message says
# after the file's path.
deep="The file cannot be used: it nests elements more than 32 deep, at byte "
case "$test_case" in
deep-map)
    file="Pelox KVT0 MIDI CC.xml" title="Error Reading MIDI CC Settings File!"
    said=("$deep")
    ;;
doctype-skin)
    file="Skins/Default/Pelox KVT0 Skin.xml" title="Error Reading Skin File!"
    said=("The file cannot be used: it declares a document type (<!DOCTYPE ...>), which could make a reader load other files.")
    ;;
deep-settings)
    file=$settings_name title="Error Reading Settings File!"
    said=("$deep" "It was moved aside as \"$settings_name.damaged\"; the settings start from their defaults.")
    ;;
*)
    echo "unknown case \"$test_case\" (deep-map, doctype-skin or deep-settings)"
    exit 2
    ;;
esac

# nested <depth>: that many elements, each inside the one before, on one line.
nested() {
    awk -v depth="$1" 'BEGIN { for (i = 0; i < depth; i++) printf "<a>"; for (i = 0; i < depth; i++) printf "</a>" }'
}

# write_hostile_file <data folder>: the case's file written into that data folder.
write_hostile_file() {
    local target="$1/$file"
    case "$test_case" in
    deep-map)
        # The bundled map's values, then the nest before its end.
        { grep -v '^</PROPERTIES>' "$data_folder/$file"; nested 30000; echo; echo "</PROPERTIES>"; } > "$target.new"
        ;;
    doctype-skin)
        # The bundled skin's values under a document type that names /dev/zero; a parser that follows it reads
        # /dev/zero for the entity the background colour refers to.
        sed -e 's|^<PROPERTIES>|<!DOCTYPE PROPERTIES SYSTEM "/dev/zero">\n<PROPERTIES>|' \
            -e 's|<VALUE name="backgroundColour" val="[^"]*"/>|<VALUE name="backgroundColour" val="\&zero;"/>|' \
            "$data_folder/$file" > "$target.new"
        grep -q '^<!DOCTYPE PROPERTIES SYSTEM "/dev/zero">$' "$target.new" && grep -q 'val="&zero;"' "$target.new"
        ;;
    deep-settings)
        # A settings file as the program writes one, with a value that holds XML nested 30,000 deep.
        { printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="Skin" val="Default"/>\n'
          printf '  <VALUE name="Nested">'; nested 30000; printf '</VALUE>\n</PROPERTIES>\n'; } > "$target.new"
        ;;
    esac || { echo "the $test_case file was not made"; exit 1; }
    mv "$target.new" "$target"
}

# A program that follows the document type reads /dev/zero without end: the program and the probe run with their
# address space capped, so that such a program fails the test instead of taking the machine's memory. A whole run
# takes about 250 MB of address space and 30 MB of memory.
memory_cap_kb=$((4 * 1024 * 1024)) memory_limit_mb=1024

# The editor's size and cells on the same files: the probe reads its own copy of the data folder (a damaged
# settings file would be moved aside by it), and prints the messages the program shows.
cp -r "$data_folder" "$home/probe-data"
write_hostile_file "$home/probe-data"
( ulimit -v "$memory_cap_kb" && exec "$probe" "$home/probe-data" ) > "$home/layout.txt" 2> "$home/probe-messages.txt" ||
    { echo "the grid probe failed on the $test_case file"; cat "$home/probe-messages.txt"; exit 1; }
read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")
for text in "$title: $home/probe-data/$file" "${said[@]}"; do
    grep -qF -- "$text" "$home/probe-messages.txt" ||
        { echo "the message does not say \"$text\"; it says:"; cat "$home/probe-messages.txt"; exit 1; }
done

write_hostile_file "$home/data"
cp "$home/data/$file" "$home/written"
echo "$file written ($(stat -c %s "$home/written") bytes)"

fail() {
    echo "$1"
    import -window root "$shots-failure.png" 2>/dev/null || true
    echo "the program's windows:"
    grep '"Pelox\|"Error' <<< "$(window_tree)" || true
    echo "the program's output:"
    cat "$home/program.log"
    exit 1
}

# memory_mb: the program's largest resident memory so far (MB); nothing once it has ended.
memory_mb() {
    awk '$1 == "VmHWM:" { print int ($2 / 1024) }' "/proc/$pid/status" 2>/dev/null || true
}

# within_memory_limit: fails, saying so, when the program has taken more than memory_limit_mb.
within_memory_limit() {
    local taken
    taken=$(memory_mb)
    [ -z "$taken" ] || [ "$taken" -le "$memory_limit_mb" ] || fail "the program took $taken MB of memory"
}

# viewable <id>: whether that window is mapped and shown (a window is in the tree from the moment it is made).
viewable() {
    { xwininfo -id "$1" 2>/dev/null || true; } | grep -q 'Map State: IsViewable'
}

# painted <id>: whether the window shows more than one flat colour.
painted() {
    import -window "$1" "$home/painted.png" 2>/dev/null || return 1
    awk -v s="$(convert "$home/painted.png" -format '%[fx:standard_deviation]' info:)" 'BEGIN { exit !(s > 0.02) }'
}

"$close_window" --intern
( ulimit -v "$memory_cap_kb" && exec "$program" ) > "$home/program.log" 2>&1 &
pid=$!

# The message box: shown and painted while the program still runs and keeps within its memory.
read -r screen_width screen_height < <(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
box= deadline=$((SECONDS + window_wait_seconds))
while [ "$SECONDS" -lt "$deadline" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" && ended=0 || ended=$?
        pid=
        fail "the program ended (status $ended) before its message showed"
    fi
    within_memory_limit
    box=$(window_line "$title" 100) && read -r box_id box_x box_y box_w box_h <<< "$box" &&
        viewable "$box_id" && painted "$box_id" && break
    box=
    sleep 0.1
done
[ -n "$box" ] || fail "no message \"$title\" showed within $window_wait_seconds s; the program took $(memory_mb) MB"
echo "\"$title\" shown ${box_w}x$box_h at $box_x,$box_y after $SECONDS s; the program took $(memory_mb) MB"
import -window root "$shots-message.png"
[ "$box_x" -ge 0 ] && [ "$box_y" -ge 0 ] && [ $((box_x + box_w)) -le "$screen_width" ] &&
    [ $((box_y + box_h)) -le "$screen_height" ] || fail "the message box does not lie within the screen"

key_until Return "$title" window_gone "$title" || fail "the message \"$title\" did not close on Return"

# The editor, painted, and a click on track 1's first step: the cell looks otherwise afterwards.
locate_editor "$editor_width" "$editor_height" "$home/program.log" || fail "the editor did not show"
wait_for_editor_paint || fail "the editor was not painted"
read -r cell_x cell_y cell_w cell_h < <(awk '$1 == "cell" && $2 == 0 && $3 == 0 { print $4, $5, $6, $7 }' "$home/layout.txt")
[ -n "${cell_h:-}" ] || fail "the layout places no cell for track 1, step 1"
cell_picture() {
    local id
    id=$(window_line "Pelox KVT0" "$editor_low" "$editor_high" | cut -d ' ' -f 1) || return 1
    import -window "$id" -crop "${cell_w}x$cell_h+$((editor_dx + cell_x))+$((editor_dy + cell_y))" +repage "$1" 2>/dev/null
}
cell_changed() {
    cell_picture "$home/cell-now.png" || return 1
    local differing
    differing=$(compare -metric AE "$home/cell-before.png" "$home/cell-now.png" null: 2>&1 || true)
    awk -v n="${differing%% *}" 'BEGIN { exit !(n > 20) }'
}
editor_point $((cell_x + cell_w / 2)) $((cell_y + cell_h / 2))
sleep 0.3 # the cell repainted under the pointer, for the picture before the click only
cell_picture "$home/cell-before.png" || fail "the editor's window could not be pictured"
click_editor $((cell_x + cell_w / 2)) $((cell_y + cell_h / 2)) cell_changed || fail "the click on a step cell did not take"
within_memory_limit
import -window root "$shots-editor.png"

# The window's close request, repeated every second while the program may still be starting (see quit_program,
# which does not keep the exit status).
echo "the program took $(memory_mb) MB"
deadline=$((SECONDS + window_wait_seconds)) asked=-1
while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    if [ "$SECONDS" -ne "$asked" ]; then
        "$close_window" "Pelox KVT0" || true
        asked=$SECONDS
    fi
    sleep 0.2
done
kill -0 "$pid" 2>/dev/null && fail "the program did not quit after its window was closed"
wait "$pid" && ended=0 || ended=$?
pid=
[ "$ended" -eq 0 ] || fail "the program ended with status $ended"

# The click, in the state saved on quit: track 1's first step on, nothing else. The state tool makes a processor,
# which would load the data folder the registry names and show the message about its file again: it runs in a
# home of its own, where no data folder is set.
mkdir "$home/tool-home"
HOME=$home/tool-home "$fixture" steps "$home/.config/Pelox KVT0.settings" > "$home/steps.txt" ||
    fail "the saved state could not be read"
zeros="0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
expect_saved_row "$home/steps.txt" 0 "127 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 | $zeros" || fail "the click was not saved"
for track in 1 2 3 4 5 6 7; do
    expect_saved_row "$home/steps.txt" "$track" "$zeros | $zeros" || fail "a step the pointer never touched was saved"
done

# The files. The settings the program wrote at quit are well-formed XML in every case.
settings="$home/data/$settings_name"
[ -f "$settings" ] || fail "no settings file was written at quit"
xmllint --noout "$settings" || { cat "$settings"; fail "the settings file written at quit is not well-formed XML"; }
[ "$(xmllint --xpath 'name(/*)' "$settings")" = PROPERTIES ] || fail "the settings file written at quit holds no PROPERTIES"
damaged=$(find "$home/data" -name '*.damaged')
if [ "$test_case" = deep-settings ]; then
    [ "$damaged" = "$settings.damaged" ] || fail "the settings file was not moved aside (found: ${damaged:-nothing})"
    cmp "$settings.damaged" "$home/written" || fail "the settings file moved aside is not the file that was there"
    echo "the settings file lies aside unchanged; the new one:"
    cat "$settings"
else
    [ -z "$damaged" ] || fail "a file was moved aside: $damaged"
    cmp "$home/data/$file" "$home/written" || fail "the $file was changed"
    echo "the $file is as it was written"
fi

status=0
echo "the message showed and was answered, a cell took a click, and the program quit cleanly"
