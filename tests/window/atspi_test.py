#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader meets: the program's accessibility tree read through
AT-SPI, in the main window (each tab) and the dialogs.

    dbus-run-session -- atspi_test.py --work DIR [--dump]

Starts the accessibility bus (at-spi-bus-launcher) on the private session
bus, the program on a sandbox with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, and
checks every shown control's role and name, that controls of hidden pages
are not exposed, and that Tab moves only through what is shown.
"""
import argparse
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwin  # noqa: E402
from xwin import Failure  # noqa: E402

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
CONTROL_ROLES = {"push button", "toggle button", "check box", "radio button", "page tab", "list", "list box",
                 "text", "entry", "password text", "scroll bar", "slider", "spin button", "combo box", "link",
                 "table", "tree", "tree table"}
TAB_ROLES = {"page tab", "radio button"}
TEXT_ROLES = {"text", "entry"}
LIST_ROLES = {"list", "list box", "table", "tree table"}


class Node:
    def __init__(self, role, name, states, depth, acc):
        self.role, self.name, self.states, self.depth, self.acc = role, name, states, depth, acc

    def __repr__(self):
        return "%s %r%s" % (self.role, self.name, " [" + ",".join(sorted(self.states)) + "]" if self.states else "")


def tree(acc, depth=0, out=None):
    """Every node below acc, children of list-like controls left out."""
    import pyatspi
    out = [] if out is None else out
    try:
        role = acc.getRoleName()
        states = {pyatspi.stateToString(s) for s in acc.getState().getStates()}
        name = acc.name or ""
    except Exception:
        return out
    out.append(Node(role, name, states, depth, acc))
    if role in LIST_ROLES or role in ("list item", "table cell") or depth > 30:
        return out
    try:
        n = acc.childCount
    except Exception:
        n = 0
    for i in range(min(n, 200)):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            tree(child, depth + 1, out)
    return out


def app_windows(name=xwin.APP_TITLE, timeout=20):
    import pyatspi
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            try:
                if a is not None and a.name == name:
                    return a
            except Exception:
                pass
        time.sleep(0.2)
    raise Failure("the program does not appear on the accessibility bus")


def window_tree(app_acc, title, timeout=10):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for i in range(app_acc.childCount):
            w = app_acc.getChildAtIndex(i)
            if w is not None and w.name == title:
                return tree(w)
        time.sleep(0.1)
    raise Failure("no accessible window %r" % title)


def shown(nodes):
    return [n for n in nodes if "showing" in n.states]


class Checker:
    def __init__(self):
        self.faults = []

    def fault(self, where, text):
        self.faults.append("%s: %s" % (where, text))

    def named(self, where, nodes):
        """Every shown control has a name, and so has every shown label: a
        label without text would be read out under a neighbour's name."""
        for n in shown(nodes):
            if (n.role in CONTROL_ROLES or n.role == "label") and not n.name.strip():
                self.fault(where, "a %s without a name" % n.role)

    def expect(self, where, nodes, roles, name, count=1, checked=None):
        got = [n for n in shown(nodes) if n.role in roles and n.name == name]
        if len(got) != count:
            self.fault(where, "%d shown %s named %r, expected %d (found: %s)" % (
                len(got), "/".join(sorted(roles)), name, count,
                [n for n in shown(nodes) if n.name == name] or "nothing of that name"))
            return
        if checked is not None:
            for n in got:
                on = bool({"checked", "selected", "pressed"} & n.states)
                if on != checked:
                    self.fault(where, "%r is %s" % (name, "checked" if on else "not checked"))

    def absent(self, where, nodes, names):
        """Controls that are not on screen are not in the tree at all."""
        for n in nodes:
            if n.name in names:
                self.fault(where, "hidden control %s is exposed" % n)


# Main window: what each tab shows, as (roles, name, count).
BUTTON = {"push button"}
COMMON = [(BUTTON, "Close", 1), (BUTTON, "Preferences", 1)]
PAGES = {
    "Profiles": [(BUTTON, "Copy", 2), (BUTTON, "Delete", 2), (BUTTON, "Edit", 2), (BUTTON, "Rename", 2),
                 (LIST_ROLES, "User", 1), (LIST_ROLES, "UT2004", 1), (BUTTON, "Import...", 1),
                 (BUTTON, "UnrealEd", 1), (BUTTON, "Play", 1),
                 # The player's name is empty: its label is not read out under the page's name.
                 ({"label"}, "Profiles", 0)],
    "Cache": [(BUTTON, "Extract", 1), (BUTTON, "Extract to...", 1),
              ({"check box"}, "Delete cache file after extracting", 1), (TEXT_ROLES, "Purge Cache Days", 1)],
    "Demo": [(BUTTON, "Rename", 1), (BUTTON, "Delete", 1), (BUTTON, "Play Demo", 1),
             (TEXT_ROLES, "Tickrate", 1), (TEXT_ROLES, "Level", 1), (TEXT_ROLES, "Creation date", 1)],
    # The two extra addresses are named by their text, not by the links beside them.
    "About": [(TEXT_ROLES, "demos.example.org", 1), (TEXT_ROLES, "maps.example.org", 1)],
}
# Names only one page has: they must not be exposed while another is in front.
ONLY_ON = {"Profiles": ["Import...", "UnrealEd", "Play", "Copy", "Edit", "User"],
           "Cache": ["Extract", "Extract to...", "Delete cache file after extracting", "Purge Cache Days"],
           "Demo": ["Play Demo", "Tickrate", "Level", "Creation date"]}
