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
    # A random display number, so that parallel sessions and a server still
    # shutting down after the last test are rarely met; the server's own
    # lock settles any clash (it exits), and then the next number is tried.
    local n i tries
    for tries in $(seq 1 20); do
        n=$(( 100 + RANDOM % 900 ))
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        export DISPLAY=":$n"
        for i in $(seq 1 100); do
            kill -0 "$xvfb_pid" 2>/dev/null || break
            if xdpyinfo >/dev/null 2>&1; then
                # Answering, and still ours: a server that lost the lock
                # would have ended by now.
                sleep 0.2
                kill -0 "$xvfb_pid" 2>/dev/null && return 0
                break
            fi
            sleep 0.1
        done
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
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

# Starts Xvfb, then the program $1 in a fresh working folder ($work) that
# holds the data files found in folder $2, and finds its window. Sets
# program_pid, work, wid, and menu (the height of the menu bar above the
# client area, so client point (x, y) is window point (x, menu + y)).
work=""
wid=""
menu=""
launch_program() {
    local f
    work=$(mktemp -d)
    for f in fade2.pal e0.mp1; do
        [ -f "$2/$f" ] && cp "$2/$f" "$work/"
    done
    start_xvfb || return 1
    (cd "$work" && exec "$1" "${@:3}" 2> >(tee "$work/stderr.log" >&2)) &
    program_pid=$!
    # A scenario names itself in the title: "Tarnscope - Dover Strait".
    if ! wid=$(find_window "Tarnscope( - .*)?"); then
        echo "no window on $DISPLAY after 20 s; the program is $(kill -0 "$program_pid" 2>/dev/null && echo running || echo gone)" >&2
        return 1
    fi
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    # A scenario's window has its status line below the designed layout.
    menu=$(( HEIGHT - 471 - ${status_height:-0} ))
}

# A real click on Start/Stop.
click_start_stop() { xdotool mousemove --window "$wid" 237 $(( menu + 452 )) click 1; }

# File > Exit with real keys; fails unless the program then ends with code 0.
exit_by_menu() {
    xdotool windowfocus --sync "$wid" || return 1
    xdotool key alt+f
    sleep 0.5
    xdotool key x
    wait_for_exit "$program_pid" 10 || return 1
    program_pid=""
    [ "$exit_code" -eq 0 ]
}
