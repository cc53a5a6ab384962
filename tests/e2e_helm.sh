#!/usr/bin/env bash
# End to end: the real program on Xvfb steered round an island with real key
# presses. Own ship lies stopped heading north, an island 0.64 nm on its
# port beam: the radius of its turn at 30 degrees a minute and 20 kn. Up
# twenty times orders 20 kn (reached in seconds: it accelerates at 600 kn a
# minute), and Shift+Left, pressed every few seconds until the course
# ordered lies a quarter turn to port of the heading the display shows,
# keeps it turning to port, round the island, 20 s of it a second. Every few seconds a screenshot: the heading
# line on the display, and the island's echo on the port beam at the turn's
# radius (as the beam last painted it: up to a turn of the antenna, 51 s of
# the ship's, or 25 degrees, before); over the run the island's bearing goes
# all the way round.
#   e2e_helm.sh <tarnscope executable> <data folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb_session.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
status_height=104

work=$(mktemp -d)
cp "$2/fade2.pal" "$work/"
# The island: 0.1 nm across, its middle 0.637 nm west of 50 N 5 W.
python3 - "$work" <<'PY'
import json, math, sys
lat0, lon0 = 50.0, -5.0
m_lat = 1852 / 60  # metres per minute of latitude, about
def at(east_nm, north_nm):
    return [lon0 + east_nm / (60 * math.cos(math.radians(lat0))), lat0 + north_nm / 60]
c, h = -0.637, 0.05
ring = [at(c - h, -h), at(c + h, -h), at(c + h, h), at(c - h, h), at(c - h, -h)]
json.dump({"type": "Polygon", "coordinates": [ring]}, open(sys.argv[1] + "/island.geojson", "w"))
open(sys.argv[1] + "/helm.toml", "w").write('''title = "Helm"
[radar]
latitude = 50.0
longitude = -5.0
range_nm = 1.5
course = 0
speed_kn = 0
acceleration_kn_min = 600
time_factor = 20
afterglow_s = 3
[coast]
map = "island.geojson"
land_height_m = 20
[clutter]
sea_state = 0
''')
PY
start_xvfb || fail "no Xvfb"
(cd "$work" && exec "$1" --scenario helm.toml) &
program_pid=$!
wid=$(find_window "Tarnscope - Helm") || fail "the scenario's window did not appear"
eval "$(xdotool getwindowgeometry --shell "$wid")"
menu=$(( HEIGHT - 471 - status_height ))
cd "$work"
xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
# Shift+Left until the ordered course lies a quarter turn to port of the
# heading: the helm turns the short way, so the order must never get half a
# turn ahead of the ship.
ordered=0
port() {
    local lead=$(( ( ($1 - ordered) % 360 + 360 ) % 360 ))
    while [ "$lead" -lt 90 ]; do
        xdotool key --window "$wid" shift+Left
        ordered=$(( (ordered + 350) % 360 ))
        lead=$(( lead + 10 ))
    done
}

# Abeam (bearing heading - 90), at the turn's radius (85 px at 1.5 nm),
# within what the beam's lag and the echo's extent allow.
quadrants=""
check_shot() {
    import -window "$wid" -depth 8 "shot$1.ppm" || fail "no screenshot"
    local out
    out=$(python3 "$here/marker_check.py" "shot$1.ppm" 8 $(( menu + 8 )) fade2.pal helm) || fail "shot $1: $out"
    read -r heading bearing range <<< "$out"
    echo "shot $1: heading line $heading, island at $bearing, $range px"
    local off=$(( ( (heading - 90 - bearing) % 360 + 540 ) % 360 - 180 ))
    [ "${off#-}" -le 40 ] || fail "shot $1: the island is not on the port beam (heading $heading, island $bearing)"
    [ "$range" -ge 65 ] && [ "$range" -le 105 ] || fail "shot $1: the island is $range px off, not about 85"
    quadrants="$quadrants $(( bearing / 90 ))"
}

sleep 2
check_shot 0
for i in $(seq 1 20); do xdotool key --window "$wid" Up; done
for n in $(seq 1 14); do
    port "$heading"
    sleep 3
    check_shot "$n"
done
for q in 0 1 2 3; do
    case " $quadrants " in *" $q "*) ;; *) fail "the island never lay in quadrant $q: not round it ($quadrants)";; esac
done

kill "$program_pid" 2>/dev/null
wait "$program_pid" 2>/dev/null
program_pid=""
cd / && rm -rf "$work"
echo "PASS"
