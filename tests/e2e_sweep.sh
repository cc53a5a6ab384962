#!/usr/bin/env bash
# End to end: the real program on Xvfb, started with a real click on
# Start/Stop, sweeps: after about a second the display shows the pulse ring
# in its palette colour inside the overlay's axes, and nothing lit beyond it.
#   e2e_sweep.sh <tarnscope executable> <data folder>
set -u
exe=$1
data=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb_session.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
cp "$data"/fade2.pal "$work"/
start_xvfb || fail "no X server"
cd "$work"
"$exe" &
program_pid=$!

wid=$(find_window Tarnscope) || fail "no window titled Tarnscope"
eval "$(xdotool getwindowgeometry --shell "$wid")"
menu=$(( HEIGHT - 471 ))  # the menu bar above the client area

import -window "$wid" -depth 8 before.ppm || fail "no screenshot"
python3 "$here/display_check.py" before.ppm 8 $(( menu + 8 )) fade2.pal dark ||
    fail "the display is not dark before the sweep starts"

xdotool mousemove --window "$wid" 237 $(( menu + 452 )) click 1
sleep 1
import -window "$wid" -depth 8 running.ppm || fail "no screenshot"
python3 "$here/display_check.py" running.ppm 8 $(( menu + 8 )) fade2.pal overlay ring ||
    fail "the running display does not show the sweep"

xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
xdotool key alt+f
sleep 0.5
xdotool key x
wait_for_exit "$program_pid" 10 || fail "the program did not end after File > Exit"
program_pid=""
[ "$exit_code" -eq 0 ] || fail "exit code $exit_code"
[ -n "${KEEP_SHOTS:-}" ] && cp running.ppm "$KEEP_SHOTS"
cd / && rm -rf "$work"
echo "PASS"
