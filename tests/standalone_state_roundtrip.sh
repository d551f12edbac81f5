#!/usr/bin/env bash
# The real road of the plug-in state: a state written into the standalone program's host settings file is
# restored at start-up (with the bundled data folder loaded) and saved again when the window is closed.
# Usage: standalone_state_roundtrip.sh <program> <state fixture tool> <close-window tool> <registry tool> <data folder>
# Runs inside an X session (the test registers it under xvfb-run).
set -euo pipefail

program=$1 fixture=$2 close_window=$3 registry=$4 data_folder=$5
home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
export HOME=$home
mkdir -p "$HOME/.config"

"$registry" set "$data_folder"
"$fixture" settings "$HOME/.config/Pelox KVT0.settings" "$home/expected.state"

"$close_window" --intern
"$program" > "$home/program.log" 2>&1 &
pid=$!

# Close the window the way a user does once it is up; a request that arrives while the program is still
# starting may go unheard, so it is repeated every second until the program has quit.
for round in $(seq 1 150); do
    if ! kill -0 "$pid" 2>/dev/null; then
        break
    fi
    if [ $((round % 5)) -eq 1 ]; then
        "$close_window" "Pelox KVT0" || true
    fi
    sleep 0.2
done

if kill -0 "$pid" 2>/dev/null; then
    echo "the program did not quit after its window was closed"
    cat "$home/program.log"
    exit 1
fi

wait "$pid" || true
"$fixture" compare "$HOME/.config/Pelox KVT0.settings" "$home/expected.state"
