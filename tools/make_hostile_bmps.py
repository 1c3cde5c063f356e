#!/usr/bin/env python3
"""Writes the small BMP files with lying or unsupported headers that the image tests load.

Usage: tools/make_hostile_bmps.py [output directory, default tests/data/image/hostile]
"""
import os
import struct
import sys


def header(width, height, bits=24, offset=54, file_size=None, image_size=0):
    """The 54-byte file and info header; width and height are packed as signed values."""
    if file_size is None:
        file_size = offset + image_size
    return (b"BM" + struct.pack("<IHHI", file_size & 0xFFFFFFFF, 0, 0, offset)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 0, 0, 0, 0))


def rows(width, height, pad_last=True):
    """Pixel rows of a simple gradient, each padded to a multiple of four bytes."""
    row_bytes = (3 * width + 3) // 4 * 4
    out = b""
    for y in range(height):
        row = b"".join(bytes([x * 40 % 256, y * 60 % 256, 200]) for x in range(width))
        row += b"\0" * (row_bytes - 3 * width)
        out += row
    if not pad_last:
        out = out[: len(out) - (row_bytes - 3 * width)]
    return out


FILES = {
    # Unsupported depths; an 8-bit file carries a palette (two entries here) before its pixels.
    "bits8.bmp": header(2, 2, bits=8, offset=54 + 8) + b"\0\0\0\0\xff\xff\xff\0" + b"\1" * 8,
    "bits32.bmp": header(2, 2, bits=32) + b"\x10" * 16,
    # Sizes the reader cannot honour.
    "zero-width.bmp": header(0, 2),
    "zero-height.bmp": header(2, 0),
    "negative-width.bmp": header(-3, 2) + rows(3, 2),
    "negative-height.bmp": header(3, -2) + rows(3, 2),
    # Width times height beyond any index; width times three beyond 32 bits.
    "huge-both.bmp": header(0x7FFFFFFF, 0x7FFFFFFF),
    "square-overflow.bmp": header(46341, 46341),
    # Plausible sizes whose pixel rows are missing: nothing may be allocated for them.
    "huge-width-one-row.bmp": header(0x7FFFFFFF // 4, 1) + rows(2, 1),
    "huge-height.bmp": header(1, 100000000) + rows(1, 4),
    "short-rows.bmp": header(4, 4) + rows(4, 2),
    "short-last-row.bmp": header(3, 2) + rows(3, 2)[:-4],
    "offset-beyond-end.bmp": header(2, 2, offset=4000) + rows(2, 2),
    # Shorter than the header itself.
    "short-header.bmp": header(2, 2)[:30],
    "empty.bmp": b"",
}


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "tests", "data", "image", "hostile")
    os.makedirs(out_dir, exist_ok=True)
    for name, data in FILES.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
