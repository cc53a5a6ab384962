# Sourced by the end-to-end scripts: starts Xvfb on a free display, exports
# DISPLAY, and stops the server (and the program, if started) on exit.
# Provides: start_xvfb, find_window TITLE, program_pid.

xvfb_pid=""
program_pid=""

stop_session() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    return 0
}
trap stop_session EXIT

start_xvfb() {
    local n
    for n in $(seq 90 190); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        export DISPLAY=":$n"
        local i
        for i in $(seq 1 100); do
            xdpyinfo >/dev/null 2>&1 && return 0
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
    done
    echo "could not start Xvfb" >&2
    return 1
}

# Prints the id of the first window titled exactly TITLE, waiting up to 20 s.
find_window() {
    local i wid
    for i in $(seq 1 200); do
        wid=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$wid" ] && { echo "$wid"; return 0; }
        sleep 0.1
    done
    return 1
}

# Waits up to $2 seconds for the process $1 to end and sets exit_code to its
# exit code; fails if it is still running. (Not in a subshell: only the
# parent shell can collect the code.)
exit_code=""
wait_for_exit() {
    local i
    for i in $(seq 1 $(( $2 * 10 ))); do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1"
            exit_code=$?
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Starts the program $1 in the folder $2 and waits for its window: sets
# program_pid, wid (the window) and menu (the menu bar's height above the
# 420 x 471 client area).
wid=""
menu=""
start_program() {
    (cd "$2" && exec "$1") &
    program_pid=$!
    wid=$(find_window Tarnscope) || { echo "no window titled Tarnscope" >&2; return 1; }
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    menu=$(( HEIGHT - 471 ))
}

# Chooses File > Exit with real key presses (opening the menu stops the sweep)
# and checks that the program ends with exit code 0.
exit_through_file_menu() {
    xdotool windowfocus --sync "$wid" || { echo "cannot focus the window" >&2; return 1; }
    xdotool key alt+f
    sleep 0.5
    xdotool key x
    wait_for_exit "$program_pid" 10 || { echo "the program did not end after File > Exit" >&2; return 1; }
    program_pid=""
    [ "$exit_code" -eq 0 ] || { echo "exit code $exit_code" >&2; return 1; }
}
