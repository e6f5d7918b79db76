"""White 128 x 128 glyphs on transparency, for the renderer to tint.

Each glyph keeps a 12-pixel margin so that tinted copies can sit on discs or
buttons without touching their edges.
"""

import math

from . import geometry as geo
from .canvas import Canvas

W = "#FFFFFF"
SIZE = 128


def lock(c):
    c.stroke([("M", 44, 62), ("L", 44, 44), ("A", 64, 44, 20, 20, math.pi, 2 * math.pi), ("L", 84, 62)], 12, W)
    c.rect(28, 56, 72, 56, 16, W)
    c.erase_circle(64, 78, 8.5)
    c.erase_fill(geo.rounded_rect(60, 80, 8, 18, 4))


def star_full(c):
    c.fill(geo.rounded_polygon(geo.star_points(64, 68, 56, 27), 7), W)


def star_empty(c):
    c.stroke(geo.rounded_polygon(geo.star_points(64, 68, 50, 24), 5), 10, W)


def _speaker(c):
    c.fill(geo.rounded_polygon([(16, 48), (36, 48), (62, 24), (62, 104), (36, 80), (16, 80)], 7), W)


def sound_on(c):
    _speaker(c)
    c.stroke(geo.arc(62, 64, 20, -42, 42), 9, W)
    c.stroke(geo.arc(62, 64, 38, -45, 45), 9, W)


def sound_off(c):
    _speaker(c)
    c.stroke(geo.polyline([(80, 50), (108, 78)]), 10, W)
    c.stroke(geo.polyline([(108, 50), (80, 78)]), 10, W)


def _phone(c):
    c.rect(42, 16, 44, 96, 12, W)
    c.erase_fill(geo.rounded_rect(49, 26, 30, 66, 4))
    c.erase_circle(64, 101, 4)


def vibration_on(c):
    _phone(c)
    for side in (-1, 1):
        x = 64 + side * 34
        c.stroke(geo.polyline([(x, 40), (x + side * 7, 48), (x - side * 0, 56), (x + side * 7, 64),
                               (x, 72), (x + side * 7, 80), (x, 88)]), 6, W)
        c.stroke(geo.polyline([(x + side * 18, 52), (x + side * 18, 76)]), 6, W)


def vibration_off(c):
    _phone(c)
    c.erase_stroke(geo.polyline([(20, 20), (108, 108)]), 22)
    c.stroke(geo.polyline([(22, 22), (106, 106)]), 9, W)


def settings(c):
    teeth = 8
    pts = []
    for i in range(teeth):
        a = 2 * math.pi * i / teeth
        for da, r in ((-0.2, 54), (0.2, 54), (0.3, 41), (math.pi / teeth * 2 - 0.3, 41)):
            pts.append((64 + r * math.cos(a + da), 64 + r * math.sin(a + da)))
    c.fill(geo.rounded_polygon(pts, 4), W)
    c.erase_circle(64, 64, 16)


def close(c):
    c.stroke(geo.polyline([(34, 34), (94, 94)]), 15, W)
    c.stroke(geo.polyline([(94, 34), (34, 94)]), 15, W)


def back(c):
    c.stroke(geo.polyline([(98, 64), (34, 64)]), 13, W)
    c.stroke(geo.polyline([(62, 36), (32, 64), (62, 92)]), 13, W)


def play(c):
    c.fill(geo.rounded_polygon([(40, 24), (108, 64), (40, 104)], 12), W)


def stop(c):
    c.rect(30, 30, 68, 68, 14, W)


def music_note(c):
    c.fill(geo.ellipse(40, 94, 17, 13, -22), W)
    c.fill(geo.ellipse(94, 84, 17, 13, -22), W)
    c.rect(48, 30, 9, 64, 3, W)
    c.rect(102, 20, 9, 64, 3, W)
    c.fill(geo.rounded_polygon([(48, 26), (111, 14), (111, 34), (48, 46)], 3), W)


def rate(c):
    # A thumb raised from a closed hand.
    c.fill(geo.rounded_polygon([(46, 58), (60, 22), (72, 18), (78, 28), (74, 56)], 7), W)
    c.rect(46, 52, 62, 58, 14, W)
    c.rect(16, 56, 22, 54, 6, W)
    for y in (70, 84, 98):
        c.erase_stroke(geo.polyline([(84, y), (112, y)]), 4)


def privacy(c):
    shield = [("M", 64, 14), ("L", 106, 30), ("L", 106, 60),
              ("C", 106, 88, 88, 106, 64, 116), ("C", 40, 106, 22, 88, 22, 60),
              ("L", 22, 30), ("Z",)]
    c.fill(shield, W)
    c.erase_stroke(geo.polyline([(44, 64), (59, 79), (86, 50)]), 11)


