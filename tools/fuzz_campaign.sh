#!/usr/bin/env bash
# The long fuzz campaign, run by hand (not part of ./test):
#   tools/fuzz_campaign.sh [--calls N] [--maps N] [--others N] [--jobs N] [--only "TARGET..."]
#   tools/fuzz_campaign.sh --soak SECONDS
# Builds the fuzz targets in build-campaign/ and runs each, in rounds of a
# minute at the lowest priority, until it has made its number of calls: N
# kernel calls per kernel family (default 10 million), N map files (default
# one million), N palette files and command lines (default 100,000). Every
# round resumes from the corpus the earlier rounds grew. Figures, and any
# crashing input, go to build-campaign/campaign/; the figures are printed at
# the end (with those of earlier campaigns for targets not run this time).
# --only runs just the fuzz targets named. --soak SECONDS instead runs the real window on Xvfb for that long
# (an hour is the campaign's figure) with the sweep going, and checks that
# its resident memory after the first minute stays flat.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
calls=10000000 maps=1000000 others=100000 jobs=2 soak="" only=""
while [ $# -gt 0 ]; do
    case "$1" in
    --calls) calls=$2; shift 2 ;;
    --maps) maps=$2; shift 2 ;;
    --others) others=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --soak) soak=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) echo "usage: $0 [--calls N] [--maps N] [--others N] [--jobs N] [--only \"TARGET...\"] | --soak SECONDS" >&2
       exit 2 ;;
    esac
done
build=$root/build-campaign
out=$build/campaign

if [ -n "$soak" ]; then
    exec "$root/tools/window_soak.sh" "$soak"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNSCOPE_BENCH=OFF \
      -DTARNSCOPE_FUZZ=ON -DTARNSCOPE_FUZZ_TRACE_CMP=OFF >/dev/null
targets=$(echo ${only:-$(sed -n 's/^ *tarnscope_fuzzer(\([a-z_]*\).*/\1/p' "$root/fuzz/CMakeLists.txt")} | tr ' ' '\n')
cmake --build "$build" --target $targets
mkdir -p "$out"

# fuzz_one NAME GOAL: rounds until NAME has made GOAL calls; its figures,
# "NAME calls seconds result", go to NAME.figures.
fuzz_one() {
    local name=$1 goal=$2 total=0 round=0 start=$SECONDS n result=ok
    local corpus=$out/corpus/$name log=$out/$name.log
    mkdir -p "$corpus"
    while [ "$total" -lt "$goal" ]; do
        round=$(( round + 1 ))
        if ! TARNSCOPE_FUZZ_COUNT=1 nice -n 19 "$build/fuzz/bin/$name" -seed="$round" \
                -max_total_time=60 -max_len=2048 -print_final_stats=1 \
                -artifact_prefix="$out/$name-" "$corpus" "$root/fuzz/corpus/$name" >"$log" 2>&1; then
            result="FAILED (see $log)"
            n=0
        else
            n=$(sed -n 's/^tarnscope-fuzz calls: //p' "$log" | tail -n 1)
        fi
        total=$(( total + ${n:-0} ))
        [ "$result" = ok ] || break
        echo "$name: round $round, $total calls so far" >&2
    done
    echo "$name $total $(( SECONDS - start )) $result" >"$out/$name.figures"
}

goal_of() {
    case "$1" in
    fuzz_coastline) echo "$maps" ;;
    fuzz_palette | fuzz_cli) echo "$others" ;;
    *) echo "$calls" ;;
    esac
}

# The quick targets first, so that each has its figure early; the two slow
# kernel families (a clipped walk of a huge circle or line costs its length)
# take the rest, one per lane.
quick=$(for t in fuzz_points fuzz_spans_fade fuzz_palette fuzz_coastline $targets; do echo "$t"; done |
        awk '!seen[$0]++' | grep -Fx "$targets" | grep -vx -e fuzz_lines -e fuzz_circles || true)
order="$quick $(for t in fuzz_lines fuzz_circles; do echo "$targets" | grep -x "$t" || true; done)"
lane() {
    local i=0 t
    for t in $order; do
        [ $(( i % jobs )) -eq "$1" ] && fuzz_one "$t" "$(goal_of "$t")"
        i=$(( i + 1 ))
    done
    return 0
}
for j in $(seq 0 $(( jobs - 1 ))); do lane "$j" & done
wait

echo "== fuzz campaign: calls made (kernel calls; map, palette files; command lines)"
awk '{ r = $4; for (i = 5; i <= NF; ++i) r = r " " $i
       printf "%-16s %12d calls in %6d s  %s\n", $1, $2, $3, r }' "$out"/*.figures
! grep -q FAILED "$out"/*.figures
