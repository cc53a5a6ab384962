#!/usr/bin/env bash
# Makes docs/sweep.png, the README's picture: the real program on Xvfb,
# started with a click on Start/Stop and photographed mid-sweep.
#   tools/make_screenshot.sh [seconds of sweep, default 2.5]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-2.5}
cd "$root"
. tools/install-deps.sh
install_missing_packages
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTARNSCOPE_BENCH=OFF -DTARNSCOPE_FUZZ=OFF >/dev/null
cmake --build build-release --target tarnscope >/dev/null
exe=$(find build-release -name tarnscope -type f -perm -u+x | head -n 1)

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$(mktemp -d)
    chmod 700 "$XDG_RUNTIME_DIR"
fi
. tests/xvfb_session.sh
launch_program "$root/$exe" data
click_start_stop
sleep "$seconds"
import -window "$wid" -depth 8 "$root/docs/sweep.png"
rm -rf "$work"
echo "docs/sweep.png"
