#!/usr/bin/env python3
"""Draws the live preview's icons as PNG files into Logo/ and Logo/Preview/ (run by hand;
the PNGs are kept): the talk and listen toggles, the preview window's indicators and
alarm icons, and the preview tool bar's buttons. Same shapes kit as draw_icons.py."""
import math
import os

from draw_icons import GREEN, WHITE, in_triangle, layered, png, rounded_rect, segment_distance

GREY = (150, 150, 150)
RED = (220, 40, 40)
ORANGE = (240, 150, 30)


def microphone(colour, crossed):
    """A microphone: capsule, holder arc and stand; crossed out when switched off."""
    capsule = rounded_rect(11, 4, 19, 18, 4)
    holder = lambda x, y: abs(math.hypot(x - 15, y - 14) - 7) <= 0.9 and y >= 14
    stand = lambda x, y: segment_distance(x, y, 15, 21, 15, 25) <= 0.9 or segment_distance(x, y, 11, 25, 19, 25) <= 0.9
    layers = [(colour, capsule), (colour, holder), (colour, stand)]
    if crossed:
        layers.append((RED, lambda x, y: segment_distance(x, y, 6, 6, 24, 24) <= 1.3))
    return layered(layers)


def speaker(colour, crossed):
    """A loudspeaker with sound waves; crossed out when switched off."""
    body = lambda x, y: 6 <= x <= 11 and 11 <= y <= 19
    cone = lambda x, y: in_triangle(x, y, (10, 15), (17, 6), (17, 24))
    waves = lambda x, y: x >= 19 and any(abs(math.hypot(x - 15, y - 15) - r) <= 0.8 for r in (6, 10))
    layers = [(colour, body), (colour, cone)]
    layers.append((RED, lambda x, y: segment_distance(x, y, 6, 6, 24, 24) <= 1.3) if crossed else (colour, waves))
    return layered(layers)


def record_dot():
    """20 x 20: a red recording dot."""
    return layered([(RED, lambda x, y: math.hypot(x - 10, y - 10) <= 6)])


def person(colour):
    """24 x 24: head and shoulders (human detection)."""
    head = lambda x, y: math.hypot(x - 12, y - 7) <= 4
    body = lambda x, y: y >= 13 and math.hypot(x - 12, y - 22) <= 8 and y <= 22
    return layered([(colour, head), (colour, body)])


def motion(colour):
    """24 x 24: a figure in motion with speed lines (motion detection)."""
    head = lambda x, y: math.hypot(x - 15, y - 5) <= 2.5
    limbs = lambda x, y: (segment_distance(x, y, 14, 8, 11, 15) <= 1.3 or segment_distance(x, y, 11, 15, 15, 21) <= 1.3
                          or segment_distance(x, y, 11, 15, 7, 21) <= 1.3 or segment_distance(x, y, 13, 10, 18, 13) <= 1.1)
    lines = lambda x, y: any(segment_distance(x, y, 2, yy, 6, yy) <= 0.7 for yy in (9, 13, 17))
    return layered([(colour, head), (colour, limbs), (colour, lines)])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    logo = os.path.join(here, "Logo")
    preview = os.path.join(logo, "Preview")
    os.makedirs(preview, exist_ok=True)
    # The live preview dialog's toggles (30 x 30; the picture when off and when on).
    png(os.path.join(logo, "Talk_close.png"), 30, 30, microphone(GREY, True))
    png(os.path.join(logo, "Talk_open.png"), 30, 30, microphone(GREEN, False))
    png(os.path.join(logo, "Monitor_close.png"), 30, 30, speaker(GREY, True))
    png(os.path.join(logo, "Monitor_open.png"), 30, 30, speaker(GREEN, False))
    # The preview tool bar's buttons (20 x 20 shown; drawn at 30 x 30).
    png(os.path.join(logo, "openaudio_normal.png"), 30, 30, speaker(GREY, False))
    png(os.path.join(logo, "openaudio_hover.png"), 30, 30, speaker(WHITE, False))
    png(os.path.join(logo, "closeaudio_normal.png"), 30, 30, speaker(GREY, True))
    png(os.path.join(logo, "closeaudio_hover.png"), 30, 30, speaker(WHITE, True))
    png(os.path.join(logo, "opentalk_normal.png"), 30, 30, microphone(GREY, False))
    png(os.path.join(logo, "opentalk_hover.png"), 30, 30, microphone(WHITE, False))
    png(os.path.join(logo, "closetalk_normal.png"), 30, 30, microphone(GREY, True))
    png(os.path.join(logo, "closetalk_hover.png"), 30, 30, microphone(WHITE, True))
    # The preview window's indicators and alarm icons.
    png(os.path.join(preview, "Preview_openrecord.png"), 20, 20, record_dot())
    png(os.path.join(preview, "Preview_talking.png"), 30, 30, microphone(WHITE, False))
    png(os.path.join(preview, "Preview_Listen.png"), 30, 30, speaker(WHITE, False))
    png(os.path.join(preview, "PTZ_alarm_human.png"), 24, 24, motion(ORANGE))
    png(os.path.join(preview, "PTZ_alarm_ai.png"), 24, 24, person(ORANGE))


if __name__ == "__main__":
    main()
