"""Visit counters of the maker server: every GET of a counter address
counts one visit.

Counter addresses are /widget/NAME (the visitor-counter widget) and
/stat/APP/PLATFORM (the statistics counter of an app's configuration
record). Each answers 200 with the new count as text. GET /counters
answers the counts so far as a JSON object of address: count. With a
state folder the counts are kept in counters.json there, replaced whole on
every visit so that a crash leaves the old or the new counts.
"""
import json
import os
import re
import tempfile
import threading

_COUNTER = re.compile(r"^/(widget/[A-Za-z0-9._-]+|stat/[A-Za-z0-9._-]+/[A-Za-z0-9._-]+)$")

_lock = threading.Lock()
_counts = {}
_state_file = None


def configure(options):
    """Reads the counts kept in options.state_dir, when it is set."""
    global _state_file
    state_dir = getattr(options, "state_dir", None)
    with _lock:
        _counts.clear()
        _state_file = None
        if not state_dir:
            return
        os.makedirs(state_dir, exist_ok=True)
        _state_file = os.path.join(state_dir, "counters.json")
        try:
            with open(_state_file, encoding="utf-8") as f:
                kept = json.load(f)
            if isinstance(kept, dict):
                _counts.update({k: v for k, v in kept.items()
                                if isinstance(k, str) and isinstance(v, int) and v >= 0})
        except (OSError, ValueError):
            pass


def _save():
    if not _state_file:
        return
    folder = os.path.dirname(_state_file)
    fd, temp = tempfile.mkstemp(dir=folder, prefix=".counters-")
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            json.dump(_counts, f, sort_keys=True)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temp, _state_file)
    except OSError:
        try:
            os.unlink(temp)
        except OSError:
            pass


def counts():
    """A copy of the counts so far."""
    with _lock:
        return dict(_counts)


def _answer(req, body, content_type):
    data = body.encode("utf-8")
    req.send_response(200)
    req.send_header("Content-Type", content_type)
    req.send_header("Content-Length", str(len(data)))
    req.send_header("Cache-Control", "no-store")
    req.end_headers()
    req.wfile.write(data)


def handle(req, method, path, query):
    if method != "GET":
        return False
    if path == "/counters":
        _answer(req, json.dumps(counts(), sort_keys=True), "application/json")
        return True
    if not _COUNTER.match(path):
        return False
    with _lock:
        _counts[path] = _counts.get(path, 0) + 1
        count = _counts[path]
        _save()
    _answer(req, "%d\n" % count, "text/plain; charset=utf-8")
    return True
