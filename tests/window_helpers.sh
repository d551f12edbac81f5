# Sourced by the window tests.

# A command that fails where "set -e" ends the test says so: which command, its status and its line, so that no
# test ends without a word.
set -o errtrace
trap 'echo "stopped: \"$BASH_COMMAND\" failed with status $? (${BASH_SOURCE[0]##*/}, line $LINENO)" >&2' ERR

# The program shows the framework's own file choosers in every test that does not ask for the system's: where the
# system's (zenity) is installed it would take their place, and the tests drive the framework's by its layout.
export PELOX_FILE_CHOOSER=framework

# window_tree: the window tree as "xwininfo -root -tree" prints it. Windows come and go while the tree is walked,
# and one that vanishes midway makes xwininfo fail: what it printed up to then is the answer, never a failure.
# Readers take the whole tree as a string, so none of them can stop xwininfo halfway with a closed pipe either.
window_tree() {
    xwininfo -root -tree 2>/dev/null || true
}

# window_pixel <title> <min width> <max width> <x> <y>: the colour of a pixel of the window of that title and width
# ("#RRGGBB"), at x, y inside it, wherever the window is now; nothing when it is not there.
window_pixel() {
    local id
    id=$(window_line "$1" "$2" "$3" | cut -d ' ' -f 1)
    [ -n "$id" ] && pixel_of_window "$id" "$4" "$5"
    return 0
}

