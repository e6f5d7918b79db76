"""Illustrations: logo, soundboard and music tiles, vinyl, the maker's app
icons, backgrounds, house-ad placeholders and the app icon geometry."""

import math
import random

from PIL import Image

from . import geometry as geo
from . import palette as pal
from .canvas import Canvas, Linear, Radial, with_alpha
from .cat import draw_cat, silhouette
from .glyphs import glyph
from .ui import glyph_paw_path

W = "#FFFFFF"

# The soundboard's faces, one per sound in soundboard order, each showing
# its name: the file is tile_cat_<name>.png.
CAT_TILES = {
    "happy": dict(fur=pal.ORANGE, pattern="stripes", pattern_colour="#D9651F", muzzle="#FFD9B8",
                  eyes="happy", mouth="meow"),
    "hungry": dict(fur="#A7ADBA", eye_colour="#8BD450", mouth="tongue", muzzle="#E4E7EC"),
    "purr": dict(fur="#3A3340", pattern="tuxedo", pattern_colour=W, eyes="happy", lid_ink=W, mouth="w",
                 whiskers=W),
    "angry": dict(fur=W, eyes="grumpy", eye_colour="#F2B035", mouth="meow", ear_inner="#FF8FA3", blush=False),
    "kitten": dict(fur=pal.CREAM, pattern="calico", pattern_colour="#F28C38", pattern_colour2="#3A3340",
                   eyes="surprised", mouth="w"),
    "sleepy": dict(fur="#FBEBD6", ears="#6B4A3A", pattern="siamese", pattern_colour="#C29A80",
                   eyes="sleepy", lid_ink="#3A2A22", ear_inner="#B08A74", nose="#4A3328"),
    "curious": dict(fur="#B9A3E3", pattern="stripes", pattern_colour="#8E72C4", eye_colour=pal.GOLD,
                    eyes="surprised", mouth="o"),
    "hunter": dict(fur="#A0704C", pattern="stripes", pattern_colour="#6E4A30", eyes="narrow",
                   eye_colour="#9BE15D", mouth="w", muzzle="#D9B89A", blush=False),
    "lonely": dict(fur="#7D8CA3", mouth="flat", whiskers=W, blush=False, tear=True),
}


def _tile_base(c, colour):
    c.rect(0, 0, 256, 256, 48, Linear(0, 0, 0, 256, [(0, colour), (1, _shade(colour, 0.88))]))
    c.rect(10, 8, 236, 110, 40, with_alpha(W, 0.18))


def _shade(colour, k):
    from .canvas import rgba
    r, g, b, a = rgba(colour)
    return (int(r * k), int(g * k), int(b * k), a)


def cat_tile(name):
    c = Canvas(256, 256)
    _tile_base(c, pal.PASTELS[list(CAT_TILES).index(name)])
    face = c.layer()
    draw_cat(face, 128, 146, 172, **CAT_TILES[name])
    c.paste(face, shadow=(0, 5, 5, with_alpha(pal.PURPLE_DEEP, 0.25)))
    return c


def cat_logo():
    c = Canvas(600, 600)
    cat = c.layer()
    silhouette(cat, 300, 335, 460, W, grow=17)
    draw_cat(cat, 300, 335, 460, pattern="stripes", muzzle="#FFD9B8")
    c.paste(cat, shadow=(0, 12, 14, with_alpha(pal.PURPLE_DEEP, 0.45)))
    return c


def pet_warning():
    c = Canvas(360, 300)
    cat = c.layer()
    silhouette(cat, 170, 176, 230, W, grow=9)
    draw_cat(cat, 170, 176, 230, fur="#A7ADBA", eyes="surprised", mouth="o", muzzle="#E4E7EC")
    c.paste(cat, shadow=(0, 6, 7, with_alpha(pal.PURPLE_DEEP, 0.35)))
    badge = Canvas(128, 128)
    badge.circle(64, 64, 60, W)
    from .ui import warning_colour
    badge.paste(warning_colour())
    c.paste_image(badge.image().resize((110, 110), Image.LANCZOS), 246, 12)
    return c


MUSIC_COLOURS = [pal.ORANGE, pal.TEAL, "#8E6CCF", "#FF7A9A"]


