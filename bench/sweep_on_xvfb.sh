#!/usr/bin/env bash
# The sweep on a real X server (Xvfb), run by hand after a build:
#   bench/sweep_on_xvfb.sh [build folder, default build] [scenario file]
# Prints the real tick period of the timer, and the CPU share of one core
# that the program takes while sweeping, beside a bare Qt window painting a
# 400 x 400 picture as often (the floor of any Qt program doing this), and
# the peak resident memory (VmHWM) of both. With a scenario file the program
# sweeps that scenario (the beam, its coast, ships and clutter) instead.
# SECONDS_MEASURED (default 10) sets how long each is measured: longer runs
# steady the figures on a shared machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
scenario=()
if [ -n "${2:-}" ]; then
    scenario=(--scenario "$(cd "$(dirname "$2")" && pwd)/$(basename "$2")")
    status_height=104  # the status line a scenario's window has below the display
fi
bench="$build/bench/bench_sweep"
exe=$(find "$build" -name tarnscope -type f -perm -u+x | head -n 1)
. "$root/tests/xvfb_session.sh"
# CPU ticks (user + system) of a process, from /proc.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
peak_kib() { awk '$1 == "VmHWM:" { print $2 }' "/proc/$1/status"; }
hz=$(getconf CLK_TCK)
seconds=${SECONDS_MEASURED:-10}
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$(mktemp -d)
    chmod 700 "$XDG_RUNTIME_DIR"
fi
# The program itself, started with a real click; the same folder serves the
# timer's own measurement below.
launch_program "$exe" "$root/data" "${scenario[@]}"
cd "$work"
# A scenario sweeps from the start (a click would stop it); the designed
# window waits for Start.
[ ${#scenario[@]} -eq 0 ] && click_start_stop
sleep 1
t0=$(cpu_ticks "$program_pid")
sleep "$seconds"
t1=$(cpu_ticks "$program_pid")
program_peak=$(peak_kib "$program_pid")
kill "$program_pid"; wait "$program_pid" 2>/dev/null || true
program_pid=""

"$bench" --tick-period 6

"$bench" --qt-floor $(( seconds + 2 )) &
floor_pid=$!
sleep 1
f0=$(cpu_ticks "$floor_pid")
sleep "$seconds"
f1=$(cpu_ticks "$floor_pid")
floor_peak=$(peak_kib "$floor_pid")
wait "$floor_pid" || true

awk -v p=$(( t1 - t0 )) -v f=$(( f1 - f0 )) -v hz="$hz" -v s="$seconds" 'BEGIN {
    printf "CPU while sweeping over %d s: program %.1f%% of a core, bare Qt floor %.1f%%, ratio %.2f\n",
           s, 100 * p / hz / s, 100 * f / hz / s, (f > 0 ? p / f : 0)
}'
awk -v p="$program_peak" -v f="$floor_peak" 'BEGIN {
    printf "peak resident memory (VmHWM) while sweeping: program %.1f MiB, bare Qt floor %.1f MiB, ratio %.2f\n",
           p / 1024, f / 1024, (f > 0 ? p / f : 0)
}'
cd / && rm -rf "$work"
