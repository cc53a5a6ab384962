#!/usr/bin/env bash
# Regenerates data/tarnscope.png, the desktop icon: the program's own render
# of the shipped map and palette halfway through its second sweep, scaled to
# 256 x 256.
#   tools/make_icon.sh <tarnscope executable> [output, default data/tarnscope.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "$1")
out=$(realpath -m "${2:-$root/data/tarnscope.png}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$exe" --map "$root/data/e0.mp1" --palette "$root/data/fade2.pal" \
       --render 272 --output "$scratch/render.png"
# No time stamps, so that the same render always gives the same icon file.
convert "$scratch/render.png" -filter Lanczos -resize 256x256 -strip \
        -define png:exclude-chunks=date,time "$scratch/icon.png"
mv "$scratch/icon.png" "$out"
echo "wrote $out"