PREFS_GENERAL = [(TEXT_ROLES, n, 1) for n in ("Game executable", "UnrealED", ".u, .int", ".ut2", ".utx", ".ogg",
                                              ".uax", ".usx", ".ukx", ".ka", "Demo folder")] + \
                [({"check box"}, n, 1) for n in ("NoFrameCap", "TimeBased", "3rdPerson", "Loop")] + \
                [(BUTTON, "Ok", 1), (BUTTON, "Cancel", 1)]
PREFS_UNREAL = [(TEXT_ROLES, "Sorvane run mode", 1), (TEXT_ROLES, "Path", 1), (BUTTON, "Restore", 1),
                (BUTTON, "Ok", 1), (BUTTON, "Cancel", 1)]
SETUP = [(BUTTON, "UT2004", 1), (BUTTON, "UT2003", 1), (BUTTON, "UnrealTournament", 1)]
# The input box of "Copy" beside the profiles: the prompt, the answer named
# by it, OK and Cancel.
COPY_PROMPT = "Insert the new 'User.ini' profile name"
INPUT_BOX = [({"label"}, COPY_PROMPT, 1), (TEXT_ROLES, COPY_PROMPT, 1), (BUTTON, "OK", 1), (BUTTON, "Cancel", 1)]


def check_tabs(ck, where, nodes, tabs, front):
    for t in tabs:
        ck.expect(where, nodes, TAB_ROLES, t, 1, checked=(t == front))


def focused(nodes):
    got = [n for n in nodes if "focused" in n.states]
    return got[-1] if got else None


def tab_walk(ck, where, app, acc_window, title, presses=24):
    """Tab presses move the focus only over shown controls."""
    names = []
    for _ in range(presses):
        app.key("Tab")
        time.sleep(0.05)
        nodes = window_tree(acc_window, title)
        f = focused(nodes)
        if f is None:
            continue
        names.append(f.name or f.role)
        if "showing" not in f.states:
            ck.fault(where, "Tab reached a control that is not shown: %s" % f)
    return names


DEPENDENCIES = [(LIST_ROLES, "Packages needed by:", 1), (BUTTON, "Extract from cache", 1), (BUTTON, "Close", 1)]


