#!/usr/bin/env bash
# End to end: the real program on Xvfb, started with a real click on
# Start/Stop, sweeps: after about a second the display shows the pulse ring
# in its palette colour inside the overlay's axes, and nothing lit beyond it.
#   e2e_sweep.sh <tarnscope executable> <data folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb_session.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

launch_program "$1" "$2" || fail "the program's window did not appear"
cd "$work"
check() { python3 "$here/display_check.py" "$1" 8 $(( menu + 8 )) fade2.pal "${@:2}"; }

import -window "$wid" -depth 8 before.ppm || fail "no screenshot"
check before.ppm dark || fail "the display is not dark before the sweep starts"

click_start_stop
sleep 1
import -window "$wid" -depth 8 running.ppm || fail "no screenshot"
check running.ppm overlay ring || fail "the running display does not show the sweep"
[ -n "${KEEP_SHOTS:-}" ] && cp running.ppm "$KEEP_SHOTS"

exit_by_menu || fail "File > Exit did not end the program with exit code 0"
cd / && rm -rf "$work"
echo "PASS"
