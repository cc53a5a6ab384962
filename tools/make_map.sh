#!/usr/bin/env bash
# Regenerates data/e0.mp1, the coastline map, from Natural Earth's 1:10m land
# polygons (public domain) as the npm package world-atlas 2.0.2 ships them.
# Installs what it needs (the build's Debian packages, npm, the package),
# builds tools/make_map.cpp and runs it; a preview of the map drawn on the
# page is left in build/e0-preview.png.
#   tools/make_map.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/install-deps.sh
command -v npm >/dev/null || tarnscope_packages+=(npm)
install_missing_packages

source_dir=build/map-source
mkdir -p "$source_dir"
npm install --prefix "$source_dir" --no-save --no-audit --no-fund world-atlas@2.0.2

[ -f build/build.ninja ] ||
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNSCOPE_FUZZ=OFF -DTARNSCOPE_BENCH=OFF
cmake --build build --target make_map
build/tools/make_map "$source_dir/node_modules/world-atlas/land-10m.json" data/e0.mp1 build/e0-preview.png
