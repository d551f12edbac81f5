#!/usr/bin/env bash
# Runs a command inside the current X session with a window manager (twm) beside it, so the program finds
# the window-manager atoms and protocols it expects. Usage: with_window_manager.sh <command> [arguments...]
set -uo pipefail

twm > /dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT

# twm is ready once it has claimed the root window's redirect; a short poll stands in for that.
for _ in $(seq 1 20); do
    xprop -root > /dev/null 2>&1 && break
    sleep 0.1
done
sleep 0.3

"$@"
