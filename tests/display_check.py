#!/usr/bin/env python3
"""Checks the display area of a window screenshot against the palette.

    display_check.py SHOT.ppm LEFT TOP PALETTE CHECK...

SHOT.ppm is a binary PPM of the window; (LEFT, TOP) is where the 400 x 400
display area starts in it. Each CHECK names what a person should see:

  dark       the whole display is the palette's dark colour (code 0)
  overlay    the axis pieces on row and column 200 show the overlay colour
  ring       a pulse ring is on the display: its colour lies in one narrow
             band around the centre, and beyond the band is only dark screen
             and overlay
  class=N:MIN  at least MIN pixels of the display show a colour of class N

Prints what it found; exits 1 on the first failed check.
"""
import math
import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", "expected a binary 8-bit PPM"
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


def main():
    shot, left, top, palette_file, *checks = sys.argv[1:]
    left, top = int(left), int(top)
    width, height, pixels = read_ppm(shot)
    with open(palette_file, "rb") as f:
        raw = f.read(1024)
    colour = [tuple(raw[4 * c:4 * c + 3]) for c in range(256)]

    def at(x, y):
        """Colour shown at display pixel (x, y), y counted up from the bottom."""
        px, py = left + x, top + 399 - y
        assert 0 <= px < width and 0 <= py < height, "display area outside the shot"
        i = 3 * (py * width + px)
        return tuple(pixels[i:i + 3])

    def fail(message):
        print("FAIL:", message)
        sys.exit(1)

    dark, overlay, pulse = colour[0], colour[76], colour[112]
    for check in checks:
        if check == "dark":
            odd = [(x, y) for y in range(400) for x in range(400) if at(x, y) != dark]
            if odd:
                fail(f"{len(odd)} display pixels are not dark, first {odd[0]}: {at(*odd[0])}")
            print("dark: all 400 x 400 display pixels dark")
        elif check == "overlay":
            pieces = list(range(5, 186)) + list(range(215, 396))
            for i in pieces:
                if at(i, 200) != overlay or at(200, i) != overlay:
                    fail(f"axis pixel {i} on row or column 200 is not the overlay colour")
            print(f"overlay: {2 * len(pieces)} axis pixels in the overlay colour {overlay}")
        elif check == "ring":
            dist = [math.hypot(x - 200, y - 200)
                    for y in range(400) for x in range(400) if at(x, y) == pulse]
            if len(dist) < 100:
                fail(f"only {len(dist)} pixels in the pulse ring's colour {pulse}")
            inner, outer = min(dist), max(dist)
            if outer - inner > 14:
                fail(f"pulse colour spread from radius {inner:.1f} to {outer:.1f}, not one ring")
            beyond = [(x, y) for y in range(400) for x in range(400)
                      if math.hypot(x - 200, y - 200) > outer + 2
                      and at(x, y) not in (dark, overlay)]
            if beyond:
                fail(f"{len(beyond)} lit pixels beyond the ring, first {beyond[0]}: {at(*beyond[0])}")
            print(f"ring: {len(dist)} pixels in the pulse colour between radius "
                  f"{inner:.1f} and {outer:.1f}; beyond it only dark screen and overlay")
        elif check.startswith("class="):
            cls, minimum = (int(v) for v in check[6:].split(":"))
            lit = {colour[cls * 32 + b] for b in range(1, 32)} - {dark}
            count = sum(1 for y in range(400) for x in range(400) if at(x, y) in lit)
            if count < minimum:
                fail(f"{count} pixels of class {cls}, expected at least {minimum}")
            print(f"class {cls}: {count} pixels")
        else:
            fail(f"unknown check {check}")


if __name__ == "__main__":
    main()
