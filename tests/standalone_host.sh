#!/usr/bin/env bash
# The program around the editor, from its first start to its last quit, under a window manager:
#   first-start      a fresh home with a JACK server running and no saved audio setup: the program opens the
#                    default device with its two outputs connected to the system's playback ports, and a real
#                    click on Play is heard;
#   damaged-settings settings files the framework could not read, or read otherwise than the check before it
#                    (session sizes that overflow, a FIFO, a session given twice, nesting that overflowed the
#                    parser's stack, references that kept it busy for minutes, a document type naming /dev/zero,
#                    UTF-16, random bytes as the session): the window and the message come within a few seconds,
#                    the message says what happened and where the copy is, the copy is kept and the program quits
#                    cleanly, with a new session where the old one could not be used;
#   large-session    a session of 150 MB (its sound's samples kept in it): the window comes within a few seconds,
#                    before the file is read, and a quit then keeps the session; the window says that the session
#                    is loading, then that it was loaded; the session saved on quit holds the same sound;
#   unfinished-save  the file of a save killed midway beside the settings file: the next start removes it and
#                    says that the last save did not finish;
#   linked-settings  a settings file that is a symbolic link: the save on quit writes the file it leads to, and
#                    the link stays;
#   damaged-registry the file that keeps the data folder's place a FIFO, a link to /dev/zero or nested 300,000
#                    deep: the window comes within a few seconds and says which file could not be read and why,
#                    and the file is kept aside;
#   save-fails       the settings folder replaced by a file, then a full disk, while the program runs: quitting
#                    says which file could not be written and why, and the saved file stays as it was;
#   window-place     the window stays where it was put when the pointer moves over it and a dialog opens and
#                    closes, and a window-manager resize does not squeeze the editor below its minimum.
# Usage: standalone_host.sh <case> <program> <grid probe> <state fixture tool> <close-window tool>
#        <registry tool> <onset tool (pelox_jack_host)> <data folder> <screenshot prefix>
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

test_case=$1 program=$2 probe=$3 fixture=$4 close_window=$5 registry=$6 onset_tool=$7 data_folder=$8 shots=$9
settings_name="Pelox KVT0.settings"
home=$(mktemp -d)
pid= jack_pid= capture_pid= status=1
cleanup() {
    mountpoint -q "$home/.config" 2>/dev/null && umount "$home/.config"
    stop_and_clean_up
}
trap cleanup EXIT
start_in_fresh_home "$data_folder" "$registry"
settings="$HOME/.config/$settings_name"

"$probe" "$home/data" > "$home/layout.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")

# click_centre_of <button name> | <cell track step>: a click at the centre of that control of the layout (the
# window read right before the click).
click_centre_of() {
    local x y
    read -r x y < <(layout_centre "$home/layout.txt" "$@") || return 1
    click_editor "$x" "$y"
}

start_program() {
    "$close_window" --intern
    started_ms=$(date +%s%3N)
    "$program" > "$home/program.log" 2>&1 &
    pid=$!
}

# How long a start may take until its window (and its message) shows, whatever its files hold (s). Before, some of
# them stopped it for good, and a large session held it for 20 to 50 s.
start_limit=${PELOX_START_SECONDS:-15}

# viewable <title>: whether a window of that title is mapped and viewable (a window is in the window tree from the
# moment it is made, long before it shows).
viewable() {
    local id
    for id in $(windows_named "$1" | cut -d ' ' -f 1); do
        { xwininfo -id "$id" 2>/dev/null || true; } | grep -q 'Map State: IsViewable' && return 0
    done
    return 1
}

# shown_within_start_limit <title>: waits until a window of that title shows, at most start_limit s after the
# program started; says how long it took.
shown_within_start_limit() {
    local deadline=$((started_ms + start_limit * 1000))
    while [ "$(date +%s%3N)" -lt "$deadline" ]; do
        if viewable "$1"; then
            echo "\"$1\" shown $(($(date +%s%3N) - started_ms)) ms after the start"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || { echo "the program ended before \"$1\" showed"; cat "$home/program.log"; return 1; }
        sleep 0.1
    done
    echo "no window \"$1\" within $start_limit s of the start"
    tail -20 "$home/program.log"
    return 1
}

