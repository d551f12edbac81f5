#!/usr/bin/env bash
# Prints where each thread of the program waits, for every copy of the program (or of the display tests' program)
# on this X display (the display tells a test's own program from those of tests that run beside it): the threads' call stacks where gdb is
# installed, the kernel's wait channel of each thread otherwise. What a hang needs to be found.
# Usage: print_program_stacks.sh
set -uo pipefail

for pid in $(pgrep -x "Pelox KVT0" 2> /dev/null) $(pgrep -x pelox_tests 2> /dev/null); do
    tr '\0' '\n' < /proc/"$pid"/environ 2> /dev/null | grep -qx "DISPLAY=${DISPLAY:-}" || continue
    echo "the threads of the program (process $pid):"
    if command -v gdb > /dev/null; then
        timeout 60 gdb -p "$pid" -batch -ex "thread apply all bt 30" 2>&1 | grep -E '^(Thread|#)'
    else
        for task in /proc/"$pid"/task/*; do
            echo "$(cat "$task/comm" 2> /dev/null) waits in $(cat "$task/wchan" 2> /dev/null)"
        done
    fi
done
