#!/usr/bin/env python3
"""Writes the test pattern of the texture-mapping pictures in docs/SDL.md: a 24-bit BMP whose red
grows with u (left to right) and green with v (bottom to top), cut by dark lines into 8 x 8
cells, with a white cell at (u, v) = (0, 0), so a picture shows where each corner of the texture
square lands and which way u and v run.

Usage: tools/make_uv_pattern.py [output file, default docs/scenes/uvgrid.bmp]
"""
import struct
import sys

SIZE = 128
CELLS = 8


def colour(x, y):
    """The pixel at column x and row y (row 0 at the bottom, as BMP files store it: v = 0)."""
    u, v = (x + 0.5) / SIZE, (y + 0.5) / SIZE
    cell = SIZE // CELLS
    if x % cell in (0, cell - 1) or y % cell in (0, cell - 1):
        return (25, 25, 30)
    if x < cell and y < cell:
        return (255, 255, 255)
    return (int(40 + 210 * u), int(40 + 210 * v), 70)


def bmp():
    row_bytes = (3 * SIZE + 3) // 4 * 4
    data = b""
    for y in range(SIZE):
        row = b"".join(bytes(reversed(colour(x, y))) for x in range(SIZE))  # stored as B, G, R
        data += row + b"\0" * (row_bytes - 3 * SIZE)
    header = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "docs/scenes/uvgrid.bmp"
    with open(out, "wb") as f:
        f.write(bmp())


if __name__ == "__main__":
    main()
