#!/usr/bin/env python3
"""Writes the game's placeholder textures to content/textures as small PNG files.

Patterns only, so nothing has to be downloaded. Run it again after changing the table;
the output is the same every time.
"""
import os
import struct
import zlib


def checker(size, cell, a, b):
    return [[a if ((x // cell) + (y // cell)) % 2 == 0 else b for x in range(size)]
            for y in range(size)]


def stripes(size, period, width, base, line):
    return [[line if (y % period) < width else base for _ in range(size)] for y in range(size)]


# name: rows of (r, g, b, a) pixels
TEXTURES = {
    "grid": checker(64, 8, (200, 200, 200, 255), (120, 120, 120, 255)),
    "road_lines": stripes(64, 32, 4, (60, 60, 64, 255), (230, 220, 120, 255)),
    "windows": checker(64, 16, (90, 110, 140, 255), (180, 180, 170, 255)),
}


def png(rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "content", "textures")
    os.makedirs(out, exist_ok=True)
    for name, rows in TEXTURES.items():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(png(rows))


if __name__ == "__main__":
    main()