# wait_for_log <text>: waits (window_wait_seconds at most) until the program's output holds the text.
wait_for_log() {
    local deadline=$((SECONDS + window_wait_seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        grep -qF -- "$1" "$home/program.log" && return 0
        sleep 0.1
    done
    echo "the program did not say \"$1\""
    cat "$home/program.log"
    return 1
}

# nested <open> <close> <depth>: the open text depth times, then the close text depth times, on one line.
nested() {
    awk -v opening="$1" -v closing="$2" -v depth="$3" \
        'BEGIN { for (i = 0; i < depth; i++) printf "%s", opening; for (i = 0; i < depth; i++) printf "%s", closing }'
}

# add_to_settings <text file>: the file's text as the settings' last entry (a megabyte is too long for sed's
# command line).
add_to_settings() {
    { grep -v '^</PROPERTIES>' "$settings"; cat "$1"; echo; echo "</PROPERTIES>"; } > "$home/settings.new"
    mv "$home/settings.new" "$settings"
}

# dismiss <title> <picture name>: waits for the message box of that title (at most start_limit s after the start),
# keeps its picture and answers it with Return.
dismiss() {
    local line id
    shown_within_start_limit "$1"
    line=$(wait_for_window "$1" 100) || { cat "$home/program.log"; return 1; }
    id=$(head -1 <<< "$line" | awk '{ print $1 }')
    import -window root "$shots-$2.png"
    xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
    xdotool key --clearmodifiers Return
    wait_gone "$1"
}

# quit_once: one close request from the window manager, and the program must be gone within 60 s.
quit_once() {
    "$close_window" "Pelox KVT0"
    for _ in $(seq 1 600); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "the program did not quit on the window manager's close request"
        cat "$home/program.log"
        return 1
    fi
    local exit_status=0
    wait "$pid" || exit_status=$?
    pid=
    [ "$exit_status" -eq 0 ] || { echo "the program ended with status $exit_status"; cat "$home/program.log"; return 1; }
}

# The editor window's client area: "x y width height".
main_window_geometry() {
    windows_named "Pelox KVT0" | awk '{ print $2, $3, $4, $5; exit }'
}

case "$test_case" in
first-start)
    "$fixture" session-no-device "$settings"
    start_jack_server pelox-first "48000" "1024" "$home/jackd.log"
    start_program
    locate_editor "$editor_width" "$editor_height" "$home/program.log"
    wait_for_program_outputs "$home/program.log"
    for port in 1 2; do
        for _ in $(seq 1 100); do
            grep -q "system:playback_$port" <<< "$(jack_ports -c "Pelox KVT0:out_$port")" && break
            sleep 0.1
        done
        grep -q "system:playback_$port" <<< "$(jack_ports -c "Pelox KVT0:out_$port")" \
            || { echo "out_$port is not connected to system:playback_$port"; jack_lsp -c; exit 1; }
    done
    start_recording "$home/heard.wav" "$home/jack_capture.log" 6
    click_centre_of button play
    finish_recording "$home/jack_capture.log" 6
    import -window root "$shots-first-start.png"
    quit_once
    kit="$home/data/Sounds/Pelox Kit"
    "$onset_tool" --onsets "$home/heard.wav" "$kit/Kick.wav" "$kit/Snare.wav" > "$home/onsets.txt"
    kicks=$(awk '$1 == "onsets" && $2 == 0 { print NF - 2 }' "$home/onsets.txt")
    echo "kicks heard after Play: ${kicks:-0}"
    [ "${kicks:-0}" -ge 4 ] || { echo "Play was not heard"; cat "$home/onsets.txt"; exit 1; }
    grep -q 'name="audioSetup"' "$settings" || { echo "no audio setup saved"; exit 1; }
    ;;

damaged-settings)
    # damage_settings <damage>: the fixture's session, damaged so; sets kind to what the program may keep: "whole"
    # (nothing: the file goes aside), "session" (all but the session) or "setup" (all but the audio setup).
    damage_settings() {
        kind=session
        if [ "$1" = fifo ]; then
            kind=whole
            mkfifo "$settings"
            return
        fi
        "$fixture" session "$settings"
        case "$1" in
        garbage)
            # Sound as an encoding, but not a session: 1,000 random bytes.
            head -c 1000 /dev/urandom > "$home/garbage"
            "$fixture" set-session "$settings" "$home/garbage"
            grep -q 'name="filterState" val="1000\.' "$settings"
            ;;
        twice)
            # The framework took the second, the check before it the first.
            sed -i 's|\(<VALUE name="filterState" val="[^"]*"/>\)|\1<VALUE name="filterState" val="-1."/>|' "$settings"
            grep -q 'val="-1."' "$settings"
            ;;
        nested)
            kind=whole
            { echo -n '<VALUE name="x">'; nested '<a>' '</a>' 100000; echo -n '</VALUE>'; } > "$home/insert"
            add_to_settings "$home/insert"
            ;;
        setup-nested | setup-nested-long)
            # The audio setup as text, its references nested 100 deep (the value refused) or 100,000 deep (1.8 MB,
            # which kept the parser copying for minutes: the file refused).
            local depth=100
            if [ "$1" = setup-nested ]; then kind=setup; else kind=whole depth=100000; fi
            sed -i '/<VALUE name="audioSetup">/,/<\/VALUE>/d' "$settings"
            { echo -n '<VALUE name="audioSetup" val="'; nested '&lt;a&gt;' '&lt;/a&gt;' "$depth"; echo -n '"/>'; } \
                > "$home/insert"
            add_to_settings "$home/insert"
            ;;
        doctype)
            kind=whole
            sed -i 's|<PROPERTIES>|<!DOCTYPE PROPERTIES SYSTEM "/dev/zero"><PROPERTIES><VALUE name="windowX" val="\&x;"/>|' \
                "$settings"
            grep -q 'SYSTEM "/dev/zero"' "$settings"
            ;;
        utf16)
            kind=whole
            iconv -f UTF-8 -t UTF-16 "$settings" > "$home/utf16"
            mv "$home/utf16" "$settings"
            [ "$(head -c 2 "$settings" | od -An -tx1 | tr -d ' ')" = fffe ]
            ;;
        *)
            sed -i "s|name=\"filterState\" val=\"[^\"]*\"|name=\"filterState\" val=\"$1\"|" "$settings"
            grep -q "val=\"$1\"" "$settings"
            ;;
        esac || { echo "the damage $1 was not made"; exit 1; }
    }
    for damage in "-1." "-5.ABCDEF" "3000000000.AAAA" "4294967295.AAAA" fifo twice nested setup-nested \
        setup-nested-long doctype utf16 garbage; do
        rm -rf "$settings" "$settings".damaged*
        damage_settings "$damage"
        rm -f "$home/damaged-original"
        cp -a "$settings" "$home/damaged-original"
        echo "settings with $damage ($(stat -c %s "$settings") bytes)"
        start_program
        title="Saved session not loaded"
        [ "$kind" = setup ] && title="Saved settings not loaded"
        dismiss "$title" "damaged-$damage"
        locate_editor "$editor_width" "$editor_height" "$home/program.log"
        grep -q "$settings_name.damaged" "$home/program.log" || { echo "the message names no copy"; exit 1; }
        quit_once
        copy="$settings.damaged"
        if [ "$damage" = fifo ]; then
            [ -p "$copy" ] || { echo "the FIFO was not kept aside"; ls -la "$HOME/.config"; exit 1; }
        else
            cmp "$copy" "$home/damaged-original" || { echo "the kept copy differs from the damaged file"; exit 1; }
        fi
        if [ "$kind" = session ]; then
            grep -q 'name="audioSetup"' "$settings" || { echo "the audio setup was not kept"; exit 1; }
        fi
        # The session saved on quit decodes: a new one, or the old one where only the audio setup was damaged.
        "$fixture" steps "$settings" > "$home/steps.txt" || { echo "the new session does not decode"; exit 1; }
        quarters="127 0 0 0 127 0 0 0 127 0 0 0 127 0 0 0 | 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
        if [ "$kind" = setup ]; then
            expect_saved_row "$home/steps.txt" 0 "$quarters" || { echo "the session was not kept"; exit 1; }
        elif expect_saved_row "$home/steps.txt" 0 "$quarters" > /dev/null; then
            echo "the session that could not be used came back"
            exit 1
        fi
    done
    ;;

