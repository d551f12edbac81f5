#!/usr/bin/env bash
# Runs a command inside the current X session with a window manager (twm) beside it, which frames the program's
# windows, gives them title bars and sends the close requests and resizes a person's clicks would.
# Usage: with_window_manager.sh <command> [arguments...]
set -uo pipefail

# twm's default fonts are not installed; the X server's built-in "fixed" always is. Without a font twm quits at
# once, and the command would run with no window manager at all.
twmrc=$(mktemp)
printf '%s "fixed"\n' TitleFont ResizeFont MenuFont IconFont IconManagerFont > "$twmrc"
LC_ALL=C twm -f "$twmrc" > /dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; rm -f "$twmrc"' EXIT

# twm is ready once it has made its icon manager, its first window.
for _ in $(seq 1 100); do
    kill -0 "$wm" 2>/dev/null || break
    xwininfo -root -tree 2>/dev/null | grep -q '"TWM Icon Manager"' && break
    sleep 0.1
done
if ! kill -0 "$wm" 2>/dev/null || ! xwininfo -root -tree 2>/dev/null | grep -q '"TWM Icon Manager"'; then
    echo "the window manager (twm) did not start"
    exit 1
fi

"$@"
