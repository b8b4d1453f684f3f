#!/usr/bin/env python3
"""Draws the main window's images (run by hand; the files are kept): the title-bar
buttons, the tool-bar icons in their three states, the combo arrow, check and radio
indicators, the log toggle, and the three brandings' logos as PNG and ICO files.

Shapes only, drawn with the helpers of draw_icons.py.
"""
import math
import os
import struct
import zlib

from draw_icons import GREEN, WHITE, in_triangle, layered, png, segment_distance

GREY = (140, 140, 140)
LIGHT = (187, 187, 187)
DARK = (51, 51, 51)
BLUE = (32, 96, 176)
AMBER = (230, 140, 20)


def seg(ax, ay, bx, by, width):
    return lambda x, y: segment_distance(x, y, ax, ay, bx, by) <= width / 2


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def frame(x0, y0, x1, y1, width):
    return lambda x, y: box(x0, y0, x1, y1)(x, y) and not box(x0 + width, y0 + width, x1 - width, y1 - width)(x, y)


def any_of(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


# --- title bar (24 x 24, white on the green band) ------------------------------------------

def minimise():
    return layered([(WHITE, ring(12, 12, 10, 1.8)), (WHITE, seg(7.5, 12, 16.5, 12, 2))])


def maximise():  # shown while the window is maximised: two stacked windows (restore)
    return layered([(WHITE, ring(12, 12, 10, 1.8)), (WHITE, frame(7, 9.5, 14.5, 17, 1.5)),
                    (WHITE, any_of(seg(9.5, 7, 17, 7, 1.5), seg(17, 7, 17, 14.5, 1.5)))])


def normal():  # shown while the window is restored: one window (maximise)
    return layered([(WHITE, ring(12, 12, 10, 1.8)), (WHITE, frame(7, 7, 17, 17, 1.6))])


# --- tool bar (18 x 18) --------------------------------------------------------------------

def glyph(name):
    if name == "Modify":  # a pencil
        return any_of(seg(4, 14, 13, 5, 3.2), lambda x, y: in_triangle(x, y, (2, 16), (2.5, 12.5), (5.5, 15.5)))
    if name == "Update":  # an arrow up onto a bar
        return any_of(seg(9, 14, 9, 5, 2.2), lambda x, y: in_triangle(x, y, (9, 2), (4, 8), (14, 8)),
                      seg(3, 16, 15, 16, 2))
    if name == "Factory":  # a circular arrow back to the start
        arc = lambda x, y: ring(9, 10, 6, 2)(x, y) and not (x > 9 and y < 8)
        return any_of(arc, lambda x, y: in_triangle(x, y, (9, 1.5), (9, 8.5), (14, 5)))
    if name == "Video":  # a camera body with its lens cone
        return any_of(box(2, 5, 12, 13), lambda x, y: in_triangle(x, y, (12, 9), (17, 5), (17, 13)))
    if name == "Restart":  # the power sign
        arc = lambda x, y: ring(9, 10, 6, 2)(x, y) and not (abs(x - 9) < 3 and y < 8)
        return any_of(arc, seg(9, 2, 9, 9, 2))
    if name == "Maintenance":  # a gear
        teeth = lambda x, y: (math.hypot(x - 9, y - 9) <= 8
                              and math.cos(8 * math.atan2(y - 9, x - 9)) > 0.2)
        return lambda x, y: (disc(9, 9, 6)(x, y) or teeth(x, y)) and not disc(9, 9, 2.5)(x, y)
    if name == "List":  # three rows
        return any_of(*[seg(3, yy, 15, yy, 2) for yy in (4, 9, 14)])
    if name == "Tool":  # four tiles
        return any_of(box(2, 2, 8, 8), box(10, 2, 16, 8), box(2, 10, 8, 16), box(10, 10, 16, 16))
    raise ValueError(name)


# --- small indicators ----------------------------------------------------------------------

def pull_down():  # 15 x 15 chevron
    return layered([(GREY, any_of(seg(3, 5.5, 7.5, 10, 1.8), seg(7.5, 10, 12, 5.5, 1.8)))])


def unchecked():  # 18 x 18
    return layered([(WHITE, box(1, 1, 17, 17)), (LIGHT, frame(1, 1, 17, 17, 1.2))])


def checked():
    tick = any_of(seg(4.5, 9, 7.5, 12.5, 2), seg(7.5, 12.5, 13.5, 5.5, 2))
    return layered([(GREEN, box(1, 1, 17, 17)), (WHITE, tick)])


def radio_disabled():  # 24 x 24; the enabled radio images come from draw_icons.py
    return layered([(LIGHT, disc(12, 12, 9)), (GREY, ring(12, 12, 8.5, 1.3))])


def expand():  # 12 x 12: chevron down (the log can open)
    return layered([(DARK, any_of(seg(2, 4, 6, 8, 1.6), seg(6, 8, 10, 4, 1.6)))])


def fewer():  # chevron up (the log can close)
    return layered([(DARK, any_of(seg(2, 8, 6, 4, 1.6), seg(6, 4, 10, 8, 1.6)))])


# --- logos (48 x 48) -----------------------------------------------------------------------

def logo(ground, mark):
    """A rounded tile in the brand's colour with a white camera lens and a letter-like mark."""
    tile = lambda x, y: (max(abs(x - 24) - 14, 0) ** 2 + max(abs(y - 24) - 14, 0) ** 2) <= 64
    return layered([(ground, tile), (WHITE, ring(24, 22, 11, 3.5)), (WHITE, disc(24, 22, 4.5)), (WHITE, mark)])


def rgba_rows(width, height, pixel):
    return [[pixel(x + 0.5, y + 0.5) for x in range(width)] for y in range(height)]


def ico(path, width, height, pixel):
    """An ICO with one 32-bit image (BGRA rows bottom-up and an all-clear AND mask)."""
    rows = rgba_rows(width, height, pixel)
    xor = b"".join(bytes(c for r, g, b, a in row for c in (b, g, r, a)) for row in reversed(rows))
    mask_row = ((width + 31) // 32) * 4
    dib = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(xor), 0, 0, 0, 0) + xor + bytes(mask_row * height)
    header = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(dib), 22)
    with open(path, "wb") as out:
        out.write(header + dib)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "Logo")
    os.makedirs(out, exist_ok=True)
    png(os.path.join(out, "Min.png"), 24, 24, minimise())
    png(os.path.join(out, "Max.png"), 24, 24, maximise())
    png(os.path.join(out, "Normal.png"), 24, 24, normal())
    for name in ("Modify", "Update", "Factory", "Video", "Restart", "Maintenance", "List", "Tool"):
        shape = glyph(name)
        disabled = "Modify_disbaled.png" if name == "Modify" else name + "_disabled.png"
        png(os.path.join(out, name + "_normal.png"), 18, 18, layered([(GREEN, shape)]))
        png(os.path.join(out, name + "_hover.png"), 18, 18, layered([(WHITE, shape)]))
        png(os.path.join(out, disabled), 18, 18, layered([(GREY, shape)]))
    png(os.path.join(out, "Pull-down_big.png"), 15, 15, pull_down())
    png(os.path.join(out, "Unchecked.png"), 18, 18, unchecked())
    png(os.path.join(out, "Checked.png"), 18, 18, checked())
    png(os.path.join(out, "Checked_disabl.png"), 24, 24, radio_disabled())
    png(os.path.join(out, "Expand.png"), 12, 12, expand())
    png(os.path.join(out, "Fewer.png"), 12, 12, fewer())

    brands = os.path.join(here, "Brand")
    os.makedirs(brands, exist_ok=True)
    standard = logo(GREEN, seg(14, 40, 34, 40, 3))
    telmaro = logo(BLUE, any_of(seg(16, 39, 32, 39, 3), seg(24, 39, 24, 44, 3)))
    pemora = logo(AMBER, any_of(seg(17, 38, 17, 44, 3), seg(17, 38, 27, 38, 3), seg(27, 38, 27, 41, 3),
                                seg(17, 41, 27, 41, 3)))
    ico(os.path.join(brands, "Vex_ico.ico"), 48, 48, standard)
    ico(os.path.join(brands, "TB.ico"), 48, 48, telmaro)
    ico(os.path.join(brands, "logo_pemo.ico"), 48, 48, pemora)
    png(os.path.join(brands, "TB_48x48.png"), 48, 48, telmaro)
    png(os.path.join(brands, "logo_pemo.png"), 48, 48, pemora)


if __name__ == "__main__":
    main()
