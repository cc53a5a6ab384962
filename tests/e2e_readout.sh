#!/usr/bin/env bash
# End to end: the real program on Xvfb with the shipped Dover Strait
# scenario. After a sweep shows the bulk carrier east of the radar, the
# pointer goes over its echo and a real click sets the markers: the
# screenshot shows them on the circle through the boat and on the line from
# the centre through it. Escape, typed for real, takes them off again.
#   e2e_readout.sh <tarnscope executable> <data folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb_session.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
status_height=104

work=$(mktemp -d)
cp "$2/fade2.pal" "$work/"
start_xvfb || fail "no Xvfb"
(cd "$work" && exec "$1" --scenario "$2/scenarios/dover-strait.toml") &
program_pid=$!
wid=$(find_window "Tarnscope - Dover Strait") || fail "the scenario's window did not appear"
eval "$(xdotool getwindowgeometry --shell "$wid")"
menu=$(( HEIGHT - 471 - status_height ))
cd "$work"
check() { python3 "$here/marker_check.py" "$1" 8 $(( menu + 8 )) fade2.pal "${@:2}"; }
# Display pixel (x, y), y up from the bottom, as a point of the window.
to_window() { echo $(( 8 + $1 )) $(( menu + 8 + 399 - $2 )); }

# A scenario sweeps from the start.
sleep 3
# The bulk carrier (200 m) lies 6.4 nm east and 0.6 nm north of the radar:
# 107 and 10 pixels at 12 nm. (The fishing boat further west is too small a
# return to paint on every scan at 7.5 nm.)
found=""
for attempt in 1 2 3 4 5; do
    import -window "$wid" -depth 8 swept.ppm || fail "no screenshot"
    if found=$(check swept.ppm near 307 210); then break; fi
    found=""
    sleep 1
done
[ -n "$found" ] || fail "the bulk carrier does not show where it should"
read -r bx by <<< "$found"
echo "the bulk carrier's echo is at display pixel $bx,$by"

read -r wx wy <<< "$(to_window "$bx" "$by")"
xdotool mousemove --window "$wid" "$wx" "$wy"
sleep 0.3
xdotool click 1
sleep 0.5
import -window "$wid" -depth 8 marked.ppm || fail "no screenshot"
check marked.ppm markers "$bx" "$by" || fail "the markers are not where the click set them"

xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
xdotool key Escape
sleep 0.5
import -window "$wid" -depth 8 cleared.ppm || fail "no screenshot"
check cleared.ppm nomarkers || fail "Escape did not take the markers off"

kill "$program_pid" 2>/dev/null
wait "$program_pid" 2>/dev/null
program_pid=""
cd / && rm -rf "$work"
echo "PASS"