large-session)
    "$fixture" large-session "$settings" 150
    "$fixture" sounds "$settings" > "$home/sounds-before.txt"
    echo "settings of $(stat -c %s "$settings") bytes"
    # The window comes before the file is read, and a quit while it is read loses nothing.
    start_program
    shown_within_start_limit "Pelox KVT0"
    quit_once
    "$fixture" sounds "$settings" > "$home/sounds-after.txt"
    cmp "$home/sounds-before.txt" "$home/sounds-after.txt" || { echo "a quit while the file was read lost the session"; exit 1; }
    # The window's saved place, taken once the file has been read (the window first opens in the middle).
    sed -i 's|<PROPERTIES>|<PROPERTIES><VALUE name="windowX" val="200"/><VALUE name="windowY" val="150"/>|' "$settings"
    start_program
    shown_within_start_limit "Pelox KVT0"
    wait_for_log "Loading the saved session (150 MB)"
    at_saved_place() {
        window_line "Pelox KVT0" "$editor_width" | awk '{ exit !($2 >= 200 && $2 <= 240 && $3 >= 150 && $3 <= 210) }'
    }
    deadline=$((SECONDS + window_wait_seconds))
    until at_saved_place || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
    at_saved_place || { echo "the window is not at its saved place: $(window_line "Pelox KVT0" "$editor_width")"; exit 1; }
    # The notice over the window while the session loads (a second or two: this picture may come after it).
    import -window root "$shots-large-session-loading.png"
    locate_editor "$editor_width" "$editor_height" "$home/program.log"
    wait_for_log "The saved session (150 MB) was loaded."
    wait_for_editor_paint
    import -window root "$shots-large-session.png"
    quit_once
    "$fixture" sounds "$settings" > "$home/sounds-after.txt"
    cat "$home/sounds-after.txt"
    cmp "$home/sounds-before.txt" "$home/sounds-after.txt" || { echo "the session saved on quit differs"; exit 1; }
    ;;

