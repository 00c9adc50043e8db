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


def plate(width, height, ground, border, band):
    """A licence plate: its ground framed by a border, a coloured band on the left."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            edge = x < 4 or y < 4 or x >= width - 4 or y >= height - 4
            row.append(border if edge else band if x < width // 8 else ground)
        rows.append(row)
    return rows


def rust(size, seed):
    """Brown patches whose alpha says where the paint shows through (alpha 0)."""
    state = seed
    def rand():
        nonlocal state
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        return state / 0x7FFFFFFF
    spots = [(rand() * size, rand() * size, 3 + rand() * size / 5) for _ in range(14)]
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            cover = 0.0
            for sx, sy, r in spots:
                d = ((x - sx) ** 2 + (y - sy) ** 2) ** 0.5
                cover = max(cover, 1 - d / r)
            shade = int(70 + 50 * ((x * 7 + y * 13) % 5) / 4)
            alpha = int(255 * min(1.0, cover * 1.6)) if cover > 0 else 0
            row.append((shade + 40, shade // 2 + 10, 20, alpha))
        rows.append(row)
    return rows


def livery(size, base, stripe, width):
    """Two racing stripes down the middle over the base colour."""
    mid = size // 2
    return [[stripe if abs(x - mid) < width and abs(x - mid) > width // 3 else base
             for x in range(size)] for y in range(size)]


def falloff(size):
    """A round glow: alpha 1 at the centre, 0 at the rim."""
    c = (size - 1) / 2
    return [[(255, 255, 255, int(255 * max(0.0, 1 - (((x - c) ** 2 + (y - c) ** 2) ** 0.5) / c)))
             for x in range(size)] for y in range(size)]


def band(width, height, colour, top):
    """A windshield decal: a band of colour across the top, the rest clear."""
    return [[colour if y < top else (0, 0, 0, 0) for _ in range(width)] for y in range(height)]


def palette(cell, colours):
    """The paint shop's swatches in a row, one cell each."""
    return [[colours[x // cell] for x in range(cell * len(colours))] for _ in range(cell)]


CLEAR = (0, 0, 0, 0)
PAINTS = [(200, 30, 30, 255), (30, 60, 200, 255), (40, 160, 60, 255), (240, 200, 40, 255),
          (240, 240, 240, 255), (20, 20, 24, 255), (150, 150, 160, 255), (130, 40, 170, 255)]

# name: rows of (r, g, b, a) pixels
TEXTURES = {
    "grid": checker(64, 8, (200, 200, 200, 255), (120, 120, 120, 255)),
    "road_lines": stripes(64, 32, 4, (60, 60, 64, 255), (230, 220, 120, 255)),
    "windows": checker(64, 16, (90, 110, 140, 255), (180, 180, 170, 255)),
    # The garage: plates, rust, liveries, the neon's falloff, windshield decals, swatches.
    "GaragePlate0": plate(128, 64, (245, 245, 240, 255), (20, 20, 20, 255), (30, 60, 180, 255)),
    "GaragePlate1": plate(128, 64, (250, 210, 40, 255), (20, 20, 20, 255), (30, 60, 180, 255)),
    "GaragePlate2": plate(128, 64, (240, 240, 240, 255), (180, 20, 20, 255), (180, 20, 20, 255)),
    "GarageRust": rust(64, 7),
    "GarageLivery0": [[(255, 255, 255, 255)] * 4 for _ in range(4)],
    "GarageLivery1": livery(64, (255, 255, 255, 255), (20, 20, 20, 255), 12),
    "GarageLivery2": livery(64, (255, 255, 255, 255), (230, 120, 20, 255), 18),
    "GarageNeonFalloff": falloff(32),
    "GarageCompleteAlpha": [[CLEAR] * 4 for _ in range(4)],
    "GarageDecal0": band(64, 64, (20, 20, 20, 200), 12),
    "GarageDecal1": band(64, 64, (30, 120, 220, 220), 16),
    "GaragePalette": palette(16, PAINTS),
    # The sticker shop's liveries beyond the first three; 4 and 5 are behind a rewarded ad.
    "GarageLivery3": livery(64, (255, 255, 255, 255), (200, 30, 30, 255), 8),
    "GarageLivery4": checker(64, 8, (255, 255, 255, 255), (30, 30, 30, 255)),
    "GarageLivery5": stripes(64, 16, 6, (255, 255, 255, 255), (40, 90, 200, 255)),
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
