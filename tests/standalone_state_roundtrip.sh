#!/usr/bin/env bash
# The real road of the plug-in state: a state written into the standalone program's host settings file is
# restored at start-up (with the bundled data folder loaded) and saved again when the window is closed.
# Usage: standalone_state_roundtrip.sh <program> <state fixture tool> <close-window tool> <registry tool> <data folder>
# Runs inside an X session (the test registers it under xvfb-run).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 fixture=$2 close_window=$3 registry=$4 data_folder=$5
home=$(mktemp -d)
pid=
trap 'stop_processes "$pid"; rm -rf "$home"' EXIT
export HOME=$home
mkdir -p "$HOME/.config"

"$registry" set "$data_folder"
"$fixture" settings "$HOME/.config/Pelox KVT0.settings" "$home/expected.state"

"$close_window" --intern
"$program" > "$home/program.log" 2>&1 &
pid=$!

quit_program "$close_window" "$pid" "$home/program.log"
"$fixture" compare "$HOME/.config/Pelox KVT0.settings" "$home/expected.state"
