# Sourced by the window tests. quit_program <close-window tool> <pid> <log>: closes the program's window the way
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
