#!/usr/bin/env bash
# Builds every libFuzzer target (clang, ASan, UBSan) in build-fuzz/ and runs each for the given number of
# seconds (default 30) on a scratch copy of its seed corpus. Fails on any crash, leak, timeout or
# out-of-memory; the input that caused it is kept in build-fuzz/findings/.
# Usage: tools/run-fuzzers.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
shift || true
export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
# The fuzz build carries debug information; without this, its cached objects would be tied to one folder.
export CCACHE_NOHASHDIR=true
build_dir=build-fuzz

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DPELOX_BUILD_FUZZ=ON -DPELOX_BUILD_TESTS=OFF -DPELOX_BUILD_BENCH=OFF > "$build_dir.log" 2>&1 \
    || { cat "$build_dir.log"; exit 1; }
rm -f "$build_dir.log"
cmake --build "$build_dir" --target pelox_fuzzers -j "${PELOX_JOBS:-$(nproc)}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in fuzz/fuzz_*.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi

mkdir -p "$build_dir/findings"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/fuzz/ubsan.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
failed=0
for target in "${targets[@]}"; do
    scratch=$(mktemp -d)
    if [ -d "fuzz/corpus/$target" ]; then
        cp -r "fuzz/corpus/$target/." "$scratch/"
    fi
    log="$build_dir/$target.log"
    echo "Fuzzing $target for ${seconds}s"
    if "$build_dir/fuzz/$target" "$scratch" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
        -artifact_prefix="$build_dir/findings/$target-" -print_final_stats=1 > "$log" 2>&1; then
        grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" | sed "s/^/  /"
    else
        echo "  $target FAILED; last lines of $log:"
        tail -n 40 "$log"
        failed=1
    fi
    rm -rf "$scratch"
done

exit "$failed"
