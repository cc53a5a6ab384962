#!/usr/bin/env bash
# Makes docs/readout.png, the README's picture of the operator's controls:
# the real program on Xvfb with the Dover Strait scenario, sweeping, the
# markers set with a click on the container ship and the pointer resting on
# it, so the status line names it.
#   tools/make_readout_screenshot.sh [tarnscope executable]
# Without an executable it builds one in build-release/, as make_screenshot.sh does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
exe=${1:-}
if [ -z "$exe" ]; then
    . tools/install-deps.sh
    install_missing_packages
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DTARNSCOPE_BENCH=OFF -DTARNSCOPE_FUZZ=OFF >/dev/null
    cmake --build build-release --target tarnscope >/dev/null
    exe=$root/$(find build-release -name tarnscope -type f -perm -u+x | head -n 1)
fi
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$(mktemp -d)
    chmod 700 "$XDG_RUNTIME_DIR"
fi
. tests/xvfb_session.sh
work=$(mktemp -d)
cp data/fade2.pal "$work/"
start_xvfb
(cd "$work" && exec "$exe" --scenario "$root/data/scenarios/dover-strait.toml") &
program_pid=$!
wid=$(find_window "Tarnscope - Dover Strait")
eval "$(xdotool getwindowgeometry --shell "$wid")"
menu=$(( HEIGHT - 471 - 104 ))
check() { python3 tests/marker_check.py "$1" 8 $(( menu + 8 )) "$work/fade2.pal" "${@:2}"; }

# A scenario sweeps from the start.
sleep 3
# The container ship, 6.0 nm south and 2.6 nm west of the radar.
import -window "$wid" -depth 8 "$work/swept.ppm"
read -r x y <<< "$(check "$work/swept.ppm" near 156 100)"
xdotool mousemove --window "$wid" $(( 8 + x )) $(( menu + 8 + 399 - y ))
sleep 0.3
xdotool click 1
sleep 1.2
import -window "$wid" -depth 8 "$root/docs/readout.png"
kill "$program_pid"
rm -rf "$work"
echo "docs/readout.png"
