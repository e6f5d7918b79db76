#!/usr/bin/python3
"""The demo's outgoing mail server: SMTP submission on 127.0.0.1 (aiosmtpd).

tools/run.sh starts it beside the maker server and points the app's
feedback mail at it. It offers STARTTLS with the certificate it is given
(the maker server's, from its test CA) and requires it before AUTH; AUTH
(PLAIN or LOGIN) with --user and the password read from the environment
variable named by --password-env is required before any mail. Every
message received is kept whole as DIR/NNNN.eml (written, then renamed into
place), which any mail reader opens, and announced on standard output.

With --port-file the port it listens on is written there (as "PORT N")
once it accepts connections. Ends on SIGTERM or SIGINT.
"""
import argparse
import asyncio
import logging
import os
import signal
import ssl
import sys
import tempfile
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Keeper:
    """Keeps each message as an .eml file, numbered on from what is there."""

    def __init__(self, out_dir):
        self.out_dir = out_dir
        os.makedirs(out_dir, exist_ok=True)
        numbers = [int(n[:-4]) for n in os.listdir(out_dir) if n.endswith(".eml") and n[:-4].isdigit()]
        self.count = max(numbers, default=0)

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        raw = envelope.original_content or envelope.content
        if isinstance(raw, str):
            raw = raw.encode("utf-8", "surrogateescape")
        path = os.path.join(self.out_dir, "%04d.eml" % self.count)
        fd, temp = tempfile.mkstemp(dir=self.out_dir, suffix=".part")
        with os.fdopen(fd, "wb") as f:
            f.write(raw)
        os.replace(temp, path)
        print("mail server: received %s" % path, flush=True)
        return "250 OK"


def main():
    # Refused handshakes and deprecation notes are noise beside the
    # one line per mail.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dir", required=True, help="folder for the received mails")
    parser.add_argument("--cert", required=True, help="server certificate (PEM)")
    parser.add_argument("--key", required=True, help="its private key (PEM)")
    parser.add_argument("--user", required=True, help="the one account that may send")
    parser.add_argument("--password-env", required=True, help="environment variable holding its password")
    parser.add_argument("--port", type=int, default=0, help="0: a free one")
    parser.add_argument("--port-file", help="written once the server listens")
    options = parser.parse_args()
    password = os.environ.get(options.password_env, "")
    if not password:
        sys.exit("mail server: %s is empty; refusing to accept any login" % options.password_env)

    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(options.cert, options.key)

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode("utf-8", "replace") == options.user
              and auth_data.password.decode("utf-8", "replace") == password)
        return AuthResult(success=ok, handled=False)

    keeper = Keeper(options.dir)

    def factory():
        return SMTP(keeper, hostname="localhost", tls_context=tls, require_starttls=True,
                    authenticator=authenticate, auth_required=True, auth_require_tls=True,
                    data_size_limit=1 << 20)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(factory, host="127.0.0.1", port=options.port))
    port = server.sockets[0].getsockname()[1]
    if options.port_file:
        fd, temp = tempfile.mkstemp(dir=os.path.dirname(os.path.abspath(options.port_file)))
        with os.fdopen(fd, "w") as f:
            f.write("PORT %d\n" % port)
        os.replace(temp, options.port_file)
    print("mail server: listening on 127.0.0.1:%d, mails go to %s" % (port, options.dir), flush=True)
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, loop.stop)
    loop.run_forever()
    server.close()


if __name__ == "__main__":
    main()
