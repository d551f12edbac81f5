#!/usr/bin/env bash
# Measures the standalone program's CPU use with its window shown, per thread, from /proc (the scheduler's run time
# of each thread), as tests/standalone_heard.sh does for 3 s, but over as long as asked, in any bundled skin and
# window size, over several runs, in one of three states:
#  - playing: Play clicked, then measured while the pattern plays;
#  - stopped: played for a few seconds, stopped with Play again, then measured while nothing changes;
#  - fresh: measured from the first paint of a program that never played (its first minute).
# Each run: a fresh home folder on a copy of the bundled data folder with that skin, the saved session of the heard
# test (kick and snare, 120 BPM), the program under Xvfb with twm and a JACK server with the dummy driver (48 kHz,
# periods of 1024), Play clicked with the pointer as the state needs, then the measurement, then the program
# closed as a user closes it. Prints each run's report and the medians.
# Usage: tools/playing-cpu.sh [--skin NAME (Default)] [--seconds S (10)] [--runs N (5)] [--size W H]
#        [--state playing|stopped|fresh (playing)] [--screenshot PREFIX] [program]
#        tools/playing-cpu.sh --at-rest [--seconds S (30)] [--runs N (5)] [program]
# --at-rest measures every case of a program at rest: both skins (Default, Graphite), both window sizes
# (1280 x 688 and 1920 x 1080), stopped after playing and fresh, and ends with a table of the message thread's
# medians.
# With --screenshot, the screen is kept after each run's measurement as PREFIX-<run>.png.
# Pin it to idle cores for figures worth comparing, e.g. taskset -c 6,7 tools/playing-cpu.sh --skin Graphite.
# Build first (tools/build.sh): it needs the program, pelox_grid_probe, pelox_state_fixture, pelox_close_window
# and pelox_registry.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${PELOX_PLAYING_CPU_INNER:-}" ]; then
    export PELOX_PLAYING_CPU_INNER=1
    exec xvfb-run -a -s "-screen 0 2560x1440x24 -noreset" tests/with_window_manager.sh "$0" "$@"
fi

source tests/window_helpers.sh

skin=Default seconds= runs=5 width= height= screenshot= state=playing at_rest=0
program="build/PeloxKvt0_artefacts/Release/Standalone/Pelox KVT0"
while [ $# -gt 0 ]; do
    case "$1" in
        --skin) skin=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --size) width=$2 height=$3; shift 3 ;;
        --state) state=$2; shift 2 ;;
        --at-rest) at_rest=1; shift ;;
        --screenshot) screenshot=$2; shift 2 ;;
        *) program=$1; shift ;;
    esac
done
case "$state" in
    playing | stopped | fresh) ;;
    *) echo "unknown state $state: playing, stopped or fresh"; exit 2 ;;
esac
[ -n "$seconds" ] || seconds=$([ "$at_rest" -eq 1 ] && echo 30 || echo 10)
probe=build/tests/pelox_grid_probe fixture=build/tests/pelox_state_fixture
close_window=build/tests/pelox_close_window registry=build/tools/pelox_registry
for tool in "$program" "$probe" "$fixture" "$close_window" "$registry"; do
    [ -x "$tool" ] || { echo "missing $tool: build first (tools/build.sh)"; exit 1; }
done

played_seconds=3 # stopped: how long it plays before Play is clicked again

work=$(mktemp -d)
pid= jack_pid=
trap 'stop_processes "$pid" "$jack_pid"; rm -rf "$work"' EXIT
start_jack_server pelox-cpu 48000 1024 "$work/jackd.log"
"$close_window" --intern

median_of() { # median_of <field>: the median of that field over the runs' result lines
    printf '%s\n' "${results[@]}" | awk -v f="$1" '{ for (i = 1; i < NF; i += 2) if ($i == f) print $(i + 1) }' \
        | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# measure_case <skin> <width> <height> <state> (width and height empty: the size the data folder gives): runs the
# case "runs" times, prints each run and the medians; sets case_median to the message thread's median.
measure_case() {
    local case_skin=$1 case_width=$2 case_height=$3 case_state=$4 run home editor_width editor_height
    local play_x play_y
    results=()
    for run in $(seq 1 "$runs"); do
        home="$work/$case_skin-$case_width-$case_state-$run"
        mkdir -p "$home"
        start_in_fresh_home data "$registry"
        {
            printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="Skin" val="%s"/>\n' \
                "$case_skin"
            [ -n "$case_width" ] && printf '  <VALUE name="WindowSizeW" val="%s"/>\n  <VALUE name="WindowSizeH" val="%s"/>\n' \
                "$case_width" "$case_height"
            printf '</PROPERTIES>\n'
        } > "$home/data/Pelox KVT0 Settings.xml"
        "$fixture" session "$HOME/.config/Pelox KVT0.settings"
        "$probe" "$home/data" > "$home/layout.txt"
        read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")

        "$program" > "$home/program.log" 2>&1 &
        pid=$!
        locate_editor "$editor_width" "$editor_height" "$home/program.log" > /dev/null
        wait_for_program_outputs "$home/program.log"
        wait_for_editor_paint
        read -r play_x play_y < <(layout_centre "$home/layout.txt" button play)
        case "$case_state" in
            playing)
                click_editor "$play_x" "$play_y"
                sleep 1 # the transport started and the first full repaint done
                ;;
            stopped)
                click_editor "$play_x" "$play_y"
                sleep "$played_seconds"
                click_editor "$play_x" "$play_y"
                sleep 1 # the transport stopped and its repaint done
                ;;
        esac

        echo "run $run: $case_skin, editor ${editor_width}x$editor_height, $case_state:"
        measure_thread_cpu "$pid" "$seconds" "$home" > "$home/cpu.txt"
        sed '$d' "$home/cpu.txt"
        results+=("$(tail -1 "$home/cpu.txt")")
        [ -n "$screenshot" ] && import -window root "$screenshot-$run.png"

        quit_program "$close_window" "$pid" "$home/program.log"
        pid=
    done

    echo "median of $runs runs of $seconds s ($case_skin, ${editor_width}x$editor_height, $case_state): message thread" \
         "$(median_of message) %, audio $(median_of audio) %, other threads $(median_of other) %, whole process" \
         "$(median_of whole) % of one core"
    echo "message thread per run: $(printf '%s\n' "${results[@]}" | awk '{ printf "%s%s", (NR > 1 ? ", " : ""), $2 }') %"
    case_median="$(median_of message)"
}

if [ "$at_rest" -eq 0 ]; then
    measure_case "$skin" "$width" "$height" "$state"
    exit 0
fi

table=()
for case_state in stopped fresh; do
    for case_skin in Default Graphite; do
        for size in "1280 688" "1920 1080"; do
            read -r case_width case_height <<< "$size"
            measure_case "$case_skin" "$case_width" "$case_height" "$case_state"
            table+=("$(printf '%-8s %-9s %4s x %-4s  %s %%' "$case_state" "$case_skin" "$case_width" "$case_height" \
                "$case_median")")
        done
    done
done
echo "At rest, message thread, median of $runs runs of $seconds s (% of one core):"
printf '  %s\n' "${table[@]}"
