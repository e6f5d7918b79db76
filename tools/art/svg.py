"""SVG painter with the shape calls of Canvas that vector art needs
(fill, stroke, ellipse, circle, rect; solid and linear paints)."""

import math

from .canvas import Linear, rgba


def _num(v):
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def _colour(c):
    r, g, b, a = rgba(c)
    return "#%02X%02X%02X" % (r, g, b), a / 255


def path_data(cmds):
    out = []
    pen = None
    for c in cmds:
        op = c[0]
        if op in ("M", "L"):
            out.append("%s%s %s" % (op, _num(c[1]), _num(c[2])))
            pen = (c[1], c[2])
        elif op == "Q":
            out.append("Q%s %s %s %s" % tuple(_num(v) for v in c[1:]))
            pen = (c[3], c[4])
        elif op == "C":
            out.append("C%s %s %s %s %s %s" % tuple(_num(v) for v in c[1:]))
            pen = (c[5], c[6])
        elif op == "A":
            cx, cy, rx, ry, a0, a1 = c[1:]
            sx, sy = cx + rx * math.cos(a0), cy + ry * math.sin(a0)
            if pen is None:
                out.append("M%s %s" % (_num(sx), _num(sy)))
            elif abs(pen[0] - sx) > 0.01 or abs(pen[1] - sy) > 0.01:
                out.append("L%s %s" % (_num(sx), _num(sy)))
            # Split so that no piece reaches a full turn, which SVG cannot express.
            pieces = max(1, int(math.ceil(abs(a1 - a0) / (math.pi * 0.99))))
            for i in range(1, pieces + 1):
                t = a0 + (a1 - a0) * i / pieces
                ex, ey = cx + rx * math.cos(t), cy + ry * math.sin(t)
                out.append("A%s %s 0 0 %d %s %s" % (_num(rx), _num(ry), 1 if a1 > a0 else 0,
                                                    _num(ex), _num(ey)))
            pen = (cx + rx * math.cos(a1), cy + ry * math.sin(a1))
        elif op == "Z":
            out.append("Z")
    return " ".join(out)


class SvgPainter:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = []
        self.body = []

    def _paint(self, paint, attr):
        if isinstance(paint, Linear):
            gid = "g%d" % len(self.defs)
            x0, y0, x1, y1 = paint.p
            stops = []
            for t, c in paint.stops:
                col, a = _colour(c)
                op = "" if a >= 1 else ' stop-opacity="%s"' % _num(a)
                stops.append('<stop offset="%s" stop-color="%s"%s/>' % (_num(t), col, op))
            self.defs.append('<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="%s" y1="%s" '
                             'x2="%s" y2="%s">%s</linearGradient>'
                             % (gid, _num(x0), _num(y0), _num(x1), _num(y1), "".join(stops)))
            return '%s="url(#%s)"' % (attr, gid)
        col, a = _colour(paint)
        return '%s="%s"%s' % (attr, col, "" if a >= 1 else ' %s-opacity="%s"' % (attr, _num(a)))

    def fill(self, cmds, paint):
        self.body.append('<path d="%s" %s/>' % (path_data(cmds), self._paint(paint, "fill")))

    def stroke(self, cmds, width, paint):
        self.body.append('<path d="%s" fill="none" %s stroke-width="%s" stroke-linecap="round" '
                         'stroke-linejoin="round"/>' % (path_data(cmds), self._paint(paint, "stroke"),
                                                        _num(width)))

    def ellipse(self, cx, cy, rx, ry, paint):
        if rx == ry:
            self.body.append('<circle cx="%s" cy="%s" r="%s" %s/>'
                             % (_num(cx), _num(cy), _num(rx), self._paint(paint, "fill")))
        else:
            self.body.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" %s/>'
                             % (_num(cx), _num(cy), _num(rx), _num(ry), self._paint(paint, "fill")))

    def circle(self, cx, cy, r, paint):
        self.ellipse(cx, cy, r, r, paint)

    def rect(self, x, y, w, h, r, paint):
        self.body.append('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" %s/>'
                         % (_num(x), _num(y), _num(w), _num(h), _num(r), self._paint(paint, "fill")))

    def text(self, title):
        head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
                % (self.w, self.h, self.w, self.h))
        parts = [head, "  <title>%s</title>\n" % title]
        if self.defs:
            parts.append("  <defs>\n" + "".join("    %s\n" % d for d in self.defs) + "  </defs>\n")
        parts.extend("  %s\n" % b for b in self.body)
        parts.append("</svg>\n")
        return "".join(parts)
