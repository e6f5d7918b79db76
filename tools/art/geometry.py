"""Resolution-free shape descriptions shared by the raster and SVG painters.

A path is a list of commands in logical pixels (y down):
  ("M", x, y)                      start a subpath
  ("L", x, y)                      straight line
  ("Q", cx, cy, x, y)              quadratic curve
  ("C", c1x, c1y, c2x, c2y, x, y)  cubic curve
  ("A", cx, cy, rx, ry, a0, a1)    elliptical arc around a centre, angles in
                                   radians, a line joins it to the pen first
  ("Z",)                           close the subpath
"""

import math


def rounded_polygon(points, radius):
    """Closed path through `points` with every corner rounded by `radius`.

    The radius shrinks at a corner whose edges are too short for it.
    """
    n = len(points)
    cmds = []
    for i in range(n):
        px, py = points[i]
        ax, ay = points[i - 1]
        bx, by = points[(i + 1) % n]
        ux, uy = ax - px, ay - py
        vx, vy = bx - px, by - py
        lu, lv = math.hypot(ux, uy), math.hypot(vx, vy)
        ux, uy, vx, vy = ux / lu, uy / lu, vx / lv, vy / lv
        cos_t = max(-1.0, min(1.0, ux * vx + uy * vy))
        theta = math.acos(cos_t)
        if radius <= 0 or theta < 1e-3 or math.pi - theta < 1e-3:
            cmds.append(("L" if cmds else "M", px, py))
            continue
        r = radius
        d = r / math.tan(theta / 2)
        d_max = 0.5 * min(lu, lv)
        if d > d_max:
            d = d_max
            r = d * math.tan(theta / 2)
        bxs, bys = ux + vx, uy + vy
        lb = math.hypot(bxs, bys)
        h = r / math.sin(theta / 2)
        cx, cy = px + bxs / lb * h, py + bys / lb * h
        t1 = (px + ux * d, py + uy * d)
        t2 = (px + vx * d, py + vy * d)
        a0 = math.atan2(t1[1] - cy, t1[0] - cx)
        a1 = math.atan2(t2[1] - cy, t2[0] - cx)
        delta = (a1 - a0 + math.pi) % (2 * math.pi) - math.pi
        if not cmds:
            cmds.append(("M", t1[0], t1[1]))
        cmds.append(("A", cx, cy, r, r, a0, a0 + delta))
    cmds.append(("Z",))
    return cmds


def rounded_rect(x, y, w, h, r):
    r = max(0.0, min(r, w / 2, h / 2))
    if r == 0:
        return [("M", x, y), ("L", x + w, y), ("L", x + w, y + h), ("L", x, y + h), ("Z",)]
    p = math.pi
    return [
        ("M", x + r, y),
        ("A", x + w - r, y + r, r, r, -p / 2, 0),
        ("A", x + w - r, y + h - r, r, r, 0, p / 2),
        ("A", x + r, y + h - r, r, r, p / 2, p),
        ("A", x + r, y + r, r, r, p, 3 * p / 2),
        ("Z",),
    ]


def ellipse(cx, cy, rx, ry, rotation=0.0, steps=96):
    """Closed ellipse path; `rotation` in degrees, clockwise on screen."""
    if rotation == 0:
        return [("M", cx + rx, cy), ("A", cx, cy, rx, ry, 0, math.pi),
                ("A", cx, cy, rx, ry, math.pi, 2 * math.pi), ("Z",)]
    a = math.radians(rotation)
    ca, sa = math.cos(a), math.sin(a)
    cmds = []
    for i in range(steps):
        t = 2 * math.pi * i / steps
        x, y = rx * math.cos(t), ry * math.sin(t)
        cmds.append(("L" if cmds else "M", cx + x * ca - y * sa, cy + x * sa + y * ca))
    cmds.append(("Z",))
    return cmds


def arc(cx, cy, r, deg0, deg1):
    """Open arc path from angle deg0 to deg1 (degrees, 0 = right, 90 = down)."""
    a0, a1 = math.radians(deg0), math.radians(deg1)
    return [("M", cx + r * math.cos(a0), cy + r * math.sin(a0)), ("A", cx, cy, r, r, a0, a1)]


def polyline(points, closed=False):
    cmds = [("M",) + tuple(points[0])] + [("L",) + tuple(p) for p in points[1:]]
    if closed:
        cmds.append(("Z",))
    return cmds