def _vinyl(c, cx, cy, r, label, paw=True):
    c.circle(cx, cy, r, "#231D2B")
    for k in (0.92, 0.84, 0.76, 0.68, 0.6, 0.52):
        c.stroke(geo.ellipse(cx, cy, r * k, r * k), max(1.0, r * 0.012), with_alpha(W, 0.09))
    c.fill([("M", cx, cy), ("A", cx, cy, r * 0.97, r * 0.97, math.radians(-60), math.radians(-25)), ("Z",)],
           with_alpha(W, 0.1))
    c.fill([("M", cx, cy), ("A", cx, cy, r * 0.97, r * 0.97, math.radians(120), math.radians(155)), ("Z",)],
           with_alpha(W, 0.1))
    c.circle(cx, cy, r * 0.36, label)
    c.stroke(geo.ellipse(cx, cy, r * 0.33, r * 0.33), max(1.0, r * 0.015), with_alpha(W, 0.5))
    if paw:
        c.fill(geo.transform(glyph_paw_path(), dx=cx - 64, dy=cy - r * 0.13 - 64, scale=r * 0.0026,
                             ox=64, oy=64), W)
    c.circle(cx, cy + r * 0.17, r * 0.045, "#231D2B")


def vinyl():
    c = Canvas(256, 256)
    _vinyl(c, 128, 128, 124, pal.ORANGE)
    return c


def music_tile(i):
    c = Canvas(256, 256)
    colour = MUSIC_COLOURS[i]
    _tile_base(c, colour)
    rec = c.layer()
    _vinyl(rec, 116, 142, 86, [pal.GOLD, pal.ORANGE, pal.TEAL, pal.GOLD][i])
    c.paste(rec, shadow=(0, 5, 6, with_alpha(pal.PURPLE_DEEP, 0.3)))
    deco = Canvas(256, 256, ss=1)
    deco.paste_image(glyph("music_note").image().resize((84, 84), Image.LANCZOS), 158, 18)
    if i == 1:
        deco.paste_image(glyph("music_note").image().resize((46, 46), Image.LANCZOS), 206, 104)
    c.paste_image(deco.image(), 0, 0)
    if i == 2:
        for x, y, r in ((214, 118, 13), (196, 150, 8)):
            c.fill(geo.rounded_polygon(geo.star_points(x, y, r, r * 0.4, 4), 1.5), W)
    if i == 3:
        c.fill(geo.heart(220, 128, 15), W)
    return c


def _app_base(c, top, bottom):
    c.rect(0, 0, 192, 192, 44, Linear(0, 0, 0, 192, [(0, top), (1, bottom)]))
    c.fill([("M", 0, 96), ("L", 0, 44), ("A", 44, 44, 44, 44, math.pi, 1.5 * math.pi), ("L", 148, 0),
            ("A", 148, 44, 44, 44, 1.5 * math.pi, 2 * math.pi), ("L", 192, 80),
            ("Q", 96, 112, 0, 96), ("Z",)], with_alpha(W, 0.12))


def app_tamsel():
    c = Canvas(192, 192)
    _app_base(c, "#43D9C9", "#1E9C91")
    fish = c.layer()
    fish.fill([("M", 40, 96), ("C", 62, 58, 112, 52, 140, 96), ("C", 112, 140, 62, 134, 40, 96), ("Z",)], W)
    fish.fill(geo.rounded_polygon([(128, 96), (166, 66), (160, 96), (166, 126)], 6), W)
    fish.erase_circle(72, 90, 7)
    fish.erase_stroke([("M", 96, 74), ("Q", 106, 96, 96, 118)], 5)
    c.paste(fish, shadow=(0, 3, 3, with_alpha("#000000", 0.18)))
    return c


def app_orvin():
    c = Canvas(192, 192)
    _app_base(c, "#7B6CF0", "#3B2A8A")
    sky = c.layer()
    sky.circle(86, 100, 54, W)
    sky.erase_circle(114, 80, 48)
    sky.fill(geo.rounded_polygon(geo.star_points(136, 112, 26, 11), 3), pal.GOLD)
    sky.fill(geo.rounded_polygon(geo.star_points(150, 52, 11, 4.5, 4), 1), W)
    sky.circle(44, 50, 4, with_alpha(W, 0.8))
    c.paste(sky, shadow=(0, 3, 3, with_alpha("#000000", 0.2)))
    return c


