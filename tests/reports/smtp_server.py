"""A loopback SMTP server for the mail tests: every message that arrives is written to
OUT/<n>.json (envelope, headers, decoded parts, login, whether TLS was on), and every AUTH it
receives to OUT/auth.txt (mechanism, login, whether TLS was on), before it checks the password.
Prints "PORT <n>" once it listens and stops when its standard input closes."""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


class Store:
    def __init__(self, out, refuse, smtps, hang):
        self.out, self.refuse, self.smtps, self.hang, self.count = out, refuse, smtps, hang, 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address == self.refuse:
            return "550 5.1.1 <%s>: Recipient address rejected: mailbox unknown" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.hang:
            # Takes the whole message and never answers it.
            await asyncio.sleep(3600)
        msg = email.message_from_bytes(envelope.content, policy=email.policy.default)
        parts = []
        for part in msg.walk():
            if part.is_multipart():
                continue
            payload = part.get_payload(decode=True) or b""
            parts.append({
                "type": part.get_content_type(),
                "filename": part.get_filename() or "",
                "text": payload.decode("utf-8", "replace") if part.get_content_maintype() == "text" else "",
                "base64": base64.b64encode(payload).decode(),
            })
        self.count += 1
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "headers": {k: str(v) for k, v in msg.items()},
            "parts": parts,
            "login": session.auth_data.decode() if isinstance(session.auth_data, bytes) else "",
            "tls": self.smtps or session.ssl is not None,
        }
        path = os.path.join(self.out, "%d.json" % self.count)
        with open(path + ".tmp", "w") as f:
            json.dump(record, f)
        os.rename(path + ".tmp", path)
        return "250 Message accepted"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    ap.add_argument("--auth", nargs=2, metavar=("LOGIN", "PASSWORD"))
    ap.add_argument("--refuse", default="")
    ap.add_argument("--smtps", action="store_true", help="TLS from the first byte instead of STARTTLS")
    ap.add_argument("--hang-after-data", action="store_true")
    a = ap.parse_args()

    kwargs = {}
    if a.tls:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.tls[0], a.tls[1])
        kwargs["ssl_context" if a.smtps else "tls_context"] = ctx
    if a.auth:
        want = (a.auth[0].encode(), a.auth[1].encode())

        def check(server, session, envelope, mechanism, auth_data):
            with open(os.path.join(a.out, "auth.txt"), "a") as f:
                f.write("%s %s %s\n" % (mechanism, auth_data.login.decode(errors="replace"),
                                        "tls" if a.smtps or session.ssl is not None else "plain"))
            ok = (auth_data.login, auth_data.password) == want
            return AuthResult(success=ok, handled=False, auth_data=auth_data.login if ok else None)

        kwargs["authenticator"] = check
        kwargs["auth_require_tls"] = False

    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    controller = Controller(Store(a.out, a.refuse, a.smtps, a.hang_after_data), hostname="127.0.0.1", port=port,
                            **kwargs)
    controller.start()
    print("PORT %d" % port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
