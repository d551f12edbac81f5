#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Tests that need a display run under xvfb-run by
# themselves (see tests/CMakeLists.txt); everything else runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh
tools/build.sh
cd build
ctest --output-on-failure -j "$(nproc)"
