#!/usr/bin/env bash
# Times the standalone program starting on a large session: 8 tracks x 50 sounds naming 50 stereo WAV files of
# 10 s each (44.1 kHz, converted to the JACK server's 48 kHz as they load). Each run: a fresh home folder on a copy
# of the bundled data folder, the session written by the state fixture tool, the program under Xvfb with twm and
# a JACK server with the dummy driver. Prints, per run and as medians, the time from launch to the first painted
# window, to the window answering a click, and to all sounds loaded, and the most memory the process held by then.
# The click: on a step cell with the pointer, once the program's JACK outputs are there (its device open, so its
# sounds have begun to load); answered when the cell's colour changes.
# All sounds loaded: the process back at rest (less than a tenth of a core for a second), as every version shows it;
# where the program has it, the time its box counting the sounds loading (ui/sounds/SoundLoadStatus) goes is
# printed too.
# Usage: tools/session-load-time.sh [--runs N (5)] [--files N (50)] [--seconds S (10)] [program]
# Build first (tools/build.sh): it needs pelox_grid_probe, pelox_state_fixture, pelox_close_window and
# pelox_registry of this tree; the program may be another version's. Pin it to idle cores for figures worth
# comparing, e.g. taskset -c 6,7 tools/session-load-time.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${PELOX_SESSION_LOAD_INNER:-}" ]; then
    export PELOX_SESSION_LOAD_INNER=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" tests/with_window_manager.sh "$0" "$@"
fi

source tests/window_helpers.sh

runs=5 files=50 seconds=10 tracks=8
program="build/PeloxKvt0_artefacts/Release/Standalone/Pelox KVT0"
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        --files) files=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        *) program=$1; shift ;;
    esac
done
probe=build/tests/pelox_grid_probe fixture=build/tests/pelox_state_fixture
close_window=build/tests/pelox_close_window registry=build/tools/pelox_registry
for tool in "$program" "$probe" "$fixture" "$close_window" "$registry"; do
    [ -x "$tool" ] || { echo "missing $tool: build first (tools/build.sh)"; exit 1; }
done

bar_colour='#3A5FCD'  # the box's progress bar (ui/sounds/SoundLoadStatus.cpp)
busy_ticks_a_second=10 # of the 100 a second: more than a tenth of a core is work still going on
load_timeout_s=900

work=$(mktemp -d)
pid= jack_pid=
trap 'stop_processes "$pid" "$jack_pid"; rm -rf "$work"' EXIT
start_jack_server pelox-session-load 48000 1024 "$work/jackd.log"
"$close_window" --intern

now_ms() { date +%s%3N; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

paints=() answers=() loads=() memories=()
for run in $(seq 1 "$runs"); do
    home="$work/run-$run"
    mkdir -p "$home"
    start_in_fresh_home data "$registry" > /dev/null
    "$fixture" many-sounds-session "$HOME/.config/Pelox KVT0.settings" "$work/sounds" "$tracks" "$files" \
        "$seconds" > /dev/null
    "$probe" "$home/data" > "$home/layout.txt"
    read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")
    read -r _ box_x box_y box_w box_h < <(grep '^status ' "$home/layout.txt")
    bar_x=$((box_x + 8)) bar_y=$((box_y + box_h - 5))
    read -r cell_x cell_y < <(layout_centre "$home/layout.txt" cell 0 2)
    sync

    start=$(now_ms)
    PELOX_PRINT_FIRST_PAINT=1 "$program" > "$home/program.log" 2>&1 &
    pid=$!
    deadline=$((SECONDS + load_timeout_s))
    until grep -q '^first paint ' "$home/program.log"; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "run $run: no first paint in $load_timeout_s s"; exit 1; }
        kill -0 "$pid" 2> /dev/null || { echo "run $run: the program ended"; cat "$home/program.log"; exit 1; }
        sleep 0.05
    done
    paint_ms=$(($(awk '/^first paint / { print $3; exit }' "$home/program.log") - start))
    locate_editor "$editor_width" "$editor_height" "$home/program.log" > /dev/null
    wait_for_program_outputs "$home/program.log"

    window_id() { window_line "Pelox KVT0" "$editor_low" "$editor_high" | cut -d ' ' -f 1; }
    cell_pixel() { pixel_of_window "$(window_id)" $((editor_dx + cell_x)) $((editor_dy + cell_y)); }
    cell_before=$(cell_pixel)
    click_editor "$cell_x" "$cell_y"
    until [ "$(cell_pixel)" != "$cell_before" ]; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "run $run: the window did not answer in $load_timeout_s s"; exit 1; }
        sleep 0.05
    done
    answer_ms=$(($(now_ms) - start))

    # Loaded: the process at rest for a second (its loading work done), the time taken where that second began.
    # The box's going is noted too where the program has one.
    box_seen=0 box_gone_ms=- loaded_ms= quiet_since= quiet_ticks=
    while [ -z "$loaded_ms" ]; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "run $run: the sounds did not load in $load_timeout_s s"; exit 1; }
        elapsed=$(($(now_ms) - start))
        ticks=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
        if [ -z "$quiet_since" ] || [ $((ticks - quiet_ticks)) -gt "$busy_ticks_a_second" ]; then
            quiet_since=$elapsed quiet_ticks=$ticks
        elif [ $((elapsed - quiet_since)) -ge 1000 ]; then
            loaded_ms=$quiet_since
        fi
        if [ "$box_gone_ms" = - ]; then
            id=$(window_line "Pelox KVT0" "$editor_low" "$editor_high" | cut -d ' ' -f 1)
            pixel=$([ -n "$id" ] && pixel_of_window "$id" $((editor_dx + bar_x)) $((editor_dy + bar_y)) || true)
            if [ "$pixel" = "$bar_colour" ]; then
                box_seen=1
            elif [ "$box_seen" -eq 1 ]; then
                box_gone_ms=$elapsed
            fi
        fi
        sleep 0.1
    done
    memory_mb=$(awk '/^VmHWM:/ { printf "%d", $2 / 1024 }' "/proc/$pid/status")
    paints+=("$paint_ms") answers+=("$answer_ms") loads+=("$loaded_ms") memories+=("$memory_mb")
    echo "run $run: painted window after $paint_ms ms, a click answered after $answer_ms ms, all sounds loaded" \
         "after $loaded_ms ms (the box that counts them gone after $box_gone_ms ms), most memory $memory_mb MB"

    quit_program "$close_window" "$pid" "$home/program.log"
    pid=
    rm -rf "$home"
done

echo "median of $runs runs ($tracks tracks x $files sounds, files of $seconds s): painted window after" \
     "$(median "${paints[@]}") ms, a click answered after $(median "${answers[@]}") ms, all sounds loaded after $(median "${loads[@]}") ms, most memory" \
     "$(median "${memories[@]}") MB"
