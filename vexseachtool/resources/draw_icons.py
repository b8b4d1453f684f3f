#!/usr/bin/env python3
"""Draws the program's icons as PNG files into Logo/ (run by hand; the PNGs are kept).

Each icon is a few geometric shapes, anti-aliased by sampling every pixel 4 x 4 times.
Only the standard library is used, so the drawing can be redone anywhere.
"""
import math
import os
import struct
import zlib

SAMPLES = 4


def png(path, width, height, pixel):
    """Writes an RGBA PNG; pixel(x, y) gives (r, g, b, a) of the pixel centred at (x, y)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x + 0.5, y + 0.5))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        out.write(chunk(b"IEND", b""))


def coverage(inside, x, y):
    """Share of the pixel centred at (x, y) for which inside(px, py) holds."""
    hits = 0
    for i in range(SAMPLES):
        for j in range(SAMPLES):
            if inside(x - 0.5 + (i + 0.5) / SAMPLES, y - 0.5 + (j + 0.5) / SAMPLES):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def in_triangle(px, py, a, b, c):
    def side(p, q, r):
        return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])
    d1, d2, d3 = side((px, py), a, b), side((px, py), b, c), side((px, py), c, a)
    return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))


def layered(layers):
    """A pixel function painting (colour, inside) layers from bottom to top."""
    def pixel(x, y):
        r = g = b = a = 0.0
        for (cr, cg, cb), inside in layers:
            k = coverage(inside, x, y)
            if k == 0:
                continue
            na = k + a * (1 - k)
            r = (cr * k + r * a * (1 - k)) / na
            g = (cg * k + g * a * (1 - k)) / na
            b = (cb * k + b * a * (1 - k)) / na
            a = na
        return (round(r), round(g), round(b), round(a * 255))
    return pixel


WHITE = (255, 255, 255)
GREEN = (54, 171, 76)
GREY = (180, 180, 180)


def close_icon():
    """24 x 24: a white cross inside a thin white ring, for the green title band."""
    c = 12.0
    cross = lambda x, y: (segment_distance(x, y, 8, 8, 16, 16) <= 1.1 or
                          segment_distance(x, y, 16, 8, 8, 16) <= 1.1)
    ring = lambda x, y: abs(math.hypot(x - c, y - c) - 10.0) <= 0.9
    return layered([(WHITE, ring), (WHITE, cross)])


def restart_icon():
    """54 x 61: a green disc with a white circular arrow (the program's emblem)."""
    cx, cy = 27.0, 30.5
    disc = lambda x, y: math.hypot(x - cx, y - cy) <= 25.0

    def arc(x, y):
        if abs(math.hypot(x - cx, y - cy) - 13.0) > 2.2:
            return False
        angle = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return not (285 <= angle <= 335)  # the gap where the arrow head sits

    tip = (cx + 13.0 * math.cos(math.radians(285)), cy + 13.0 * math.sin(math.radians(285)))
    head = lambda x, y: in_triangle(x, y, (tip[0] - 6.5, tip[1] - 5.0), (tip[0] + 3.5, tip[1] - 8.0),
                                    (tip[0] + 1.0, tip[1] + 5.5))
    return layered([(GREEN, disc), (WHITE, arc), (WHITE, head)])


def radio_unchecked_icon():
    """24 x 24: the empty choice of an Open/Close pair, a grey ring on a white disc."""
    c = 12.0
    disc = lambda x, y: math.hypot(x - c, y - c) <= 8.5
    ring = lambda x, y: abs(math.hypot(x - c, y - c) - 8.0) <= 0.8
    return layered([(WHITE, disc), (GREY, ring)])


def radio_checked_icon():
    """24 x 24: the chosen one, a green ring around a green dot on a white disc."""
    c = 12.0
    disc = lambda x, y: math.hypot(x - c, y - c) <= 8.5
    ring = lambda x, y: abs(math.hypot(x - c, y - c) - 8.0) <= 0.9
    dot = lambda x, y: math.hypot(x - c, y - c) <= 4.0
    return layered([(WHITE, disc), (GREEN, ring), (GREEN, dot)])


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Logo")
    os.makedirs(out, exist_ok=True)
    png(os.path.join(out, "Close.png"), 24, 24, close_icon())
    png(os.path.join(out, "restart.png"), 54, 61, restart_icon())
    png(os.path.join(out, "Unchecked_Close.png"), 24, 24, radio_unchecked_icon())
    png(os.path.join(out, "Checked_Open.png"), 24, 24, radio_checked_icon())


if __name__ == "__main__":
    main()
