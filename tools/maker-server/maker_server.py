#!/usr/bin/python3
"""The maker's web server, on loopback, for the demo and the tests.

It serves a plain folder of static files over HTTP and HTTPS, the way any
static web server or CDN would: the cross-promotion catalogue at
/crosspromo/<package id>.json, its icons and its video. Without --root it
first writes a sample site (a catalogue of the maker's apps with generated
icons and one video) into the state folder, with addresses that point back
at this server.

HTTPS uses a test CA and a server certificate for localhost and 127.0.0.1,
made with openssl into <state>/tls at every start (the keys never leave the
state folder). Point the app at it with the setting ca_file=<state>/tls/ca.pem.

Every routes_*.py module beside this file (and in --plugin-dir) is imported.
Each defines handle(req, method, path, query) -> bool: req is the
BaseHTTPRequestHandler, path the path without its query string, query the
dict of urllib.parse.parse_qs; it answers and returns True, or returns False
to let the next module or the static files answer. A module may also define
configure(options), called once with the parsed options (at least .root and
.state_dir) before the server starts.

    /usr/bin/python3 tools/maker-server/maker_server.py --port-file /tmp/ports.json

prints one line "maker-server ready http=URL https=URL ca=FILE root=DIR" and,
with --port-file, writes the same facts as JSON once it listens.
"""

import argparse
import glob
import importlib.util
import json
import os
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import urllib.parse
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

DEFAULT_PACKAGE = "com.bellwick.cattranslator"

# The app's art: the pictures of the maker's apps it links to.
ART_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "assets", "art")

SAMPLE_APPS = [
    ("Tamsel", "Puzzles with a cat who sorts socks", (239, 125, 61)),
    ("Orvin", "A night sky for sleepy kittens", (74, 92, 170)),
    ("Pellam", "Bake fish pies against the clock", (222, 84, 112)),
    ("Drossy", "Dress up the laziest dog in town", (86, 160, 96)),
    ("Quillby", "Draw with a hedgehog's quills", (150, 96, 180)),
    ("Marrow Lane", "Mystery on a street of tiny shops", (120, 110, 90)),
    ("Fennick", "Fox racing over frozen lakes", (230, 160, 40)),
    ("Bramble", "Grow a garden for a family of mice", (60, 140, 130)),
    ("Wisp", "A pocket ghost that learns your name", (110, 170, 220)),
]


class Server(ThreadingHTTPServer):
    # The default backlog (5) drops connections under many parallel clients.
    request_queue_size = 1024
    daemon_threads = True
    allow_reuse_address = True


def load_plugins(folders):
    modules = []
    seen = set()
    for folder in folders:
        for path in sorted(glob.glob(os.path.join(folder, "routes_*.py"))):
            name = os.path.splitext(os.path.basename(path))[0]
            if name in seen:
                continue
            seen.add(name)
            spec = importlib.util.spec_from_file_location(name, path)
            module = importlib.util.module_from_spec(spec)
            spec.loader.exec_module(module)
            modules.append(module)
    return modules


