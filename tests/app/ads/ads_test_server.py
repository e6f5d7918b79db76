"""The ad endpoints of tools/maker-server/routes_ads.py on a loopback port
of their own, for the app's tests: prints the port, then serves until its
standard input closes.

    /usr/bin/python3 ads_test_server.py ROUTES_FILE STATE_DIR
"""
import argparse
import importlib.util
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    routes_file, state_dir = sys.argv[1], sys.argv[2]
    spec = importlib.util.spec_from_file_location("routes_ads", routes_file)
    routes = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(routes)
    routes.configure(argparse.Namespace(root=state_dir, state_dir=state_dir))

    class Handler(BaseHTTPRequestHandler):
        def do_GET(self):
            parts = urllib.parse.urlsplit(self.path)
            if not routes.handle(self, "GET", parts.path, urllib.parse.parse_qs(parts.query)):
                self.send_error(404)

        def log_message(self, *args):
            pass

    class Server(ThreadingHTTPServer):
        request_queue_size = 128
        daemon_threads = True

    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