def star_points(cx, cy, outer, inner, n=5, rotation=-90.0):
    pts = []
    for i in range(2 * n):
        r = outer if i % 2 == 0 else inner
        a = math.radians(rotation + 180.0 * i / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def heart(cx, cy, s):
    """Heart of width about 2*s centred on (cx, cy)."""
    return [
        ("M", cx, cy + 0.95 * s),
        ("C", cx - 0.35 * s, cy + 0.62 * s, cx - 1.05 * s, cy + 0.2 * s, cx - 1.0 * s, cy - 0.3 * s),
        ("C", cx - 0.95 * s, cy - 0.95 * s, cx - 0.2 * s, cy - 1.05 * s, cx, cy - 0.5 * s),
        ("C", cx + 0.2 * s, cy - 1.05 * s, cx + 0.95 * s, cy - 0.95 * s, cx + 1.0 * s, cy - 0.3 * s),
        ("C", cx + 1.05 * s, cy + 0.2 * s, cx + 0.35 * s, cy + 0.62 * s, cx, cy + 0.95 * s),
        ("Z",),
    ]


def transform(cmds, dx=0.0, dy=0.0, scale=1.0, rotate_deg=0.0, ox=0.0, oy=0.0):
    """Scales and rotates about (ox, oy), then translates; arcs become polylines
    when rotated."""
    a = math.radians(rotate_deg)
    ca, sa = math.cos(a), math.sin(a)

    def tp(x, y):
        x, y = (x - ox) * scale, (y - oy) * scale
        return ox + x * ca - y * sa + dx, oy + x * sa + y * ca + dy

    out = []
    for c in cmds:
        op = c[0]
        if op == "A" and rotate_deg != 0.0:
            cx, cy, rx, ry, a0, a1 = c[1:]
            n = max(8, int(abs(a1 - a0) * 24))
            for i in range(n + 1):
                t = a0 + (a1 - a0) * i / n
                out.append(("L" if out else "M",) + tp(cx + rx * math.cos(t), cy + ry * math.sin(t)))
            continue
        if op == "A":
            cx, cy = tp(c[1], c[2])
            out.append(("A", cx, cy, c[3] * scale, c[4] * scale, c[5], c[6]))
        elif op == "Z":
            out.append(c)
        else:
            vals = []
            for i in range(1, len(c), 2):
                vals.extend(tp(c[i], c[i + 1]))
            out.append((op,) + tuple(vals))
    return out


def flatten(cmds, scale):
    """Polylines for a path at `scale` device pixels per logical pixel.

    Returns [(points, closed)], points in device pixels.
    """
    subs = []
    pts = []
    closed = False
    pen = (0.0, 0.0)

    def steps_for(length):
        return max(4, int(length * scale / 3))

    for c in cmds:
        op = c[0]
        if op == "M":
            if pts:
                subs.append((pts, closed))
            pts, closed = [(c[1], c[2])], False
            pen = (c[1], c[2])
        elif op == "L":
            pts.append((c[1], c[2]))
            pen = (c[1], c[2])
        elif op == "Q":
            x0, y0 = pen
            n = steps_for(math.hypot(c[1] - x0, c[2] - y0) + math.hypot(c[3] - c[1], c[4] - c[2]))
            for i in range(1, n + 1):
                t = i / n
                u = 1 - t
                pts.append((u * u * x0 + 2 * u * t * c[1] + t * t * c[3],
                            u * u * y0 + 2 * u * t * c[2] + t * t * c[4]))
            pen = (c[3], c[4])
        elif op == "C":
            x0, y0 = pen
            n = steps_for(math.hypot(c[1] - x0, c[2] - y0) + math.hypot(c[3] - c[1], c[4] - c[2])
                          + math.hypot(c[5] - c[3], c[6] - c[4]))
            for i in range(1, n + 1):
                t = i / n
                u = 1 - t
                pts.append((u ** 3 * x0 + 3 * u * u * t * c[1] + 3 * u * t * t * c[3] + t ** 3 * c[5],
                            u ** 3 * y0 + 3 * u * u * t * c[2] + 3 * u * t * t * c[4] + t ** 3 * c[6]))
            pen = (c[5], c[6])
        elif op == "A":
            cx, cy, rx, ry, a0, a1 = c[1:]
            n = steps_for(max(rx, ry) * abs(a1 - a0))
            for i in range(n + 1):
                t = a0 + (a1 - a0) * i / n
                pts.append((cx + rx * math.cos(t), cy + ry * math.sin(t)))
            pen = pts[-1]
        elif op == "Z":
            closed = True
            if pts:
                pen = pts[0]
        else:
            raise ValueError("unknown path command %r" % (op,))
    if pts:
        subs.append((pts, closed))
    return [([(x * scale, y * scale) for x, y in p], cl) for p, cl in subs]


def bounds(cmds):
    xs, ys = [], []
    for pts, _ in flatten(cmds, 1.0):
        for x, y in pts:
            xs.append(x)
            ys.append(y)
    return min(xs), min(ys), max(xs), max(ys)