def make_handler(root, plugins):
    class Handler(SimpleHTTPRequestHandler):
        protocol_version = "HTTP/1.1"  # keep-alive, so clients reuse connections
        # Headers and body go out in two writes; with Nagle's algorithm the
        # body of each answer on a kept-alive connection waits for the
        # client's delayed ACK (some 40 ms).
        disable_nagle_algorithm = True

        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=root, **kwargs)

        def log_message(self, format, *args):
            pass

        def guess_type(self, path):
            if path.endswith(".json"):
                return "application/json"
            if path.endswith(".mp4"):
                return "video/mp4"
            return super().guess_type(path)

        def _route(self, method):
            parts = urllib.parse.urlsplit(self.path)
            query = urllib.parse.parse_qs(parts.query)
            for module in plugins:
                if module.handle(self, method, parts.path, query):
                    return True
            return False

        def do_GET(self):
            if not self._route("GET"):
                super().do_GET()

        def do_HEAD(self):
            if not self._route("HEAD"):
                super().do_HEAD()

        def do_POST(self):
            if not self._route("POST"):
                self.send_error(405)

    return Handler


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(tls_dir):
    """A test CA and a server certificate for localhost and 127.0.0.1."""
    os.makedirs(tls_dir, exist_ok=True)
    os.chmod(tls_dir, 0o700)
    ca_key, ca = os.path.join(tls_dir, "ca.key"), os.path.join(tls_dir, "ca.pem")
    key, csr, cert = (os.path.join(tls_dir, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(tls_dir, "server.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca,
         "-days", "30", "-subj", "/CN=Maker server test CA"])
    run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=localhost"])
    run(["openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert,
         "-days", "30", "-extfile", ext])
    for secret in (ca_key, key):
        os.chmod(secret, 0o600)
    return ca, cert, key


def icon_png(path, name, colour, size):
    """A rounded tile in the app's colour with its initial."""
    from PIL import Image, ImageDraw, ImageFont

    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    light = tuple(min(255, c + 60) for c in colour)
    draw.rounded_rectangle((0, 0, size - 1, size - 1), radius=size // 5, fill=colour + (255,))
    draw.ellipse((size * 0.18, size * 0.14, size * 0.82, size * 0.78), fill=light + (255,))
    font = None
    for candidate in ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"):
        if os.path.exists(candidate):
            font = ImageFont.truetype(candidate, int(size * 0.42))
            break
    if font is None:
        font = ImageFont.load_default()
    draw.text((size / 2, size * 0.46), name[:1].upper(), fill=(255, 255, 255, 255), font=font, anchor="mm")
    image.save(path, "PNG")


def picture_png(path, source, size):
    """The app's own picture, at `size` pixels on a side."""
    from PIL import Image

    with Image.open(source) as image:
        image = image.convert("RGBA")
        if image.size != (size, size):
            image = image.resize((size, size), Image.LANCZOS)
        image.save(path, "PNG")


def video_bytes(seconds_tag):
    """A small file in the MP4 container's box layout; no screen plays it."""
    ftyp = b"ftypisom" + b"\x00\x00\x02\x00" + b"isomiso2mp41"
    box = len(ftyp) + 4
    payload = (b"maker-server sample clip " + seconds_tag.encode()) * 64
    mdat = (len(payload) + 8).to_bytes(4, "big") + b"mdat" + payload
    return box.to_bytes(4, "big") + ftyp + mdat


def write_sample_site(root, base, package, apps, icon_size):
    """The catalogue of `apps` apps with their icons and one video."""
    icons = os.path.join(root, "crosspromo", "icons")
    videos = os.path.join(root, "crosspromo", "videos")
    os.makedirs(icons, exist_ok=True)
    os.makedirs(videos, exist_ok=True)
    items = []
    for i in range(apps):
        name, _, colour = SAMPLE_APPS[i % len(SAMPLE_APPS)]
        if i >= len(SAMPLE_APPS):
            name = "%s %d" % (name, i // len(SAMPLE_APPS) + 1)
        slug = name.lower().replace(" ", "-")
        # The maker's four apps that the app itself links to have pictures
        # of their own (the soundboard shows them): the catalogue serves
        # the same, not a letter tile.
        own = os.path.join(ART_DIR, "app_%s.png" % slug)
        if os.path.exists(own):
            picture_png(os.path.join(icons, slug + ".png"), own, icon_size)
        else:
            icon_png(os.path.join(icons, slug + ".png"), name, colour, icon_size)
        entry = {
            "icon": "%s/crosspromo/icons/%s.png" % (base, slug),
            "video": "",
            "link": "https://bellwick.example/go/%s" % slug,
            "name": name,
        }
        if i == 1:
            with open(os.path.join(videos, slug + ".mov"), "wb") as f:
                f.write(video_bytes(slug))
            entry["video"] = "%s/crosspromo/videos/%s.mov" % (base, slug)
        items.append(entry)
    with open(os.path.join(root, "crosspromo", package + ".json"), "w", encoding="utf-8") as f:
        json.dump({"Items": items}, f, indent=2, ensure_ascii=False)
        f.write("\n")


def serve(server):
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return thread


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Static maker server for the cross-promotion catalogue.")
    parser.add_argument("--root", help="folder to serve as it is (default: a sample site made in the state folder)")
    parser.add_argument("--state-dir", help="folder for the sample site and the TLS files "
                        "(default: $XDG_STATE_HOME/cattranslator/maker-server)")
    parser.add_argument("--http-port", type=int, default=0, help="0: a free port")
    parser.add_argument("--https-port", type=int, default=0, help="0: a free port")
    parser.add_argument("--no-https", action="store_true", help="serve HTTP only")
    parser.add_argument("--package", default=DEFAULT_PACKAGE, help="package identifier of the catalogue")
    parser.add_argument("--apps", type=int, default=len(SAMPLE_APPS), help="apps in the sample catalogue")
    parser.add_argument("--icon-size", type=int, default=192, help="pixels on a side of the sample icons")
    parser.add_argument("--base-scheme", choices=("http", "https"), help="scheme of the sample catalogue's "
                        "addresses (default: https unless --no-https)")
    parser.add_argument("--plugin-dir", action="append", default=[], help="more folders of routes_*.py")
    parser.add_argument("--port-file", help="write the ports, CA and root here as JSON once listening")
    options = parser.parse_args(argv)

    if not options.state_dir:
        state_home = os.environ.get("XDG_STATE_HOME") or os.path.expanduser("~/.local/state")
        options.state_dir = os.path.join(state_home, "cattranslator", "maker-server")
    os.makedirs(options.state_dir, exist_ok=True)

    handler_plugins = load_plugins([here] + options.plugin_dir)

    http = Server(("127.0.0.1", options.http_port), None)
    https = None
    ca = ""
    if not options.no_https:
        ca, cert, key = make_certificates(os.path.join(options.state_dir, "tls"))
        https = Server(("127.0.0.1", options.https_port), None)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        https.socket = context.wrap_socket(https.socket, server_side=True)
    http_url = "http://127.0.0.1:%d" % http.server_address[1]
    https_url = "https://127.0.0.1:%d" % https.server_address[1] if https else ""

    if options.root:
        options.root = os.path.abspath(options.root)
    else:
        options.root = os.path.join(options.state_dir, "site")
        shutil.rmtree(options.root, ignore_errors=True)
        scheme = options.base_scheme or ("http" if options.no_https else "https")
        base = https_url if scheme == "https" else http_url
        write_sample_site(options.root, base, options.package, options.apps, options.icon_size)
    options.http_url, options.https_url, options.ca_file = http_url, https_url, ca

    for module in handler_plugins:
        if hasattr(module, "configure"):
            module.configure(options)
    handler = make_handler(options.root, handler_plugins)
    http.RequestHandlerClass = handler
    serve(http)
    if https:
        https.RequestHandlerClass = handler
        serve(https)

    facts = {"http": http_url, "https": https_url, "ca_file": ca, "root": options.root,
             "catalogue": "/crosspromo/%s.json" % options.package}
    if options.port_file:
        fd, temp = tempfile.mkstemp(dir=os.path.dirname(os.path.abspath(options.port_file)) or ".")
        with os.fdopen(fd, "w") as f:
            json.dump(facts, f)
        os.replace(temp, options.port_file)
    print("maker-server ready http=%s https=%s ca=%s root=%s" % (http_url, https_url or "-", ca or "-", options.root),
          flush=True)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    while not stop.wait(0.5):
        pass
    http.shutdown()
    if https:
        https.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
