"""The app's cat face, drawn on either painter.

All measures are fractions of the head width `s`; (cx, cy) is the centre of
the head ellipse. Ears reach 0.56 s above it, whiskers 0.6 s to either side.
Fur patterns need a Canvas (they are clipped to the head); the SVG painter
draws the plain face.
"""

from . import geometry as geo
from . import palette as pal
from .canvas import Canvas, Radial, with_alpha

DEFAULT = {
    "fur": pal.ORANGE,
    "ear_inner": pal.PINK_SOFT,
    "ears": None,            # ear fur colour when it differs from the head
    "pattern": "none",       # none, stripes, patch, calico, tuxedo, siamese
    "pattern_colour": "#D9651F",
    "pattern_colour2": "#3A3340",
    "muzzle": None,          # lighter area around the mouth
    "eyes": "open",          # open, happy, wink, sleepy, surprised, love, grumpy, narrow
    "eye_colour": None,      # iris colour; None draws dark eyes
    "mouth": "w",            # w, meow, tongue, o, flat
    "blush": True,
    "whiskers": pal.TEXT,
    "ink": pal.TEXT,
    "lid_ink": None,         # closed eyes and brows; None uses ink
    "nose": pal.PINK,
    "tear": False,           # a tear under the left eye
}


def _ear(cx, cy, s, side):
    pts = [(cx + side * 0.47 * s, cy - 0.06 * s),
           (cx + side * 0.37 * s, cy - 0.56 * s),
           (cx + side * 0.05 * s, cy - 0.37 * s)]
    return pts


def _inner_ear(cx, cy, s, side):
    outer = _ear(cx, cy, s, side)
    gx = sum(p[0] for p in outer) / 3
    gy = sum(p[1] for p in outer) / 3 + 0.03 * s
    return [(gx + (x - gx) * 0.58, gy + (y - gy) * 0.58) for x, y in outer]


def silhouette(p, cx, cy, s, paint, grow=0.0):
    """Head and ears in one colour, grown outward by `grow` pixels."""
    for side in (-1, 1):
        ear = geo.rounded_polygon(_ear(cx, cy, s, side), 0.07 * s)
        p.fill(ear, paint)
        if grow > 0:
            p.stroke(ear, 2 * grow, paint)
    p.ellipse(cx, cy, 0.5 * s + grow, 0.42 * s + grow, paint)


def _head(p, cx, cy, s, st):
    ears = st["ears"] or st["fur"]
    for side in (-1, 1):
        p.fill(geo.rounded_polygon(_ear(cx, cy, s, side), 0.07 * s), ears)
    p.ellipse(cx, cy, 0.5 * s, 0.42 * s, st["fur"])


def _pattern(p, cx, cy, s, st):
    kind = st["pattern"]
    c1, c2 = st["pattern_colour"], st["pattern_colour2"]
    if kind == "stripes":
        for dx, top, bottom, w in ((0.0, -0.44, -0.22, 0.05), (-0.11, -0.43, -0.27, 0.042),
                                   (0.11, -0.43, -0.27, 0.042)):
            x = cx + dx * s
            p.fill(geo.rounded_polygon([(x - w * s, cy + top * s), (x + w * s, cy + top * s),
                                        (x, cy + bottom * s)], 0.02 * s), c1)
        for side in (-1, 1):
            for dy, ln in ((0.0, 0.13), (0.09, 0.10)):
                x0 = cx + side * 0.52 * s
                p.fill(geo.rounded_polygon([(x0, cy + (dy - 0.03) * s), (x0, cy + (dy + 0.03) * s),
                                            (x0 - side * ln * s, cy + dy * s)], 0.015 * s), c1)
    elif kind == "patch":
        p.ellipse(cx + 0.22 * s, cy - 0.1 * s, 0.2 * s, 0.2 * s, c1)
        p.fill(geo.rounded_polygon(_ear(cx, cy, s, 1), 0.07 * s), c1)
    elif kind == "calico":
        p.ellipse(cx - 0.36 * s, cy + 0.1 * s, 0.24 * s, 0.22 * s, c1)
        p.fill(geo.rounded_polygon(_ear(cx, cy, s, -1), 0.07 * s), c1)
        p.ellipse(cx + 0.24 * s, cy - 0.36 * s, 0.22 * s, 0.15 * s, c2)
        p.fill(geo.rounded_polygon(_ear(cx, cy, s, 1), 0.07 * s), c2)
    elif kind == "tuxedo":
        p.fill(geo.rounded_polygon([(cx - 0.05 * s, cy - 0.42 * s), (cx + 0.05 * s, cy - 0.42 * s),
                                    (cx + 0.13 * s, cy + 0.1 * s), (cx - 0.13 * s, cy + 0.1 * s)],
                                   0.04 * s), c1)
        p.ellipse(cx, cy + 0.23 * s, 0.3 * s, 0.2 * s, c1)
    elif kind == "siamese":
        p.ellipse(cx, cy + 0.14 * s, 0.22 * s, 0.17 * s,
                  Radial(cx, cy + 0.14 * s, 0.22 * s, 0.17 * s,
                         [(0.0, c1), (0.82, c1), (1.0, with_alpha(c1, 0.0))]))


