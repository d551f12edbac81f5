#!/usr/bin/env bash
# The program started on a display where no window manager has run yet, and the manager started after it (a
# session that starts both at once, a manager restarted or replaced): the program's window must have the window
# manager protocols (WM_DELETE_WINDOW and WM_TAKE_FOCUS in WM_PROTOCOLS) all the same, so that once the manager has
# framed it, the manager's close request quits the program, which saves its session.
# Usage: standalone_late_window_manager.sh <manager: twm|openbox> <program> <grid probe> <state fixture tool>
#        <close-window tool> <registry tool> <data folder> <screenshot prefix>
# Runs in an X server of its own with no window manager (the test registers it under xvfb-run alone).
set -euo pipefail
source "$(dirname "$0")/window_helpers.sh"

manager=$1 program=$2 probe=$3 fixture=$4 close_window=$5 registry=$6 data_folder=$7 shots=$8-$1
home=$(mktemp -d)
pid= wm= status=1
trap 'stop_processes "$pid" "$wm"; keep_home_on_failure ""' EXIT
start_in_fresh_home "$data_folder" "$registry"
settings="$HOME/.config/Pelox KVT0.settings"
fail() { echo "$manager: $*"; cat "$home/program.log"; exit 1; }

# No client has named the protocols' atoms on this display yet: the program is the first.
xlsatoms -name WM_PROTOCOLS 2> /dev/null | grep -q WM_PROTOCOLS && fail "the display already has WM_PROTOCOLS"

"$program" > "$home/program.log" 2>&1 &
pid=$!
window=$(timeout "$window_wait_seconds" xdotool search --sync --name '^Pelox KVT0$' | head -1) ||
    fail "no window showed"
protocols=$(xprop -id "$window" WM_PROTOCOLS)
for protocol in WM_DELETE_WINDOW WM_TAKE_FOCUS; do
    grep -q "$protocol" <<< "$protocols" || fail "the window's protocols lack $protocol ($protocols)"
done

case $manager in
    twm) LC_ALL=C twm -f "$(dirname "$0")/twmrc" > "$home/wm.log" 2>&1 & ;;
    openbox) openbox --sm-disable > "$home/wm.log" 2>&1 & ;;
    *) echo "unknown window manager $manager"; exit 2 ;;
esac
wm=$!

# The manager has taken the window when it has given it a state.
deadline=$((SECONDS + window_wait_seconds))
until xprop -id "$window" WM_STATE 2> /dev/null | grep -q 'window state'; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the manager did not take the window"
    sleep 0.2
done
sleep 0.5
import -window root "$shots.png"

quit_program "$close_window" "$pid" "$home/program.log" || fail "the close request did not quit the program"
pid=
[ -s "$settings" ] || fail "no session was saved on quit"
echo "$manager: the window had its protocols, and the manager's close request quit the program, which saved"
status=0
