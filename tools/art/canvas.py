"""Supersampled RGBA painter on Pillow.

Shapes are given in logical pixels; the canvas draws them `ss` times larger
and `image()` scales the result down with a Lanczos filter, which gives smooth
edges without relying on Pillow's own anti-aliasing. Every shape is drawn as a
coverage mask and composited over the canvas, so translucent paints blend.
"""

import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageMath

from . import geometry as geo


def rgba(colour):
    """'#RRGGBB', '#RRGGBBAA' or a 3/4-tuple to an (r, g, b, a) tuple."""
    if isinstance(colour, str):
        h = colour.lstrip("#")
        if len(h) == 6:
            h += "ff"
        return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4, 6))
    if len(colour) == 3:
        return tuple(colour) + (255,)
    return tuple(colour)


def with_alpha(colour, alpha):
    r, g, b, a = rgba(colour)
    return (r, g, b, int(round(a * alpha)))


def mix(c0, c1, t):
    a, b = rgba(c0), rgba(c1)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


class Linear:
    """Linear gradient from (x0, y0) to (x1, y1); stops are (t, colour)."""

    def __init__(self, x0, y0, x1, y1, stops):
        self.p = (x0, y0, x1, y1)
        self.stops = [(t, rgba(c)) for t, c in stops]


class Radial:
    """Elliptical gradient centred on (cx, cy) reaching t = 1 at (rx, ry)."""

    def __init__(self, cx, cy, rx, ry, stops):
        self.p = (cx, cy, rx, ry)
        self.stops = [(t, rgba(c)) for t, c in stops]


def _lut(stops):
    out = []
    for i in range(256):
        t = i / 255
        if t <= stops[0][0]:
            out.append(stops[0][1])
            continue
        if t >= stops[-1][0]:
            out.append(stops[-1][1])
            continue
        for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
            if t0 <= t <= t1:
                out.append(mix(c0, c1, (t - t0) / (t1 - t0) if t1 > t0 else 0))
                break
    return out


