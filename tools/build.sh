#!/usr/bin/env bash
# Configures and builds the project in build/ (Release; PELOX_BUILD_DIR chooses another folder, PELOX_JOBS the
# number of jobs). Usage: tools/build.sh [--target NAME]... [extra cmake arguments]
# Without --target every target is built (tests, benchmarks and tools included); with it, only the named ones
# and what they need. The configure step is the same either way, so one build folder serves both.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=()
configure_args=()

while [ $# -gt 0 ]; do
    case "$1" in
        --target)
            [ $# -ge 2 ] || { echo "tools/build.sh: --target needs a target name" >&2; exit 2; }
            targets+=("$2")
            shift 2
            ;;
        --target=*)
            targets+=("${1#--target=}")
            shift
            ;;
        *)
            configure_args+=("$1")
            shift
            ;;
    esac
done

# juce_core uses __DATE__ and __TIME__, and the compiler cache cannot see which macros a precompiled header uses
# (it is always included first, through -include); a base folder lets work trees share cached objects.
export CCACHE_SLOPPINESS=pch_defines,time_macros
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
jobs="${PELOX_JOBS:-$(nproc)}"
build_dir="${PELOX_BUILD_DIR:-build}"

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "${configure_args[@]}" > build.log.tmp \
    || { cat build.log.tmp; rm -f build.log.tmp; exit 1; }
rm -f build.log.tmp

if [ ${#targets[@]} -eq 0 ]; then
    cmake --build "$build_dir" -j "$jobs"
else
    cmake --build "$build_dir" -j "$jobs" --target "${targets[@]}"
fi
