#!/usr/bin/env python3
"""Writes the test pattern of the texture-mapping pictures in docs/SDL.md: a 24-bit BMP whose red
grows with u (left to right) and green with v (bottom to top), cut by dark lines into 8 x 8
cells, with a white cell at (u, v) = (0, 0), so a picture shows where each corner of the texture
square lands and which way u and v run.

Usage: tools/make_uv_pattern.py [output file, default docs/scenes/uvgrid.bmp]
"""
import sys

sys.dont_write_bytecode = True  # no __pycache__ left in tools/
from make_scene_texture import bmp  # noqa: E402  (the BMP writer of the scenes' texture)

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


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "docs/scenes/uvgrid.bmp"
    with open(out, "wb") as f:
        f.write(bmp(SIZE, colour))


if __name__ == "__main__":
    main()
