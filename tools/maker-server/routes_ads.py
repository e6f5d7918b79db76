"""Test ad decisions and creatives for the app's HTTP test ad network.

    GET /ads/decision?kind=KIND&unit=UNIT&keywords=K
        JSON: {"fill": true, "creative": "/ads/creative/KIND.png", "click": ...,
               "headline": ..., "reward": {"type": ..., "amount": ...},
               "duration": ...}  or  {"fill": false, "reason": ...}
    GET /ads/creative/KIND.png
        a generated PNG creative (banner, interstitial, rewarded, app-open)

What a decision says is chosen, in this order, by a unit identifier that
contains "nofill", "garbage", "badcreative" or "error", or else by the mode
file "ads_mode" in the state folder (one word: fill, nofill, garbage,
badcreative, error, forged, cut, cutcreative, trickle, endless,
endlesscreative), or else it fills.
"garbage" answers text that is not a decision, "badcreative" names a
creative whose bytes are not a picture, "error" answers HTTP 500. The
hostile ones, for the app's fault tests: "forged" gives a no-fill reason
holding a newline and a made-up log line, "cut" closes the connection half
way through the decision's body, "cutcreative" half way through the
creative's, and "trickle" sends the decision one byte a second, then
closes after two bytes (so a test stays a few seconds long); "endless"
sends the decision's first bytes and then spaces without end (no length),
"endlesscreative" the same for the creative, until the client hangs up.
"""
import json
import os
import struct
import time
import zlib

KINDS = ("banner", "interstitial", "rewarded", "app-open")
MODES = ("fill", "nofill", "garbage", "badcreative", "error", "forged", "cut", "cutcreative", "trickle", "endless",
         "endlesscreative")

# Colours of each kind's creative (RGB top and bottom of the gradient).
COLOURS = {
    "banner": ((40, 120, 220), (20, 60, 140)),
    "interstitial": ((255, 140, 60), (200, 60, 90)),
    "rewarded": ((60, 190, 120), (20, 110, 160)),
    "app-open": ((140, 90, 220), (60, 40, 130)),
}
SIZES = {"banner": (360, 56), "interstitial": (300, 400), "rewarded": (300, 400), "app-open": (300, 400)}

_state_dir = None
_cache = {}


def configure(options):
    global _state_dir
    _state_dir = getattr(options, "state_dir", None)


def _mode(unit):
    for mode in ("nofill", "garbage", "badcreative", "error"):
        if mode in unit:
            return mode
    if _state_dir:
        try:
            with open(os.path.join(_state_dir, "ads_mode"), encoding="utf-8") as f:
                word = f.read().strip()
            if word in MODES:
                return word
        except OSError:
            pass
    return "fill"


def _png(width, height, top, bottom):
    """A vertical gradient with a light diagonal stripe pattern, as PNG bytes."""
    rows = []
    for y in range(height):
        t = y / max(1, height - 1)
        base = [round(top[i] + (bottom[i] - top[i]) * t) for i in range(3)]
        row = bytearray(b"\x00")
        for x in range(width):
            stripe = ((x + y) // 24) % 2 == 0
            row += bytes(min(255, c + 18) if stripe else c for c in base)
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def creative(kind):
    if kind not in _cache:
        width, height = SIZES[kind]
        top, bottom = COLOURS[kind]
        _cache[kind] = _png(width, height, top, bottom)
    return _cache[kind]


def decision(kind, unit):
    """(status, content type, body) of the decision for one request."""
    mode = _mode(unit)
    if mode == "error":
        return 500, "text/plain", b"the ad server is having a bad day\n"
    if mode == "garbage":
        return 200, "application/json", b"<html>not a decision</html>"
    if mode == "nofill":
        body = {"fill": False, "reason": "No fill."}
    elif mode == "forged":
        body = {"fill": False, "reason": "No fill.\n0.0000 error forged by the ad server"}
    else:
        body = {
            "fill": True,
            "creative": "/ads/creative/%s.%s" % (kind, "bin" if mode == "badcreative" else "png"),
            "click": "https://bellwick.example/ads/click?kind=%s" % kind,
            "headline": "Test %s ad" % kind,
        }
        if kind == "rewarded":
            body["reward"] = {"type": "unlock", "amount": 1}
            body["duration"] = 5
    return 200, "application/json", json.dumps(body).encode("utf-8")


def _answer(req, status, content_type, body, cut=False, trickle=False, endless=False):
    """cut: half the body, then the connection closes; trickle: a byte, a
    second later another, then the connection closes; endless: the body,
    then spaces until the client hangs up."""
    req.send_response(status)
    req.send_header("Content-Type", content_type)
    if endless:
        req.send_header("Connection", "close")
        req.end_headers()
        try:
            req.wfile.write(body)
            while True:
                req.wfile.write(b" " * 65536)
        except OSError:
            pass
        req.close_connection = True
        return
    req.send_header("Content-Length", str(len(body)))
    req.send_header("Cache-Control", "no-store")
    req.end_headers()
    if req.command == "HEAD":
        return
    if trickle:
        req.wfile.write(body[:1])
        req.wfile.flush()
        time.sleep(1)
        req.wfile.write(body[1:2])
    elif cut:
        req.wfile.write(body[: len(body) // 2])
    else:
        req.wfile.write(body)
    if cut or trickle:
        req.wfile.flush()
        req.close_connection = True


def handle(req, method, path, query):
    if method not in ("GET", "HEAD") or not path.startswith("/ads/"):
        return False
    if path == "/ads/decision":
        kind = (query.get("kind") or [""])[0]
        unit = (query.get("unit") or [""])[0]
        if kind not in KINDS:
            _answer(req, 400, "text/plain", b"unknown kind\n")
            return True
        mode = _mode(unit)
        _answer(req, *decision(kind, unit), cut=mode == "cut", trickle=mode == "trickle", endless=mode == "endless")
        return True
    if path.startswith("/ads/creative/"):
        name = path[len("/ads/creative/"):]
        stem, _, ext = name.rpartition(".")
        if stem in KINDS and ext == "png":
            _answer(req, 200, "image/png", creative(stem), cut=_mode("") == "cutcreative",
                    endless=_mode("") == "endlesscreative")
            return True
        if stem in KINDS and ext == "bin":
            _answer(req, 200, "image/png", b"\x89PNG\r\n\x1a\nthese bytes are not a picture")
            return True
        _answer(req, 404, "text/plain", b"no such creative\n")
        return True
    return False
