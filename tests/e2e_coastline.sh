#!/usr/bin/env bash
# End to end: the real program on Xvfb with the shipped map. Before the sweep
# the display shows no coast; once Start/Stop, clicked for real, has run a
# whole sweep, the display area shows the coastline class's colours along the
# coasts of the map.
#   e2e_coastline.sh <tarnscope executable> <data folder>
set -u
. "$(cd "$(dirname "$0")" && pwd)/xvfb_session.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$2/e0.mp1" ] || fail "no map in $2"
launch_program "$1" "$2" || fail "the program's window did not appear"

# Colours of the coastline class (codes 225 to 255, lit) that no other code has.
od -An -v -tu1 -w4 "$work/fade2.pal" | awk '
    { c = $1 "," $2 "," $3; if (NR - 1 >= 225) coast[c] = 1; else other[c] = 1 }
    END { for (c in coast) if (!(c in other)) print c }' > "$work/coast-colours"
[ -s "$work/coast-colours" ] || fail "no colour of its own for the coastline class"

# Every 20th map point that the sweep reaches (within radius 180 of the
# centre), as display rows and columns (row 0 at the top).
awk 'NR > 2000 && NF >= 2 && ++n % 20 == 0 {
        x = int($2 * 4.8 + 100); y = int($1 * 7.2 - 170)
        if ((x - 200) ^ 2 + (y - 200) ^ 2 < 180 ^ 2) print x, 399 - y
    }' "$work/e0.mp1" > "$work/coast-points"
[ "$(wc -l < "$work/coast-points")" -ge 50 ] || fail "too few map points to check"

# Prints how many of the map points show a coastline colour at or next to
# their pixel in the display area (at 8, 8 in the client area), and of how many.
coast_seen() {
    import -window "$wid" "$work/shot.png" || return 1
    convert "$work/shot.png" -crop "400x400+8+$(( menu + 8 ))" +repage -depth 8 txt:- |
    awk -v colours="$work/coast-colours" -v points="$work/coast-points" '
        BEGIN { while ((getline c < colours) > 0) coast[c] = 1 }
        NR > 1 {
            split($1, xy, /[,:]/); rgb = $2; gsub(/[()]/, "", rgb)
            if (rgb in coast) lit[xy[1] "," xy[2]] = 1
        }
        END {
            while ((getline line < points) > 0) {
                split(line, p, " "); total++
                for (dx = -1; dx <= 1; dx++) for (dy = -1; dy <= 1; dy++)
                    if ((p[1] + dx) "," (p[2] + dy) in lit) { seen++; dx = dy = 2 }
            }
            print seen + 0, total
        }'
}

read -r seen total < <(coast_seen) || fail "no screenshot"
echo "before the sweep: $seen of $total coast points show the coastline"
[ "$seen" -le $(( total / 20 )) ] || fail "the coast shows before any sweep"

click_start_stop
# One sweep is 181 ticks of 10 ms; a loaded machine may take longer.
sleep 3
passed=""
for attempt in 1 2 3 4 5 6 7 8; do
    read -r seen total < <(coast_seen) || fail "no screenshot"
    echo "after the sweep (look $attempt): $seen of $total coast points show the coastline"
    if [ "$seen" -ge $(( total * 85 / 100 )) ]; then
        passed=1
        break
    fi
    sleep 2
done
[ -n "$passed" ] || fail "the coastline does not show along the coasts after a sweep"

exit_by_menu || fail "File > Exit did not end the program with exit code 0"
rm -rf "$work"
echo "PASS"
