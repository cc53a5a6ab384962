#!/usr/bin/env bash
# The real window sweeping on Xvfb for a long time (tools/fuzz_campaign.sh
# --soak SECONDS runs it; an hour is the campaign's figure):
#   tools/window_soak.sh SECONDS [build folder, default build]
# Starts the program with a real click on Start/Stop, samples its resident
# memory every 10 s, and fails if after the first minute it grows by more
# than 1 MiB, or if the program stops sweeping or ends on its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: $0 SECONDS [build folder]}
build=$(cd "${2:-$root/build}" && pwd)
exe=$(find "$build" -name tarnscope -type f -perm -u+x | head -n 1)
[ -n "$exe" ] || { echo "no tarnscope in $build: build it first" >&2; exit 1; }
. "$root/tests/xvfb_session.sh"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$(mktemp -d)
    chmod 700 "$XDG_RUNTIME_DIR"
fi
status_kib() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

launch_program "$exe" "$root/data"
click_start_stop
sleep 60
first=$(status_kib "$program_pid" VmRSS)
highest=$first
elapsed=60
while [ "$elapsed" -lt "$seconds" ]; do
    t0=$(cpu_ticks "$program_pid")
    sleep 10
    elapsed=$(( elapsed + 10 ))
    kill -0 "$program_pid" 2>/dev/null || { echo "the program ended after $elapsed s" >&2; exit 1; }
    [ "$(cpu_ticks "$program_pid")" -gt "$t0" ] || { echo "the sweep stopped after $elapsed s" >&2; exit 1; }
    now=$(status_kib "$program_pid" VmRSS)
    [ "$now" -gt "$highest" ] && highest=$now
done
last=$(status_kib "$program_pid" VmRSS)
peak=$(status_kib "$program_pid" VmHWM)
click_start_stop
sleep 0.5
xdotool key Escape  # the snapshot question: no
exit_by_menu || true
echo "window soak, $seconds s of sweep: resident memory after 1 min $first KiB," \
     "highest after that $highest KiB, at the end $last KiB (growth $(( highest - first )) KiB);" \
     "peak $peak KiB"
[ $(( highest - first )) -le 1024 ]
