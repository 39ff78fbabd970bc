#!/usr/bin/python3
"""Small servers for the transport tests, each on 127.0.0.1 and a port the
system picks. The chosen port is written to PORTFILE once the server
listens; the server runs until it is terminated.

  smtp PORTFILE STOREDIR CERT KEY PASSWORD [reject-data]
      keeps every message as STOREDIR/<n>.eml with its envelope (and
      whether the session had TLS) in STOREDIR/<n>.env; offers STARTTLS with CERT; LOGIN and PLAIN accept any
      user with PASSWORD; with reject-data every DATA is refused.
  ftp PORTFILE ROOT USER PASSWORD
      USER may do everything in ROOT; "reader" with the same password may
      list and fetch but never store.
  http PORTFILE STOREDIR [CERT KEY]
      HEAD and GET answer; POST keeps its body as STOREDIR/<n>.body and its
      request headers as STOREDIR/<n>.headers; a path /status/<code> answers
      with that code; /moved redirects to /. With CERT and KEY it speaks TLS.
"""
import asyncio
import http.server
import os
import socket
import ssl
import sys


def write_port(portfile, port):
    temporary = portfile + ".tmp"
    with open(temporary, "w") as f:
        f.write(str(port))
    os.replace(temporary, portfile)


def listening_socket():
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    sock.listen(16)
    return sock


def next_name(directory, extension):
    n = 1
    while os.path.exists(os.path.join(directory, "%d%s" % (n, extension))):
        n += 1
    return os.path.join(directory, "%d%s" % (n, extension))


def run_smtp(portfile, store, cert, key, password, mode=""):
    from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

    class Sink:
        async def handle_DATA(self, server, session, envelope):
            if mode == "reject-data":
                return "554 5.6.0 Message refused by the test sink"
            path = next_name(store, ".eml")
            with open(path[:-4] + ".env", "w") as f:
                f.write("TLS:%s\n" % ("yes" if session.ssl else "no"))
                f.write("MAIL FROM:%s\n" % envelope.mail_from)
                for rcpt in envelope.rcpt_tos:
                    f.write("RCPT TO:%s\n" % rcpt)
            with open(path, "wb") as f:
                f.write(envelope.original_content)
            return "250 OK"

    def authenticator(server, session, envelope, mechanism, data):
        if isinstance(data, LoginPassword) and data.password.decode() == password:
            return AuthResult(success=True)
        return AuthResult(success=False, handled=False)

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    sock = listening_socket()
    loop = asyncio.new_event_loop()

    def factory():
        return SMTP(Sink(), hostname="localhost", tls_context=context, require_starttls=False,
                    auth_require_tls=False, authenticator=authenticator, loop=loop)

    server = loop.run_until_complete(loop.create_server(factory, sock=sock))
    write_port(portfile, sock.getsockname()[1])
    loop.run_forever()


def run_ftp(portfile, root, user, password):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    authorizer.add_user("reader", password, root, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.passive_ports = None
    handler.masquerade_address = None
    handler.auth_failed_timeout = 0
    sock = listening_socket()
    server = FTPServer(sock, handler)
    write_port(portfile, sock.getsockname()[1])
    server.serve_forever()


def run_http(portfile, store, cert=None, key=None):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def answer(self, code, body, head_only=False):
            self.send_response(code)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if not head_only:
                self.wfile.write(body)

        def route(self, head_only=False):
            if self.path.startswith("/status/"):
                self.answer(int(self.path[len("/status/"):]), b"status page\r\n", head_only)
                return True
            if self.path == "/moved":
                self.send_response(302)
                self.send_header("Location", "/")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return True
            return False

        def do_HEAD(self):
            if not self.route(True):
                self.answer(200, b"hello\r\n", True)

        def do_GET(self):
            if not self.route():
                self.answer(200, b"hello\r\nfrom the test server\r\n")

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            path = next_name(store, ".body")
            with open(path[:-5] + ".headers", "w") as f:
                f.write("%s %s %s\n" % (self.command, self.path, self.request_version))
                for name, value in self.headers.items():
                    f.write("%s: %s\n" % (name, value))
            with open(path, "wb") as f:
                f.write(body)
            if not self.route():
                self.answer(200, b"received %d bytes\r\n" % len(body))

    class Server(http.server.ThreadingHTTPServer):
        def server_bind(self):
            pass

        def server_activate(self):
            pass

    server = Server(("127.0.0.1", 0), Handler, bind_and_activate=False)
    server.socket.close()
    sock = listening_socket()
    if cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(cert, key)
        sock = context.wrap_socket(sock, server_side=True)
    server.socket = sock
    server.server_address = sock.getsockname()
    write_port(portfile, sock.getsockname()[1])
    server.serve_forever()


if __name__ == "__main__":
    kind, args = sys.argv[1], sys.argv[2:]
    {"smtp": run_smtp, "ftp": run_ftp, "http": run_http}[kind](*args)
