#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Monkey test: random clicks, keys and key chords in the real window of a
sandbox installation; every message box and dialog is answered at random.

    monkey.py SECONDS [--seed N] [--work DIR]

Fails on a crash (the program ends with a signal or a non-zero status), on
a window that does not answer a ping for 10 s, and on any file created,
changed or removed outside the sandbox (the sandbox's parent folder, the
machine's HOME, the top level of /tmp, the program's folder and the current
folder are compared before and after). The seed is printed; the same seed
replays the same choices.
"""
import argparse
import os
import random
import re
import shutil
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwin  # noqa: E402

HANG_SECONDS = 10

# Centres of the main window's controls (client pixels), by page; clicks go
# to these half of the time and anywhere in the window otherwise.
HOT = {
    "all": [xwin.TAB[t] for t in xwin.TAB] + [xwin.PREFS_BTN],
    "Profiles": [(116, 182), (20, 140), (20, 164), (20, 188), (20, 212), (20, 272), (20, 296), (20, 320),
                 (20, 344), (116, 314), (336, 168), (248, 348), (336, 348)],
    "Cache": [(106, 125), (106, 150), (106, 200), (300, 132), (300, 160), (300, 200), (30, 368), (150, 368),
              (86, 368), (188, 368)],
    "Demo": [(178, 120), (178, 140), (178, 166), (364, 124), (364, 148), (336, 348), (106, 333), (205, 283)],
    "About": [(104, 336), (104, 352), (280, 340)],
}
MAIN_KEYS = ["Tab", "shift+Tab", "Up", "Down", "Home", "End", "Prior", "Next", "space", "Return", "Delete",
             "ctrl+a", "BackSpace", "Left", "Right", "shift+Up", "shift+Down", "shift+End", "shift+Home",
             "ctrl+Up", "ctrl+Down", "ctrl+space", "shift+Next", "F1", "Menu", "1", "5", "0", "a", "x"]
ALT_LETTERS = "abcdefghijklmnopqrstuvwxyz"
TYPE_CHARS = "abcdefghijklmnopqrstuvwxyzABCXYZ0123456789 -_"
FILE_DIALOG_TITLES = {"Extract to", "Open File"}
INPUT_TITLES = {"Sorvane Profile Copy", "Sorvane Profile Rename", "Sorvane Config Copy",
                "Sorvane Config Rename", "Sorvane Demo Rename"}
MESSAGE_TITLES = {"Sorvane2004"}
FORM_TITLES = {"Sorvane Preferences", "Sorvane Setup"}
# Entries of /tmp that belong to the X server or to other tests' own sandboxes.
TMP_COMPILER = re.compile(r"cc\w{6}\.\w+$")
TMP_NOISE = (".X", "bash_", ".ICE-unix", ".font-unix", "sorvane-test-", "runtime-", "ccache", "cmake", "tmp.")


# ------------------------------------------------------------ file watch

def snapshot(top, depth, skip=()):
    """{path: (kind, size, mtime)} down to depth levels below top."""
    out = {}
    top = os.path.abspath(top)
    if not os.path.isdir(top):
        return out

    def walk(d, level):
        try:
            entries = list(os.scandir(d))
        except OSError:
            return
        for e in entries:
            p = e.path
            if any(p == s or p.startswith(s + os.sep) for s in skip):
                continue
            try:
                st = e.stat(follow_symlinks=False)
            except OSError:
                continue
            is_dir = e.is_dir(follow_symlinks=False)
            out[p] = ("d" if is_dir else "f", 0 if is_dir else st.st_size, st.st_mtime_ns)
            if is_dir and level < depth:
                walk(p, level + 1)

    out[top] = ("d", 0, os.stat(top).st_mtime_ns)
    walk(top, 1)
    return out


def tmp_snapshot(skip):
    """Files and folders at the top of /tmp, without folder times (other
    programs' folders there change all the time)."""
    snap = {}
    for e in os.scandir("/tmp"):
        if e.path in skip or any(e.name.startswith(n) for n in TMP_NOISE) or TMP_COMPILER.match(e.name):
            continue
        try:
            st = e.stat(follow_symlinks=False)
        except OSError:
            continue
        snap[e.path] = ("d", 0, 0) if e.is_dir(follow_symlinks=False) else ("f", st.st_size, st.st_mtime_ns)
    return snap


class Watch:
    """The places outside the sandbox that the program could write to."""

    def __init__(self, sandbox_root, program):
        parent = os.path.dirname(sandbox_root)
        self.skip = (sandbox_root,)
        self.places = [(parent, 4), (os.path.expanduser("~"), 3), (os.path.dirname(program), 1),
                       (os.getcwd(), 1)]
        self.before = self.take()

    def take(self):
        snap = {}
        for top, depth in self.places:
            snap.update(snapshot(top, depth, self.skip))
        snap.update(tmp_snapshot(self.skip))
        return snap

    def changes(self):
        after = self.take()
        out = []
        for p in sorted(set(self.before) | set(after)):
            a, b = self.before.get(p), after.get(p)
            if a == b:
                continue
            if a and b and a[0] == "d" and b[0] == "d":
                # A folder's time changes with its entries; report those.
                if not any(q.startswith(p + os.sep) and self.before.get(q) != after.get(q)
                           for q in set(self.before) | set(after)):
                    out.append("entries changed in " + p)
                continue
            out.append(("created " if not a else "removed " if not b else "changed ") + p)
        return out


# ----------------------------------------------------------------- monkey

class Monkey:
    def __init__(self, seconds, seed, work):
        self.seconds = seconds
        self.seed = seed
        self.rng = random.Random(seed)
        self.work = os.path.abspath(work)
        self.events = 0
        self.starts = 0
        self.dialogs = 0
        self.page = "Profiles"
        self.trail = []

    def note(self, text):
        self.events += 1
        self.trail.append(text)
        del self.trail[:-40]
        if self.verbose:
            print(text, flush=True)

    def start_app(self):
        self.app = xwin.App(self.sb, self.dpy, name="app%d" % self.starts, trace=self.trace).start()
        self.starts += 1
        self.page = "Profiles"

    def run(self, verbose=False):
        self.verbose = verbose
        os.makedirs(self.work, exist_ok=True)
        self.sb = xwin.Sandbox(os.path.join(self.work, "sandbox"))
        self.watch = Watch(self.sb.root, self.sb.program)
        self.dpy = xwin.Display(open(self.sb.path("xvfb.log"), "wb"))
        self.trace = shutil.which("strace") is not None
        self.app = None
        problems = []
        try:
            self.start_app()
            start = time.monotonic()
            end = start + self.seconds
            report = start + 60
            while time.monotonic() < end:
                if time.monotonic() > report:
                    report += 60
                    print("monkey: %.0f s, %d events, %d program starts" %
                          (time.monotonic() - start, self.events, self.starts), flush=True)
                problem = self.step()
                if problem:
                    problems.append(problem)
                    break
        except xwin.Failure as e:
            problems.append(str(e))
        finally:
            if self.app:
                if problems:
                    self.app.screenshot("monkey-failure")
                self.app.stop()
            self.dpy.stop()
        # With strace every change is traced to its maker, and other programs
        # of the machine cannot be mistaken for this one; without it the
        # compared places decide.
        seen = self.watch.changes()
        if self.trace:
            made = xwin.outside(xwin.traced_writes(self.sb.path("trace"), self.sb.path("cwd")), self.sb.root)
            if made:
                problems.append("the program changed files outside the sandbox: " + "; ".join(made[:20]))
            if seen:
                print("monkey: changed outside the sandbox by other programs (not traced to this one): " +
                      "; ".join(seen[:10]))
        elif seen:
            problems.append("files outside the sandbox changed: " + "; ".join(seen[:20]))
        return problems

    def check(self, window):
        """A crash, an unexpected end, or a window that does not answer."""
        app = self.app
        if not app.alive():
            rc = app.proc.returncode
            app.stop()
            self.app = None
            if rc != 0:
                return "the program ended with %s" % ("signal %d" % -rc if rc < 0 else "status %d" % rc)
            self.note("# the program closed normally; starting it again")
            self.start_app()
            return None
        # The main window's ping is answered by whichever event loop runs,
        # modal ones included.
        if not app.pinger.ping(app.main, HANG_SECONDS):
            if app.window(xwin.MAIN_TITLE) != app.main:
                # The window has closed: the program must end soon.
                try:
                    app.proc.wait(HANG_SECONDS)
                except Exception:
                    return "the program did not end within %d s after its window closed" % HANG_SECONDS
            if not app.alive():
                return self.check(None)
            return "the program did not answer for %d s (front window %r)" % (HANG_SECONDS, window)
        return None

    def front(self):
        """The newest dialog in front of the main window, or None."""
        wins = [(w, t) for w, t in self.app.windows() if w != self.app.main]
        return wins[-1] if wins else None

    def act(self, what, *xdo):
        self.note(what)
        self.app.xdo(*xdo, check=False)

    def step(self):
        r = self.rng
        app = self.app
        dlg = self.front()
        if dlg:
            w, title = dlg
            self.dialogs += 1
            app.xdo("windowfocus", w, check=False)
            if title in FILE_DIALOG_TITLES or title not in (INPUT_TITLES | MESSAGE_TITLES | FORM_TITLES):
                # File dialogs get keys only, so nothing outside the sandbox is touched.
                self.act("%s: Escape" % title, "key", "Escape") if r.random() < 0.8 else \
                    self.act("%s: Return" % title, "key", "Return")
            else:
                self.answer(w, title)
            return self.check(w)
        app.xdo("windowfocus", app.main, check=False)
        choice = r.random()
        if choice < 0.45:
            if r.random() < 0.5:
                x, y = r.choice(HOT["all"] + HOT[self.page] * 3)
                x += r.randint(-4, 4)
                y += r.randint(-3, 3)
            else:
                x, y = r.randint(0, 384), r.randint(0, 426)
            button = r.choice([1, 1, 1, 1, 3])
            mods = r.choice([(), (), (), ("shift",), ("ctrl",)])
            repeat = 2 if r.random() < 0.1 else 1
            self.note("click %d at %d,%d %s x%d" % (button, x, y, "+".join(mods), repeat))
            app.xdo("mousemove", "--window", app.main, x, y, check=False)
            for m in mods:
                app.xdo("keydown", m, check=False)
            app.xdo("click", "--repeat", repeat, button, check=False)
            for m in reversed(mods):
                app.xdo("keyup", m, check=False)
            for name, (tx, ty) in xwin.TAB.items():
                if abs(x - tx) < 40 and abs(y - ty) < 8 and button == 1:
                    self.page = name
            if (x, y) == xwin.CLOSE_BTN:
                pass
        elif choice < 0.65:
            k = r.choice(MAIN_KEYS)
            self.act("key " + k, "key", k)
        elif choice < 0.85:
            k = "alt+" + r.choice(ALT_LETTERS)
            self.act("key " + k, "key", k)
        elif choice < 0.97:
            keys = [r.choice(MAIN_KEYS + ["alt+" + c for c in "petrid"]) for _ in range(r.randint(2, 5))]
            self.act("keys " + " ".join(keys), "key", "--delay", "15", *keys)
        elif choice < 0.99:
            self.act("key Escape", "key", "Escape")
        else:
            x, y = xwin.CLOSE_BTN
            self.act("click Close", "mousemove", "--window", app.main, x, y, "click", 1)
        return self.check(None)

    def answer(self, w, title):
        r = self.rng
        app = self.app
        c = r.random()
        if title in INPUT_TITLES and c < 0.4:
            text = "".join(r.choice(TYPE_CHARS) for _ in range(r.randint(0, 12)))
            keys = ["ctrl+a", "BackSpace"] if r.random() < 0.5 else []
            self.note("%s: type %r" % (title, text))
            if keys:
                app.xdo("key", *keys, check=False)
            if text:
                app.xdo("type", "--delay", "10", text, check=False)
            return
        if c < 0.55:
            k = r.choice(["Return", "Escape", "Tab", "space", "shift+Tab", "Left", "Right", "alt+y", "alt+n",
                          "alt+o", "alt+c", "alt+r", "Down", "Up", "x", "1"])
            self.act("%s: key %s" % (title, k), "key", k)
        else:
            geo = app.xdo("getwindowgeometry", w, check=False)
            try:
                size = geo.split("Geometry:")[1].split()[0].split("x")
                wd, ht = int(size[0]), int(size[1])
            except (IndexError, ValueError):
                wd, ht = 200, 100
            x, y = r.randint(0, max(wd - 1, 0)), r.randint(0, max(ht - 1, 0))
            self.act("%s: click at %d,%d" % (title, x, y), "mousemove", "--window", w, x, y, "click", 1)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("seconds", type=float)
    ap.add_argument("--seed", type=int)
    ap.add_argument("--work", default=os.path.join(os.getcwd(), "monkey-work"))
    ap.add_argument("--verbose", action="store_true")
    a = ap.parse_args()
    if not xwin.have_tools():
        print("SKIP: Xvfb, xdotool or ImageMagick's import is missing")
        return 77
    seed = a.seed if a.seed is not None else random.SystemRandom().randrange(1 << 31)
    print("monkey: seed %d, %g s (replay: monkey.py %g --seed %d)" % (seed, a.seconds, a.seconds, seed), flush=True)
    m = Monkey(a.seconds, seed, a.work)
    t0 = time.monotonic()
    problems = m.run(a.verbose)
    print("monkey: %.0f s, %d events, %d dialog answers, %d program starts" %
          (time.monotonic() - t0, m.events, m.dialogs, m.starts))
    if problems:
        print("monkey: FAILED with seed %d" % seed)
        for p in problems:
            print("  " + p)
        print("last events:")
        for t in m.trail:
            print("  " + t)
        return 1
    print("monkey: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
