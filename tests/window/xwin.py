# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program in a private X server: a sandbox installation, the
program started on it with a private environment, and the user's hands
(xdotool), eyes (screenshots) and a liveness ping (_NET_WM_PING).

Everything the program may write lives under one sandbox folder: the sample
installation, HOME, the XDG folders, TMPDIR, WINEPREFIX and the current
folder. Its PATH holds only stand-ins (xdg-open, wine) and the few tools the
sample game's stand-in script needs, so the run is the same with or without
Wine installed.
"""
import argparse
import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))

MAIN_TITLE = "Sorvane 2004"
APP_TITLE = "Sorvane2004"

# Client-area coordinates (twips / 15) of the main window's controls.
TAB = {"Profiles": (44, 80), "Cache": (140, 80), "Demo": (228, 80), "About": (332, 80)}
CLOSE_BTN = (48, 407)
PREFS_BTN = (136, 407)
CACHE_ROW0_Y = 120     # centre of the first row of lstCache
CACHE_ROW_X = 60
ROW_H = 13


class Failure(Exception):
    pass


# ------------------------------------------------------------------ X ping

class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


class Pinger:
    """Sends _NET_WM_PING to a window and waits for the program's answer on
    the root window: proof that its event loop has handled every event sent
    before (X delivers one client's events in order)."""

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                      ctypes.POINTER(_XEvent)]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        self.x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # Windows may go away between a look and a ping: X errors are ignored.
        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        self.x.XSetErrorHandler(self._handler)
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise Failure("cannot open display " + display)
        self.root = self.x.XDefaultRootWindow(self.dpy)
        self.protocols = self.x.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        self.ping_atom = self.x.XInternAtom(self.dpy, b"_NET_WM_PING", 0)
        self.x.XSelectInput(self.dpy, self.root, (1 << 17) | (1 << 19))  # Structure- and SubstructureNotifyMask
        self.fd = self.x.XConnectionNumber(self.dpy)
        self.stamp = 1

    def ping(self, window, timeout):
        """True when the program answered within timeout seconds."""
        self.stamp += 1
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = window
        ev.xclient.message_type = self.protocols
        ev.xclient.format = 32
        ev.xclient.data[0] = self.ping_atom
        ev.xclient.data[1] = self.stamp
        ev.xclient.data[2] = window
        self.x.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(ev))
        self.x.XFlush(self.dpy)
        end = time.monotonic() + timeout
        got = _XEvent()
        while True:
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, ctypes.byref(got))
                c = got.xclient
                if got.type == 33 and c.data[0] == self.ping_atom and c.data[1] == self.stamp:
                    return True
            left = end - time.monotonic()
            if left <= 0:
                return False
            select.select([self.fd], [], [], min(left, 0.2))

    def close(self):
        if self.dpy:
            self.x.XCloseDisplay(self.dpy)
            self.dpy = None


# ---------------------------------------------------------------- sandbox

STAND_INS = {
    # Records each call, one line of bracketed arguments.
    "xdg-open": '#!/bin/sh\n{ printf "%s" "$(basename "$0")"; for a in "$@"; do printf " [%s]" "$a"; done; echo; } >> "$SORV_SANDBOX/opened.log"\n',
}
STAND_INS["wine"] = STAND_INS["xdg-open"]
TOOLS = ["sh", "date", "dirname", "basename", "cat", "printf"]


