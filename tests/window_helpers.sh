# Sourced by the window tests.

# A command that fails where "set -e" ends the test says so: which command, its status and its line, so that no
# test ends without a word.
set -o errtrace
trap 'echo "stopped: \"$BASH_COMMAND\" failed with status $? (${BASH_SOURCE[0]##*/}, line $LINENO)" >&2' ERR

# window_tree: the window tree as "xwininfo -root -tree" prints it. Windows come and go while the tree is walked,
# and one that vanishes midway makes xwininfo fail: what it printed up to then is the answer, never a failure.
# Readers take the whole tree as a string, so none of them can stop xwininfo halfway with a closed pipe either.
window_tree() {
    xwininfo -root -tree 2>/dev/null || true
}

# pixel_at <x> <y>: the colour of a screen pixel, "<red>,<green>,<blue>", each 0..255.
pixel_at() {
    import -window root -crop "1x1+$1+$2" +repage "$home/pixel.png" 2>/dev/null
    convert "$home/pixel.png" -format '%[fx:round(255*r)],%[fx:round(255*g)],%[fx:round(255*b)]' info:
}

# first_pixel_of <png> <region WxH+X+Y> <colour #RRGGBB>: "x y" of the region's first pixel of that colour, relative
# to the region, or nothing.
first_pixel_of() {
    convert "$1" -crop "$2" +repage txt:- \
        | awk -v colour="$3" '! found && index ($0, colour) { split ($1, p, /[,:]/); print p[1], p[2]; found = 1 }'
}

# jack_ports [jack_lsp options]: the JACK server's ports (with -c, their connections); nothing while it has none.
jack_ports() {
    jack_lsp "$@" 2>/dev/null || true
}

# locate_editor <editor width> <editor height> <log>: waits for the program's window to reach the editor's size
# plus its frame (it appears first at a small size) and sets editor_x and editor_y to the editor's top-left corner
# on the screen: the editor fills the window below its title bar, inside a frame as thick at the sides as at the
# bottom. Fails, showing the program's log, when no such window appears within 30 s.
locate_editor() {
    local editor_width=$1 editor_height=$2 log=$3
    local window= geometry= width=0 height=0
    for _ in $(seq 1 300); do
        # The title, not the class name that every window of the program shows beside it.
        window=$(awk '/"Pelox KVT0": / { print $1; exit }' <<< "$(window_tree)")
        if [ -n "$window" ] && geometry=$(xwininfo -id "$window" 2>/dev/null); then
            width=$(awk '/Width:/ { print $2 }' <<< "$geometry")
            height=$(awk '/Height:/ { print $2 }' <<< "$geometry")
            [ "$width" -ge "$editor_width" ] && [ "$height" -gt "$editor_height" ] && break
        fi
        sleep 0.1
    done
    if [ "$width" -lt "$editor_width" ]; then
        echo "no window of the editor's size (${editor_width}x$editor_height) appeared; the program's windows:"
        grep '"Pelox KVT0")' <<< "$(window_tree)" || true
        cat "$log"
        return 1
    fi
    local window_x window_y frame
    window_x=$(awk '/Absolute upper-left X/ { print $4 }' <<< "$geometry")
    window_y=$(awk '/Absolute upper-left Y/ { print $4 }' <<< "$geometry")
    frame=$(((width - editor_width) / 2))
    editor_x=$((window_x + frame))
    editor_y=$((window_y + height - frame - editor_height))
    echo "window ${width}x$height at $window_x,$window_y; editor ${editor_width}x$editor_height at $editor_x,$editor_y"
}

# quit_program <close-window tool> <pid> <log>: closes the program's window the way
# a user does; a request that arrives while the program is still starting may go unheard, so it is repeated
# every second until the program has quit (30 s at most). Fails, showing the program's log, when it has not.
quit_program() {
    local close_window=$1 program_pid=$2 log=$3
    for round in $(seq 1 150); do
        kill -0 "$program_pid" 2>/dev/null || break
        if [ $((round % 5)) -eq 1 ]; then
            "$close_window" "Pelox KVT0" || true
        fi
        sleep 0.2
    done
    if kill -0 "$program_pid" 2>/dev/null; then
        echo "the program did not quit after its window was closed"
        cat "$log"
        return 1
    fi
    wait "$program_pid" || true
}

# start_jack_server <name> <sample rate> <period> <log>: a JACK server of this run's own with the dummy driver,
# which the program and the JACK tools reach through JACK_DEFAULT_SERVER; sets jack_pid. In synchronous mode each
# cycle waits for its clients, so a late wake-up delays a cycle instead of dropping one.
start_jack_server() {
    export JACK_DEFAULT_SERVER="$1-$$-$RANDOM"
    export JACK_NO_AUDIO_RESERVATION=1
    jackd --name "$JACK_DEFAULT_SERVER" --no-realtime --sync --timeout 5000 -d dummy --rate "$2" --period "$3" \
        > "$4" 2>&1 &
    jack_pid=$!
    jack_wait --server "$JACK_DEFAULT_SERVER" --wait --timeout 10 > /dev/null \
        || { echo "the JACK server did not start"; cat "$4"; return 1; }
}

# wait_for_program_outputs <program log>: waits (10 s at most) for the program's JACK outputs, which a recorder
# needs before it can take them.
wait_for_program_outputs() {
    for _ in $(seq 1 100); do
        grep -q '^Pelox KVT0:out_2$' <<< "$(jack_ports)" && return 0
        sleep 0.1
    done
    echo "the program's JACK outputs did not appear"
    jack_lsp
    cat "$1"
    return 1
}

