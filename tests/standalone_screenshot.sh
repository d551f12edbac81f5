#!/usr/bin/env bash
# The interface in a real window: starts the standalone program on a copy of the bundled data folder with the
# given skin (or with no data folder at all), takes a screenshot of the screen, and checks sampled pixels of
# the window: the skin's background colour, or the data-folder message's orange-red text.
# Usage: standalone_screenshot.sh <program> <registry tool> <data folder> <skin name | --no-data-folder> <out.png>
# Runs inside an X session with a window manager (the test registers it under xvfb-run and with_window_manager.sh).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

program=$1 registry=$2 data_folder=$3 skin=$4 screenshot=$5
home=$(mktemp -d)
pid=
trap 'stop_processes "$pid"; rm -rf "$home"' EXIT
export HOME=$home
mkdir -p "$HOME/.config"

if [ "$skin" = "--no-data-folder" ]; then
    "$registry" set ""
else
    cp -r "$data_folder" "$home/data"
    cat > "$home/data/Pelox KVT0 Settings.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="Skin" val="$skin"/>
</PROPERTIES>
XML
    "$registry" set "$home/data"
fi

"$program" > "$home/program.log" 2>&1 &
pid=$!

# Finds the program's window and its geometry. The window may first appear at a small size before the editor
# gives it its own, so the geometry is read again at every try below.
smallest_side=200
locate_window() {
    window=$(awk '/"Pelox KVT0"/ { print $1; exit }' <<< "$(window_tree)")
    [ -n "$window" ] || return 1
    geometry=$(xwininfo -id "$window" 2>/dev/null) || return 1
    x=$(awk '/Absolute upper-left X/ { print $4 }' <<< "$geometry")
    y=$(awk '/Absolute upper-left Y/ { print $4 }' <<< "$geometry")
    width=$(awk '/Width:/ { print $2 }' <<< "$geometry")
    height=$(awk '/Height:/ { print $2 }' <<< "$geometry")
    region="${width}x${height}+${x}+${y}"
    [ "$width" -ge "$smallest_side" ] && [ "$height" -ge "$smallest_side" ]
}

window=
deadline=$((SECONDS + window_wait_seconds))
until locate_window || [ "$SECONDS" -ge "$deadline" ]; do
    sleep 0.1
done
locate_window || { echo "no window of the editor's size appeared (last: '$window' ${width:-?}x${height:-?})"; cat "$home/program.log"; exit 1; }

# Counts the pixels of a region of the screenshot whose colour is near the given hex colour.
count_near() {
    local region=$1 colour=$2
    convert "$screenshot" -crop "$region" +repage -fill white -fuzz 12% -opaque "#$colour" \
        -fill black +opaque white -format "%[fx:mean*w*h]" info:
}

# Takes a screenshot until the window shows what it should (its first paint may take a moment), at most
# window_wait_seconds.
shows_expected() {
    import -window root "$screenshot"
    if [ "$skin" = "--no-data-folder" ]; then
        found=$(count_near "$region" "FF4500")
        awk -v n="$found" 'BEGIN { exit !(n > 200) }'
    else
        spread=$(convert "$screenshot" -crop "$region" +repage -format "%[fx:standard_deviation]" info:)
        awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }'
    fi
}

deadline=$((SECONDS + window_wait_seconds))
until { locate_window && shows_expected; } || [ "$SECONDS" -ge "$deadline" ]; do
    sleep 0.25
done
echo "window $window at $x,$y size ${width}x$height"

if [ "$skin" = "--no-data-folder" ]; then
    found=$(count_near "$region" "FF4500")
    echo "orange-red pixels: $found"
    awk -v n="$found" 'BEGIN { exit !(n > 200) }' || { echo "the data-folder message is not on screen"; exit 1; }
else
    colour=$(sed -n 's/.*name="backgroundColour" val="FF\([0-9A-Fa-f]\{6\}\)".*/\1/p' \
        "$data_folder/Skins/$skin/Pelox KVT0 Skin.xml")
    total=$((width * height))
    found=$(count_near "$region" "$colour")
    echo "pixels near the skin's background #$colour: $found of $total"
    awk -v n="$found" -v t="$total" 'BEGIN { exit !(n > t / 4) }' || { echo "the skin's background is not shown"; exit 1; }
    # The background image or pieces cover the window; a blank (black or white) window has none of it.
    blank=$(convert "$screenshot" -crop "$region" +repage -format "%[fx:standard_deviation]" info:)
    echo "standard deviation of the window: $blank"
    awk -v s="$blank" 'BEGIN { exit !(s > 0.02) }' || { echo "the window is blank"; exit 1; }
fi
