"""The maker server's visit counters, loaded into a server of the test's own."""
import argparse
import http.client
import http.server
import importlib.util
import json
import os
import tempfile
import threading
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE = os.path.join(HERE, "..", "..", "..", "tools", "maker-server", "routes_counter.py")


def load_module():
    spec = importlib.util.spec_from_file_location("routes_counter", MODULE)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class CounterServer:
    """routes_counter behind a ThreadingHTTPServer on a free loopback port."""

    def __init__(self, module):
        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def dispatch(self, method):
                url = urllib.parse.urlsplit(self.path)
                if not module.handle(self, method, url.path, urllib.parse.parse_qs(url.query)):
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()

            def do_GET(self):
                self.dispatch("GET")

            def do_POST(self):
                self.dispatch("POST")

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def get(self, path, method="GET"):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            connection.request(method, path)
            response = connection.getresponse()
            return response.status, response.read().decode()
        finally:
            connection.close()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class RoutesCounterTest(unittest.TestCase):
    def setUp(self):
        self.state = tempfile.TemporaryDirectory()
        self.module = load_module()
        self.module.configure(argparse.Namespace(root=HERE, state_dir=self.state.name))
        self.server = CounterServer(self.module)

    def tearDown(self):
        self.server.close()
        self.state.cleanup()

    def test_each_visit_of_a_counter_address_counts_once(self):
        self.assertEqual(self.server.get("/widget/bellwick"), (200, "1\n"))
        self.assertEqual(self.server.get("/widget/bellwick?ignored=1"), (200, "2\n"))
        self.assertEqual(self.server.get("/stat/cattranslator/android"), (200, "1\n"))
        status, body = self.server.get("/counters")
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(body), {"/stat/cattranslator/android": 1, "/widget/bellwick": 2})

    def test_other_addresses_and_methods_are_left_to_the_next_module(self):
        for path, method in [("/widget/", "GET"), ("/widget/a/b", "GET"), ("/stat/app", "GET"),
                             ("/stat/../../etc/passwd", "GET"), ("/crosspromo/x.json", "GET"),
                             ("/widget/bellwick", "POST")]:
            with self.subTest(path=path, method=method):
                self.assertEqual(self.server.get(path, method)[0], 404)
        self.assertEqual(json.loads(self.server.get("/counters")[1]), {})

    def test_counts_survive_a_restart_and_a_damaged_state_file_starts_afresh(self):
        self.server.get("/widget/bellwick")
        self.server.get("/widget/bellwick")
        again = load_module()
        again.configure(argparse.Namespace(root=HERE, state_dir=self.state.name))
        self.assertEqual(again.counts(), {"/widget/bellwick": 2})
        self.assertEqual([n for n in os.listdir(self.state.name) if n.startswith(".counters-")], [])

        with open(os.path.join(self.state.name, "counters.json"), "w") as f:
            f.write("{not json")
        damaged = load_module()
        damaged.configure(argparse.Namespace(root=HERE, state_dir=self.state.name))
        self.assertEqual(damaged.counts(), {})

    def test_visits_at_the_same_time_are_all_counted(self):
        threads = [threading.Thread(target=lambda: [self.server.get("/widget/bellwick") for _ in range(10)])
                   for _ in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(self.module.counts(), {"/widget/bellwick": 80})


if __name__ == "__main__":
    unittest.main()