# stop_processes <pid>...: stops each given process (empty ones are skipped) and waits for it.
stop_processes() {
    local child
    for child in "$@"; do
        [ -n "$child" ] && kill "$child" 2>/dev/null || true
    done
    for child in "$@"; do
        [ -n "$child" ] && wait "$child" 2>/dev/null || true
    done
}

# expect_saved_row <steps file> <track 0..7> <expected>: compares a track's line of "pelox_state_fixture steps"
# (first halves, "|", second halves) with the expected values; says what differs.
expect_saved_row() {
    local actual
    actual=$(awk -v t="$2" '$1 == "track" && $2 == t { $1 = ""; $2 = ""; sub (/^ +/, ""); print }' "$1")
    if [ "$actual" != "$3" ]; then
        echo "track $(($2 + 1)): expected '$3', saved '$actual'"
        return 1
    fi
}

# Windows with this exact title, with their geometry: "<id> <x> <y> <width> <height>" per line. Windows come
# and go while the tree is read, so a failed query only means "none".
windows_named() {
    local tree id
    tree=$(window_tree)
    for id in $(awk -v title="\"$1\": " 'index ($0, title) { print $1 }' <<< "$tree"); do
        { xwininfo -id "$id" 2>/dev/null || true; } | awk -v id="$id" '/Absolute upper-left X/ { x = $4 }
            /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 } END { if (w > 1) print id, x, y, w, h }'
    done
}

# wait_for_window <title> <min width> [count]: waits up to 30 s until at least <count> (default 1) windows of
# that title and width exist; prints their lines.
wait_for_window() {
    local title=$1 min_width=$2 count=${3:-1} lines
    for _ in $(seq 1 300); do
        lines=$(windows_named "$title" | awk -v m="$min_width" '$4 >= m')
        [ -n "$lines" ] && [ "$(wc -l <<< "$lines")" -ge "$count" ] && { echo "$lines"; return 0; }
        sleep 0.1
    done
    echo "no $count window(s) \"$title\" of width $min_width or more appeared; the windows:" >&2
    grep '"Pelox\|"Global\|"Clock\|"Sound' <<< "$(window_tree)" >&2 || true
    return 1
}

# stop_and_clean_up: the exit trap of the tests that run JACK: stops the program ($pid), the recorder
# ($capture_pid) and the server ($jack_pid) and removes $home, which a failed test ($status not 0) keeps.
stop_and_clean_up() {
    stop_processes "$pid" "${capture_pid:-}" "$jack_pid"
    [ "${status:-1}" -eq 0 ] && rm -rf "$home" || echo "files kept in $home"
}

# start_in_fresh_home <data folder> <registry tool>: makes $home the program's home (settings in
# $home/.config) and points it at a fresh copy of the data folder in $home/data.
start_in_fresh_home() {
    export HOME=$home
    mkdir -p "$HOME/.config"
    cp -r "$1" "$home/data"
    "$2" set "$home/data"
}

# start_recording <wav> <log> [seconds]: records the program's two JACK outputs with jack_capture (for that many
# seconds, else until stopped); sets capture_pid and returns once both ports are connected (1 when they are not
# within 10 s).
start_recording() {
    local duration=()
    [ -n "${3:-}" ] && duration=(--recording-time "$3")
    jack_capture --daemon "${duration[@]}" --port 'Pelox KVT0:out_1' --port 'Pelox KVT0:out_2' "$1" > "$2" 2>&1 &
    capture_pid=$!
    for _ in $(seq 1 100); do
        grep -q jack_capture <<< "$(jack_ports -c 'Pelox KVT0:out_2')" \
            && grep -q jack_capture <<< "$(jack_ports -c 'Pelox KVT0:out_1')" && return 0
        sleep 0.1
    done
    echo "jack_capture did not connect"
    cat "$2"
    return 1
}

# wait_gone <title>: waits up to 10 s until no window of that title is left.
wait_gone() {
    for _ in $(seq 1 100); do
        [ -z "$(windows_named "$1")" ] && return 0
        sleep 0.1
    done
    echo "the window \"$1\" did not close"
    return 1
}

# full_screen_window_exists: true while a window of the program's title covers nine tenths of the screen's width
# ($screen_width): the full-screen window.
full_screen_window_exists() {
    [ -n "$(windows_named "Pelox KVT0" | awk -v m=$((screen_width * 9 / 10)) '$4 >= m')" ]
}

full_screen_window_gone() { ! full_screen_window_exists; }

# click_at <x> <y>: a click there. A move with --sync to where the pointer already is waits for a motion that
# never comes, so the pointer only moves when it is elsewhere.
click_at() {
    local here
    here=$(xdotool getmouselocation | awk '{ sub (/x:/, "", $1); sub (/y:/, "", $2); print $1, $2 }')
    [ "$here" = "$1 $2" ] || xdotool mousemove --sync "$1" "$2"
    xdotool click 1
    sleep 0.6 # longer than a double click's interval
}

# click_until <x> <y> <command...>: clicks there until the command succeeds, checked for 3 s after each click;
# on a loaded machine a click can reach a window before it takes clicks. Three clicks at most.
click_until() {
    local x=$1 y=$2
    shift 2
    for _ in 1 2 3; do
        click_at "$x" "$y"
        for _ in $(seq 1 30); do
            "$@" && return 0
            sleep 0.1
        done
    done
    return 1
}

# window_shown / window_gone <title>: whether a window of exactly that title is there (for click_until).
window_shown() { [ -n "$(windows_named "$1")" ]; }
window_gone() { [ -z "$(windows_named "$1")" ]; }