class Sandbox:
    """A sample installation with its own HOME, XDG folders, TMPDIR,
    WINEPREFIX, current folder and PATH."""

    def __init__(self, root, fresh_tool=False):
        self.root = os.path.abspath(root)
        if os.path.exists(self.root):
            shutil.rmtree(self.root)
        os.makedirs(self.root)
        bindir = os.environ.get("SORVANE_BIN", os.path.join(TOP, "build", "bin"))
        self.program = os.path.join(bindir, "Sorvane2004")
        subprocess.run([os.path.join(TOP, "scripts", "make-sample"), os.path.join(self.root, "sb")],
                       check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, SORVANE_BIN=bindir))
        self.game = os.path.join(self.root, "sb", "game")
        self.tool = os.path.join(self.root, "sb", "tool")
        if fresh_tool:
            shutil.rmtree(self.tool)
            os.makedirs(self.tool)
        for d in ("home", "config", "data", "cache", "state", "runtime", "tmp", "cwd", "wine", "bin", "shots"):
            os.makedirs(self.path(d), exist_ok=True)
        os.chmod(self.path("runtime"), 0o700)
        for name, text in STAND_INS.items():
            p = self.path("bin", name)
            with open(p, "w") as f:
                f.write(text)
            os.chmod(p, 0o755)
        for tool in TOOLS:
            real = shutil.which(tool, path="/usr/bin:/bin")
            if real:
                os.symlink(real, self.path("bin", tool))

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def env(self, display):
        return {
            "PATH": self.path("bin"),
            "HOME": self.path("home"),
            "XDG_CONFIG_HOME": self.path("config"),
            "XDG_DATA_HOME": self.path("data"),
            "XDG_CACHE_HOME": self.path("cache"),
            "XDG_STATE_HOME": self.path("state"),
            "XDG_RUNTIME_DIR": self.path("runtime"),
            "TMPDIR": self.path("tmp"),
            "WINEPREFIX": self.path("wine"),
            "WINEDEBUG": "-all",
            "SORVANE_HOME": self.tool,
            "SORV_SANDBOX": self.root,
            # No session bus: without this libdbus would start one of its own
            # with a socket in /tmp, left running after the program.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + self.path("runtime", "no-bus"),
            "DISPLAY": display,
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "C.UTF-8",
        }

    def read(self, *parts):
        with open(os.path.join(*parts), "rb") as f:
            return f.read().decode("latin-1")

    def opened(self):
        p = self.path("opened.log")
        return self.read(p).splitlines() if os.path.exists(p) else []

    def launches(self):
        p = os.path.join(self.game, "System", "launch.log")
        return self.read(p) if os.path.exists(p) else ""


# ------------------------------------------------------------------ X server