# pixel_of_window <id> <x> <y>: the colour of a pixel of that window ("#RRGGBB"); nothing when it cannot be read.
pixel_of_window() {
    { import -window "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- 2> /dev/null || true; } | awk 'NR == 2 { print $3 }'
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

# How long a test waits for a window to come, go or change (s): long enough for a slow, loaded machine.
window_wait_seconds=${PELOX_WINDOW_WAIT_SECONDS:-60}

# locate_editor <editor width> <editor height> <log>: waits for the program's main window to reach the editor's
# size plus its frame (it appears first at a small size; a full-screen window of the same title is far wider)
# and sets editor_dx and editor_dy to the editor's top-left corner inside that window: the editor fills the
# window below its title bar, inside a frame as thick at the sides as at the bottom. Sets editor_low and
# editor_high to the window's width range, for click_editor, and editor_x and editor_y to the editor's corner on
# the screen as read now (the window may move later: clicks read it again). Fails, showing the program's log,
# when no such window appears in time.
locate_editor() {
    local editor_width=$1 editor_height=$2 log=$3 deadline=$((SECONDS + window_wait_seconds))
    local line= window_x window_y width=0 height=0 frame
    editor_low=$editor_width editor_high=$((editor_width + 40))
    while [ "$SECONDS" -lt "$deadline" ]; do
        line=$(window_line "Pelox KVT0" "$editor_low" "$editor_high") \
            && read -r _ window_x window_y width height <<< "$line" && [ "$height" -gt "$editor_height" ] && break
        line=
        sleep 0.1
    done
    if [ -z "$line" ]; then
        echo "no window of the editor's size (${editor_width}x$editor_height) appeared; the program's windows:"
        grep '"Pelox KVT0")' <<< "$(window_tree)" || true
        cat "$log"
        return 1
    fi
    frame=$(((width - editor_width) / 2))
    editor_dx=$frame
    editor_dy=$((height - frame - editor_height))
    editor_x=$((window_x + editor_dx))
    editor_y=$((window_y + editor_dy))
    echo "window ${width}x$height at $window_x,$window_y; editor ${editor_width}x$editor_height at $editor_x,$editor_y"
}

# wait_for_editor_paint: waits (window_wait_seconds at most) until the editor's window (located by locate_editor)
# shows more than one flat colour: its first paint.
wait_for_editor_paint() {
    local deadline=$((SECONDS + window_wait_seconds)) id spread
    while [ "$SECONDS" -lt "$deadline" ]; do
        id=$(window_line "Pelox KVT0" "$editor_low" "$editor_high" | cut -d ' ' -f 1)
        if [ -n "$id" ] && import -window "$id" "$home/editor-paint.png" 2> /dev/null; then
            spread=$(convert "$home/editor-paint.png" -format '%[fx:standard_deviation]' info:)
            awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' && return 0
        fi
        sleep 0.2
    done
    echo "the editor's window was not painted"
    return 1
}

# layout_centre <layout file> <kind> <a> [b]: the centre of a control of a layout written by the grid probe,
# "<x> <y>" inside the window or editor the layout fills: "button <name>", "sound <track>" or "cell <track> <step>".
layout_centre() {
    local layout=$1 kind=$2 a=$3 b=${4:-} x y w h
    read -r x y w h < <(awk -v kind="$kind" -v a="$a" -v b="$b" \
        'kind == "button" && $1 == "button" && $2 == a { print $3, $4, $5, $6 }
         kind == "sound" && $1 == "sound" && $2 == a { print $3, $4, $5, $6 }
         kind == "cell" && $1 == "cell" && $2 == a && $3 == b { print $4, $5, $6, $7 }' "$layout")
    [ -n "${w:-}" ] || { echo "$kind $a $b is not placed" >&2; return 1; }
    echo "$((x + w / 2)) $((y + h / 2))"
}

# click_editor <x> <y> [command...]: a click at x, y of the editor (located by locate_editor), its window read
# right before the click; with a command, clicked again until the command succeeds (see click_in_until).
click_editor() {
    local x=$1 y=$2
    shift 2
    if [ $# -eq 0 ]; then
        click_in "Pelox KVT0" "$editor_low" "$editor_high" $((editor_dx + x)) $((editor_dy + y))
    else
        click_in_until "Pelox KVT0" "$editor_low" "$editor_high" $((editor_dx + x)) $((editor_dy + y)) "$@"
    fi
}

# editor_point <x> <y>: moves the pointer to x, y of the editor, its window read right before (for a drag or a
# hover); sets aim_x and aim_y.
editor_point() {
    aim_at "Pelox KVT0" "$editor_low" "$editor_high" $((editor_dx + $1)) $((editor_dy + $2))
}

# quit_program <close-window tool> <pid> <log>: closes the program's window the way
# a user does; a request that arrives while the program is still starting may go unheard, so it is repeated
# every second until the program has quit (window_wait_seconds at most). Fails, showing the program's log, when
# it has not.
quit_program() {
    local close_window=$1 program_pid=$2 log=$3 deadline=$((SECONDS + window_wait_seconds)) asked=-1
    while [ "$SECONDS" -lt "$deadline" ]; do
        kill -0 "$program_pid" 2>/dev/null || break
        if [ "$SECONDS" -ne "$asked" ]; then
            "$close_window" "Pelox KVT0" || true
            asked=$SECONDS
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
# cycle waits for its clients, so a late wake-up delays a cycle instead of dropping one; a client is dropped only
# after 30 s without an answer (a loaded machine's pause is far shorter; a recorder dropped never ends).
start_jack_server() {
    export JACK_NO_AUDIO_RESERVATION=1
    # A busy machine can refuse a new server for a while (its threads, or the number of servers running): a server
    # that quits is started again under a new name, until window_wait_seconds have passed.
    local deadline=$((SECONDS + window_wait_seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        export JACK_DEFAULT_SERVER="$1-$$-$RANDOM"
        jack_log=$4
        jackd --name "$JACK_DEFAULT_SERVER" --no-realtime --sync --timeout 30000 -d dummy --rate "$2" --period "$3" \
            > "$4" 2>&1 &
        jack_pid=$!
        while kill -0 "$jack_pid" 2> /dev/null && [ "$SECONDS" -lt "$deadline" ]; do
            [ "$({ jack_wait --server "$JACK_DEFAULT_SERVER" --check 2> /dev/null; } 2> /dev/null)" = running ] && return 0
            sleep 0.2
        done
        stop_processes "$jack_pid"
        sleep 1
    done
    echo "the JACK server did not start"
    cat "$4"
    return 1
}

# wait_for_program_outputs <program log>: waits (window_wait_seconds at most) for the program's JACK outputs,
# which a recorder needs before it can take them.
wait_for_program_outputs() {
    local deadline=$((SECONDS + window_wait_seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        grep -q '^Pelox KVT0:out_2$' <<< "$(jack_ports)" && return 0
        sleep 0.1
    done
    echo "the program's JACK outputs did not appear; the server's ports:"
    jack_lsp
    echo "the JACK server's log:"
    cat "${jack_log:-/dev/null}"
    echo "the program's log:"
    cat "$1"
    "$(dirname "${BASH_SOURCE[0]}")/print_program_stacks.sh"
    return 1
}

# stop_processes <pid>...: stops each given process (empty ones are skipped) and waits for it. The program quits
# on SIGTERM as on its close button, saving its files: it gets 10 s for that, then it is killed.
stop_processes() {
    local child waited
    for child in "$@"; do
        [ -n "$child" ] && kill "$child" 2>/dev/null || true
    done
    for child in "$@"; do
        [ -n "$child" ] || continue
        for waited in $(seq 1 100); do
            kill -0 "$child" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$child" 2>/dev/null || true
        wait "$child" 2>/dev/null || true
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

# Windows with this exact title (--nameless: the program's windows without a title, should one appear), with their
# geometry: "<id> <x> <y> <width> <height>" per line, read from one walk of the window tree (whose lines end in
# "<width>x<height>+<x>+<y>  +<screen x>+<screen y>"). Windows come and go while the tree is read, so a failed query
# only means "none".
windows_named() {
    local title="\"$1\": "
    [ "$1" = --nameless ] && title='(has no name): ("Pelox KVT0"'
    awk -v title="$title" 'index ($0, title) {
        n = split ($NF, at, "+"); split ($(NF - 1), size, /[x+]/)
        if (size[1] > 1) print $1, at[n - 1], at[n], size[1], size[2] }' <<< "$(window_tree)"
}

# window_line <title> [min width] [max width]: the first window of that title within those widths, read now:
# "<id> <x> <y> <width> <height>"; fails when there is none.
window_line() {
    local line
    line=$(windows_named "$1" | awk -v low="${2:-2}" -v high="${3:-}" '$4 >= low && (high == "" || $4 <= high) { print; exit }')
    [ -n "$line" ] && echo "$line"
}

# wait_for_window <title> <min width> [count]: waits (window_wait_seconds at most) until at least <count>
# (default 1) windows of that title and width exist; prints their lines.
wait_for_window() {
    local title=$1 min_width=$2 count=${3:-1} lines deadline=$((SECONDS + window_wait_seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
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

# choose_skin <skin>: the copied data folder's settings choose that skin (nothing when the name is empty).
choose_skin() {
    [ -n "$1" ] || return 0
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="Skin" val="%s"/>\n</PROPERTIES>\n' \
        "$1" > "$home/data/Pelox KVT0 Settings.xml"
}

# start_recording <wav> <log> [seconds]: records the program's two JACK outputs with jack_capture (for that many
# seconds, else until stopped); sets capture_pid and returns once both ports are connected (1 when they are not
# within window_wait_seconds).
start_recording() {
    local duration=()
    [ -n "${3:-}" ] && duration=(--recording-time "$3")
    jack_capture --daemon "${duration[@]}" --port 'Pelox KVT0:out_1' --port 'Pelox KVT0:out_2' "$1" > "$2" 2>&1 &
    capture_pid=$!
    local deadline=$((SECONDS + window_wait_seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        grep -q jack_capture <<< "$(jack_ports -c 'Pelox KVT0:out_2')" \
            && grep -q jack_capture <<< "$(jack_ports -c 'Pelox KVT0:out_1')" && return 0
        sleep 0.1
    done
    echo "jack_capture did not connect"
    cat "$2"
    return 1
}

# finish_recording <log> [seconds]: waits for the recorder started by start_recording to end: a timed recording of
# that many seconds by itself, an untimed one when asked (SIGINT), either within window_wait_seconds more. Clears
# capture_pid; fails, showing the recorder's and the server's logs, when it has not ended (a recorder the server
# dropped never ends).
finish_recording() {
    local deadline=$((SECONDS + ${2:-0} + window_wait_seconds))
    [ -n "${2:-}" ] || kill -INT "$capture_pid" 2>/dev/null || true
    while kill -0 "$capture_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.1
    done
    if kill -0 "$capture_pid" 2>/dev/null; then
        echo "jack_capture did not finish its recording:"
        cat "$1"
        jack_ports -c
        return 1
    fi
    wait "$capture_pid" || true
    capture_pid=
}

# wait_gone <title>: waits (window_wait_seconds at most) until no window of that title is left.
wait_gone() {
    local deadline=$((SECONDS + window_wait_seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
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

# move_pointer <x> <y>: the pointer moved there. A move with --sync to where the pointer already is waits for a
# motion that never comes, so the pointer only moves when it is elsewhere.
move_pointer() {
    local here
    here=$(xdotool getmouselocation | awk '{ sub (/x:/, "", $1); sub (/y:/, "", $2); print $1, $2 }')
    [ "$here" = "$1 $2" ] || xdotool mousemove --sync "$1" "$2"
}

# aim_at <title> <min width> <max width> <dx> <dy>: moves the pointer to dx, dy from the top-left corner of the
# window of that title and width (its client area), read right before; sets aim_x and aim_y. A window can move
# when it gets the pointer or the focus (a window manager's frame, or the program placing it again), so the
# window is read again once the pointer is there, and the pointer follows until two readings in a row find the
# window where it was aimed at (30 tries at most).
aim_at() {
    local title=$1 low=$2 high=$3 dx=$4 dy=$5 aimed= now= same=0
    for _ in $(seq 1 30); do
        now=$(window_line "$title" "$low" "$high") || { sleep 0.1; same=0; aimed=; continue; }
        if [ "$now" = "$aimed" ]; then
            same=$((same + 1))
            [ "$same" -ge 2 ] && return 0
        else
            same=0
            aimed=$now
            read -r _ aim_x aim_y _ _ <<< "$now"
            aim_x=$((aim_x + dx)) aim_y=$((aim_y + dy))
            move_pointer "$aim_x" "$aim_y"
        fi
    done
    echo "the window \"$title\" ($low..$high wide) did not stay in one place to be clicked; the windows:"
    grep '"Pelox\|"Global\|"Clock\|"Sound\|"Internal\|"Export\|"Import' <<< "$(window_tree)" || true
    return 1
}

# click_in <title> <min width> <max width> <dx> <dy>: a click at dx, dy in the window of that title and width
# (an empty max width: any), the window's position read right before the click (see aim_at).
click_in() {
    aim_at "$@" || return 1
    xdotool click 1
    sleep 0.6 # longer than a double click's interval: the next click is a click of its own
}

# click_in_until <title> <min width> <max width> <dx> <dy> <command...>: clicks there (see click_in) until the
# command succeeds, checked for 10 s after each click, the window read afresh before each: on a loaded machine a
# click can reach a window before it takes clicks. Three clicks at most.
click_in_until() {
    local action
    printf -v action 'click_in %q %q %q %q %q' "$1" "$2" "$3" "$4" "$5"
    shift 5
    act_until "$action" "$@"
}

# act_until <action> <command...>: runs the action (shell text) until the command succeeds, checked for 10 s after
# each time; three times at most, and after the third for as long as any window is waited for (a loaded machine
# can take longer than 10 s to answer). An action that fails (a window gone meanwhile) ends the tries with the
# command's own answer: it may hold by now.
act_until() {
    local action=$1 try
    shift
    for try in 1 2 3; do
        "$@" && return 0
        eval "$action" || { "$@"; return; }
        local deadline=$((SECONDS + 10))
        [ "$try" -eq 3 ] && deadline=$((SECONDS + window_wait_seconds))
        while [ "$SECONDS" -lt "$deadline" ]; do
            "$@" && return 0
            sleep 0.1
        done
    done
    "$@"
}

# window_shown / window_gone <title>: whether a window of exactly that title is there (for click_in_until).
window_shown() { [ -n "$(windows_named "$1")" ]; }
window_gone() { [ -z "$(windows_named "$1")" ]; }

# placed_bounds <id>: "<x> <y> <width> <height>" of the place where the program put that window: where it is. A
# window manager's frame around it does not change that: the manager keeps the window's own corner where the
# program asks for it, and draws the frame around it.
placed_bounds() {
    awk -v id="$1" '$1 == id {
        n = split ($NF, at, "+"); split ($(NF - 1), size, /[x+]/)
        print at[n - 1], at[n], size[1], size[2]; exit }' <<< "$(window_tree)"
}

# window_replaced <title> <id>: whether a window of that title is there under another id than the given one.
window_replaced() {
    local line
    line=$(window_line "$1" 100) && [ "${line%% *}" != "$2" ]
}

# A panel window: the global settings or a track's sound panel.

# locate_panel [title]: waits for the window of that title (by default "Global Settings") and its first paint, and
# sets panel_dx and panel_dy to the panel's top-left corner inside the window: its first pixel of the panels' own
# background colour (the window's picture goes to $home/shot.png). A window that moved while it was read is read
# again. Sets panel_title for click_panel.
locate_panel() {
    local deadline=$((SECONDS + window_wait_seconds)) line= again= id x y w h
    panel_title=${1:-Global Settings} panel_dx= panel_dy=
    while [ "$SECONDS" -lt "$deadline" ]; do
        if line=$(window_line "$panel_title" 100); then
            read -r id x y w h <<< "$line"
            # The window alone, and of it the top third, where the panel's corner lies.
            import -window "$id" "$home/shot.png" 2> /dev/null || true
            read -r panel_dx panel_dy < <(first_pixel_of "$home/shot.png" "${w}x$((h / 3))+0+0" "#323E44") || true
            again=$(window_line "$panel_title" 100) || again=
            [ -n "${panel_dy:-}" ] && [ "$again" = "$line" ] && break
            panel_dx= panel_dy=
        fi
        sleep 0.2
    done
    [ -n "$panel_dy" ] || { echo "no panel appeared inside a \"$panel_title\" window"; return 1; }
    echo "$panel_title window ${w}x$h at $x,$y; panel at $panel_dx,$panel_dy inside it"
}

# click_panel <x> <y> [command...]: a click at x, y of the panel (located by locate_panel), its window read right
# before the click; with a command, clicked again until the command succeeds.
click_panel() {
    local x=$1 y=$2
    shift 2
    if [ $# -eq 0 ]; then
        click_in "$panel_title" 100 "" $((panel_dx + x)) $((panel_dy + y))
    else
        click_in_until "$panel_title" 100 "" $((panel_dx + x)) $((panel_dy + y)) "$@"
    fi
}

# press_settings_ok: clicks the settings window's OK button (left of the two buttons centred along its bottom)
# until the window has gone. Return would do the same only while no button of the panel has the keyboard focus: a
# button clicked before has it, and Return would click that button again.
press_settings_ok() {
    local width height
    read -r _ _ _ width height < <(window_line "Global Settings" 100) || return 1
    click_in_until "Global Settings" 100 "" $((width / 2 - 52)) $((height - 51)) window_gone "Global Settings"
}

# key_until <key> <title> <command...>: the pointer put into the window of that title (the window manager gives
# the keyboard to the window under the pointer), then the key pressed until the command succeeds, checked for 10 s
# after each press; three presses at most.
key_until() {
    local action
    printf -v action 'aim_at %q 100 "" 4 4 || true; xdotool key %q || true' "$2" "$1"
    shift 2
    act_until "$action" "$@"
}

# CPU use of a running program, per thread, from /proc.

# thread_cpu_ns <pid>: "<tid> <nanoseconds on a CPU> <name>" per thread of the process: the scheduler's run time
# (/proc/.../schedstat), or where the kernel has none, utime + stime in clock ticks (10 ms steps).
thread_cpu_ns() {
    local task stat fields run_ns hz
    hz=$(getconf CLK_TCK)
    for task in /proc/"$1"/task/*; do
        if read -r run_ns _ < "$task/schedstat" 2>/dev/null; then
            :
        else
            stat=$(cat "$task/stat" 2>/dev/null) || continue
            read -r -a fields <<< "${stat##*) }" # the fields after the name; utime and stime are the 12th and 13th
            run_ns=$(((fields[11] + fields[12]) * 1000000000 / hz))
        fi
        echo "${task##*/} $run_ns $(cat "$task/comm" 2>/dev/null)"
    done
}

# measure_thread_cpu <pid> <seconds> <folder>: the process's CPU use over that many seconds from now, as a share of
# one core: its message thread (the main one), its JACK client threads (the audio thread that runs the processor,
# and its notification thread, keep the program's name) and its other threads (JUCE's own carry names of their
# own). Prints a report; the last line reads "message <share> audio <share> other <share> whole <share>" (in %).
measure_thread_cpu() {
    local pid=$1 seconds=$2 folder=$3
    thread_cpu_ns "$pid" > "$folder/cpu-before.txt"
    local start_ns end_ns
    start_ns=$(date +%s%N)
    sleep "$seconds"
    thread_cpu_ns "$pid" > "$folder/cpu-after.txt"
    end_ns=$(date +%s%N)
    awk -v pid="$pid" -v wall=$((end_ns - start_ns)) '
        NR == FNR { before[$1] = $2; next }
        {
            tid = $1; share = 100.0 * ($2 - before[tid]) / wall; $1 = ""; $2 = ""; name = substr ($0, 3)
            if (tid == pid) message += share
            else if (name == "Pelox KVT0") audio += share
            else { other += share; if (share >= 0.05) others = others sprintf (" %s %.1f %%;", name, share) }
        }
        END {
            printf "CPU use over %.1f s (%% of one core):\n", wall / 1e9
            printf "  message thread: %.2f %%\n  audio (JACK client threads): %.2f %%\n", message, audio
            printf "  other threads: %.2f %%%s\n  whole process: %.2f %%\n", other, others, message + audio + other
            printf "message %.2f audio %.2f other %.2f whole %.2f\n", message, audio, other, message + audio + other
        }' "$folder/cpu-before.txt" "$folder/cpu-after.txt"
}

# keep_home_on_failure <pid>: stops the program and removes the test's home when the test passed ($status 0), else
# says where its files are kept. For a trap on EXIT.
keep_home_on_failure() {
    stop_processes "$1"
    [ "$status" -eq 0 ] && rm -rf "$home" || echo "files kept in $home"
}

# wait_until <seconds> <command...>: polls the command until it succeeds; fails once that many seconds have passed.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# menu_item <index from 1>: the centre of that item of the open pop-up menu ("menu"), on the screen: the items
# are the bands of text read down the menu's left half.
menu_item() {
    local line id x y w h
    line=$(window_line menu 20) || return 1
    read -r id x y w h <<< "$line"
    import -window root -crop "$((w / 2))x$h+$((x + 8))+$y" +repage "$home/menu.png"
    convert "$home/menu.png" -colorspace Gray -scale "1x$h!" -depth 8 "txt:$home/menu.txt"
    awk -F'[(),: ]+' -v n="$1" 'NR > 1 { value[$2 + 0] = $3 + 0; seen[$3 + 0]++; count++ }
        END {
            for (shade in seen) if (seen[shade] > most) { most = seen[shade]; background = shade + 0 }
            start = -1
            for (y = 0; y <= count; ++y) {
                bright = y < count && value[y] > background + 3
                if (bright && start < 0) start = y
                if (! bright && start >= 0) {
                    if (y - start >= 4 && ++band == n) { print int ((start + y) / 2); exit }
                    start = -1
                }
            }
        }' "$home/menu.txt" | awk -v x="$((x + w / 4))" -v y0="$y" '{ print x, y0 + $1 }'
}
