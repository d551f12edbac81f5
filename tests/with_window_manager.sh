#!/usr/bin/env bash
# Runs a command inside the current X session with a window manager (twm) beside it, so the program finds
# the window-manager atoms and protocols it expects and its windows are framed and placed as on a desktop.
# Usage: with_window_manager.sh <command> [arguments...]
set -uo pipefail

# twm reads its fonts as a font set in a UTF-8 locale and quits when the set cannot be made (Xvfb has only its
# built-in "fixed" font); in the C locale it takes single fonts and falls back to "fixed". Its own settings file
# keeps it from asking the user to place a window that comes without a position.
wm_log=$(mktemp)
LC_ALL=C twm -f "$(dirname "$0")/twmrc" > "$wm_log" 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null; rm -f "$wm_log"' EXIT

# twm has taken the screen once it has made its own windows (its menus and size windows) under the root window,
# which it does after claiming the root window's redirect: from then on every new window goes through it.
ready=no
for _ in $(seq 1 300); do
    kill -0 "$wm" 2>/dev/null || break
    [ "$(xwininfo -root -children 2>/dev/null | awk '/ children[:.]/ { print $1 }')" -gt 0 ] 2>/dev/null \
        && { ready=yes; break; }
    sleep 0.1
done
if [ "$ready" != yes ]; then
    echo "the window manager (twm) did not start:"
    cat "$wm_log"
    exit 1
fi

"$@"
