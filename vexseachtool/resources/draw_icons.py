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
DARK_GREEN = (48, 153, 67)


def close_icon_layers():
    """A white cross inside a thin white ring, centred in 24 x 24."""
    c = 12.0
    cross = lambda x, y: (segment_distance(x, y, 8, 8, 16, 16) <= 1.1 or
                          segment_distance(x, y, 16, 8, 8, 16) <= 1.1)
    ring = lambda x, y: abs(math.hypot(x - c, y - c) - 10.0) <= 0.9
    return [(WHITE, ring), (WHITE, cross)]


def close_icon():
    """24 x 24: the close button of the green title band."""
    return layered(close_icon_layers())


def close_pressed_icon():
    """24 x 24: the close icon on a darker green disc, while the button is held down."""
    c = 12.0
    disc = lambda x, y: math.hypot(x - c, y - c) <= 10.5
    return layered([(DARK_GREEN, disc)] + close_icon_layers())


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


BORDER_GREY = (190, 190, 190)  # the tables' header borders
DARK = (88, 102, 126)


def rounded_rect(x0, y0, x1, y1, radius):
    """inside() of the rectangle (x0, y0)-(x1, y1) with corners rounded by radius."""
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return math.hypot(x - cx, y - cy) <= radius
    return inside


def check_icon():
    """20 x 20: a green box with a white tick (a checked row or check-all box)."""
    box = rounded_rect(2, 2, 18, 18, 3)
    tick = lambda x, y: (segment_distance(x, y, 5.5, 10.5, 8.5, 13.5) <= 1.3 or
                         segment_distance(x, y, 8.5, 13.5, 14.5, 6.5) <= 1.3)
    return layered([(GREEN, box), (WHITE, tick)])


def uncheck_icon():
    """20 x 20: a white box with a grey border (an unchecked row)."""
    outer = rounded_rect(2, 2, 18, 18, 3)
    inner = rounded_rect(3.2, 3.2, 16.8, 16.8, 2)
    return layered([(BORDER_GREY, outer), (WHITE, inner)])


def sort_arrow_icon(up):
    """20 x 20: a dark triangle pointing up (ascending) or down (descending)."""
    if up:
        a, b, c = (10, 6), (4.5, 14), (15.5, 14)
    else:
        a, b, c = (10, 14), (4.5, 6), (15.5, 6)
    return layered([(DARK, lambda x, y: in_triangle(x, y, a, b, c))])


def preview_icon():
    """33 x 27: a green rounded frame holding a white play triangle (live preview)."""
    frame = rounded_rect(4, 4, 29, 23, 4)
    play = lambda x, y: in_triangle(x, y, (13, 8.5), (13, 18.5), (21.5, 13.5))
    return layered([(GREEN, frame), (WHITE, play)])


def p2p_code_icon():
    """20 x 20: a small QR-like code: three finder squares and a few modules, in green."""
    def finder(x0, y0):
        ring = lambda x, y: (x0 <= x <= x0 + 6 and y0 <= y <= y0 + 6 and
                             not (x0 + 1 <= x <= x0 + 5 and y0 + 1 <= y <= y0 + 5))
        eye = lambda x, y: x0 + 2 <= x <= x0 + 4 and y0 + 2 <= y <= y0 + 4
        return lambda x, y: ring(x, y) or eye(x, y)
    modules = [(9, 1), (9, 5), (1, 9), (5, 9), (9, 9), (13, 9), (11, 11), (15, 11), (9, 13), (13, 13),
               (17, 13), (11, 15), (15, 15), (9, 17), (13, 17), (17, 17)]
    dots = lambda x, y: any(mx <= x <= mx + 2 and my <= y <= my + 2 for mx, my in modules)
    code = lambda x, y: finder(1, 1)(x, y) or finder(13, 1)(x, y) or finder(1, 13)(x, y) or dots(x, y)
    return layered([(WHITE, rounded_rect(0, 0, 20, 20, 2)), (GREEN, code)])


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Logo")
    os.makedirs(out, exist_ok=True)
    png(os.path.join(out, "Close.png"), 24, 24, close_icon())
    png(os.path.join(out, "close_normal.png"), 24, 24, close_icon())
    png(os.path.join(out, "close_press.png"), 24, 24, close_pressed_icon())
    png(os.path.join(out, "restart.png"), 54, 61, restart_icon())
    png(os.path.join(out, "Unchecked_Close.png"), 24, 24, radio_unchecked_icon())
    png(os.path.join(out, "Checked_Open.png"), 24, 24, radio_checked_icon())


    png(os.path.join(out, "Check.png"), 20, 20, check_icon())
    png(os.path.join(out, "unCheck.png"), 20, 20, uncheck_icon())
    png(os.path.join(out, "TreeUp.png"), 20, 20, sort_arrow_icon(True))
    png(os.path.join(out, "TreeDown.png"), 20, 20, sort_arrow_icon(False))
    png(os.path.join(out, "preview.png"), 33, 27, preview_icon())
    png(os.path.join(out, "P2PCode.PNG"), 20, 20, p2p_code_icon())


if __name__ == "__main__":
    main()