def _eye(p, ex, ey, s, kind, st, mirror=1):
    ink = st["ink"]
    lid = st["lid_ink"] or ink
    if kind in ("open", "surprised"):
        k = 1.22 if kind == "surprised" else 1.0
        rx, ry = 0.078 * s * k, 0.092 * s * k
        if st["eye_colour"]:
            p.ellipse(ex, ey, rx * 1.08, ry * 1.05, st["eye_colour"])
            p.ellipse(ex, ey + 0.005 * s, rx * 0.62, ry * 0.82, ink)
        else:
            p.ellipse(ex, ey, rx, ry, ink)
        p.circle(ex + 0.028 * s * k, ey - 0.036 * s * k, 0.03 * s * k, "#FFFFFF")
        p.circle(ex - 0.026 * s * k, ey + 0.034 * s * k, 0.014 * s * k, "#FFFFFF")
    elif kind == "happy":
        p.stroke(geo.arc(ex, ey + 0.035 * s, 0.066 * s, 200, 340), 0.032 * s, lid)
    elif kind == "narrow":
        # Intent on something: half-closed under level lids, slit pupils.
        rx, ry = 0.085 * s, 0.045 * s
        p.ellipse(ex, ey + 0.01 * s, rx, ry, st["eye_colour"] or ink)
        p.ellipse(ex, ey + 0.01 * s, 0.016 * s, ry * 0.95, ink)
        p.stroke(geo.polyline([(ex - rx * 1.1, ey - 0.035 * s), (ex + rx * 1.1, ey - 0.035 * s)]), 0.03 * s, lid)
    elif kind == "sleepy":
        p.stroke(geo.arc(ex, ey - 0.03 * s, 0.064 * s, 25, 155), 0.03 * s, lid)
    elif kind == "love":
        p.fill(geo.heart(ex, ey, 0.09 * s), "#FF4D6D")
        p.circle(ex - 0.04 * s, ey - 0.035 * s, 0.018 * s, "#FFFFFF")
    elif kind == "grumpy":
        rx, ry = 0.08 * s, 0.085 * s
        eye = [("M", ex + rx, ey), ("A", ex, ey, rx, ry, 0.0, 3.14159265), ("Z",)]
        p.fill(eye, st["eye_colour"] or ink)
        if st["eye_colour"]:
            p.fill([("M", ex + rx * 0.45, ey), ("A", ex, ey, rx * 0.45, ry * 0.8, 0.0, 3.14159265),
                    ("Z",)], ink)
        p.circle(ex + 0.03 * s * mirror, ey + 0.03 * s, 0.015 * s, "#FFFFFF")
        p.stroke(geo.polyline([(ex - 0.09 * s * mirror, ey - 0.09 * s),
                               (ex + 0.08 * s * mirror, ey - 0.045 * s)]), 0.03 * s, lid)


