#!/usr/bin/env python3
"""Draws Korimba's icon: a numbered list on a blue tile.

Writes korimba.svg and the 16 and 32 pixel PNGs from the same shapes, so the
pictures always agree. Needs nothing beyond Python's standard library:
    python3 data/icons/make_icons.py
"""
import os
import struct
import zlib

# Shapes on a 32 x 32 canvas: (x, y, width, height, corner radius, colour).
TILE = (2, 2, 28, 28, 5, (0x2F, 0x6F, 0xB5))
BARS = [(6, y, 13, 4, 1, (0xFF, 0xFF, 0xFF)) for y in (8, 14, 20)]
BADGES = [(21, y, 5, 4, 1, (0xFF, 0xC8, 0x3D)) for y in (8, 14, 20)]
SHAPES = [TILE] + BARS + BADGES


def inside(shape, px, py):
    x, y, w, h, r, _ = shape
    if px < x or px > x + w or py < y or py > y + h:
        return False
    cx = min(max(px, x + r), x + w - r)
    cy = min(max(py, y + r), y + h - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def render(size, samples=4):
    scale = 32.0 / size
    rows = []
    for j in range(size):
        row = bytearray()
        for i in range(size):
            acc = [0, 0, 0, 0]
            for sj in range(samples):
                for si in range(samples):
                    px = (i + (si + 0.5) / samples) * scale
                    py = (j + (sj + 0.5) / samples) * scale
                    colour = None
                    for shape in SHAPES:
                        if inside(shape, px, py):
                            colour = shape[5]
                    if colour is not None:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 255
            n = samples * samples
            alpha = acc[3] // n
            if alpha:
                covered = acc[3] // 255
                row += bytes([acc[0] // covered, acc[1] // covered, acc[2] // covered, alpha])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    height = len(rows)
    width = len(rows[0]) // 4

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + r for r in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_svg(path):
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">']
    for x, y, w, h, r, c in SHAPES:
        parts.append(
            '  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="#%02X%02X%02X"/>'
            % (x, y, w, h, r, c[0], c[1], c[2])
        )
    parts.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_svg(os.path.join(here, "korimba.svg"))
    for size in (16, 32):
        write_png(os.path.join(here, "korimba-%d.png" % size), render(size))
