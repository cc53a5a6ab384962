#!/usr/bin/env python3
"""Finds things on the display area of a window screenshot.

    marker_check.py SHOT.ppm LEFT TOP PALETTE near X Y
        prints the display pixel "X Y" (y up from the bottom) of a radar
        return's colour (class 7, brightness 1 and up) nearest to (X, Y)
        within 6 pixels; exits 1 if none.
    marker_check.py SHOT.ppm LEFT TOP PALETTE markers X Y
        checks the markers set by a click on display pixel (X, Y): pixels in
        the markers' colour (code 159) lie on the circle through (X, Y) about
        the centre or on the line from the centre through it, and both are
        there; exits 1 otherwise.
    marker_check.py SHOT.ppm LEFT TOP PALETTE nomarkers
        exits 1 if any pixel shows the markers' colour.
    marker_check.py SHOT.ppm LEFT TOP PALETTE symbol X Y
        counts the pixels of the symbols' colour (code 191) within 8 pixels
        of display pixel (X, Y); exits 1 if fewer than 8.
    marker_check.py SHOT.ppm LEFT TOP PALETTE helm
        prints "HEADING BEARING RANGE": the bearing of the heading line (the
        ray from the centre with most pixels of the overlay's colour, code
        76, between 20 and 190 pixels out), and the bearing and distance in
        pixels from the centre of the middle of the radar's returns (class
        7); exits 1 when there are no returns.
"""
import math
import sys

from display_check import read_ppm


def main():
    shot, left, top, palette_file, what, *args = sys.argv[1:]
    left, top = int(left), int(top)
    width, height, pixels = read_ppm(shot)
    with open(palette_file, "rb") as f:
        raw = f.read(1024)
    colour = [tuple(raw[4 * c:4 * c + 3]) for c in range(256)]

    def at(x, y):
        i = 3 * ((top + 399 - y) * width + left + x)
        return tuple(pixels[i:i + 3])

    if what == "symbol":
        cx, cy = int(args[0]), int(args[1])
        symbol = colour[191]
        n = sum(at(x, y) == symbol for y in range(cy - 8, cy + 9) for x in range(cx - 8, cx + 9)
                if 0 <= x < 400 and 0 <= y < 400)
        print(f"{n} symbol pixels within 8 of {cx},{cy}")
        sys.exit(0 if n >= 8 else 1)
    if what == "helm":
        overlay = colour[76]
        returns = {colour[224 + b] for b in range(1, 32)}
        best = (-1, 0)
        for degrees in range(360):
            a = math.radians(degrees)
            hits = sum(at(int(round(200 + r * math.sin(a))), int(round(200 + r * math.cos(a)))) == overlay
                       for r in range(20, 191))
            best = max(best, (hits, degrees))
        lit = [(x, y) for y in range(400) for x in range(400) if at(x, y) in returns]
        if not lit:
            print("no returns on the display")
            sys.exit(1)
        mx = sum(x for x, _ in lit) / len(lit) - 200
        my = sum(y for _, y in lit) / len(lit) - 200
        print(best[1], round(math.degrees(math.atan2(mx, my)) % 360), round(math.hypot(mx, my)))
        return
    marker = colour[159]
    marked = [(x, y) for y in range(400) for x in range(400) if at(x, y) == marker]
    if what == "near":
        cx, cy = int(args[0]), int(args[1])
        target = {colour[224 + b] for b in range(1, 32)}
        best = None
        for y in range(cy - 6, cy + 7):
            for x in range(cx - 6, cx + 7):
                if 0 <= x < 400 and 0 <= y < 400 and at(x, y) in target:
                    d = math.hypot(x - cx, y - cy)
                    if best is None or d < best[0]:
                        best = (d, x, y)
        if best is None:
            print(f"no return's colour within 6 pixels of {cx},{cy}")
            sys.exit(1)
        print(best[1], best[2])
    elif what == "markers":
        px, py = int(args[0]), int(args[1])
        r = math.hypot(px - 200, py - 200)
        a = math.atan2(px - 200, py - 200)
        circle = line = 0
        for x, y in marked:
            dx, dy = x - 200, y - 200
            on_circle = abs(math.hypot(dx, dy) - r) <= 1.0
            along = dx * math.sin(a) + dy * math.cos(a)
            on_line = along >= -1 and abs(dx * math.cos(a) - dy * math.sin(a)) <= 1.0
            if not (on_circle or on_line):
                print(f"FAIL: marker pixel {x},{y} is on neither the circle of radius {r:.1f} nor the line")
                sys.exit(1)
            circle += on_circle
            line += on_line
        if circle < r or line < 60:
            print(f"FAIL: {circle} pixels on the circle of radius {r:.1f}, {line} on the line")
            sys.exit(1)
        print(f"markers: {circle} pixels on the circle of radius {r:.1f}, {line} on the bearing line")
    elif what == "nomarkers":
        if marked:
            print(f"FAIL: {len(marked)} pixels in the markers' colour, first {marked[0]}")
            sys.exit(1)
        print("no markers")
    else:
        print("unknown check", what)
        sys.exit(1)


if __name__ == "__main__":
    main()
