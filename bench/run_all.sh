#!/usr/bin/env bash
# Every benchmark, each printing its figures as ratios against a baseline of
# the same run:
#   bench/run_all.sh [build folder, default build]
# Builds what it needs (Release figures want a Release build: configure the
# folder with -DCMAKE_BUILD_TYPE=Release), runs the kernels against their
# plain baselines, the sweep's share of its 1.81 s, the real tick period and
# the CPU share and peak memory beside a bare Qt window (on Xvfb), the time
# from start to the first frame shown, the map reader, the snapshot and the
# command line's render and record. The whole output also goes to
# <build>/bench-results.txt. Run it on a quiet machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$build/bench-results.txt
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$(mktemp -d)
    chmod 700 "$XDG_RUNTIME_DIR"
fi

benches=$(cd "$root/bench" && ls bench_*.cpp | sed 's/\.cpp$//')
# The benchmarks are an option of the build, off unless asked for.
cmake -S "$root" -B "$build" -DTARNSCOPE_BENCH=ON >/dev/null
cmake --build "$build" --target $benches tarnscope >/dev/null

first_frame() {
    (
        . "$root/tests/xvfb_session.sh"
        start_xvfb
        work=$(mktemp -d)
        cp "$root/data/fade2.pal" "$root/data/e0.mp1" "$work/"
        cd "$work"
        for mode in --first-frame --first-frame-floor; do
            for i in 1 2 3 4 5; do
                TARNSCOPE_BENCH_T0=$(date +%s%N) "$build/bench/bench_sweep" "$mode" | sed -n 's/^first frame after \([0-9.]*\) ms/\1/p'
            done | sort -n | sed -n 3p  # the median of five
        done | paste -sd ' ' | awk '{
            printf "start to first frame shown (median of 5): program %.1f ms, bare Qt window %.1f ms, ratio %.2f\n",
                   $1, $2, $1 / $2 }'
        cd / && rm -rf "$work"
    )
}

{
    echo "== $(date -u "+%F %H:%M UTC"), $(sed -n "s/^CMAKE_BUILD_TYPE:STRING=//p" "$build/CMakeCache.txt") build, $(nproc) cores, load $(cut -d" " -f1-3 /proc/loadavg)"
    for b in $benches; do
        case $b in
        bench_sweep) continue ;;
        esac
        echo "== $b"
        "$build/bench/$b"
    done
    echo "== bench_sweep: one sweep against its 1.81 s"
    QT_QPA_PLATFORM=offscreen "$build/bench/bench_sweep"
    echo "== the sweep on Xvfb: tick period, CPU share and peak memory beside a bare Qt window"
    "$root/bench/sweep_on_xvfb.sh" "$build"
    echo "== the Dover Strait scenario's beam on Xvfb, beside the same bare Qt window"
    "$root/bench/sweep_on_xvfb.sh" "$build" "$root/data/scenarios/dover-strait.toml"
    echo "== start-up on Xvfb"
    first_frame
} 2>&1 | tee "$out"

echo
echo "== summary (ratios; the whole output is in $out)"
grep -E '[0-9.]+x$|^--render|^--record|share of|^one sweep|^kernels alone|^tick handler|tick period|CPU while|peak resident|first frame|ratio|aim' "$out" |
    grep -v -e '^kernel  ' -e '^Benchmark' -e 'iterations:' || true
