#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: CTest runs the tests of the Release build (tests that
# need a display run under xvfb-run by themselves, see tests/CMakeLists.txt; everything else runs headless), the
# concurrency tests run under ThreadSanitizer, and every fuzz target runs for a short time, so the fuzzers keep
# building and the readers keep surviving their seeds.
#
# What can share the machine does: the fuzzing and ThreadSanitizer builds need nothing from the Release build, so
# they compile in the background at the idle CPU priority (SCHED_IDLE) while the Release build and CTest run;
# they take only the time the foreground leaves unused, so the tests' timing is what it would be alone. When CTest
# ends they go back to the normal priority: on a machine whose other processes keep every core busy, the idle
# priority would get them no time at all. The ThreadSanitizer tests and the fuzz targets, which measure time
# themselves, run after CTest. Every part's status decides the command's. PELOX_TEST_SERIAL=1 runs the parts one
# after another.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh

# Moves a process and everything it started from the idle CPU priority to the normal one, parents before their
# children, so that whatever a parent starts after its own change inherits the normal priority.
raise_to_normal_priority()
{
    chrt --other --all-tasks --pid 0 "$1" 2> /dev/null || return 0 # it has ended meanwhile
    local child
    for child in $(pgrep -P "$1" || true); do
        raise_to_normal_priority "$child"
    done
}

serial="${PELOX_TEST_SERIAL:-0}"
sanitizer_log=build/sanitizer-builds.log
sanitizer_pid=
if [ "$serial" != 1 ]; then
    # The background builds' output goes to a log, shown if they fail.
    mkdir -p build
    chrt --idle 0 bash -c 'tools/run-fuzzers.sh --build-only && tools/run-tsan.sh --build-only' \
        > "$sanitizer_log" 2>&1 &
    sanitizer_pid=$!
fi

build_status=0
tools/build.sh || build_status=$?

test_status=0
if [ "$build_status" -eq 0 ]; then
    (cd build && ctest --output-on-failure -j "$(nproc)") || test_status=$?
fi

sanitizer_build_status=0
build_flag=
if [ -n "$sanitizer_pid" ]; then
    raise_to_normal_priority "$sanitizer_pid"
    wait "$sanitizer_pid" || sanitizer_build_status=$?
    if [ "$sanitizer_build_status" -ne 0 ]; then
        cat "$sanitizer_log"
        echo "The fuzzing or ThreadSanitizer build failed (see above)." >&2
    fi
    build_flag=--no-build
fi

tsan_status=0
fuzz_status=0
if [ "$sanitizer_build_status" -eq 0 ]; then
    tools/run-tsan.sh $build_flag || tsan_status=$?
    tools/run-fuzzers.sh $build_flag "${PELOX_FUZZ_SECONDS:-30}" || fuzz_status=$?
fi

if [ "$build_status" -ne 0 ]; then
    echo "The Release build failed (see above)." >&2
fi

if [ "$test_status" -ne 0 ]; then
    echo "CTest failed (see above)." >&2
fi

if [ "$tsan_status" -ne 0 ]; then
    echo "The concurrency tests failed under ThreadSanitizer (see above)." >&2
fi

if [ "$fuzz_status" -ne 0 ]; then
    echo "The fuzz targets failed (see above)." >&2
fi

[ "$build_status" -eq 0 ] && [ "$test_status" -eq 0 ] && [ "$sanitizer_build_status" -eq 0 ] \
    && [ "$tsan_status" -eq 0 ] && [ "$fuzz_status" -eq 0 ]
