#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The WinHTTP downloads of the Windows build under Wine, against the test HTTP server on
127.0.0.1: a file, a 404, a followed redirect, a redirect to another scheme, endless redirects,
a server that never answers, a body above the limit and an address that is not http.

    http_probe_test.py EMULATOR PROBE SERVER-SCRIPT
"""
import os
import subprocess
import sys
import tempfile

emulator, probe, script = sys.argv[1:4]
# The outcomes of platform/Http.h, by their order.
OK, NOT_FOUND, TOO_LARGE, TIMEOUT, BAD_REDIRECT, BAD_URL = 0, 1, 3, 4, 5, 6

with tempfile.TemporaryDirectory() as box:
    os.makedirs(os.path.join(box, "www", "r"))
    with open(os.path.join(box, "www", "r", "A.u"), "wb") as f:
        f.write(b"p" * 100000)
    with open(os.path.join(box, "www", "r", "Big.u"), "wb") as f:
        f.write(b"b" * 200000)
    server = subprocess.Popen([sys.executable, script, os.path.join(box, "www"), os.path.join(box, "log"), "100"],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        port = int(server.stdout.readline())
        base = "http://127.0.0.1:%d" % port
        cases = [
            ("/r/A.u", OK, 200, 100000),
            ("/r/B.u", NOT_FOUND, 404, 0),
            ("/to/r/A.u", OK, 200, 100000),
            ("/to-ftp/A.u", BAD_REDIRECT, None, 0),
            ("/loop/0", BAD_REDIRECT, None, 0),
            ("/hang/A.u", TIMEOUT, None, 0),
            ("/r/Big.u", TOO_LARGE, None, None),
            ("ftp://127.0.0.1/A.u", BAD_URL, 0, 0),
        ]
        urls = [c[0] if "://" in c[0] else base + c[0] for c in cases]
        cmd = ([emulator] if emulator else []) + [probe] + urls
        env = dict(os.environ, no_proxy="*", WINEDEBUG="-all")
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=90, env=env).stdout.split("\n")
    finally:
        server.stdin.close()
        server.wait(10)

failures = []
for (path, outcome, status, size), line in zip(cases, out):
    got = line.split()
    if len(got) != 3:
        failures.append("%s: no answer line (%r)" % (path, line))
        continue
    o, s, n = int(got[0]), int(got[1]), int(got[2])
    if o != outcome or (status is not None and s != status) or (size is not None and n != size):
        failures.append("%s: outcome %d status %d bytes %d, expected %s %s %s" % (path, o, s, n, outcome, status, size))
if len(out) < len(cases):
    failures.append("the probe gave %d lines for %d addresses" % (len(out), len(cases)))
if failures:
    print("\n".join("FAIL " + f for f in failures))
    sys.exit(1)
print("WinHTTP downloads: all cases passed")
