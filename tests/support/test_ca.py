#!/usr/bin/python3
"""Makes throw-away certificates for loopback TLS tests in DIR:

  ca.pem                      the test CA that clients are told to trust
  server.pem, server.key      for localhost and 127.0.0.1, signed by the CA
  wrongname.pem, wrongname.key  signed by the CA, for another host only
  rogue.pem, rogue.key        for localhost and 127.0.0.1, signed by a CA
                              nobody trusts

Usage: test_ca.py DIR
"""
import os
import subprocess
import sys


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_ca(name, cwd):
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-subj", "/CN=" + name,
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign",
            cwd=cwd)


def make_leaf(name, ca, alt_names, cwd):
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name, cwd=cwd)
    with open(os.path.join(cwd, name + ".ext"), "w") as ext:
        ext.write("subjectAltName=" + alt_names + "\n")
        ext.write("basicConstraints=CA:FALSE\n")
        ext.write("extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
            "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext", cwd=cwd)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    make_ca("ca", out)
    make_ca("rogueca", out)
    make_leaf("server", "ca", "DNS:localhost,IP:127.0.0.1", out)
    make_leaf("wrongname", "ca", "DNS:elsewhere.invalid", out)
    make_leaf("rogue", "rogueca", "DNS:localhost,IP:127.0.0.1", out)


if __name__ == "__main__":
    main()
