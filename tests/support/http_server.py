#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A redirect server for the tests: serves ROOT on 127.0.0.1, on a free port that it prints on
its first line of standard output. It stops by itself when its standard input closes (the test
that started it ended) or after LIFETIME seconds, whichever comes first.

    http_server.py ROOT LOG [LIFETIME]

Every request path is appended to LOG, one line each. Besides the files of ROOT:
  /hang/...              accepts the connection and never answers
  /to-ftp/...            302 to ftp://127.0.0.1/...
  /to-file/...           302 to file:///etc/passwd
  /loop/N                302 to /loop/N+1 (endless redirects)
  /to/PATH               302 to /PATH on this server
"""
import http.server
import os
import sys
import threading
import time

root, log = sys.argv[1], sys.argv[2]
lifetime = float(sys.argv[3]) if len(sys.argv) > 3 else 120.0
stop = threading.Event()
log_lock = threading.Lock()


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **kw):
        super().__init__(*a, directory=root, **kw)

    def log_message(self, *args):
        pass

    def redirect(self, where):
        self.send_response(302)
        self.send_header("Location", where)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        with log_lock, open(log, "a") as f:
            f.write(self.path + "\n")
        p = self.path
        if p.startswith("/hang/"):
            stop.wait(lifetime)
            return
        if p.startswith("/to-ftp/"):
            return self.redirect("ftp://127.0.0.1" + p[len("/to-ftp"):])
        if p.startswith("/to-file/"):
            return self.redirect("file:///etc/passwd")
        if p.startswith("/loop/"):
            n = int(p.split("/")[2] or 0)
            return self.redirect(f"/loop/{n + 1}")
        if p.startswith("/to/"):
            return self.redirect(p[len("/to"):])
        return super().do_GET()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that stops reading (a size limit, a cancel) is expected


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)


def watch_stdin():
    try:
        while sys.stdin.buffer.read(1):
            pass
    except OSError:
        pass
    stop.set()


threading.Thread(target=watch_stdin, daemon=True).start()
threading.Thread(target=server.serve_forever, daemon=True).start()
stop.wait(lifetime)
stop.set()
server.shutdown()
os._exit(0)
