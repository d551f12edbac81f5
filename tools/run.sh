#!/usr/bin/env bash
# Installs what is missing, builds Release and starts the standalone program. When no data folder is set yet,
# the program is pointed at the bundled one in data/.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh
tools/build.sh
build/tools/pelox_registry set-if-missing data
exec "build/PeloxKvt0_artefacts/Release/Standalone/Pelox KVT0"
