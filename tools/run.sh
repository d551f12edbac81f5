#!/usr/bin/env bash
# Installs what is missing, builds the Release program and the registry tool it needs (not the tests or the
# benchmarks) and starts the standalone program. When no data folder is set yet, the program is pointed at the
# bundled one in data/. PELOX_BUILD_DIR chooses the build folder, as for tools/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${PELOX_BUILD_DIR:-build}"

tools/install-dependencies.sh
tools/build.sh --target PeloxKvt0_Standalone --target pelox_registry
"$build_dir/tools/pelox_registry" set-if-missing data
exec "$build_dir/PeloxKvt0_artefacts/Release/Standalone/Pelox KVT0"
