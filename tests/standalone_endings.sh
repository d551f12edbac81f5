#!/usr/bin/env bash
# Every way the program is asked to end keeps what the musician did, and a second program on the same settings
# file writes nothing over the first one's work:
#   close    the window manager's close request;
#   SIGINT   Ctrl+C in the terminal that started it;
#   SIGTERM  a logout or a service manager;
#   SIGHUP   the terminal that started it closed;
#   SIGKILL  killed once its recovery file holds the cells (the program writes it every second here): the next
#            start restores them and says so, and its quit saves them;
#   second   a second program started while the first runs: it says so, and when it quits the settings file is
#            as the first one left it; the first one's quit then saves its cells.
#   damaged-recovery  closed, then a recovery file of random bytes, newer than the settings file, is put beside it:
#            the next start says it cannot be used, moves it aside and keeps the saved session with its cells.
#   other-header  closed, then the saved session's header changed to another text that begins with the program's
#            name (as other writers of the session write it): the next start loads it, with its cells, and keeps it;
#   cut-short  closed, then the saved session cut to half its bytes: the next start loads what it holds and says
#            that the session was cut short;
#   large-recovery  closed, then a recovery file of a 120 MB session (one long sound kept in it) is put beside
#            it: the next start shows its window before it reads the file and says so, then restores that
#            session and says so, and its quit saves it.
# Each case starts the program in a fresh home, clicks cells with real pointer events, ends it that way and reads
# the steps of the session it saved.
# Usage: standalone_endings.sh <case> <program> <grid probe> <state fixture tool> <close-window tool> <registry tool>
#        <data folder> <screenshot prefix>
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

test_case=$1 program=$2 probe=$3 fixture=$4 close_window=$5 registry=$6 data_folder=$7 shots=$8
home=$(mktemp -d)
pid= second_pid= status=1
trap 'stop_processes "$pid" "$second_pid"; rm -rf "$home"' EXIT
start_in_fresh_home "$data_folder" "$registry"
settings="$HOME/.config/Pelox KVT0.settings"

"$probe" "$home/data" > "$home/layout.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")

click_cell() {
    local x y
    read -r x y < <(layout_centre "$home/layout.txt" cell "$1" "$2") || return 1
    click_editor "$x" "$y"
}

# wait_for_exit <pid> <log>: the program must end by itself within window_wait_seconds, with status 0.
wait_for_exit() {
    local deadline=$((SECONDS + window_wait_seconds)) exit_status=0
    while kill -0 "$1" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
    if kill -0 "$1" 2>/dev/null; then
        echo "the program did not end"
        cat "$2"
        return 1
    fi
    wait "$1" || exit_status=$?
    [ "$exit_status" -eq 0 ] || { echo "the program ended with status $exit_status"; cat "$2"; return 1; }
}

expect_cells_saved() {
    "$fixture" steps "$settings" > "$home/steps.txt" || { echo "no session was saved"; return 1; }
    local zeros="0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
    expect_saved_row "$home/steps.txt" 0 "127 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 | $zeros" &&
        expect_saved_row "$home/steps.txt" 1 "0 0 127 0 0 0 0 0 0 0 0 0 0 0 0 0 | $zeros"
}

# restart_answering <title> <screenshot name>: starts the program again, waits for its message of that title,
# pictures it, answers it with Return and quits the program through its close request.
restart_answering() {
    local line id
    "$program" > "$home/restarted.log" 2>&1 &
    pid=$!
    line=$(wait_for_window "$1" 100) || { cat "$home/restarted.log"; exit 1; }
    sleep 1 # the message and the window under it painted, for the picture
    import -window root "$shots-$2.png"
    id=$(head -1 <<< "$line" | awk '{ print $1 }')
    xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
    xdotool key --clearmodifiers Return
    wait_gone "$1"
    quit_program "$close_window" "$pid" "$home/restarted.log"
    pid=
}

recovery="$settings.recovery"
export PELOX_RECOVERY_SECONDS=1

"$close_window" --intern
"$program" > "$home/program.log" 2>&1 &
pid=$!
locate_editor "$editor_width" "$editor_height" "$home/program.log"
wait_for_editor_paint
click_cell 0 0
click_cell 1 2
sleep 0.3