def app_pellam():
    c = Canvas(192, 192)
    _app_base(c, "#FF8C7A", "#E0435F")
    ball = c.layer()
    ball.stroke([("M", 124, 136), ("C", 150, 156, 160, 120, 176, 150)], 6, W)
    ball.circle(92, 92, 54, W)
    for cmds in ([("M", 44, 76), ("Q", 92, 60, 134, 112)], [("M", 50, 116), ("Q", 100, 96, 124, 46)],
                 [("M", 66, 48), ("Q", 70, 100, 112, 142)], [("M", 60, 132), ("Q", 108, 126, 144, 80)]):
        ball.erase_stroke(cmds, 5)
    c.paste(ball, shadow=(0, 3, 3, with_alpha("#000000", 0.2)))
    return c


def app_drossy():
    c = Canvas(192, 192)
    _app_base(c, "#FFD34D", "#FF9F1C")
    bird = c.layer()
    bird.ellipse(92, 104, 54, 48, W)
    bird.circle(120, 70, 30, W)
    bird.fill(geo.rounded_polygon([(144, 64), (170, 74), (144, 84)], 4), pal.ORANGE_DARK)
    bird.circle(126, 64, 6, pal.TEXT)
    bird.fill([("M", 52, 98), ("Q", 80, 86, 106, 108), ("Q", 84, 138, 52, 98), ("Z",)], "#FFE9A8")
    bird.fill(geo.rounded_polygon([(42, 96), (18, 84), (30, 110)], 5), W)
    c.paste(bird, shadow=(0, 3, 3, with_alpha("#000000", 0.2)))
    return c


def _paw_sprite(size, rot, alpha):
    im = glyph("paw", size=256).image().resize((size, size), Image.LANCZOS)
    im = im.rotate(rot, resample=Image.BICUBIC, expand=True)
    if alpha < 1:
        im.putalpha(im.getchannel("A").point(lambda v: int(v * alpha)))
    return im


def _scatter(rng, w, h, count, rmin, rmax, avoid=()):
    placed = []
    tries = 0
    while len(placed) < count and tries < 5000:
        tries += 1
        r = rng.uniform(rmin, rmax)
        x, y = rng.uniform(-r * 0.3, w + r * 0.3), rng.uniform(-r * 0.3, h + r * 0.3)
        if any(math.hypot(x - px, y - py) < (r + pr) * 1.15 for px, py, pr in placed):
            continue
        if any(math.hypot(x - ax, y - ay) < ar for ax, ay, ar in avoid):
            continue
        placed.append((x, y, r))
    return placed


def bg_main():
    w, h = 1080, 1920
    c = Canvas(w, h, ss=1)
    c.rect(0, 0, w, h, 0, Linear(0, 0, 0, h, [(0, "#4A3470"), (0.5, pal.PURPLE), (1, "#281C40")]))
    c.ellipse(540, 1060, 760, 760, Radial(540, 1060, 760, 760,
                                          [(0, with_alpha("#B07CE0", 0.28)), (1, with_alpha("#B07CE0", 0))]))
    rng = random.Random(20240611)
    for x, y, r in _scatter(rng, w, h, 34, 38, 70):
        im = _paw_sprite(int(2 * r), rng.uniform(-40, 40), rng.uniform(0.045, 0.08))
        c.paste_image(im, x - im.width / 2, y - im.height / 2)
    return c


def bg_loading():
    w, h = 1080, 1920
    c = Canvas(w, h, ss=1)
    c.rect(0, 0, w, h, 0, Radial(540, 820, 1250, 1350,
                                 [(0, pal.PURPLE_LIGHT), (0.45, pal.PURPLE), (1, pal.PURPLE_DEEP)]))
    rng = random.Random(7)
    for _ in range(70):
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        c.circle(x, y, rng.uniform(2, 5), with_alpha(W, rng.uniform(0.08, 0.22)))
    # A trail of prints walking up from the bottom left corner.
    n = 9
    for i in range(n):
        t = i / (n - 1)
        x = 120 + 820 * t + 60 * math.sin(t * math.pi * 1.2)
        y = 1860 - 560 * t - 160 * math.sin(t * math.pi)
        ang = math.degrees(math.atan2(-560 - 160 * math.pi * math.cos(t * math.pi), 820))
        side = 1 if i % 2 else -1
        nx, ny = math.cos(math.radians(ang + 90)), math.sin(math.radians(ang + 90))
        im = _paw_sprite(92, -(ang + 90), 0.05 + 0.1 * t)
        c.paste_image(im, x + side * 34 * nx - im.width / 2, y + side * 34 * ny - im.height / 2)
    return c


def _skeleton_lines(c, x, y, widths, h, alpha):
    for i, wd in enumerate(widths):
        c.rect(x, y + i * (h * 1.9), wd, h, h / 2, with_alpha(W, alpha[i] if isinstance(alpha, list) else alpha))


