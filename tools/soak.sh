#!/usr/bin/env bash
# Plays a dense pattern through a JACK server with the dummy driver for a while, with MIDI controllers moving,
# and prints the xruns and the CPU load. Not part of the tests. Usage: tools/soak.sh [seconds] [frames per period]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-300}"
period="${2:-256}"

tools/build.sh > /dev/null
exec build/tests/pelox_jack_host --soak "$seconds" "$period"
