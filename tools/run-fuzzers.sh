#!/usr/bin/env bash
# Builds every libFuzzer target (clang, ASan, UBSan) in build-fuzz/ and runs each for the given number of
# seconds (default 30) on a scratch copy of its seed corpus. Fails on any crash, leak, timeout or
# out-of-memory; the input that caused it is kept in build-fuzz/findings/.
# The targets run side by side, one a core (PELOX_FUZZ_JOBS, default the number of cores this process may use):
# each is single-threaded, so each still gets a whole core for its seconds.
# Usage: tools/run-fuzzers.sh [--build-only | --no-build] [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
run=1
case "${1:-}" in
    --build-only) run=0; shift ;;
    --no-build) build=0; shift ;;
esac

seconds="${1:-30}"
shift || true
# As in tools/build.sh: __DATE__ and __TIME__ in juce_core, the framework's precompiled header.
export CCACHE_SLOPPINESS=pch_defines,time_macros
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
# The fuzz build carries debug information; without this, its cached objects would be tied to one folder.
export CCACHE_NOHASHDIR=true
# Line tables are all the sanitizers' reports need (functions, files, lines, inlined frames); full debug
# information makes this build a good deal slower.
debug_flags="-O2 -gline-tables-only -DNDEBUG"
build_dir=build-fuzz

if [ "$build" -eq 1 ]; then
    # The engine alone (PELOX_BUILD_PROGRAM=OFF): the fuzz targets need neither the editor nor the program.
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$debug_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$debug_flags" \
        -DPELOX_BUILD_PROGRAM=OFF -DPELOX_BUILD_FUZZ=ON -DPELOX_BUILD_TESTS=OFF -DPELOX_BUILD_BENCH=OFF \
        > "$build_dir.log" 2>&1 || { cat "$build_dir.log"; exit 1; }
    rm -f "$build_dir.log"
    cmake --build "$build_dir" --target pelox_fuzzers -j "${PELOX_JOBS:-$(nproc)}"
fi

[ "$run" -eq 1 ] || exit 0

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in fuzz/fuzz_*.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi

mkdir -p "$build_dir/findings"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/fuzz/ubsan.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"

# Runs one target; its output goes to its log and its exit status to a file beside it.
fuzz_one()
{
    local target="$1"
    local scratch
    scratch=$(mktemp -d)
    if [ -d "fuzz/corpus/$target" ]; then
        cp -r "fuzz/corpus/$target/." "$scratch/"
    fi
    local status=0
    "$build_dir/fuzz/$target" "$scratch" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
        -artifact_prefix="$build_dir/findings/$target-" -print_final_stats=1 > "$build_dir/$target.log" 2>&1 \
        || status=$?
    echo "$status" > "$build_dir/$target.status"
    rm -rf "$scratch"
}

parallel="${PELOX_FUZZ_JOBS:-$(nproc)}"
echo "Fuzzing ${#targets[@]} targets for ${seconds}s each, $parallel at a time"
for target in "${targets[@]}"; do
    rm -f "$build_dir/$target.status"
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        wait -n || true
    done
    fuzz_one "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
    log="$build_dir/$target.log"
    if [ "$(cat "$build_dir/$target.status" 2>/dev/null)" = 0 ]; then
        echo "$target:"
        grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" | sed "s/^/  /"
    else
        echo "  $target FAILED; last lines of $log:"
        tail -n 40 "$log"
        failed=1
    fi
done

exit "$failed"