class Canvas:
    def __init__(self, w, h, ss=4, background=None):
        self.w, self.h, self.ss = w, h, ss
        self.im = Image.new("RGBA", (w * ss, h * ss), rgba(background) if background else (0, 0, 0, 0))

    # ---- masks -----------------------------------------------------------
    def _box(self, x0, y0, x1, y1, pad=0.0):
        s = self.ss
        bx0 = max(0, int(math.floor((x0 - pad) * s)) - 2)
        by0 = max(0, int(math.floor((y0 - pad) * s)) - 2)
        bx1 = min(self.im.width, int(math.ceil((x1 + pad) * s)) + 2)
        by1 = min(self.im.height, int(math.ceil((y1 + pad) * s)) + 2)
        if bx1 <= bx0 or by1 <= by0:
            return None
        return bx0, by0, bx1, by1

    def _path_mask(self, cmds, stroke_width=None):
        subs = geo.flatten(cmds, self.ss)
        xs = [x for pts, _ in subs for x, _y in pts]
        ys = [y for pts, _ in subs for _x, y in pts]
        pad = (stroke_width or 0) * self.ss / 2
        box = self._box((min(xs) - pad) / self.ss, (min(ys) - pad) / self.ss,
                        (max(xs) + pad) / self.ss, (max(ys) + pad) / self.ss)
        if box is None:
            return None, None
        bx0, by0, bx1, by1 = box
        mask = Image.new("L", (bx1 - bx0, by1 - by0), 0)
        d = ImageDraw.Draw(mask)
        for pts, closed in subs:
            p = [(x - bx0, y - by0) for x, y in pts]
            if stroke_width is None:
                if len(p) >= 3:
                    d.polygon(p, fill=255)
                continue
            w = stroke_width * self.ss
            if closed:
                p = p + [p[0], p[1]] if len(p) > 1 else p
            # Segment by segment with a disc at every vertex: round joins and
            # caps, and none of the spikes that joint="curve" leaves on dense
            # polylines.
            iw = max(1, int(round(w)))
            rr = w / 2
            for a, b in zip(p, p[1:]):
                d.line([a, b], fill=255, width=iw)
            for x, y in p:
                d.ellipse([x - rr, y - rr, x + rr, y + rr], fill=255)
        return mask, box

    def _ellipse_mask(self, cx, cy, rx, ry):
        box = self._box(cx - rx, cy - ry, cx + rx, cy + ry)
        if box is None:
            return None, None
        bx0, by0, bx1, by1 = box
        mask = Image.new("L", (bx1 - bx0, by1 - by0), 0)
        s = self.ss
        ImageDraw.Draw(mask).ellipse([(cx - rx) * s - bx0, (cy - ry) * s - by0,
                                      (cx + rx) * s - bx0 - 1, (cy + ry) * s - by0 - 1], fill=255)
        return mask, box

    # ---- paint -----------------------------------------------------------
    def _paint_image(self, paint, box):
        bx0, by0, bx1, by1 = box
        w, h = bx1 - bx0, by1 - by0
        if not isinstance(paint, (Linear, Radial)):
            return Image.new("RGBA", (w, h), rgba(paint))
        s = self.ss
        xr = Image.new("F", (w, 1))
        xr.putdata([float(bx0 + i) / s for i in range(w)])
        yr = Image.new("F", (1, h))
        yr.putdata([float(by0 + j) / s for j in range(h)])
        X, Y = xr.resize((w, h), Image.NEAREST), yr.resize((w, h), Image.NEAREST)
        if isinstance(paint, Linear):
            x0, y0, x1, y1 = paint.p
            dx, dy = x1 - x0, y1 - y0
            l2 = dx * dx + dy * dy
            t = ImageMath.eval("((x - x0) * dx + (y - y0) * dy) * k", x=X, y=Y, x0=x0, y0=y0,
                               dx=dx, dy=dy, k=255.0 / l2)
        else:
            cx, cy, rx, ry = paint.p
            t = ImageMath.eval("(((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2) ** 0.5 * 255.0",
                               x=X, y=Y, cx=cx, cy=cy, rx=float(rx), ry=float(ry))
        t = ImageMath.eval("convert(min(max(v, 0), 255), 'L')", v=t)
        lut = _lut(paint.stops)
        bands = [t.point([c[i] for c in lut]) for i in range(4)]
        return Image.merge("RGBA", bands)

    def _composite(self, mask, box, paint):
        if mask is None:
            return
        layer = self._paint_image(paint, box)
        layer.putalpha(ImageChops.multiply(layer.getchannel("A"), mask))
        self.im.alpha_composite(layer, dest=(box[0], box[1]))

    def _erase(self, mask, box):
        if mask is None:
            return
        region = self.im.crop(box)
        region.putalpha(ImageChops.multiply(region.getchannel("A"), ImageChops.invert(mask)))
        self.im.paste(region, box[:2])

    # ---- public shapes ---------------------------------------------------
    def fill(self, cmds, paint):
        self._composite(*self._path_mask(cmds), paint)

    def stroke(self, cmds, width, paint):
        self._composite(*self._path_mask(cmds, width), paint)

    def ellipse(self, cx, cy, rx, ry, paint):
        self._composite(*self._ellipse_mask(cx, cy, rx, ry), paint)

    def circle(self, cx, cy, r, paint):
        self.ellipse(cx, cy, r, r, paint)

    def rect(self, x, y, w, h, r, paint):
        self.fill(geo.rounded_rect(x, y, w, h, r), paint)

    def erase_fill(self, cmds):
        self._erase(*self._path_mask(cmds))

    def erase_stroke(self, cmds, width):
        self._erase(*self._path_mask(cmds, width))

    def erase_ellipse(self, cx, cy, rx, ry):
        self._erase(*self._ellipse_mask(cx, cy, rx, ry))

    def erase_circle(self, cx, cy, r):
        self.erase_ellipse(cx, cy, r, r)

    # ---- layers ----------------------------------------------------------
    def layer(self):
        return Canvas(self.w, self.h, self.ss)

    def clip_to(self, other):
        """Keeps only what lies inside `other`'s coverage."""
        self.im.putalpha(ImageChops.multiply(self.im.getchannel("A"), other.im.getchannel("A")))

    def shadow_of(self, other, dx, dy, blur, colour):
        """Composites a blurred, offset silhouette of `other` in `colour`."""
        s = self.ss
        a = other.im.getchannel("A")
        shifted = Image.new("L", a.size, 0)
        shifted.paste(a, (int(round(dx * s)), int(round(dy * s))))
        if blur > 0:
            shifted = shifted.filter(ImageFilter.GaussianBlur(blur * s))
        col = rgba(colour)
        layer = Image.new("RGBA", a.size, col)
        layer.putalpha(shifted.point(lambda v: v * col[3] // 255))
        self.im.alpha_composite(layer)

    def paste(self, other, opacity=1.0, shadow=None):
        """Composites `other` (same size) over this canvas; shadow is
        (dx, dy, blur, colour) in logical pixels."""
        if shadow is not None:
            self.shadow_of(other, *shadow)
        im = other.im
        if opacity < 1.0:
            im = im.copy()
            im.putalpha(im.getchannel("A").point(lambda v: int(v * opacity)))
        self.im.alpha_composite(im)

    def paste_image(self, image, x, y, opacity=1.0):
        """Composites a finished image at logical (x, y), scaled to the canvas."""
        s = self.ss
        im = image.convert("RGBA")
        if s != 1:
            im = im.resize((im.width * s, im.height * s), Image.LANCZOS)
        if opacity < 1.0:
            im.putalpha(im.getchannel("A").point(lambda v: int(v * opacity)))
        full = Image.new("RGBA", self.im.size, (0, 0, 0, 0))
        full.paste(im, (int(round(x * s)), int(round(y * s))))
        self.im.alpha_composite(full)

    def tinted(self, colour):
        """A copy with every pixel in `colour`, coverage kept."""
        out = Canvas(self.w, self.h, self.ss)
        col = rgba(colour)
        layer = Image.new("RGBA", self.im.size, col)
        layer.putalpha(self.im.getchannel("A").point(lambda v: v * col[3] // 255))
        out.im = layer
        return out

    def image(self):
        if self.ss == 1:
            return self.im.copy()
        return self.im.resize((self.w, self.h), Image.LANCZOS)
