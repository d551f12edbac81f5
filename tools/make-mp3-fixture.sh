#!/usr/bin/env bash
# Makes the small MP3 file the tests load (the framework reads MP3 but cannot write it): a 0.2 s, 44100 Hz mono
# tone of 440 Hz at half scale, encoded at 64 kbit/s. Needs sox and lame (Debian packages); the result is
# committed, so the build does not need them.
set -euo pipefail
cd "$(dirname "$0")/.."

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
sox -n -r 44100 -c 1 -b 16 "$scratch/tone.wav" synth 0.2 sine 440 vol 0.5
lame --quiet --noreplaygain -b 64 -m m "$scratch/tone.wav" tests/fixtures/tone-44100-mono.mp3
