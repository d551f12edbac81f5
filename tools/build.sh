#!/usr/bin/env bash
# Configures and builds the project in build/ (Release). Usage: tools/build.sh [extra cmake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

# juce_core uses __DATE__ and __TIME__; a base folder lets work trees share cached objects.
export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
jobs="${PELOX_JOBS:-$(nproc)}"
build_dir="${PELOX_BUILD_DIR:-build}"

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" > build.log.tmp \
    || { cat build.log.tmp; rm -f build.log.tmp; exit 1; }
rm -f build.log.tmp
cmake --build "$build_dir" -j "$jobs"
