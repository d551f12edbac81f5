#!/usr/bin/env bash
# Runs a command inside the current X session with a window manager beside it, so the program finds the
# window-manager atoms and protocols it expects and its windows are framed and placed as on a desktop.
# The manager is twm, which draws title bars and publishes no frame sizes, unless PELOX_WINDOW_MANAGER names
# openbox, a manager that follows the desktop conventions (EWMH) the way desktops musicians use do.
# Usage: with_window_manager.sh <command> [arguments...]
set -uo pipefail

manager=${PELOX_WINDOW_MANAGER:-twm}
wm_log=$(mktemp)
case $manager in
    twm)
        # twm reads its fonts as a font set in a UTF-8 locale and quits when the set cannot be made (Xvfb has only
        # its built-in "fixed" font); in the C locale it takes single fonts and falls back to "fixed". Its own
        # settings file keeps it from asking the user to place a window that comes without a position.
        LC_ALL=C twm -f "$(dirname "$0")/twmrc" > "$wm_log" 2>&1 &
        ;;
    openbox)
        openbox --sm-disable > "$wm_log" 2>&1 &
        ;;
    *)
        echo "unknown window manager \"$manager\" (twm or openbox)"
        exit 2
        ;;
esac
wm=$!
# A test that fails says whether the manager was still running (a window it did not manage lies unframed at the
# screen's corner) and what the manager wrote.
report_manager() {
    local status=$?
    if [ "$status" -ne 0 ]; then
        kill -0 "$wm" 2>/dev/null || echo "the window manager ($manager) had quit during the test"
        if [ -s "$wm_log" ]; then
            echo "the window manager's output:"
            cat "$wm_log"
        fi
    fi
    kill "$wm" 2>/dev/null
    rm -f "$wm_log"
}
trap report_manager EXIT

# twm has taken the screen once it has made its own windows (its menus and size windows) under the root window,
# which it does after claiming the root window's redirect: from then on every new window goes through it. openbox
# says so on the root window (_NET_SUPPORTING_WM_CHECK) once it manages the screen.
manages_screen() {
    if [ "$manager" = openbox ]; then
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
    else
        [ "$(xwininfo -root -children 2>/dev/null | awk '/ children[:.]/ { print $1 }')" -gt 0 ] 2>/dev/null
    fi
}

ready=no
for _ in $(seq 1 300); do
    kill -0 "$wm" 2>/dev/null || break
    manages_screen && { ready=yes; break; }
    sleep 0.1
done
if [ "$ready" != yes ]; then
    echo "the window manager ($manager) did not start" # its output follows, from report_manager
    exit 1
fi

# A test that runs past PELOX_TEST_SECONDS (set a little under CTest's limit) is stopped here, after the stacks of
# its program's threads are printed: CTest's own stop would leave no trace of where the program hung.
if [ -n "${PELOX_TEST_SECONDS:-}" ]; then
    "$@" &
    test_pid=$!
    (
        sleep "$PELOX_TEST_SECONDS" &
        sleeper=$!
        trap 'kill "$sleeper" 2> /dev/null; exit 0' TERM
        wait "$sleeper"
        echo "the test ran past ${PELOX_TEST_SECONDS} s"
        "$(dirname "$0")/print_program_stacks.sh"
        pkill -TERM -P "$test_pid" 2> /dev/null
        kill -TERM "$test_pid" 2> /dev/null
    ) &
    watchdog=$!
    wait "$test_pid"
    status=$?
    kill "$watchdog" 2> /dev/null
    exit "$status"
fi

"$@"
