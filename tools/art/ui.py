"""Interface pieces: tintable shapes, the record button, slider, toast,
speech bubble, spinner and coloured icon variants."""

import math

from . import geometry as geo
from . import palette as pal
from .canvas import Canvas, Linear, with_alpha
from .glyphs import glyph

W = "#FFFFFF"


def white_rect(w, h, r):
    c = Canvas(w, h)
    c.rect(0, 0, w, h, r, W)
    return c


def white_disc(d):
    c = Canvas(d, d)
    c.circle(d / 2, d / 2, d / 2, W)
    return c


def panel_shadow(size=560, margin=24, r=48):
    c = Canvas(size, size, ss=2)
    shape = c.layer()
    shape.rect(margin, margin, size - 2 * margin, size - 2 * margin, r, W)
    c.shadow_of(shape, 0, 0, margin * 0.45, with_alpha("#000000", 0.45))
    return c


def toast():
    c = Canvas(900, 140)
    c.rect(0, 0, 900, 140, 70, with_alpha(pal.TEXT, 0.9))
    c.stroke(geo.rounded_rect(2, 2, 896, 136, 68), 3, with_alpha(W, 0.12))
    return c


def text_field():
    c = Canvas(900, 300)
    c.rect(0, 0, 900, 300, 32, pal.CREAM_DARK)
    c.rect(5, 5, 890, 290, 28, W)
    return c


def popup_bubble():
    c = Canvas(900, 600)
    body = c.layer()
    body.rect(14, 10, 872, 480, 64, pal.CREAM)
    body.fill(geo.rounded_polygon([(380, 470), (520, 470), (430, 584)], 14), pal.CREAM)
    c.paste(body, shadow=(0, 6, 7, with_alpha(pal.PURPLE_DEEP, 0.35)))
    c.stroke(geo.rounded_rect(30, 26, 840, 448, 50), 3, with_alpha(pal.CREAM_DARK, 0.9))
    # Along the top edge, left of where the answer's close button sits.
    for i, (x, y) in enumerate(((700, 72), (730, 104), (672, 110))):
        c.fill(geo.transform(glyph_paw_path(), dx=x - 64, dy=y - 64, scale=0.22 if i else 0.3,
                             ox=64, oy=64), with_alpha(pal.ORANGE, 0.35))
    return c


def glyph_paw_path():
    """Paw as one path list (for tinted decorations); the 128 grid."""
    cmds = [("M", 64, 58), ("C", 84, 58, 104, 80, 100, 96), ("C", 97, 110, 80, 108, 64, 104),
            ("C", 48, 108, 31, 110, 28, 96), ("C", 24, 80, 44, 58, 64, 58), ("Z",)]
    for x, y, rot in ((26, 58, -25), (48, 32, -8), (80, 32, 8), (102, 58, 25)):
        cmds += geo.ellipse(x, y, 11, 15, rot)
    return cmds


def ribbon():
    """Banner ribbon in greys so that a colour-modulated copy keeps its folds."""
    c = Canvas(760, 170)
    for side in (-1, 1):
        x0 = 0 if side < 0 else 760
        tail = [(x0, 44), (x0 - side * 150, 44), (x0 - side * 150, 160), (x0, 160), (x0 - side * 48, 102)]
        c.fill(geo.rounded_polygon(tail, 6), "#BDBDBD")
        fold = [(x0 - side * 110, 130), (x0 - side * 150, 160), (x0 - side * 150, 130)]
        c.fill(geo.polyline(fold, closed=True), "#8A8A8A")
    c.rect(100, 10, 560, 120, 18, "#E6E6E6")
    c.rect(100, 10, 560, 106, 18, W)
    return c


def _mic(c, cx, cy, colour, paw_colour):
    c.rect(cx - 36, cy - 104, 72, 124, 36, colour)
    c.stroke([("M", cx - 60, cy - 34), ("L", cx - 60, cy - 14),
              ("A", cx, cy - 14, 60, 60, math.pi, 0.0), ("L", cx + 60, cy - 34)], 14, colour)
    c.stroke(geo.polyline([(cx, cy + 46), (cx, cy + 76)]), 14, colour)
    c.stroke(geo.polyline([(cx - 36, cy + 80), (cx + 36, cy + 80)]), 14, colour)
    c.fill(geo.transform(glyph_paw_path(), dx=cx - 64, dy=cy - 42 - 64, scale=0.36, ox=64, oy=64), paw_colour)


def _ear_points(cx, cy, spec, side):
    pts = []
    for deg, r in spec:
        a = math.radians(deg * side)
        pts.append((cx + r * math.sin(a), cy - r * math.cos(a)))
    return pts


