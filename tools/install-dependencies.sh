#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need; does nothing when all are there.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    procps # pgrep: the test command finds the processes of its background builds
    juce-modules-source libflac-dev libvorbis-dev libogg-dev
    libsoxr-dev # sample-rate conversion of sounds to the device's rate
    libgtest-dev
    xvfb xauth x11-utils twm openbox xdotool imagemagick fonts-dejavu-core
    libxml2-utils # xmllint: real-window tests check the XML files the program wrote
    gdb # where a real-window test finds the program stuck, the stacks of its threads are printed
    zenity # the desktops' file chooser, which the program shows where it is installed
    libjack-jackd2-dev jackd2 jack-capture
    clang-14 libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

# The JACK server asks whether it may run with real-time priority; answer before it is installed.
echo "jackd2 jackd2/enable-realtime-priority boolean false" | "${sudo_cmd[@]}" debconf-set-selections
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
