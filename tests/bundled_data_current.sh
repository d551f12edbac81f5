#!/usr/bin/env bash
# The committed data folder and carried images are what the data generator makes: runs it into an empty folder
# and compares every file it writes with the committed one, byte for byte. A change to the generator needs its
# output committed with it (build/tools/pelox_datagen . from the source folder).
# Usage: bundled_data_current.sh <pelox_datagen> <source folder>
set -euo pipefail

datagen=$1 source=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir -p "$out/resources"
"$datagen" "$out" || { echo "the data generator failed"; exit 1; }

stale=0
while IFS= read -r -d '' made; do
    relative=${made#"$out"/}
    if [ ! -f "$source/$relative" ]; then
        echo "not committed: $relative"
        stale=1
    elif ! cmp -s "$made" "$source/$relative"; then
        echo "differs from the generator's output: $relative"
        stale=1
    fi
done < <(find "$out" -type f -print0)

[ "$stale" -eq 0 ] || { echo "run build/tools/pelox_datagen . in the source folder and commit the result"; exit 1; }
echo "every generated file matches the committed one"
