#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Tests that need a display run under xvfb-run by
# themselves (see tests/CMakeLists.txt); everything else runs headless. Last, every fuzz target runs for a short
# time so the fuzzers keep building and the readers keep surviving their seeds.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh
tools/build.sh
(cd build && ctest --output-on-failure -j "$(nproc)")
tools/run-fuzzers.sh "${PELOX_FUZZ_SECONDS:-30}"
