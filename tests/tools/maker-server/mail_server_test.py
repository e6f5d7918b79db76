"""The demo's mail server: STARTTLS and login required, each mail kept as a file."""
import os
import shutil
import smtplib
import ssl
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "..", "tools", "maker-server", "mail_server.py")
USER, PASSWORD = "sender@bellwick.test", "demo-Pa55-word"


def make_certificates(folder):
    """A throw-away CA and a server certificate for 127.0.0.1."""
    def run(*args):
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ca_key, ca = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, cert = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(folder, "server.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2",
        "-subj", "/CN=mail test CA")
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=localhost")
    run("openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert,
        "-days", "2", "-extfile", ext)
    return ca, cert, key


class MailServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="ct-mail-")
        cls.ca, cert, key = make_certificates(cls.dir)
        cls.mail_dir = os.path.join(cls.dir, "mail")
        port_file = os.path.join(cls.dir, "port")
        env = dict(os.environ, DEMO_MAIL_PASSWORD=PASSWORD)
        cls.server = subprocess.Popen(
            [sys.executable, SERVER, "--dir", cls.mail_dir, "--cert", cert, "--key", key, "--user", USER,
             "--password-env", "DEMO_MAIL_PASSWORD", "--port-file", port_file],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        # Its first line says it listens (the port file is written by then);
        # ctest's timeout bounds the wait.
        line = cls.server.stdout.readline()
        if "listening" not in line:
            raise RuntimeError("the mail server did not start: %r" % line)
        with open(port_file) as f:
            cls.port = int(f.read().split()[1])

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(timeout=30)
        shutil.rmtree(cls.dir, ignore_errors=True)

    def client(self, tls=True):
        smtp = smtplib.SMTP("127.0.0.1", self.port, timeout=30)
        smtp.ehlo()
        if tls:
            smtp.starttls(context=ssl.create_default_context(cafile=self.ca))
            smtp.ehlo()
        return smtp

    def test_a_logged_in_mail_is_kept_whole_as_an_eml_file(self):
        with self.client() as smtp:
            smtp.login(USER, PASSWORD)
            smtp.sendmail(USER, ["feedback@bellwick.test"],
                          "From: %s\r\nSubject: Feedback\r\n\r\nThe cat approves.\r\n" % USER)
        names = sorted(os.listdir(self.mail_dir))
        self.assertTrue(names and names[-1].endswith(".eml"), names)
        self.assertFalse([n for n in names if not n.endswith(".eml")], names)  # no part-written files left
        with open(os.path.join(self.mail_dir, names[-1]), "rb") as f:
            kept = f.read()
        self.assertIn(b"Subject: Feedback", kept)
        self.assertIn(b"The cat approves.", kept)

    def test_no_login_without_tls_and_no_mail_without_login(self):
        cases = [
            ("plain text login", False, PASSWORD),
            ("wrong password", True, "nope"),
            ("no login", True, None),
        ]
        for name, tls, password in cases:
            with self.subTest(name), self.client(tls) as smtp:
                before = len(os.listdir(self.mail_dir)) if os.path.isdir(self.mail_dir) else 0
                with self.assertRaises(smtplib.SMTPException):
                    if password is not None:
                        smtp.login(USER, password)
                    smtp.sendmail(USER, ["feedback@bellwick.test"], "Subject: x\r\n\r\ny\r\n")
                after = len(os.listdir(self.mail_dir)) if os.path.isdir(self.mail_dir) else 0
                self.assertEqual(before, after)


if __name__ == "__main__":
    unittest.main()
