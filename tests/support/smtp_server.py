#!/usr/bin/python3
"""A mail submission server on 127.0.0.1 for tests (aiosmtpd).

Listens on a free port and prints "PORT N" once it accepts connections.
With --cert and --key it offers STARTTLS and requires it before AUTH and
mail; without them it offers no TLS at all. AUTH (PLAIN, LOGIN) with
--user/--password is required before mail. Every message received is
written to DIR as N.json (written whole, then renamed), holding the
envelope, the raw data and the decoded headers and text (line breaks as
"\n"), and announced
with a line "MAIL N.json". Ends when its standard input closes.
"""
import argparse
import asyncio
import email
import email.policy
import json
import logging
import os
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, out_dir):
        self.out_dir = out_dir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        raw = envelope.original_content or envelope.content
        if isinstance(raw, str):
            raw = raw.encode("utf-8", "surrogateescape")
        message = email.message_from_bytes(raw, policy=email.policy.default)
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": list(envelope.rcpt_tos),
            "raw": raw.decode("utf-8", "replace"),
            "headers": [[k, str(v)] for k, v in message.items()],
            # As a mail reader shows it: CRLF line breaks as "\n".
            "text": (message.get_content().replace("\r\n", "\n")
                     if message.get_content_maintype() == "text" else None),
        }
        name = "%d.json" % self.count
        path = os.path.join(self.out_dir, name)
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.rename(path + ".tmp", path)
        print("MAIL " + name, flush=True)
        return "250 OK"


def main():
    # The server's own chatter (refused handshakes, deprecations) is noise
    # in test output: the tests look at what the client reports.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user", default="sender@bellwick.test")
    parser.add_argument("--password", default="")
    parser.add_argument("--port", type=int, default=0, help="0: a free one")
    options = parser.parse_args()

    tls = None
    if options.cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(options.cert, options.key)

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == options.user
              and auth_data.password.decode() == options.password)
        return AuthResult(success=ok, handled=False)

    recorder = Recorder(options.dir)

    def factory():
        return SMTP(recorder, hostname="localhost", tls_context=tls, require_starttls=tls is not None,
                    authenticator=authenticate, auth_required=True, auth_require_tls=tls is not None)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(factory, host="127.0.0.1", port=options.port))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    # The test holds our stdin; when it goes, so do we.
    loop.add_reader(sys.stdin.fileno(), lambda: loop.stop() if not sys.stdin.buffer.read1(4096) else None)
    loop.run_forever()
    server.close()


if __name__ == "__main__":
    main()