def record_button(pressed=False):
    """420 x 420: a disc of radius 160 centred at (210, 218) with cat ears."""
    size, cx, cy, r = 420, 210, 218, 160
    c = Canvas(size, size)
    dy = 7 if pressed else 0
    if pressed:
        c.circle(cx, cy, 200, with_alpha(pal.TEAL, 0.22))
        c.stroke(geo.ellipse(cx, cy, 193, 193), 8, with_alpha(pal.TEAL, 0.95))
    else:
        c.circle(cx, cy, 200, with_alpha(W, 0.1))
    body = c.layer()
    rim = "#C4501C"
    top = Linear(0, cy - r, 0, cy + r, [(0, pal.ORANGE_LIGHT), (1, pal.ORANGE_DARK)] if not pressed
                 else [(0, pal.ORANGE), (1, "#D4501E")])
    ear = ((16, 140), (37, 214), (60, 140))
    inner = ((27, 150), (37, 196), (48, 150))
    for side in (-1, 1):
        body.fill(geo.rounded_polygon(_ear_points(cx, cy + dy + 4, ear, side), 16), rim)
        body.fill(geo.rounded_polygon(_ear_points(cx, cy + dy - 2, ear, side), 16), top)
        body.fill(geo.rounded_polygon(_ear_points(cx, cy + dy - 2, inner, side), 8), pal.PINK_SOFT)
    if not pressed:
        body.circle(cx, cy + 12, r, rim)
    body.circle(cx, cy + dy, r, top)
    body.ellipse(cx, cy + dy - 88, 100, 46, with_alpha(W, 0.16))
    body.stroke(geo.ellipse(cx, cy + dy, r - 16, r - 16), 4, with_alpha(W, 0.22))
    _mic(body, cx, cy + dy + 4, W, pal.ORANGE if not pressed else pal.TEAL)
    c.paste(body, shadow=(0, 8 - dy, 9, with_alpha(pal.PURPLE_DEEP, 0.45)))
    return c


def slider_track():
    return white_rect(800, 40, 20)


def slider_fill():
    c = Canvas(800, 40)
    c.rect(0, 0, 800, 40, 20, Linear(0, 0, 800, 0, [(0, pal.ORANGE), (1, pal.GOLD)]))
    c.rect(12, 6, 776, 11, 5.5, with_alpha(W, 0.35))
    return c


def slider_knob():
    c = Canvas(88, 88)
    knob = c.layer()
    knob.circle(44, 42, 34, W)
    knob.circle(44, 42, 15, pal.ORANGE)
    c.paste(knob, shadow=(0, 3, 3, with_alpha("#000000", 0.35)))
    return c


def rotator():
    c = Canvas(256, 256)
    n = 12
    for i in range(n):
        a = 2 * math.pi * i / n - math.pi / 2
        k = i / (n - 1)
        r = 19 - 11 * k
        c.circle(128 + 100 * math.cos(a), 128 + 100 * math.sin(a), r, with_alpha(W, 1.0 - 0.75 * k))
    return c


def tinted_glyph(name, colour):
    return glyph(name).tinted(colour)


def star_full_colour():
    c = Canvas(128, 128)
    star = geo.rounded_polygon(geo.star_points(64, 68, 54, 26), 7)
    c.stroke(star, 8, pal.GOLD_DARK)
    c.fill(star, Linear(0, 20, 0, 110, [(0, "#FFE07A"), (1, pal.GOLD)]))
    c.fill(geo.rounded_polygon([(50, 44), (64, 24), (70, 46)], 4), with_alpha(W, 0.5))
    return c


def star_empty_colour():
    c = Canvas(128, 128)
    star = geo.rounded_polygon(geo.star_points(64, 68, 54, 26), 7)
    c.stroke(star, 8, "#B7A6D6")
    c.fill(star, "#E9E1F5")
    return c


def lock_colour(badge=False):
    c = Canvas(128, 128)
    if badge:
        c.circle(64, 64, 62, with_alpha(pal.TEXT, 0.78))
        c.stroke(geo.ellipse(64, 64, 60, 60), 4, with_alpha(W, 0.85))
        k, oy = 0.72, 6
    else:
        k, oy = 1.0, 0

    def t(cmds):
        return geo.transform(cmds, dy=oy * k, scale=k, ox=64, oy=64)

    c.stroke(t([("M", 44, 62), ("L", 44, 44), ("A", 64, 44, 20, 20, math.pi, 2 * math.pi), ("L", 84, 62)]),
             12 * k, "#D9D2E6")
    c.fill(t(geo.rounded_rect(28, 56, 72, 56, 16)), Linear(0, 56, 0, 112, [(0, "#FFD966"), (1, pal.GOLD_DARK)]))
    c.fill(t(geo.rounded_rect(34, 60, 60, 10, 5)), with_alpha(W, 0.35))
    c.fill(t(geo.ellipse(64, 78, 8.5, 8.5)), pal.TEXT)
    c.fill(t(geo.rounded_rect(60, 80, 8, 18, 4)), pal.TEXT)
    return c