def _play_pill(c, x, y, w, h):
    pill = c.layer()
    pill.rect(x, y, w, h, h / 2, Linear(0, y, 0, y + h, [(0, pal.ORANGE_LIGHT), (1, pal.ORANGE_DARK)]))
    tri = h * 0.42
    cx, cy = x + w / 2, y + h / 2
    pill.fill(geo.rounded_polygon([(cx - tri * 0.4, cy - tri / 2), (cx + tri * 0.55, cy), (cx - tri * 0.4, cy + tri / 2)],
                                  tri * 0.12), W)
    c.paste(pill, shadow=(0, h * 0.06, h * 0.08, with_alpha(pal.PURPLE_DEEP, 0.35)))


def house_banner():
    w, h = 1080, 170
    c = Canvas(w, h, ss=2)
    c.rect(0, 0, w, h, 0, Linear(0, 0, w, 0, [(0, pal.TEAL), (1, "#3A8FD9")]))
    rng = random.Random(3)
    for x, y, r in _scatter(rng, w, h, 10, 22, 40):
        c.fill(geo.transform(glyph_paw_path(), dx=x - 64, dy=y - 64, scale=r / 64, rotate_deg=rng.uniform(-30, 30),
                             ox=64, oy=64), with_alpha(W, 0.08))
    icon = c.layer()
    icon.rect(34, 22, 126, 126, 30, pal.ORANGE)
    draw_cat(icon, 97, 94, 82, fur=pal.CREAM, whiskers=None)
    c.paste(icon, shadow=(0, 4, 5, with_alpha("#000000", 0.2)))
    _skeleton_lines(c, 192, 44, [420, 300], 26, [0.85, 0.5])
    for i in range(5):
        c.fill(geo.rounded_polygon(geo.star_points(206 + i * 34, 126, 14, 6.5), 2), with_alpha(pal.GOLD, 0.95))
    _play_pill(c, 830, 46, 210, 80)
    return c


def house_interstitial():
    w, h = 1080, 1920
    c = Canvas(w, h, ss=1)
    c.rect(0, 0, w, h, 0, Linear(0, 0, 0, h, [(0, pal.TEAL_DARK), (0.55, "#3A5C9A"), (1, pal.PURPLE)]))
    rng = random.Random(11)
    for x, y, r in _scatter(rng, w, h, 26, 40, 72):
        im = _paw_sprite(int(2 * r), rng.uniform(-40, 40), rng.uniform(0.05, 0.09))
        c.paste_image(im, x - im.width / 2, y - im.height / 2)
    card = Canvas(w, h, ss=2)
    body = card.layer()
    body.rect(90, 300, 900, 1260, 72, with_alpha(W, 0.14))
    card.paste(body)
    logo = Canvas(420, 420, ss=4)
    silhouette(logo, 210, 245, 350, W, grow=13)
    draw_cat(logo, 210, 245, 350, pattern="stripes", muzzle="#FFD9B8")
    card.paste_image(logo.image(), 330, 360)
    _skeleton_lines(card, 240, 830, [600, 440], 40, [0.8, 0.45])
    tiles = [("paw", pal.ORANGE), ("music_note", "#8E6CCF"), ("star_full", pal.GOLD_DARK), ("more_games", "#FF7A9A")]
    for i, (name, col) in enumerate(tiles):
        x = 200 + (i % 2) * 360
        y = 1000 + (i // 2) * 250
        tile = card.layer()
        tile.rect(x, y, 320, 210, 40, with_alpha(W, 0.92))
        card.paste(tile, shadow=(0, 6, 8, with_alpha(pal.PURPLE_DEEP, 0.25)))
        g = glyph(name).tinted(col).image().resize((120, 120), Image.LANCZOS)
        card.paste_image(g, x + 100, y + 45)
    _play_pill(card, 290, 1640, 500, 140)
    c.paste_image(card.image(), 0, 0)
    return c


def app_icon(p, size=512):
    """The launcher icon, on any painter; `size` is the square's side."""
    k = size / 512
    p.rect(0, 0, size, size, 112 * k, Linear(0, 0, 0, size, [(0, pal.ORANGE_LIGHT), (1, pal.ORANGE_DARK)]))
    silhouette(p, 256 * k, 304 * k, 360 * k, with_alpha(pal.PURPLE_DEEP, 0.16))
    draw_cat(p, 256 * k, 292 * k, 360 * k, fur=pal.CREAM, whiskers=pal.TEXT)
