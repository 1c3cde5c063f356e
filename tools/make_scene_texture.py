#!/usr/bin/env python3
"""Writes the small 24-bit BMP that the example scenes use as an image texture: a tile of
warm and cool quarter circles on a cream ground, so repetitions and orientation are easy to see.

Usage: tools/make_scene_texture.py [output file, default scenes/tile.bmp]
"""
import math
import struct
import sys

SIZE = 64


def colour(x, y):
    """The pixel at column x and row y (row 0 at the bottom, as BMP files store it)."""
    u, v = (x + 0.5) / SIZE, (y + 0.5) / SIZE
    cream = (240, 226, 190)
    # Quarter circles around two opposite corners.
    if math.hypot(u, v) < 0.5:
        return (200, 70, 40) if int(math.hypot(u, v) * 10) % 2 == 0 else (230, 140, 50)
    if math.hypot(1 - u, 1 - v) < 0.5:
        return (40, 90, 170) if int(math.hypot(1 - u, 1 - v) * 10) % 2 == 0 else (80, 160, 200)
    # A dark marker in the top left corner shows which way up the image lies.
    if u < 0.2 and v > 0.8:
        return (30, 30, 30)
    return cream


def bmp(size=SIZE, pixel=colour):
    """A square 24-bit BMP of size x size pixels, pixel(x, y) giving each (R, G, B); also the
    writer of tools/make_uv_pattern.py."""
    row_bytes = (3 * size + 3) // 4 * 4
    data = b""
    for y in range(size):
        row = b"".join(bytes(reversed(pixel(x, y))) for x in range(size))  # stored as B, G, R
        data += row + b"\0" * (row_bytes - 3 * size)
    header = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "scenes/tile.bmp"
    with open(out, "wb") as f:
        f.write(bmp())


if __name__ == "__main__":
    main()
