#!/usr/bin/env bash
# End to end: the real program on Xvfb shows its one window as a person
# should see it (a screenshot: the dark 400 x 400 display at (8, 8) of the
# client area, the button at (200, 440)), and File > Exit, chosen with real
# key presses, ends it with exit code 0.
#   e2e_window_and_exit.sh <tarnscope executable> <data folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb_session.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

launch_program "$1" "$2" || fail "no window titled Tarnscope"
# The main window is the program's one top-level window: an error box or any
# other window beside it fails the run instead of standing in for it.
windows=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | sort -u)
[ "$(echo "$windows" | grep -c .)" -eq 1 ] || fail "the program shows more than one window: $windows"
[ "$windows" = "$wid" ] || fail "the window titled Tarnscope is not the program's window"
echo "window $wid: ${WIDTH}x${HEIGHT} at ${X},${Y}"
[ "$WIDTH" -eq 420 ] || fail "width $WIDTH, expected 420"
# The client area is 420 x 471; the menu bar sits above it.
[ "$HEIGHT" -gt 471 ] && [ "$HEIGHT" -lt 520 ] || fail "height $HEIGHT, expected 471 plus a menu bar"
top=$menu  # the client area's first row in the window

# What a person sees: a screenshot of the window, once it has painted (a
# loaded machine may take a while; after 10 s the checks below say what is
# wrong with the last one).
shot="$work/window.png"
# colour X Y: the screenshot's colour at (X, Y) of the client area, as "r,g,b".
colour() {
    convert "$shot" -format "%[fx:int(255*p{$1,$(($2 + top))}.r)],%[fx:int(255*p{$1,$(($2 + top))}.g)],%[fx:int(255*p{$1,$(($2 + top))}.b)]" info:
}
# The palette's dark colour: code 0 of fade2.pal, its first three bytes.
dark=$(od -An -tu1 -N3 "$work/fade2.pal" | awk '{print $1 "," $2 "," $3}')
display_colours() {
    convert "$shot" -crop "400x400+8+$((top + 8))" +repage -unique-colors txt:- | grep -c '^[0-9]'
}
for attempt in $(seq 1 20); do
    import -window "$wid" "$shot" || fail "no screenshot"
    [ "$(display_colours)" -eq 1 ] && [ "$(colour 8 8)" = "$dark" ] && break
    sleep 0.5
done
# The display area: 400 x 400 at (8, 8), every pixel the dark colour...
display=$(display_colours)
[ "$display" -eq 1 ] || fail "the display area shows $display colours, expected one"
[ "$(colour 8 8)" = "$dark" ] && [ "$(colour 407 407)" = "$dark" ] ||
    fail "the display area is $(colour 8 8), expected the palette's dark colour $dark"
# ... and not one pixel more on any side.
for at in "7 200" "408 200" "200 7" "200 408"; do
    [ "$(colour $at)" != "$dark" ] || fail "the display area reaches past its edge at ($at)"
done
# The button: in the band below the display, the only thing drawn is the
# 75 x 25 button at (200, 440).
background=$(colour 4 420)
band=$(convert "$shot" -crop "420x$((471 - 412))+0+$((top + 412))" +repage \
       -bordercolor "rgb($background)" -border 1 -format '%@' info:)
# The band starts at client row 412 and the border adds a pixel on each side,
# so the button at (200, 440) lies at (201, 29) of it.
echo "drawn in the band below the display: $band"
[ "$band" = "75x25+201+29" ] || fail "the band shows $band drawn, expected the button alone: 75x25+201+29"

exit_by_menu || fail "File > Exit did not end the program with exit code 0"
cd / && rm -rf "$work"
echo "PASS"
