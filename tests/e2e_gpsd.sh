#!/usr/bin/env bash
# End to end: the real program on Xvfb with --gpsd alone, fed by a private
# gpsd that gpsfake (gpsd-clients) runs on a free port with a log of ours:
# own ship lying off Dover, a ship reporting 2 nm north-east of it. The live
# display goes where own ship's fixes put it (it starts at 0 N 0 E), so the
# ship's AIS symbol stands 2 nm north-east of the display's centre.
#   e2e_gpsd.sh <tarnscope executable> <data folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb_session.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v gpsfake >/dev/null || { echo "SKIP: no gpsfake (package gpsd-clients)"; exit 0; }

work=$(mktemp -d)
cp "$2/fade2.pal" "$work/"
python3 - "$work/live.nmea" <<'PY'
import math, sys
def checksum(body):
    c = 0
    for ch in body:
        c ^= ord(ch)
    return "%02X" % c
def six(bits):
    out = ""
    for i in range(0, len(bits), 6):
        v = int(bits[i:i + 6].ljust(6, "0"), 2)
        out += chr(v + 48 if v < 40 else v + 56)
    return out
def field(value, width):
    return format(value & ((1 << width) - 1), "0%db" % width)
lat0, lon0 = 51.08, 1.40
# 2 nm at 045 on a sphere of the earth's mean radius: close enough at 8 px a nm.
d = 2 * 1852 / 6371008.8
la, lo = math.radians(lat0), math.radians(lon0)
lat = math.asin(math.sin(la) * math.cos(d) + math.cos(la) * math.sin(d) * math.cos(math.radians(45)))
lon = lo + math.atan2(math.sin(math.radians(45)) * math.sin(d) * math.cos(la), math.cos(d) - math.sin(la) * math.sin(lat))
lines = []
for k in range(600):
    hh, mm, ss = 12, k // 60, k % 60
    body = "GPRMC,%02d%02d%02d.00,A,5104.8000,N,00124.0000,E,0.0,0.0,010624,,,A" % (hh, mm, ss)
    lines.append("$%s*%s\r\n" % (body, checksum(body)))
    bits = (field(1, 6) + field(0, 2) + field(235000001, 30) + field(0, 4) + field(-128, 8) + field(0, 10)
            + field(0, 1) + field(round(math.degrees(lon) * 600000), 28) + field(round(math.degrees(lat) * 600000), 27)
            + field(3600, 12) + field(511, 9) + field(ss, 6) + field(0, 2) + field(0, 3) + field(0, 1) + field(0, 19))
    body = "AIVDM,1,1,,A,%s,0" % six(bits)
    lines.append("!%s*%s\r\n" % (body, checksum(body)))
open(sys.argv[1], "w").write("".join(lines))
PY
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
setsid gpsfake -q -P "$port" -c 0.1 "$work/live.nmea" >/dev/null 2>&1 &
fake_pid=$!
stop_fake() { kill -- -"$fake_pid" 2>/dev/null; stop_session; }
trap stop_fake EXIT
sleep 1
kill -0 "$fake_pid" 2>/dev/null || { echo "SKIP: gpsfake cannot run here"; exit 0; }

start_xvfb || fail "no Xvfb"
(cd "$work" && exec "$1" --gpsd "127.0.0.1:$port") &
program_pid=$!
wid=$(find_window "Tarnscope - gpsd") || fail "the live display's window did not appear"
eval "$(xdotool getwindowgeometry --shell "$wid")"
menu=$(( HEIGHT - 471 - 104 ))
cd "$work"
# 2 nm at 045 at 6 nm: 47 px east and north of the centre. The client
# tries again every 5 s until gpsfake's gpsd listens.
for attempt in $(seq 1 20); do
    sleep 1
    import -window "$wid" -depth 8 live.ppm || fail "no screenshot"
    if python3 "$here/marker_check.py" live.ppm 8 $(( menu + 8 )) fade2.pal symbol 247 247; then
        kill "$program_pid" 2>/dev/null
        wait "$program_pid" 2>/dev/null
        program_pid=""
        cd / && rm -rf "$work"
        echo "PASS"
        exit 0
    fi
done
fail "no AIS symbol 2 nm north-east of own ship"