unfinished-save)
    "$fixture" session "$settings"
    # What a save killed midway left: the file it was writing, named as juce::TemporaryFile names it.
    unfinished="$HOME/.config/Pelox KVT0_temp3f2a91c4.settings"
    head -c 5000000 "$settings" > "$unfinished" || true
    start_program
    dismiss "Last save unfinished" "unfinished-save"
    [ ! -e "$unfinished" ] || { echo "the unfinished file is still there"; exit 1; }
    grep -qF "$unfinished" "$home/program.log" || { echo "the message does not name the file removed"; exit 1; }
    locate_editor "$editor_width" "$editor_height" "$home/program.log"
    quit_once
    # The save on quit leaves no file of its own.
    leftovers=$(find "$HOME/.config" -maxdepth 1 -name 'Pelox KVT0_temp*')
    [ -z "$leftovers" ] || { echo "files left beside the settings: $leftovers"; exit 1; }
    ;;

linked-settings)
    mkdir -p "$home/dotfiles"
    "$fixture" session "$home/dotfiles/pelox.settings"
    ln -s ../dotfiles/pelox.settings "$settings"
    start_program
    locate_editor "$editor_width" "$editor_height" "$home/program.log"
    quit_once
    [ -L "$settings" ] || { echo "the link was replaced"; ls -la "$HOME/.config"; exit 1; }
    # Only the program writes the window's place.
    grep -q 'name="windowX"' "$home/dotfiles/pelox.settings" || { echo "the linked file was not written"; exit 1; }
    "$fixture" steps "$settings" > "$home/steps.txt"
    expect_saved_row "$home/steps.txt" 0 "127 0 0 0 127 0 0 0 127 0 0 0 127 0 0 0 | 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
    leftovers=$(find "$home/dotfiles" "$HOME/.config" -name '*_temp*')
    [ -z "$leftovers" ] || { echo "temporary files were left: $leftovers"; exit 1; }
    ;;