class Display:
    """A private Xvfb; the number comes from -displayfd, so runs in parallel
    never meet."""

    def __init__(self, log):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp", "-noreset"],
                                     pass_fds=(w,), stdout=log, stderr=log)
        os.close(w)
        number = b""
        end = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < end:
            ready, _, _ = select.select([r], [], [], 0.5)
            if ready:
                chunk = os.read(r, 64)
                if not chunk:
                    break
                number += chunk
        os.close(r)
        if not number.strip():
            self.stop()
            raise Failure("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


# ------------------------------------------------------------------ program

class App:
    """The program on a sandbox, and the user's hands and eyes."""

    def __init__(self, sandbox, display, name="app", extra_env=None, trace=False):
        self.sb = sandbox
        self.dpy = display
        self.name = name
        self.shots = sandbox.path("shots")
        self.log = open(sandbox.path(name + ".log"), "wb")
        env = sandbox.env(display.name)
        env.update(extra_env or {})
        cmd = [sandbox.program]
        if trace:
            # Every file-changing call of the program and of what it starts.
            os.makedirs(sandbox.path("trace"), exist_ok=True)
            cmd = [shutil.which("strace"), "-f", "-ff", "-qq", "-y", "-s", "4096", "-e", "signal=none",
                   "-e", "trace=" + ",".join(WRITE_CALLS), "-o", sandbox.path("trace", name)] + cmd
        self.proc = subprocess.Popen(cmd, cwd=sandbox.path("cwd"), env=env,
                                     stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        self.pinger = Pinger(display.name)
        self.main = None

    # -- xdotool
    def xdo(self, *args, check=True):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.dpy.env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if check and r.returncode != 0:
            raise Failure("xdotool %s failed" % " ".join(map(str, args)))
        return r.stdout

    def windows(self):
        """Visible top-level windows: [(id, title)]."""
        out = self.xdo("search", "--onlyvisible", "--name", ".", check=False)
        wins = []
        for line in out.split():
            name = self.xdo("getwindowname", line, check=False).rstrip("\n")
            if not name.startswith("Qt ") and name:
                wins.append((int(line), name))
        return wins

    def window(self, title):
        for w, name in self.windows():
            if name == title:
                return w
        return None

    def alive(self):
        return self.proc.poll() is None

    def wait_window(self, title, timeout=15):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            w = self.window(title)
            if w:
                return w
            if not self.alive():
                raise Failure("the program ended (status %s) while waiting for %r" % (self.proc.returncode, title))
            time.sleep(0.05)
        raise Failure("no window %r within %ss; windows: %r" % (title, timeout, self.windows()))

    def wait_gone(self, w, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if w not in [x for x, _ in self.windows()]:
                return
            time.sleep(0.05)
        raise Failure("window %s still open" % w)

    def start(self, timeout=20):
        self.main = self.wait_window(MAIN_TITLE, timeout)
        self.sync()
        return self

    def sync(self, window=None, timeout=10):
        """Waits until the program has handled every event sent so far."""
        w = window or self.main
        if not self.pinger.ping(w, timeout):
            raise Failure("the program did not answer within %ss" % timeout)

    def focus(self, w=None):
        self.xdo("windowfocus", "--sync", w or self.main, check=False)

    def key(self, *keys):
        """Key chords in xdotool's notation ("shift+Down", "alt+p")."""
        self.xdo("key", "--delay", "20", *keys)
        self.sync()

    def type(self, text):
        self.xdo("type", "--delay", "20", "--", text)
        self.sync()

    def click(self, x, y, w=None, button=1, mods=()):
        w = w or self.main
        self.xdo("mousemove", "--window", w, x, y)
        for m in mods:
            self.xdo("keydown", m)
        self.xdo("click", button)
        for m in reversed(mods):
            self.xdo("keyup", m)
        self.sync()

    def tab(self, name):
        self.click(*TAB[name])

    def screenshot(self, name):
        path = os.path.join(self.shots, name + ".png")
        subprocess.run(["import", "-window", "root", path], env=self.dpy.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path

    def close(self, timeout=10):
        """Esc on the main window; the program must end with status 0."""
        if self.alive():
            self.focus()
            self.xdo("key", "Escape", check=False)
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                pass
        return self.stop()

    def stop(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.pinger.close()
        self.log.close()
        return self.proc.returncode


WRITE_CALLS = ["open", "openat", "openat2", "creat", "mkdir", "mkdirat", "rmdir", "unlink", "unlinkat", "rename",
               "renameat", "renameat2", "link", "linkat", "symlink", "symlinkat", "truncate", "chmod",
               "fchmodat", "chown", "lchown", "fchownat", "utime", "utimes", "utimensat", "mknod", "mknodat",
               "setxattr", "lsetxattr", "removexattr", "lremovexattr"]
_QUOTED = re.compile(r'(?:(AT_FDCWD|\d+)<([^>]*)>, )?"((?:[^"\\]|\\.)*)"')


def _unescape(s):
    return s.encode("latin-1").decode("unicode_escape").encode("latin-1").decode("utf-8", "replace")


def traced_writes(trace_dir, cwd):
    """(path, call) for every successful file-changing call in the traces."""
    out = []
    if not os.path.isdir(trace_dir):
        return out
    for name in sorted(os.listdir(trace_dir)):
        with open(os.path.join(trace_dir, name), "r", encoding="latin-1") as f:
            for line in f:
                m = re.match(r"(\w+)\((.*)\) += (-?\d+)(<[^>]*>)?", line.strip())
                if not m or m.group(3).startswith("-"):
                    continue
                call, args = m.group(1), m.group(2)
                if call.startswith("open") or call == "creat":
                    if call != "creat" and not re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC", args):
                        continue
                    if m.group(4):
                        out.append((m.group(4)[1:-1], call))
                        continue
                found = _QUOTED.findall(args)
                if call.startswith("symlink"):
                    found = found[-1:]  # the link, not what it points to
                for dirfd, dirpath, path in found:
                    path = _unescape(path)
                    if not path.startswith("/"):
                        path = os.path.join(dirpath or cwd, path)
                    out.append((os.path.normpath(path), call))
    return out


def outside(writes, root):
    allowed = (root.rstrip("/") + "/", "/dev/", "/proc/", "/sys/")
    return sorted({"%s %s" % (call, p) for p, call in writes if not (p + "/").startswith(allowed)})


def wait_for(pred, timeout=10, what="condition"):
    end = time.monotonic() + timeout
    while True:
        v = pred()
        if v:
            return v
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)


def have_tools():
    return all(shutil.which(t) for t in ("Xvfb", "xdotool", "import"))


def run_cases(cases, run_case):
    """The command line of a suite of named cases: the case to run (all
    without one), --list, --work; 77 when the tools are missing, 2 for an
    unknown case."""
    ap = argparse.ArgumentParser()
    ap.add_argument("case", nargs="?")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--work", default=os.path.join(os.getcwd(), "window-work"))
    a = ap.parse_args()
    if a.list:
        print("\n".join(cases))
        return 0
    if not have_tools():
        print("SKIP: Xvfb, xdotool or ImageMagick's import is missing")
        return 77
    names = list(cases) if a.case in (None, "all") else [a.case]
    unknown = [n for n in names if n not in cases]
    if unknown:
        print("unknown case %s" % unknown)
        return 2
    ok = [run_case(n, os.path.abspath(a.work)) for n in names]
    return 0 if all(ok) else 1