def run(work, dump):
    ck = Checker()
    sb = xwin.Sandbox(os.path.join(work, "atspi"))
    # A profile without a player name: the label that shows it is empty.
    user_ini = os.path.join(sb.game, "System", "User.ini")
    with open(user_ini, "rb") as f:
        text = f.read()
    with open(user_ini, "wb") as f:
        f.write(b"".join(line for line in text.splitlines(True) if not line.startswith(b"Name=")))
    import suite
    suite.write_packages(sb)
    dpy = xwin.Display(open(sb.path("xvfb.log"), "wb"))
    env = dict(sb.env(dpy.name))
    env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
    launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.environ.update({k: env[k] for k in ("HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                           "DISPLAY")})
    import pyatspi  # after DISPLAY and the folders are set
    a11y = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "DBUS_SESSION_BUS_ADDRESS": env["DBUS_SESSION_BUS_ADDRESS"]}
    app = None
    try:
        app = xwin.App(sb, dpy, extra_env=a11y).start()
        acc = app_windows()
        for page in ("Profiles", "Cache", "Demo", "About"):
            app.tab(page)
            app.screenshot("atspi-" + page)
            nodes = window_tree(acc, xwin.MAIN_TITLE)
            if dump:
                print("== %s\n" % page + "\n".join("  " * n.depth + repr(n) for n in nodes))
            where = "main window, %s tab" % page
            ck.named(where, nodes)
            check_tabs(ck, where, nodes, ("Profiles", "Cache", "Demo", "About"), page)
            for roles, name, count in PAGES[page] + COMMON:
                ck.expect(where, nodes, roles, name, count)
            ck.absent(where, nodes, {"Edit User..."})
            for other, names in ONLY_ON.items():
                if other != page:
                    ck.absent(where, nodes, set(names) - {n for _, n, _ in PAGES[page]})
            walked = tab_walk(ck, where, app, acc, xwin.MAIN_TITLE)
            if dump:
                print("  Tab: %s" % walked)
            for other, names in ONLY_ON.items():
                if other != page:
                    stray = set(walked) & (set(names) - {n for _, n, _ in PAGES[page]})
                    if stray:
                        ck.fault(where, "Tab reached controls of the %s page: %s" % (other, sorted(stray)))

        app.tab("Profiles")
        nodes = window_tree(acc, xwin.MAIN_TITLE)
        copy = [n for n in shown(nodes) if n.role in BUTTON and n.name == "Copy"]
        if not copy:
            ck.fault("input box", "no Copy button on the Profiles tab")
        else:
            x, y = copy[0].acc.queryComponent().getPosition(pyatspi.DESKTOP_COORDS)
            app.xdo("mousemove", x + 5, y + 5, "click", 1)
            box = app.wait_window("Sorvane Profile Copy")
            app.sync(box)
            nodes = window_tree(acc, "Sorvane Profile Copy")
            app.screenshot("atspi-input-box")
            if dump:
                print("== Input box\n" + "\n".join("  " * n.depth + repr(n) for n in nodes))
            ck.named("input box", nodes)
            for roles, name, count in INPUT_BOX:
                ck.expect("input box", nodes, roles, name, count)
            app.focus(box)
            app.key("Escape")
            app.wait_gone(box)

        app.click(*xwin.PREFS_BTN)
        dlg = app.wait_window("Sorvane Preferences")
        for page, expected, pos in (("General", PREFS_GENERAL, None), ("Unreal", PREFS_UNREAL, "Unreal")):
            if pos:
                app.focus(dlg)
                # The second tab button; its place is found in the tree.
                nodes = window_tree(acc, "Sorvane Preferences")
                tabs = [n for n in nodes if n.role in TAB_ROLES and n.name == "Unreal"]
                if not tabs:
                    ck.fault("Preferences", "no tab button 'Unreal'")
                    break
                x, y = tabs[0].acc.queryComponent().getPosition(pyatspi.DESKTOP_COORDS)
                app.xdo("mousemove", x + 5, y + 5, "click", 1)
                app.sync()
            nodes = window_tree(acc, "Sorvane Preferences")
            app.screenshot("atspi-prefs-" + page)
            if dump:
                print("== Preferences %s\n" % page + "\n".join("  " * n.depth + repr(n) for n in nodes))
            where = "Preferences, %s page" % page
            ck.named(where, nodes)
            check_tabs(ck, where, nodes, ("General", "Unreal"), page)
            for roles, name, count in expected:
                ck.expect(where, nodes, roles, name, count)
            hidden = {n for _, n, _ in (PREFS_UNREAL if page == "General" else PREFS_GENERAL)} - {"Ok", "Cancel"}
            ck.absent(where, nodes, hidden)
        app.focus(dlg)
        app.key("Escape")
        app.wait_gone(dlg)

        # The dependency dialog of the map in the cache's first row.
        app.tab("Cache")
        app.click(xwin.CACHE_ROW_X, xwin.CACHE_ROW0_Y)
        app.key("shift+F10")
        app.sync()
        app.key("Down")
        app.key("Return")
        dlg = app.wait_window("Dependencies")
        app.sync(dlg)
        nodes = window_tree(acc, "Dependencies")
        app.screenshot("atspi-dependencies")
        if dump:
            print("== Dependencies\n" + "\n".join("  " * n.depth + repr(n) for n in nodes))
        ck.named("Dependencies", nodes)
        for roles, name, count in DEPENDENCIES:
            ck.expect("Dependencies", nodes, roles, name, count)
        walked = tab_walk(ck, "Dependencies", app, acc, "Dependencies", presses=6)
        if "Packages needed by:" not in walked:
            ck.fault("Dependencies", "Tab never reached the list: %s" % walked)
        app.focus(dlg)
        app.key("Escape")
        app.wait_gone(dlg)
        app.close()
        app = None

        # The first-run dialog, on a program folder without settings.
        import shutil
        for f in os.listdir(sb.tool):
            p = os.path.join(sb.tool, f)
            shutil.rmtree(p) if os.path.isdir(p) else os.remove(p)
        app = xwin.App(sb, dpy, name="setup", extra_env=a11y)
        setup = app.wait_window("Sorvane Setup")
        app.sync(setup)
        acc = app_windows()
        nodes = window_tree(acc, "Sorvane Setup")
        app.screenshot("atspi-setup")
        if dump:
            print("== Setup\n" + "\n".join("  " * n.depth + repr(n) for n in nodes))
        ck.named("Setup", nodes)
        for roles, name, count in SETUP:
            ck.expect("Setup", nodes, roles, name, count)
        app.stop()
        app = None
    finally:
        if app:
            app.stop()
        launcher.terminate()
        launcher.wait()
        dpy.stop()
    return ck.faults


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--work", default=os.path.join(os.getcwd(), "atspi-work"))
    ap.add_argument("--dump", action="store_true")
    a = ap.parse_args()
    if not xwin.have_tools():
        print("SKIP: Xvfb, xdotool or ImageMagick's import is missing")
        return 77
    import importlib.util
    if importlib.util.find_spec("pyatspi") is None:
        print("SKIP: python3-pyatspi is not installed")
        return 77
    if not os.path.exists(LAUNCHER) or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("SKIP: no at-spi-bus-launcher or no session bus (run under dbus-run-session)")
        return 77
    try:
        faults = run(os.path.abspath(a.work), a.dump)
    except Failure as e:
        print("FAIL: %s" % e)
        return 1
    for f in faults:
        print("FAIL " + f)
    print("ok" if not faults else "%d faults" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