def _mouth(p, cx, cy, s, st):
    ink = st["ink"]
    kind = st["mouth"]
    w = 0.022 * s
    top = cy + 0.13 * s
    if kind in ("w", "tongue"):
        if kind == "tongue":
            p.fill(geo.rounded_polygon([(cx - 0.05 * s, cy + 0.17 * s), (cx + 0.05 * s, cy + 0.17 * s),
                                        (cx + 0.048 * s, cy + 0.26 * s), (cx - 0.048 * s, cy + 0.26 * s)],
                                       0.045 * s), "#FF5C7A")
            p.stroke(geo.polyline([(cx, cy + 0.19 * s), (cx, cy + 0.235 * s)]), 0.012 * s, "#E0435F")
        p.stroke([("M", cx, top), ("L", cx, cy + 0.16 * s),
                  ("Q", cx - 0.02 * s, cy + 0.205 * s, cx - 0.065 * s, cy + 0.195 * s),
                  ("Q", cx - 0.095 * s, cy + 0.185 * s, cx - 0.1 * s, cy + 0.16 * s)], w, ink)
        p.stroke([("M", cx, cy + 0.16 * s),
                  ("Q", cx + 0.02 * s, cy + 0.205 * s, cx + 0.065 * s, cy + 0.195 * s),
                  ("Q", cx + 0.095 * s, cy + 0.185 * s, cx + 0.1 * s, cy + 0.16 * s)], w, ink)
    elif kind == "meow":
        mouth = [("M", cx - 0.085 * s, cy + 0.165 * s),
                 ("Q", cx, cy + 0.145 * s, cx + 0.085 * s, cy + 0.165 * s),
                 ("Q", cx + 0.075 * s, cy + 0.31 * s, cx, cy + 0.31 * s),
                 ("Q", cx - 0.075 * s, cy + 0.31 * s, cx - 0.085 * s, cy + 0.165 * s), ("Z",)]
        p.fill(mouth, "#6B2D43")
        p.fill([("M", cx - 0.055 * s, cy + 0.27 * s),
                ("Q", cx, cy + 0.225 * s, cx + 0.055 * s, cy + 0.27 * s),
                ("Q", cx + 0.03 * s, cy + 0.305 * s, cx, cy + 0.305 * s),
                ("Q", cx - 0.03 * s, cy + 0.305 * s, cx - 0.055 * s, cy + 0.27 * s), ("Z",)], "#FF6F8C")
        p.stroke(geo.polyline([(cx, top), (cx, cy + 0.155 * s)]), w, ink)
    elif kind == "o":
        p.stroke(geo.polyline([(cx, top), (cx, cy + 0.16 * s)]), w, ink)
        p.ellipse(cx, cy + 0.215 * s, 0.04 * s, 0.05 * s, "#6B2D43")
    elif kind == "flat":
        p.stroke([("M", cx - 0.07 * s, cy + 0.205 * s), ("Q", cx, cy + 0.165 * s, cx + 0.07 * s, cy + 0.205 * s)],
                 w, ink)


def draw_cat(p, cx, cy, s, **style):
    """Draws a cat face; see DEFAULT for the style keys."""
    st = dict(DEFAULT)
    unknown = set(style) - set(st)
    if unknown:
        raise KeyError("unknown cat style keys: %s" % ", ".join(sorted(unknown)))
    st.update(style)
    raster = isinstance(p, Canvas)

    if raster and st["pattern"] != "none":
        head = p.layer()
        _head(head, cx, cy, s, st)
        marks = p.layer()
        _pattern(marks, cx, cy, s, st)
        marks.clip_to(head)
        p.paste(head)
        p.paste(marks)
    else:
        _head(p, cx, cy, s, st)

    for side in (-1, 1):
        p.fill(geo.rounded_polygon(_inner_ear(cx, cy, s, side), 0.04 * s), st["ear_inner"])

    if st["muzzle"]:
        for side in (-1, 1):
            p.ellipse(cx + side * 0.075 * s, cy + 0.165 * s, 0.12 * s, 0.095 * s, st["muzzle"])

    if st["blush"]:
        for side in (-1, 1):
            p.ellipse(cx + side * 0.31 * s, cy + 0.12 * s, 0.066 * s, 0.04 * s, with_alpha(pal.BLUSH, 0.6))

    if st["whiskers"]:
        wc = with_alpha(st["whiskers"], 0.55)
        for side in (-1, 1):
            for y0, y1 in ((0.07, 0.03), (0.115, 0.12), (0.16, 0.21)):
                x0, x1 = cx + side * 0.3 * s, cx + side * 0.6 * s
                p.stroke([("M", x0, cy + y0 * s),
                          ("Q", (x0 + x1) / 2, cy + (y0 + y1) / 2 * s - 0.012 * s, x1, cy + y1 * s)],
                         0.013 * s, wc)

    eyes = st["eyes"]
    left, right = {"wink": ("open", "happy")}.get(eyes, (eyes, eyes))
    _eye(p, cx - 0.19 * s, cy + 0.0 * s, s, left, st, mirror=1)
    _eye(p, cx + 0.19 * s, cy + 0.0 * s, s, right, st, mirror=-1)

    if st["tear"]:
        tx, ty = cx - 0.21 * s, cy + 0.1 * s
        p.fill([("M", tx, ty), ("Q", tx + 0.045 * s, ty + 0.07 * s, tx, ty + 0.1 * s),
                ("Q", tx - 0.045 * s, ty + 0.07 * s, tx, ty), ("Z",)], "#7CC8FF")

    p.fill(geo.rounded_polygon([(cx - 0.048 * s, cy + 0.085 * s), (cx + 0.048 * s, cy + 0.085 * s),
                                (cx, cy + 0.14 * s)], 0.02 * s), st["nose"])
    _mouth(p, cx, cy, s, st)
