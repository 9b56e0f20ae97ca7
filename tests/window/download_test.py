#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
""""Download missing packages" in the real window: the program on the sample installation under a
private X server, a redirect server on 127.0.0.1 (tests/support/http_server.py), the popup menu of
the Demo tab's package list chosen with the mouse and the keyboard, results checked on disk.

    download_test.py GAME --work DIR      GAME: UT2004 (with the package list box ticked) or UT2003

Exit 0 pass, 1 fail, 77 when Xvfb, xdotool or ImageMagick's import is missing.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import zlib

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import xwin  # noqa: E402
from xwin import Failure, wait_for  # noqa: E402

SERVER = os.path.join(xwin.TOP, "tests", "support", "http_server.py")
# The first demo's first rows, as the sample's demo names them.
CORE = ("Core.u", "A81F0B7242D811D9B7A6C2D3E4F50001", 1)
ENGINE = ("Engine.u", "A81F0B7242D811D9B7A6C2D3E4F50002", 1)
PACKS_ROW0 = (60, 299)  # centre of lstPacks' first row, client coordinates
DEMOS_ROW0 = (60, 119)  # centre of lstDemos' first row
DOWNLOAD_TITLE = "Sorvane Download"


def check(cond, what):
    if not cond:
        raise Failure(what)


def package(guid):
    """A package header naming `guid` (file version 128), then filler."""
    words = [int(guid[i:i + 8], 16) for i in range(0, 32, 8)]
    head = struct.pack("<IHHI6I4I", 0x9E2A83C1, 128, 29, 1, 12, 200, 3, 400, 5, 600, *words)
    return head + b"Z" * 4000


def uz2(data):
    out = b""
    for at in range(0, len(data), 32768):
        piece = data[at:at + 32768]
        packed = zlib.compress(piece)
        out += struct.pack("<II", len(packed), len(piece)) + packed
    return out


def download_row(app, row):
    """Right click on a row of lstPacks, then the menu's second item by the keyboard."""
    x, y = PACKS_ROW0
    app.click(x, y + row * xwin.ROW_H, button=3)
    app.xdo("key", "--delay", "60", "Down", "Down", "Return")
    box = app.wait_window(DOWNLOAD_TITLE, 30)
    return box


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("game", choices=["UT2004", "UT2003"])
    ap.add_argument("--work", default=os.path.join(os.getcwd(), "download-work"))
    a = ap.parse_args()
    if not xwin.have_tools():
        print("SKIP: Xvfb, xdotool or ImageMagick's import is missing")
        return 77
    sb = xwin.Sandbox(os.path.join(os.path.abspath(a.work), a.game))
    www = sb.path("www")
    os.makedirs(os.path.join(www, "r"))
    with open(os.path.join(www, "r", CORE[0] + ".uz2"), "wb") as f:
        f.write(uz2(package(CORE[1])))
    with open(os.path.join(www, "r", ENGINE[0]), "wb") as f:
        f.write(package("0" * 32))  # another GUID than the demo's
    server = subprocess.Popen([sys.executable, SERVER, www, sb.path("requests.log"), "110"],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    port = int(server.stdout.readline())

    settings = os.path.join(sb.tool, "Sorv2004.ini")
    text = open(settings, "rb").read().decode("latin-1")
    if a.game == "UT2003":
        text = text.replace("UGame=UT2004", "UGame=UT2003")
        demos = os.path.join(sb.game, "Demos")
        for name in os.listdir(demos):
            shutil.copy(os.path.join(demos, name), os.path.join(demos, name.rsplit(".", 1)[0] + ".dem"))
    else:
        text += "\r\n[Sorv.Demo]\r\nShowPackages=1\r\n"
    text += "\r\n[Sorv.Redirect]\r\nServer0=http://127.0.0.1:%d/r/\r\nTimeoutSeconds=5\r\n" % port
    with open(settings, "wb") as f:
        f.write(text.encode("latin-1"))
    cache_ini = os.path.join(sb.game, "Cache", "Cache.ini")
    ini_before = open(cache_ini, "rb").read()

    dpy = xwin.Display(open(sb.path("xvfb.log"), "wb"))
    app = None
    try:
        env = {"no_proxy": "*"}
        app = xwin.App(sb, dpy, extra_env=env).start()
        app.tab("Demo")
        app.click(*DEMOS_ROW0)  # Deck17-TDM: Core.u, Engine.u, ...
        app.screenshot("demo-tab")

        # Core: the .uz2 passes and lands in the cache.
        box = download_row(app, 0)
        app.screenshot("core-fetched")
        app.focus(box)
        app.key("Return")
        app.wait_gone(box)
        stored = os.path.join(sb.game, "Cache", "%s-%d.uxx" % (CORE[1], CORE[2]))
        check(os.path.exists(stored), "Core.u was not stored as %s" % stored)
        check(open(stored, "rb").read() == package(CORE[1]), "the stored Core.u differs from the served one")
        ini = open(cache_ini, "rb").read()
        check(ini.startswith(ini_before.rstrip(b"\r\n")) and
              ini.endswith(("%s-%d=%s\r\n" % (CORE[1], CORE[2], CORE[0])).encode()),
              "Cache.ini did not gain the Core.u line:\n%r" % ini)
        app.screenshot("core-in-cache")

        # Engine: another GUID, refused and not stored.
        box = download_row(app, 1)
        app.screenshot("engine-refused")
        app.focus(box)
        app.key("Return")
        app.wait_gone(box)
        check(not os.path.exists(os.path.join(sb.game, "Cache", "%s-%d.uxx" % (ENGINE[1], ENGINE[2]))),
              "the refused Engine.u was stored")
        check(open(cache_ini, "rb").read() == ini, "the refusal changed Cache.ini")
        leftovers = [n for n in os.listdir(os.path.join(sb.game, "Cache")) if n.endswith(".tmp")]
        check(not leftovers, "temporaries left in the cache: %r" % leftovers)
        asked = open(sb.path("requests.log")).read().split()
        check(asked == ["/r/Core.u.uz2", "/r/Engine.u.uz2", "/r/Engine.u"], "the server was asked %r" % asked)
        rc = app.close()
        check(rc == 0, "the program ended with %s" % rc)
        print("PASS download %s" % a.game)
        return 0
    except Failure as e:
        if app:
            app.screenshot("failure")
        print("FAIL download %s: %s\n  screenshots: %s" % (a.game, e, sb.path("shots")))
        return 1
    finally:
        if app:
            app.stop()
        dpy.stop()
        server.stdin.close()
        server.wait(10)


if __name__ == "__main__":
    sys.exit(main())