def warning_colour():
    c = Canvas(128, 128)
    tri = geo.rounded_polygon([(64, 14), (116, 108), (12, 108)], 14)
    c.fill(tri, Linear(0, 14, 0, 108, [(0, "#FFD966"), (1, pal.GOLD_DARK)]))
    c.rect(58, 42, 12, 38, 6, pal.TEXT)
    c.circle(64, 93, 7, pal.TEXT)
    return c


def gift_colour(size=128, sparkles=False):
    s = size / 128
    c = Canvas(size, size)

    def t(cmds):
        return geo.transform(cmds, scale=s, ox=0, oy=0)

    if sparkles:
        for x, y, r in ((18, 30, 9), (110, 22, 7), (114, 88, 6), (12, 94, 5)):
            c.fill(t(geo.rounded_polygon(geo.star_points(x, y, r, r * 0.35, 4), 1)), pal.GOLD)
        k = 0.8
        def t(cmds, _t=t):
            return _t(geo.transform(cmds, dy=8, scale=k, ox=64, oy=64))
    c.fill(t(geo.rounded_rect(24, 62, 80, 50, 8)), pal.TEAL)
    c.fill(t(geo.rounded_rect(24, 62, 40, 50, 8)), pal.TEAL_DARK)
    c.fill(t(geo.rounded_rect(18, 44, 92, 22, 7)), "#3DD9CA")
    c.fill(t(geo.rounded_rect(56, 44, 16, 68, 2)), pal.ORANGE)
    c.stroke(t(geo.ellipse(48, 32, 14, 9, 28)), 7 * s * (0.8 if sparkles else 1), pal.ORANGE)
    c.stroke(t(geo.ellipse(80, 32, 14, 9, -28)), 7 * s * (0.8 if sparkles else 1), pal.ORANGE)
    c.fill(t(geo.ellipse(64, 40, 7, 7)), pal.ORANGE_DARK)
    return c


def paw_colour():
    return glyph("paw").tinted(pal.ORANGE)


def direction(from_cat):
    """Two discs joined by an arrow: cat to human or human to cat."""
    from .cat import draw_cat
    c = Canvas(420, 260)
    left, right = (92, 130), (328, 130)
    discs = c.layer()
    for (x, y), col in ((left, pal.ORANGE if from_cat else pal.TEAL), (right, pal.TEAL if from_cat else pal.ORANGE)):
        discs.circle(x, y, 84, col)
        discs.ellipse(x, y - 42, 52, 24, with_alpha(W, 0.14))
    c.paste(discs, shadow=(0, 5, 6, with_alpha(pal.PURPLE_DEEP, 0.4)))
    cat_at, human_at = (left, right) if from_cat else (right, left)
    draw_cat(c, cat_at[0], cat_at[1] + 13, 108, fur=pal.CREAM, whiskers=None)
    _human_face(c, human_at[0], human_at[1] + 4, 0.92)
    c.stroke(geo.polyline([(188, 130), (230, 130)]), 12, W)
    c.stroke(geo.polyline([(214, 113), (232, 130), (214, 147)]), 12, W)
    return c


def _human_face(c, cx, cy, k):
    c.circle(cx, cy + 6 * k, 56 * k, "#FFD3B0")
    c.fill([("M", cx - 58 * k, cy + 4 * k),
            ("C", cx - 60 * k, cy - 50 * k, cx - 20 * k, cy - 64 * k, cx + 6 * k, cy - 58 * k),
            ("C", cx + 44 * k, cy - 56 * k, cx + 64 * k, cy - 30 * k, cx + 58 * k, cy + 6 * k),
            ("C", cx + 42 * k, cy - 22 * k, cx + 10 * k, cy - 26 * k, cx - 6 * k, cy - 38 * k),
            ("C", cx - 20 * k, cy - 18 * k, cx - 42 * k, cy - 14 * k, cx - 58 * k, cy + 4 * k), ("Z",)],
           "#6B4A3A")
    for side in (-1, 1):
        c.ellipse(cx + side * 20 * k, cy + 6 * k, 6.5 * k, 8 * k, pal.TEXT)
        c.circle(cx + side * 20 * k + 2.4 * k, cy + 3 * k, 2.4 * k, W)
        c.ellipse(cx + side * 34 * k, cy + 24 * k, 9 * k, 5.5 * k, with_alpha(pal.BLUSH, 0.6))
    c.stroke(geo.arc(cx, cy + 16 * k, 16 * k, 30, 150), 5 * k, pal.TEXT)
