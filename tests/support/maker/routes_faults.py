"""Faults for tests of the maker server's clients, read at every request
from faults.json in the served folder (absent: no faults):

    {"offline": true,                               close every connection unanswered
     "status": {"/path": [503, "body text"]},       answer these paths with a status and body
     "cut": ["/path"],                              promise 1000 bytes, send 10, hang up
     "endless": ["/path"],                          send bytes until the client hangs up
     "silent": ["/path"]}                           accept, send nothing for 30 s
"""

import json
import os
import time

_root = None


def configure(options):
    global _root
    _root = options.root


def _faults():
    try:
        with open(os.path.join(_root, "faults.json"), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def handle(req, method, path, query):
    faults = _faults()
    if faults.get("offline"):
        req.close_connection = True
        return True
    status = faults.get("status", {}).get(path)
    if status:
        body = status[1].encode("utf-8")
        req.send_response(status[0])
        req.send_header("Content-Type", "text/html; charset=utf-8")
        req.send_header("Content-Length", str(len(body)))
        req.end_headers()
        req.wfile.write(body)
        return True
    if path in faults.get("cut", []):
        req.send_response(200)
        req.send_header("Content-Type", "image/png")
        req.send_header("Content-Length", "1000")
        req.end_headers()
        req.wfile.write(b"\x89PNG\r\n\x1a\n01")
        req.wfile.flush()
        req.close_connection = True
        return True
    if path in faults.get("endless", []):
        req.send_response(200)
        req.send_header("Content-Type", "application/json")
        req.end_headers()
        chunk = b" " * 65536
        try:
            while True:
                req.wfile.write(chunk)
        except OSError:
            pass
        req.close_connection = True
        return True
    if path in faults.get("silent", []):
        time.sleep(30)
        req.close_connection = True
        return True
    return False
