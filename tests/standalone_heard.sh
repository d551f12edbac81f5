#!/usr/bin/env bash
# The standalone program heard end to end: a JACK server with the dummy driver, the real program on a copy of the
# bundled data folder with a saved session (kick on every quarter hard left, snare on the second and fourth hard
# right, internal tempo 120), Play pressed with a real pointer event, the output recorded by jack_capture. The
# hits must lie where the pattern and the tempo put them, relative to the first one; a snare cell clicked while
# it plays must be heard from the next cycle of the pattern on. Prints the program's CPU use while it plays with
# its window shown, per thread, over 3 s.
# Usage: standalone_heard.sh <program> <grid probe> <state fixture tool> <close-window tool> <registry tool>
#        <onset tool (pelox_jack_host)> <data folder>
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 probe=$2 fixture=$3 close_window=$4 registry=$5 onset_tool=$6 data_folder=$7
sample_rate=48000
period=1024           # frames per JACK cycle
samples_per_step=6000 # 120 BPM at 48 kHz
samples_per_quarter=$((4 * samples_per_step))
samples_per_bar=$((16 * samples_per_step))
added_step=8          # the empty snare cell clicked while playing
bars_after_click_seconds=6 # three bars at 120 BPM
spacing_tolerance=4     # samples: hits of one sound, against each other
cross_sound_tolerance=8 # samples: kick against snare, whose lags before their onsets are taken from the files

home=$(mktemp -d)
pid= jack_pid= capture_pid=
trap stop_and_clean_up EXIT
start_in_fresh_home "$data_folder" "$registry"
"$fixture" session "$HOME/.config/Pelox KVT0.settings"

start_jack_server pelox-heard "$sample_rate" "$period" "$home/jackd.log"

"$probe" "$home/data" > "$home/layout.txt"
read -r _ editor_width editor_height < <(grep '^editor ' "$home/layout.txt")

"$close_window" --intern
"$program" > "$home/program.log" 2>&1 &
pid=$!

locate_editor "$editor_width" "$editor_height" "$home/program.log"

wait_for_program_outputs "$home/program.log"

wait_for_editor_paint
start_recording "$home/heard.wav" "$home/jack_capture.log"
sleep 0.5 # some silence before the first hit

read -r play_x play_y < <(layout_centre "$home/layout.txt" button play)
click_editor "$play_x" "$play_y"

# CPU use per thread while it plays with its window shown (tools/playing-cpu.sh measures longer, in any skin).
sleep 0.5
echo "While playing with the window shown:"
measure_thread_cpu "$pid" 3 "$home" | sed '$d'

# Into the third bar: an empty snare cell clicked with the pointer.
sleep 1.5
read -r cell_x cell_y < <(layout_centre "$home/layout.txt" cell 1 "$added_step")
click_editor "$cell_x" "$cell_y"

# The recording goes on for some bars after the click, however long the clicks took to come: the clicked cell is
# then heard in at least two whole bars.
sleep "$bars_after_click_seconds"
finish_recording "$home/jack_capture.log"
quit_program "$close_window" "$pid" "$home/program.log"
pid=

kit="$home/data/Sounds/Pelox Kit"
"$onset_tool" --onsets "$home/heard.wav" "$kit/Kick.wav" "$kit/Snare.wav" > "$home/onsets.txt"
length=$(awk '$1 == "length" { print $2 }' "$home/onsets.txt")
read -r -a kicks < <(awk '$1 == "onsets" && $2 == 0 { $1 = ""; $2 = ""; print }' "$home/onsets.txt")
read -r -a snares < <(awk '$1 == "onsets" && $2 == 1 { $1 = ""; $2 = ""; print }' "$home/onsets.txt")
echo "recorded $length samples: kicks at ${kicks[*]:-none}; snares at ${snares[*]:-none}"

# A hit that begins in the recording's last 2000 samples is neither expected nor counted: how much of it was
# recorded depends on when the recorder stopped, and the onset finder may or may not find it.
inside_recording() { local onset; for onset in "$@"; do [ $((onset + 2000)) -lt "$length" ] && echo "$onset"; done; true; }
read -r -a kicks < <(inside_recording "${kicks[@]}" | xargs)
read -r -a snares < <(inside_recording "${snares[@]}" | xargs)
[ "${#kicks[@]}" -ge 2 ] && [ "${#snares[@]}" -ge 2 ] || { echo "too few hits were heard"; exit 1; }

# The transport's first event plays on the sample the start is served; the clock counts its first tick on that
# same sample, so every later event lies on a grid that begins one sample before the first hit.
first=${kicks[0]}
origin=$((first - 1))
status=0 # from here on, the result
near() { local d=$(($1 - $2)); [ "${d#-}" -le "$3" ]; }

# Kicks: every quarter, and nothing else, as far as the recording reaches (a hit is required when its onset
# lies well inside the recording).
expected=("$first")
for ((position = origin + samples_per_quarter; position + 2000 < length; position += samples_per_quarter)); do
    expected+=("$position")
done
if [ "${#kicks[@]}" -ne "${#expected[@]}" ]; then
    echo "expected ${#expected[@]} kicks, heard ${#kicks[@]}"
    status=1
else
    for i in "${!expected[@]}"; do
        near "${kicks[i]}" "${expected[i]}" "$spacing_tolerance" \
            || { echo "kick $i at ${kicks[i]}, expected at ${expected[i]}"; status=1; }
    done
fi

# Snares: on the second and fourth quarter of every bar; and on step 9 of every bar from the one where the
# clicked cell is first heard, which must come after the first bar and then stay in every later one.
added_from=
expected=()
for ((bar = 0; origin + bar * samples_per_bar < length; ++bar)); do
    bar_start=$((origin + bar * samples_per_bar))
    for position in $((bar_start + samples_per_quarter)) $((bar_start + added_step * samples_per_step)) \
        $((bar_start + 3 * samples_per_quarter)); do
        [ $((position + 2000)) -lt "$length" ] || continue
        if [ "$position" -eq $((bar_start + added_step * samples_per_step)) ]; then
            heard=no
            for snare in "${snares[@]}"; do near "$snare" "$position" "$cross_sound_tolerance" && heard=yes; done
            [ -z "$added_from" ] && [ "$heard" = yes ] && added_from=$bar
            [ -z "$added_from" ] && continue
        fi
        expected+=("$position")
    done
done
if [ -z "$added_from" ] || [ "$added_from" -lt 1 ]; then
    echo "the clicked cell was ${added_from:+heard already in bar $((added_from + 1))}${added_from:-never heard}"
    status=1
elif [ "${#snares[@]}" -ne "${#expected[@]}" ]; then
    echo "expected ${#expected[@]} snares (the clicked cell from bar $((added_from + 1))), heard ${#snares[@]}"
    status=1
else
    for i in "${!expected[@]}"; do
        near "${snares[i]}" "${expected[i]}" "$cross_sound_tolerance" \
            || { echo "snare $i at ${snares[i]}, expected at ${expected[i]}"; status=1; }
        if [ "$i" -gt 0 ]; then
            spacing=$((snares[i] - snares[i - 1])) grid=$((expected[i] - expected[i - 1]))
            near "$spacing" "$grid" "$spacing_tolerance" \
                || { echo "snares $((i - 1)) and $i are $spacing samples apart, expected $grid"; status=1; }
        fi
    done
fi
[ "$status" -eq 0 ] && echo "every hit on its sample; the clicked cell heard from bar $((added_from + 1)) on"
exit "$status"