damaged-registry)
    standin=$(find "$HOME" -name "Pelox KVT0 Registry.xml" | head -1)
    [ -n "$standin" ] || { echo "no registry stand-in was made"; exit 1; }
    for damage in fifo zero nested; do
        rm -f "$standin" "$standin".damaged*
        case "$damage" in
        fifo) mkfifo "$standin"; reason="not a regular file" ;;
        zero) ln -s /dev/zero "$standin"; reason="not a regular file" ;;
        nested)
            { echo -n '<REGISTRY><KEY path="x">'; nested '<a>' '</a>' 300000; echo '</KEY></REGISTRY>'; } > "$standin"
            reason="bytes long, more than"
            ;;
        esac
        rm -f "$home/registry-original"
        cp -a "$standin" "$home/registry-original"
        echo "registry stand-in: $damage"
        start_program
        shown_within_start_limit "Pelox KVT0"
        wait_for_log "could not be read"
        for part in "$standin" "$reason" "$standin.damaged"; do
            grep -qF "$part" "$home/program.log" || { echo "the message does not say \"$part\""; cat "$home/program.log"; exit 1; }
        done
        # The window asks for the data folder, and says why (its orange-red text).
        id=$(window_line "Pelox KVT0" 200 | cut -d ' ' -f 1)
        painted=no
        for _ in $(seq 1 100); do
            import -window "$id" "$home/registry-window.png" 2>/dev/null || true
            [ "$(convert "$home/registry-window.png" -fill white -fuzz 12% -opaque "#FF4500" -fill black +opaque white \
                -format "%[fx:mean*w*h > 200]" info: 2>/dev/null)" = 1 ] && { painted=yes; break; }
            sleep 0.1
        done
        import -window root "$shots-registry-$damage.png"
        [ "$painted" = yes ] || { echo "the window does not show its message"; exit 1; }
        quit_once
        case "$damage" in
        fifo) [ -p "$standin.damaged" ] ;;
        zero) [ -L "$standin.damaged" ] ;;
        nested) cmp "$standin.damaged" "$home/registry-original" ;;
        esac || { echo "the stand-in was not kept aside as it was"; ls -la "$(dirname "$standin")"; exit 1; }
    done
    ;;

save-fails)
    "$fixture" session "$settings"
    for failure in not-a-folder disk-full; do
        if [ "$failure" = disk-full ]; then
            # The settings folder on a small file system of its own, with what it held (the data folder's path).
            rm -rf "$home/config-copy"
            cp -a "$HOME/.config" "$home/config-copy"
            if ! mount -t tmpfs -o size=256k tmpfs "$HOME/.config" 2>/dev/null; then
                echo "no permission to mount a small file system: the full disk is left out"
                continue
            fi
            cp -a "$home/config-copy/." "$HOME/.config/"
        fi
        cp "$settings" "$home/saved-before"
        start_program
        locate_editor "$editor_width" "$editor_height" "$home/program.log"
        click_centre_of cell 1 2
        if [ "$failure" = not-a-folder ]; then
            mv "$HOME/.config" "$HOME/config-kept"
            echo "a file where the folder was" > "$HOME/.config"
            kept="$HOME/config-kept/$settings_name"
            reason="is a file, not a folder"
        else
            dd if=/dev/zero of="$HOME/.config/filler" bs=4k 2>/dev/null || true
            kept=$settings
            reason="No space left on device"
        fi
        "$close_window" "Pelox KVT0"
        dismiss "Session not saved" "$failure"
        for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$pid" 2>/dev/null && { echo "the program did not quit after the message"; exit 1; }
        wait "$pid" || true
        pid=
        grep -q "$settings_name" "$home/program.log" && grep -q "$reason" "$home/program.log" \
            || { echo "the message does not name the file and \"$reason\""; cat "$home/program.log"; exit 1; }
        cmp "$kept" "$home/saved-before" || { echo "the saved file changed"; exit 1; }
        echo "$failure: told, and the saved file kept"
        if [ "$failure" = not-a-folder ]; then
            rm -f "$HOME/.config"
            mv "$HOME/config-kept" "$HOME/.config"
        else
            umount "$HOME/.config"
        fi
    done
    ;;

