#!/usr/bin/env bash
# Regenerates docs/tarnscope-sweep.gif, the animation at the top of the
# README: one whole sweep over the shipped map, recorded after one sweep of
# warm-up so that the afterglow of the previous pass is on the screen.
#   tools/make_readme_gif.sh <tarnscope executable> [output]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "$1")
out=$(realpath -m "${2:-$root/docs/tarnscope-sweep.gif}")
mkdir -p "$(dirname "$out")"
"$exe" --map "$root/data/e0.mp1" --palette "$root/data/fade2.pal" \
       --record 181 --skip 181 --output "$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
