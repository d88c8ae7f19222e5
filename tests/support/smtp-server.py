#!/usr/bin/python3
"""A real SMTP server on loopback for the mailing tests (Debian's python3-aiosmtpd).

Modes: plain (no TLS), starttls (TLS after connecting, required before MAIL) and implicit (TLS
from the start). With --user and --password, AUTH is required and checked. Certificates are made
with the openssl command in --dir on the first start: a test CA (ca.pem) and a server certificate
for localhost and 127.0.0.1 signed by it.

Every accepted message is written to --dir/mailbox/NNN.json: the envelope, the login, whether
the session was encrypted, the decoded headers, the HTML body and the attachments (saved beside
it). Every AUTH attempt is appended to --dir/auth.log. Prints "PORT n" once listening and stops
on SIGTERM or when its standard input closes (or, with --lifetime, after that many seconds).
"""
import argparse
import asyncio
import email
import email.policy
import json
import logging
import os
import signal
import ssl
import subprocess
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def make_certificates(folder):
    ca, key, cert = (os.path.join(folder, n) for n in ("ca.pem", "server.key", "server.pem"))
    if os.path.exists(cert):
        return ca, key, cert
    run = lambda *a: subprocess.run(["openssl", *a], check=True, capture_output=True)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-x509", *ec, "-keyout", os.path.join(folder, "ca.key"), "-out", ca, "-days", "2",
        "-subj", "/CN=Quillet Teste CA", "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    csr = os.path.join(folder, "server.csr")
    run("req", *ec, "-keyout", key, "-out", csr, "-subj", "/CN=localhost")
    ext = os.path.join(folder, "server.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", os.path.join(folder, "ca.key"),
        "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", ext)
    return ca, key, cert


def login_of(session):
    return session.auth_data if session.authenticated else None


class Mailbox:
    def __init__(self, folder, refuse, tempfail, slow_rcpt):
        self.folder = os.path.join(folder, "mailbox")
        os.makedirs(self.folder, exist_ok=True)
        self.refuse = {a.lower() for a in refuse}
        self.tempfail = tempfail
        self.slow_rcpt = slow_rcpt
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.slow_rcpt:
            await asyncio.sleep(self.slow_rcpt)
        if address.lower() in self.refuse:
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.tempfail > 0:
            self.tempfail -= 1
            return "451 4.3.0 Temporary failure, try again"
        self.count += 1
        base = os.path.join(self.folder, "%03d" % self.count)
        msg = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": login_of(session),
            "tls": session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None,
            "headers": {k: str(v) for k, v in msg.items()},
            "html": None,
            "attachments": [],
        }
        for n, part in enumerate(msg.walk()):
            if part.is_multipart():
                continue
            if part.get_filename():
                path = "%s-%d-%s" % (base, n, os.path.basename(part.get_filename()))
                data = part.get_payload(decode=True)
                with open(path, "wb") as f:
                    f.write(data)
                record["attachments"].append({"filename": part.get_filename(),
                                              "content_type": part.get_content_type(),
                                              "disposition": part.get_content_disposition(),
                                              "file": path, "size": len(data)})
            elif part.get_content_type() == "text/html":
                record["html"] = part.get_content()
        with open(base + ".json.tmp", "w") as f:
            json.dump(record, f)
        os.rename(base + ".json.tmp", base + ".json")
        return "250 Message accepted for delivery"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--mode", choices=["plain", "starttls", "implicit"], default="starttls")
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--refuse", action="append", default=[])
    p.add_argument("--tempfail", type=int, default=0, help="answer 451 to the first N messages")
    p.add_argument("--slow-rcpt", type=float, default=0, help="wait this many seconds before answering RCPT")
    p.add_argument("--lifetime", type=float, default=0,
                   help="stop after this many seconds instead of when standard input closes (for a "
                        "caller that cannot keep a pipe open, such as a test program under Wine)")
    args = p.parse_args()
    # aiosmtpd warns about its own deprecated attributes and about AUTH over implicit TLS, which
    # is what this server is for.
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    warnings.simplefilter("ignore")

    ca, key, cert = make_certificates(args.dir)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    auth_log = os.path.join(args.dir, "auth.log")

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.user
              and auth_data.password.decode() == args.password)
        with open(auth_log, "a") as f:
            f.write(json.dumps({"mechanism": mechanism, "ok": ok, "tls": session.ssl is not None}) + "\n")
        return AuthResult(success=ok, handled=False, auth_data=auth_data.login.decode() if ok else None)

    handler = Mailbox(args.dir, args.refuse, args.tempfail, args.slow_rcpt)
    auth = args.user is not None

    def factory():
        options = dict(hostname="smtp.teste.local", authenticator=authenticator if auth else None,
                       auth_required=auth)
        if args.mode == "starttls":
            return SMTP(handler, tls_context=context, require_starttls=True, auth_require_tls=True, **options)
        # Implicit TLS is encrypted from the first byte; plain mode lets AUTH through in clear so a
        # test can see that the client never tries it.
        return SMTP(handler, auth_require_tls=False, **options)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=0, ssl=context if args.mode == "implicit" else None))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)

    loop.add_signal_handler(signal.SIGTERM, loop.stop)

    if args.lifetime > 0:
        loop.call_later(args.lifetime, loop.stop)
    else:
        def stdin_closed():
            if not os.read(sys.stdin.fileno(), 1024):
                loop.stop()
        loop.add_reader(sys.stdin.fileno(), stdin_closed)
    loop.run_forever()
    server.close()


if __name__ == "__main__":
    main()
