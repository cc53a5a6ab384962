#!/usr/bin/env bash
# End to end: the real program on Xvfb shows its window, and File > Exit,
# chosen with real key presses, ends it with exit code 0.
#   e2e_window_and_exit.sh <tarnscope executable> <data folder>
set -u
exe=$1
data=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb_session.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
cp "$data"/fade2.pal "$work"/
[ -f "$data/e0.mp1" ] && cp "$data/e0.mp1" "$work"/

start_xvfb || fail "no X server"
cd "$work"
"$exe" &
program_pid=$!

wid=$(find_window Tarnscope) || fail "no window titled Tarnscope"
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window $wid: ${WIDTH}x${HEIGHT} at ${X},${Y}"
[ "$WIDTH" -eq 420 ] || fail "width $WIDTH, expected 420"
# The client area is 420 x 471; the menu bar sits above it.
[ "$HEIGHT" -gt 471 ] && [ "$HEIGHT" -lt 520 ] || fail "height $HEIGHT, expected 471 plus a menu bar"

xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
xdotool key alt+f
sleep 0.5
xdotool key x
wait_for_exit "$program_pid" 10 || fail "the program did not end after File > Exit"
program_pid=""
[ "$exit_code" -eq 0 ] || fail "exit code $exit_code"
rm -rf "$work"
echo "PASS"
