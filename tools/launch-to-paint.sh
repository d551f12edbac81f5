#!/usr/bin/env bash
# Measures how long the standalone program takes from its launch to its first painted window, and to its audio
# outputs appearing on a JACK server, over several runs: each run in a fresh home folder pointed at a copy of the
# bundled data folder, under Xvfb with a window manager and a JACK server with the dummy driver (or none).
# Usage: tools/launch-to-paint.sh [runs (5)] [--no-jack] [program]   (build first: tools/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${PELOX_LAUNCH_INNER:-}" ]; then
    export PELOX_LAUNCH_INNER=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" tests/with_window_manager.sh "$0" "$@"
fi

runs=5
use_jack=1
program="build/PeloxKvt0_artefacts/Release/Standalone/Pelox KVT0"
for argument in "$@"; do
    case "$argument" in
        --no-jack) use_jack=0 ;;
        [0-9]*) runs=$argument ;;
        *) program=$argument ;;
    esac
done
registry=build/tools/pelox_registry
close_window=build/tests/pelox_close_window
work=$(mktemp -d)
jack_pid=
pid=
trap 'kill $pid $jack_pid 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

if [ "$use_jack" -eq 1 ]; then
    export JACK_DEFAULT_SERVER="launch-$$"
    export JACK_NO_AUDIO_RESERVATION=1
    jackd --name "$JACK_DEFAULT_SERVER" --no-realtime -d dummy --rate 48000 --period 512 > "$work/jack.log" 2>&1 &
    jack_pid=$!
    jack_wait --server "$JACK_DEFAULT_SERVER" --wait --timeout 10 > /dev/null
fi

now_ms() { date +%s%3N; }

paints=()
outputs=()
for run in $(seq 1 "$runs"); do
    export HOME="$work/home-$run"
    mkdir -p "$HOME/.config"
    cp -r data "$HOME/data"
    "$registry" set "$HOME/data" > /dev/null
    log="$work/run-$run.log"

    start=$(now_ms)
    PELOX_PRINT_FIRST_PAINT=1 "$program" > "$log" 2>&1 &
    pid=$!
    output_ms=-
    for _ in $(seq 1 2000); do
        if [ "$use_jack" -eq 1 ] && [ "$output_ms" = - ] && jack_lsp 2>/dev/null | grep -q '^Pelox KVT0:out_2$'; then
            output_ms=$(($(now_ms) - start))
        fi
        grep -q '^first paint ' "$log" && { [ "$use_jack" -eq 0 ] || [ "$output_ms" != - ]; } && break
        sleep 0.005
    done
    painted=$(awk '/^first paint / { print $3; exit }' "$log")
    [ -n "$painted" ] || { echo "run $run: the program printed no first paint"; cat "$log"; exit 1; }
    paint_ms=$((painted - start))
    paints+=("$paint_ms")
    outputs+=("$output_ms")
    echo "run $run: painted window after $paint_ms ms, JACK outputs after $output_ms ms"

    "$close_window" "Pelox KVT0" > /dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "launch to painted window: median $(median "${paints[@]}") ms over $runs runs (min $(median "$(printf '%s\n' "${paints[@]}" | sort -n | head -1)") ms)"
if [ "$use_jack" -eq 1 ]; then
    echo "launch to JACK outputs: median $(median "${outputs[@]}") ms"
fi