window-place)
    "$fixture" session "$settings"
    start_program
    locate_editor "$editor_width" "$editor_height" "$home/program.log"
    # Placed: the same for a whole second (the first paint may move it once, and the program moves it back).
    placed= same=0
    for _ in $(seq 1 300); do
        now=$(main_window_geometry)
        if [ "$now" = "$placed" ]; then same=$((same + 1)); else same=0 placed=$now; fi
        [ "$same" -ge 10 ] && break
        sleep 0.1
    done
    echo "placed at $placed"
    # The window must be where it was put for a whole second. Under twm a repaint after 3 s idle moves it down by
    # the title bar and the program moves it straight back: such a move is allowed when it is undone (a busy
    # machine can show it for a few readings); a window that stays moved (window_wait_seconds) fails.
    check_place() {
        local now same=0 moved= deadline=$((SECONDS + window_wait_seconds))
        while [ "$SECONDS" -lt "$deadline" ]; do
            sleep 0.1
            now=$(main_window_geometry)
            if [ "$now" = "$placed" ]; then
                same=$((same + 1))
                [ "$same" -ge 10 ] && { [ -n "$moved" ] && echo "after $1 the window was at $moved for a moment"; return 0; }
            else
                same=0 moved=$now
            fi
        done
        echo "after $1 the window moved from $placed to $now"
        exit 1
    }
    read -r px py pw ph <<< "$placed"
    # Idle first: the framework drops its window image after 3 s without painting, and the paint that makes a
    # new one sets the window's bounds again (what moved the window under twm).
    sleep 4
    for step in 1 2 3 4 5; do
        xdotool mousemove --sync $((px + pw * step / 6)) $((py + ph / 3))
    done
    check_place "pointer moves"
    # The help box: opened with "?" (clicked again should the first click come before the window takes clicks),
    # closed with Escape once it has the keyboard.
    read -r help_x help_y < <(layout_centre "$home/layout.txt" button help)
    click_editor "$help_x" "$help_y" window_shown "Pelox KVT0 Help" || { echo "\"?\" did not open the help"; exit 1; }
    key_until Escape "Pelox KVT0 Help" window_gone "Pelox KVT0 Help" || { echo "Escape did not close the help"; exit 1; }
    check_place "a dialog"
    # No audio device runs here: Play says so over the window (after the start's notice has gone).
    sleep 8
    click_centre_of button play
    import -window root "$shots-no-device.png"
    # A window-manager resize below the editor's minimum is taken back to the minimum.
    id=$(windows_named "Pelox KVT0" | awk '{ print $1; exit }')
    xdotool windowsize "$id" 898 473
    sleep 1
    deadline=$((SECONDS + window_wait_seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        read -r _ _ w h < <(main_window_geometry)
        [ "$w" -ge 1156 ] && break
        sleep 0.1
    done
    read -r x y w h < <(main_window_geometry)
    echo "asked for 898x473, the window is ${w}x$h at $x,$y"
    deadline=$((SECONDS + window_wait_seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        read -r x y _ _ < <(main_window_geometry)
        [ "$x $y" = "$px $py" ] && break
        sleep 0.1
    done
    [ "$x $y" = "$px $py" ] || { echo "after the resize the window is at $x,$y, not at $px,$py"; exit 1; }
    # The default skin's smallest editor, with the window's own title bar and border around it.
    min_width=1156 min_height=688
    [ "$w" -ge "$min_width" ] && [ "$h" -gt "$min_height" ] \
        || { echo "the window was squeezed below the editor's smallest ${min_width}x$min_height"; exit 1; }
    import -window root "$shots-window-place.png"
    quit_once
    ;;

*)
    echo "unknown case $test_case"
    exit 2
    ;;
esac

status=0
echo "$test_case: passed"
