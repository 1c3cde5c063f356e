#!/usr/bin/env python3
"""Writes the many-object benchmark scene: a grid of small spheres on a floor under two lights,
with a few mirror balls among them, so that shading is dominated by finding the nearest of
thousands of objects and by shadow feelers that cross the grid.

Usage: tools/make_bench_grid.py [columns rows] > bench/scenes/grid.sdl   (default 64 48)
"""
import sys

COLOURS = [(0.8, 0.25, 0.2), (0.25, 0.7, 0.25), (0.25, 0.35, 0.8),
           (0.8, 0.75, 0.25), (0.7, 0.3, 0.7), (0.3, 0.75, 0.75)]


def main():
    cols, rows = (int(sys.argv[1]), int(sys.argv[2])) if len(sys.argv) == 3 else (64, 48)
    out = sys.stdout.write
    out(f"! Benchmark: {cols * rows} spheres in a {cols} x {rows} grid on a floor, two lights with\n"
        "! shadows, a row of mirror balls. Written by tools/make_bench_grid.py.\n"
        "! sdlrender grid.sdl --width 320 --height 240 --block 1\n")
    out(f"EYEPOINT 0 14 {rows / 2 + 10}\nVIEWPOINT 0 0 {rows / 24}\nVIEWANGLE 50\n")
    out("BACKGROUND 0.15 0.2 0.35\nGLOBALAMBIENT 0.15 0.15 0.15\n")
    out(f"LIGHT {cols / 4} 14 {rows / 4} 0.7 0.7 0.7\n")
    out(f"LIGHT {-cols / 3} 9 {-rows / 5} 0.45 0.45 0.5\n\n")
    out(f"PUSH TRANSLATE 0 -0.3 0 SCALE {cols / 2 + 2} 0.05 {rows / 2 + 2}\n"
        "DIFFUSE 0.7 0.7 0.65 CUBE\nPOP\n\n")
    out("! Spheres of radius 0.25, one unit apart: a translation of 4 in their scaled frame.\n")
    out("DEF ball { SPHERE }\n")
    for r in range(rows):
        out("DEFAULTMATERIALS\n")
        if r % 12 == 5:
            out("DIFFUSE 0.05 0.05 0.05 SPECULAR 0.8 0.8 0.8 SPECULAREXPONENT 80 REFLECTIVITY 0.8\n")
        else:
            c = COLOURS[r % len(COLOURS)]
            out(f"DIFFUSE {c[0]} {c[1]} {c[2]} SPECULAR 0.4 0.4 0.4 SPECULAREXPONENT 30\n")
        z = r - (rows - 1) / 2
        out(f"PUSH TRANSLATE {-(cols - 1) / 2} 0 {z} SCALE 0.25 0.25 0.25\n")
        out(" ".join(["USE ball"] + ["TRANSLATE 4 0 0 USE ball"] * (cols - 1)))
        out("\nPOP\n")


main()