def more_games(c):
    c.fill(geo.rounded_rect(12, 36, 104, 52, 26), W)
    c.ellipse(33, 84, 20, 22, W)
    c.ellipse(95, 84, 20, 22, W)
    c.erase_fill(geo.rounded_rect(29, 56, 9, 27, 3))
    c.erase_fill(geo.rounded_rect(20, 65, 27, 9, 3))
    c.erase_circle(88, 58, 6)
    c.erase_circle(100, 72, 6)
    c.erase_circle(76, 72, 6)


def exit_(c):
    c.stroke([("M", 62, 22), ("L", 34, 22), ("A", 34, 34, 12, 12, -math.pi / 2, -math.pi),
              ("L", 22, 94), ("A", 34, 94, 12, 12, math.pi, math.pi / 2), ("L", 62, 106)], 11, W)
    c.stroke(geo.polyline([(52, 64), (104, 64)]), 11, W)
    c.stroke(geo.polyline([(86, 44), (106, 64), (86, 84)]), 11, W)


def send(c):
    c.fill(geo.rounded_polygon([(14, 58), (114, 18), (82, 112), (62, 74)], 5), W)
    c.erase_stroke(geo.polyline([(62, 74), (108, 26)]), 6)


def gift(c):
    c.rect(24, 62, 80, 50, 8, W)
    c.rect(18, 44, 92, 22, 7, W)
    c.erase_fill(geo.rounded_rect(0, 64, 128, 4, 0))
    c.erase_fill(geo.rounded_rect(54, 44, 4, 68, 0))
    c.erase_fill(geo.rounded_rect(70, 44, 4, 68, 0))
    c.stroke(geo.ellipse(48, 32, 14, 9, 28), 7, W)
    c.stroke(geo.ellipse(80, 32, 14, 9, -28), 7, W)
    c.circle(64, 40, 7, W)


def paw(c):
    c.fill([("M", 64, 58), ("C", 84, 58, 104, 80, 100, 96), ("C", 97, 110, 80, 108, 64, 104),
            ("C", 48, 108, 31, 110, 28, 96), ("C", 24, 80, 44, 58, 64, 58), ("Z",)], W)
    for x, y, rot in ((26, 58, -25), (48, 32, -8), (80, 32, 8), (102, 58, 25)):
        c.fill(geo.ellipse(x, y, 11, 15, rot), W)


def soundboard(c):
    for x in (18, 68):
        for y in (18, 68):
            c.rect(x, y, 42, 42, 11, W)
    c.erase_fill(geo.rounded_polygon([(32, 28), (50, 39), (32, 50)], 3))


def translator(c):
    c.fill(geo.rounded_polygon([(26, 46), (30, 14), (54, 36)], 6), W)
    c.fill(geo.rounded_polygon([(102, 46), (98, 14), (74, 36)], 6), W)
    c.rect(14, 32, 100, 66, 26, W)
    c.fill(geo.rounded_polygon([(30, 88), (24, 116), (58, 92)], 4), W)
    for x in (42, 64, 86):
        c.erase_circle(x, 65, 7)


def warning(c):
    c.fill(geo.rounded_polygon([(64, 14), (116, 108), (12, 108)], 14), W)
    c.erase_fill(geo.rounded_rect(58, 42, 12, 38, 6))
    c.erase_circle(64, 93, 7)


def cat(c):
    from .cat import silhouette
    silhouette(c, 64, 72, 100, W)
    for side in (-1, 1):
        c.erase_ellipse(64 + side * 19, 72, 8, 10)
    c.erase_fill(geo.rounded_polygon([(58, 82), (70, 82), (64, 89)], 2))


def human(c):
    c.circle(64, 44, 24, W)
    c.fill([("M", 20, 112), ("C", 20, 86, 38, 74, 64, 74), ("C", 90, 74, 108, 86, 108, 112), ("Z",)], W)


def arrow(c):
    c.stroke(geo.polyline([(20, 64), (100, 64)]), 14, W)
    c.stroke(geo.polyline([(76, 38), (104, 64), (76, 90)]), 14, W)


GLYPHS = {
    "lock": lock, "star_empty": star_empty, "star_full": star_full,
    "sound_on": sound_on, "sound_off": sound_off,
    "vibration_on": vibration_on, "vibration_off": vibration_off,
    "settings": settings, "close": close, "back": back, "play": play, "stop": stop,
    "music_note": music_note, "rate": rate, "privacy": privacy, "more_games": more_games,
    "exit": exit_, "send": send, "gift": gift, "paw": paw, "soundboard": soundboard,
    "translator": translator, "warning": warning, "cat": cat, "human": human, "arrow": arrow,
}


def glyph(name, size=SIZE, ss=4):
    """The named glyph as a Canvas of `size` pixels (drawn on the 128 grid)."""
    c = Canvas(SIZE, SIZE, ss=max(1, ss * size // SIZE))
    GLYPHS[name](c)
    if size != SIZE:
        c.w = c.h = size
    return c
