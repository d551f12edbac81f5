#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Every fuzz target first runs for a short time, so the
# fuzzers keep building and the readers keep surviving their seeds; the concurrency tests run under
# ThreadSanitizer; then CTest runs the tests. Tests that need a display run under xvfb-run by themselves (see
# tests/CMakeLists.txt); everything else runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh
tools/build.sh

fuzz_status=0
tools/run-fuzzers.sh "${PELOX_FUZZ_SECONDS:-30}" || fuzz_status=$?

tsan_status=0
tools/run-tsan.sh || tsan_status=$?

test_status=0
(cd build && ctest --output-on-failure -j "$(nproc)") || test_status=$?

if [ "$fuzz_status" -ne 0 ]; then
    echo "The fuzz targets failed (see above)." >&2
fi

if [ "$tsan_status" -ne 0 ]; then
    echo "The concurrency tests failed under ThreadSanitizer (see above)." >&2
fi

[ "$fuzz_status" -eq 0 ] && [ "$tsan_status" -eq 0 ] && [ "$test_status" -eq 0 ]
