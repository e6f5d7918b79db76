#!/usr/bin/python3
"""An HTTP server on 127.0.0.1 for tests that records every request.

Listens on a free port and prints "PORT N" once it accepts connections.
Each request is printed as one line "REQUEST {json}" (method, path with
its query, and the headers in the order they came, names as sent) before
it is answered. With --routes DIR it answers through the routes_*.py
modules in DIR, as the maker server does; requests no module takes get a
404. Ends when its standard input closes.
"""
import argparse
import glob
import http.server
import importlib.util
import json
import os
import sys
import threading
import urllib.parse


def load_routes(folder, state_dir):
    modules = []
    for path in sorted(glob.glob(os.path.join(folder, "routes_*.py"))):
        name = os.path.splitext(os.path.basename(path))[0]
        spec = importlib.util.spec_from_file_location(name, path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        if hasattr(module, "configure"):
            module.configure(argparse.Namespace(root=folder, state_dir=state_dir))
        modules.append(module)
    return modules


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--routes")
    parser.add_argument("--state-dir")
    options = parser.parse_args()
    routes = load_routes(options.routes, options.state_dir) if options.routes else []
    print_lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            self.answer("GET")

        def do_POST(self):
            self.answer("POST")

        def answer(self, method):
            record = {"method": method, "path": self.path,
                      "headers": [[k, v] for k, v in self.headers.items()]}
            with print_lock:
                print("REQUEST " + json.dumps(record), flush=True)
            length = int(self.headers.get("Content-Length") or 0)
            if length:
                self.rfile.read(length)
            url = urllib.parse.urlsplit(self.path)
            query = urllib.parse.parse_qs(url.query)
            for module in routes:
                if module.handle(self, method, url.path, query):
                    return
            body = b"not found\n"
            self.send_response(404)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True
        request_queue_size = 1024

    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    while sys.stdin.buffer.read1(4096):
        pass
    server.shutdown()


if __name__ == "__main__":
    main()
