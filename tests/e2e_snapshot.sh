#!/usr/bin/env bash
# End to end: the real program on Xvfb with real input. Start/Stop starts the
# sweep; after about two seconds Start/Stop stops it; the offer is answered
# Yes with the keyboard and a name typed into the save dialog. The file must
# exist, decode to 400 x 400 colour and match the display area on the screen
# up to JPEG loss. File > Exit then ends the program with exit code 0.
#   e2e_snapshot.sh <tarnscope executable> <data folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb_session.sh"
. "$here/snapshot_flow.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

launch_program "$(realpath "$1")" "$(realpath "$2")" || fail "the program's window did not appear"

click_start_stop
sleep 2
click_start_stop
# No ".jpg" in the name: the program adds it.
save_snapshot snap || fail "could not save through the dialogs"
# The file appears whole (it is renamed into place) once the dialog has closed.
for i in $(seq 1 50); do
    [ -f "$work/snap.jpg" ] && break
    sleep 0.1
done
[ -f "$work/snap.jpg" ] || fail "no snap.jpg in the working folder: $(ls -A "$work")"
[ "$(ls -A "$work" | grep -c '\.tmp$')" -eq 0 ] || fail "a temporary file was left"

info=$(identify -format '%m %w %h %[channels]' "$work/snap.jpg") || fail "snap.jpg does not decode"
echo "snapshot: $info"
[ "$info" = "JPEG 400 400 srgb" ] || fail "expected a 400 x 400 colour JPEG, got $info"

# The sweep is stopped, so the screen still shows the frame that was saved.
sleep 0.5
display_screenshot "$work/display.png" || fail "no screenshot"
colours=$(identify -format '%k' "$work/display.png")
[ "$colours" -ge 3 ] || fail "the display shows $colours colours: the sweep did not draw"
# Peak signal to noise ratio: the saved frame is about 38 dB from the screen;
# the same frame upside down, or the bare background, about 27 and 24.
psnr=$(compare -metric PSNR "$work/display.png" "$work/snap.jpg" null: 2>&1)
echo "snapshot against the screen: $psnr dB"
awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 >= 32) }' || fail "the snapshot differs from the screen ($psnr dB)"

exit_by_menu || fail "File > Exit did not end the program with exit code 0"
[ -n "${KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"
echo "PASS"
