#!/usr/bin/env python3
"""Draws the window icon: a database drum in the brand tint on a cream tile,
256 x 256, anti-aliased from distance fields. Writes the raw 8-bit RGBA
pixels (row by row, not premultiplied) and the same picture as a PNG.

usage: make_icon.py <out.rgba> <out.png>
"""
import math
import struct
import sys
import zlib

SIZE = 256
CREAM = (0xF7, 0xF3, 0xEA)
TINT = (0x3F, 0x6F, 0x5A)
GOLD = (0xE8, 0xD3, 0xA3)

CX = 128.0
RX, RY = 66.0, 22.0
TOP, BOTTOM = 78.0, 184.0
BANDS = (113.0, 149.0)
STROKE = 11.0


def coverage(distance):
    """Area of a pixel covered by a shape whose edge is `distance` away."""
    return min(1.0, max(0.0, 0.5 - distance))


def rounded_square(x, y, inset, radius):
    half = SIZE / 2 - inset
    qx = abs(x - SIZE / 2) - (half - radius)
    qy = abs(y - SIZE / 2) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def ellipse(x, y, cy):
    """Signed distance to the ellipse outline, to first order."""
    dx, dy = x - CX, y - cy
    f = (dx / RX) ** 2 + (dy / RY) ** 2 - 1.0
    gx, gy = 2 * dx / RX**2, 2 * dy / RY**2
    return f / max(math.hypot(gx, gy), 1e-6)


def lower_arc(x, y, cy):
    """Distance to the front half of an ellipse outline."""
    if y >= cy:
        return abs(ellipse(x, y, cy))
    return min(math.hypot(x - (CX - RX), y - cy), math.hypot(x - (CX + RX), y - cy))


def side(x, y, sx):
    cy = min(max(y, TOP), BOTTOM)
    return math.hypot(x - sx, y - cy)


def mix(a, b, t):
    return tuple(round(p + (q - p) * t) for p, q in zip(a, b))


def pixel(px, py):
    x, y = px + 0.5, py + 0.5
    tile = coverage(rounded_square(x, y, 10.0, 54.0))
    if tile == 0.0:
        return (0, 0, 0, 0)
    rim = coverage(abs(rounded_square(x, y, 13.0, 51.0)) - 2.0)
    color = mix(CREAM, GOLD, rim)
    lid = coverage(ellipse(x, y, TOP))
    color = mix(color, mix(CREAM, TINT, 0.22), lid)
    line = min(
        abs(ellipse(x, y, TOP)),
        lower_arc(x, y, BOTTOM),
        *(lower_arc(x, y, band) for band in BANDS),
        side(x, y, CX - RX),
        side(x, y, CX + RX),
    )
    color = mix(color, TINT, coverage(line - STROKE / 2))
    return (*color, round(255 * tile))


def png(width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    rows = b"".join(b"\x00" + rgba[r * width * 4:(r + 1) * width * 4] for r in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    rgba = bytes(v for py in range(SIZE) for px in range(SIZE) for v in pixel(px, py))
    with open(sys.argv[1], "wb") as out:
        out.write(rgba)
    with open(sys.argv[2], "wb") as out:
        out.write(png(SIZE, SIZE, rgba))


if __name__ == "__main__":
    main()
