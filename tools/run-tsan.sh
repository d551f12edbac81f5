#!/usr/bin/env bash
# Builds the engine and the concurrency tests with ThreadSanitizer (clang) in build-tsan/ and runs them. Fails on
# the first data race, lock-order inversion or failed test. Races proven to lie inside the framework (not caused
# by our code) are listed, each with its reason, in tests/concurrency/tsan.supp.
# Usage: tools/run-tsan.sh [--build-only | --no-build] [gtest filter]
# PELOX_TSAN_BUILD_DIR names another build folder; TSAN_OPTIONS given by the caller are added last (so, for
# instance, TSAN_OPTIONS=halt_on_error=0 lists every race of a run).
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
run=1
case "${1:-}" in
    --build-only) run=0; shift ;;
    --no-build) build=0; shift ;;
esac

# As in tools/build.sh: __DATE__ and __TIME__ in juce_core, the framework's precompiled header.
export CCACHE_SLOPPINESS=pch_defines,time_macros
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
# The build carries debug information; without this, its cached objects would be tied to one folder.
export CCACHE_NOHASHDIR=true
# Line tables are all the sanitizer's reports need (functions, files, lines, inlined frames); full debug
# information makes this build a good deal slower.
debug_flags="-O2 -gline-tables-only -DNDEBUG"
build_dir="${PELOX_TSAN_BUILD_DIR:-build-tsan}"
tsan_flags="-fsanitize=thread -fno-omit-frame-pointer"

if [ "$build" -eq 1 ]; then
    # The engine alone (PELOX_BUILD_PROGRAM=OFF): the concurrency tests need neither the editor nor the program.
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DCMAKE_C_FLAGS="$tsan_flags" -DCMAKE_CXX_FLAGS="$tsan_flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$debug_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$debug_flags" \
        -DPELOX_BUILD_PROGRAM=OFF -DPELOX_BUILD_TESTS=ON -DPELOX_BUILD_BENCH=OFF -DPELOX_BUILD_FUZZ=OFF \
        > "$build_dir.log" 2>&1 || { cat "$build_dir.log"; exit 1; }
    rm -f "$build_dir.log"
    cmake --build "$build_dir" --target pelox_concurrency_tests -j "${PELOX_JOBS:-$(nproc)}"
fi

[ "$run" -eq 1 ] || exit 0

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/concurrency/tsan.supp ${TSAN_OPTIONS:-}"
"$build_dir/tests/pelox_concurrency_tests" --gtest_filter="${1:-*}"