case $test_case in
    close)
        quit_program "$close_window" "$pid" "$home/program.log"
        pid=
        ;;
    SIGINT | SIGTERM | SIGHUP)
        kill -s "$test_case" "$pid"
        wait_for_exit "$pid" "$home/program.log"
        pid=
        ;;
    SIGKILL)
        deadline=$((SECONDS + window_wait_seconds))
        until [ -s "$recovery" ] && cp "$recovery" "$home/recovered.state" &&
            "$fixture" steps-of-state "$home/recovered.state" 2>/dev/null | grep -q '^track 1 0 0 127'; do
            [ "$SECONDS" -lt "$deadline" ] || { echo "no recovery file with the cells was written"; exit 1; }
            sleep 0.2
        done
        kill -s KILL "$pid"
        wait "$pid" 2>/dev/null || true
        pid=
        restart_answering "Session recovered" recovered
        [ ! -e "$recovery" ] || { echo "the recovery file is left after a quit that saved"; exit 1; }
        ;;
    second)
        before=$(stat -c %Y.%s "$settings" 2>/dev/null || echo none)
        "$program" > "$home/second.log" 2>&1 &
        second_pid=$!
        line=$(wait_for_window "Already running" 100) || { cat "$home/second.log"; exit 1; }
        import -window root "$shots-second.png"
        grep -q "already running" "$home/second.log" || { echo "the second program said nothing"; exit 1; }
        kill -s TERM "$second_pid"
        wait_for_exit "$second_pid" "$home/second.log"
        second_pid=
        after=$(stat -c %Y.%s "$settings" 2>/dev/null || echo none)
        [ "$before" = "$after" ] || { echo "the second program wrote the settings file"; exit 1; }
        quit_program "$close_window" "$pid" "$home/program.log"
        pid=
        ;;
    damaged-recovery)
        quit_program "$close_window" "$pid" "$home/program.log"
        pid=
        head -c 5000 /dev/urandom > "$recovery"
        touch -d '+1 minute' "$recovery" # written after the last save, as by a program that ended without one
        restart_answering "Recovery file not used" damaged-recovery
        [ -s "$recovery.damaged" ] && [ ! -e "$recovery" ] || { echo "the recovery file was not moved aside"; exit 1; }
        ;;
    other-header | cut-short)
        quit_program "$close_window" "$pid" "$home/program.log"
        pid=
        "$fixture" get-session "$settings" "$home/session.state"
        if [ "$test_case" = other-header ]; then
            python3 - "$home/session.state" << 'PYTHON'
import sys
path = sys.argv[1]
data = open(path, "rb").read()
own = b"Pelox KVT0 plug-in state\0"
assert data.startswith(own), data[:40]
open(path, "wb").write(b"Pelox KVT0 state of another writer\0" + data[len(own):])
PYTHON
        else
            truncate -s $(($(stat -c %s "$home/session.state") / 2)) "$home/session.state"
        fi
        "$fixture" set-session "$settings" "$home/session.state"
        if [ "$test_case" = cut-short ]; then
            restart_answering "Session cut short" cut-short
            echo "$test_case: the session cut short was loaded and said so"
            exit 0
        fi
        "$program" > "$home/restarted.log" 2>&1 &
        pid=$!
        locate_editor "$editor_width" "$editor_height" "$home/restarted.log"
        wait_for_editor_paint
        sleep 1 # any message about the session comes with the first ticks
        import -window root "$shots-other-header.png"
        quit_program "$close_window" "$pid" "$home/restarted.log"
        pid=
        ls "$HOME/.config" | grep -q damaged && { echo "the session was moved aside"; ls "$HOME/.config"; exit 1; }
        grep -qi "damaged\|cannot be used" "$home/restarted.log" && { cat "$home/restarted.log"; exit 1; }
        ;;
    large-recovery)
        quit_program "$close_window" "$pid" "$home/program.log"
        pid=
        "$fixture" large-recovery "$settings" 120
        restart_answering "Session recovered" large-recovery
        grep -q "^Reading the saved settings" "$home/restarted.log" \
            || { echo "the recovery file was read before the window"; cat "$home/restarted.log"; exit 1; }
        "$fixture" sounds "$settings" > "$home/sounds.txt"
        awk '$1 == "sound" && $2 == 0 && $3 == 15728640 { found = 1 } END { exit !found }' "$home/sounds.txt" \
            || { echo "the recovered session was not saved"; cat "$home/sounds.txt"; exit 1; }
        [ ! -e "$recovery" ] || { echo "the recovery file is left after a quit that saved"; exit 1; }
        echo "$test_case: the window showed before the recovery file was read, and its session was saved"
        exit 0
        ;;
    *)
        echo "unknown case $test_case"
        exit 2
        ;;
esac

expect_cells_saved && echo "$test_case: the cells clicked are in the saved session"
