#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The first run and Play of the Linux layouts in the real window: a fresh
program folder, a game installed the way a Linux player's system has it in
the sandbox home, the first-run dialog answered by keyboard, Play pressed
with Alt+P; the compiled stand-in records its working folder, WINEPREFIX and
arguments; the stored keys are checked in Sorv2004.ini on disk.

    linuxgames.py CASE --work DIR     one case
    linuxgames.py --list              the case names

Exit 0 pass, 1 fail, 77 when Xvfb or xdotool is missing.
"""
import os
import shutil
import sys
import traceback

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwin  # noqa: E402
from xwin import Failure, wait_for  # noqa: E402

CASES = {}
UNREAL_TAB = (132, 58)  # optTab(1) "Unreal" in the Preferences dialog


def case(fn):
    CASES[fn.__name__] = fn
    return fn


def check(cond, what):
    if not cond:
        raise Failure(what)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def recorder(sb, path, record):
    """The compiled stand-in at `path`, writing to `record`."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    bindir = os.environ.get("SORVANE_BIN", os.path.join(xwin.TOP, "build", "bin"))
    shutil.copy(os.path.join(bindir, "test_recorder_elf"), path)
    os.chmod(path, 0o755)
    write(path + ".record", record)


def first_run_and_play(sb, dpy, name):
    """Answers the first-run dialog with UT2004, presses Play; the app."""
    app = xwin.App(sb, dpy, name=name)
    sb.apps.append(app)
    setup = app.wait_window("Sorvane Setup")
    app.sync(setup)
    app.focus(setup)
    app.screenshot(name + "-setup")
    app.xdo("key", "space")  # the first game button, UT2004, has the focus
    app.start()
    app.focus()
    app.screenshot(name + "-main")
    app.key("alt+p")
    return app


def recorded(path):
    wait_for(lambda: os.path.exists(path), 10, path)
    with open(path) as f:
        return f.read().splitlines()


def stored(sb):
    return sb.read(sb.tool, "Sorv2004.ini")


@case
def native_ut2004(sb, dpy):
    """The community installer's UT2004 with its player folder ~/.ut2004."""
    game = sb.path("data", "OldUnreal", "UT2004")
    record = sb.path("game.record")
    recorder(sb, os.path.join(game, "System", "ut2004-bin-linux-amd64"), record)
    write(os.path.join(game, "System", "UT2004.ini"), "[Engine.Engine]\r\n")
    player = sb.path("home", ".ut2004")
    write(os.path.join(player, "System", "UT2004.ini"), "[Engine.Engine]\r\n")
    write(os.path.join(player, "System", "User.ini"), "[DefaultPlayer]\r\nName=Native\r\n")
    app = first_run_and_play(sb, dpy, "native")
    lines = recorded(record)
    check(lines[0] == os.path.join(game, "System"), "working folder %r" % lines[0])
    check(lines[2:] == ["-ini=" + os.path.join(player, "System", "UT2004.ini"),
                        "-userini=" + os.path.join(player, "System", "User.ini")], "arguments %r" % lines[2:])
    # The Unreal page of the Preferences shows what the first run stored.
    app.click(*xwin.PREFS_BTN)
    dlg = app.wait_window("Sorvane Preferences")
    app.sync(dlg)
    app.click(*UNREAL_TAB, w=dlg)
    app.screenshot("native-prefs-unreal")
    app.focus(dlg)
    app.xdo("key", "Escape")
    app.wait_gone(dlg)
    rc = app.close()
    check(rc == 0, "the program ended with status %s" % rc)
    ini = stored(sb)
    for line in ("UPath=" + game + "\\", "UExec=System\\ut2004-bin-linux-amd64", "ULaunch=native",
                 "UUserPath=" + player + "\\"):
        check(line + "\r\n" in ini, "%r is not in Sorv2004.ini:\n%s" % (line, ini))


@case
def steam_ut2004(sb, dpy):
    """UT2004 in a Steam library, started by steam -applaunch 13230."""
    lib = sb.path("data", "Steam")
    game = os.path.join(lib, "steamapps", "common", "Unreal Tournament 2004")
    write(os.path.join(game, "System", "UT2004.exe"), "MZ")
    write(os.path.join(lib, "steamapps", "appmanifest_13230.acf"),
          '"AppState"\n{\n\t"appid"\t\t"13230"\n\t"installdir"\t\t"Unreal Tournament 2004"\n}\n')
    record = sb.path("steam.record")
    recorder(sb, sb.path("bin", "steam"), record)
    app = first_run_and_play(sb, dpy, "steam")
    lines = recorded(record)
    z = "Z:" + os.path.join(game, "System").replace("/", "\\") + "\\"
    check(lines[0] == sb.path("bin"), "working folder %r" % lines[0])
    check(lines[2:] == ["-applaunch", "13230", "-ini=" + z + "UT2004.ini", "-userini=" + z + "User.ini"],
          "arguments %r" % lines[2:])
    rc = app.close()
    check(rc == 0, "the program ended with status %s" % rc)
    ini = stored(sb)
    for line in ("UPath=" + game + "\\", "ULaunch=steam", "USteamAppId=13230"):
        check(line + "\r\n" in ini, "%r is not in Sorv2004.ini:\n%s" % (line, ini))


def prefix_with_game(prefix):
    """A Wine prefix holding UT2004 in C:\\UT2004, its drive letters linked."""
    system = os.path.join(prefix, "drive_c", "UT2004", "System")
    write(os.path.join(system, "UT2004.exe"), "MZ")
    write(os.path.join(system, "UT2004.ini"), "[Engine.Engine]\r\n")
    write(os.path.join(system, "User.ini"), "[DefaultPlayer]\r\nName=Wine\r\n")
    os.makedirs(os.path.join(prefix, "dosdevices"), exist_ok=True)
    os.symlink("../drive_c", os.path.join(prefix, "dosdevices", "c:"))
    os.symlink("/", os.path.join(prefix, "dosdevices", "z:"))
    return system


def check_wine_start(lines, system, prefix):
    check(lines[0] == system, "working folder %r" % lines[0])
    check(lines[1].rstrip("/") == prefix, "WINEPREFIX %r" % lines[1])
    check(lines[2:] == ["C:\\UT2004\\System\\UT2004.exe", "-ini=C:\\UT2004\\System\\UT2004.ini",
                        "-userini=C:\\UT2004\\System\\User.ini"], "arguments %r" % lines[2:])


@case
def wine_prefix_ut2004(sb, dpy):
    """UT2004 in the Wine prefix of $WINEPREFIX, started by the wine on the PATH."""
    prefix = sb.path("wine")
    system = prefix_with_game(prefix)
    record = sb.path("wine.record")
    recorder(sb, sb.path("bin", "wine"), record)
    app = first_run_and_play(sb, dpy, "wine")
    check_wine_start(recorded(record), system, prefix)
    rc = app.close()
    check(rc == 0, "the program ended with status %s" % rc)
    ini = stored(sb)
    for line in ("UPath=" + os.path.dirname(system) + "\\", "ULaunch=wine"):
        check(line + "\r\n" in ini, "%r is not in Sorv2004.ini:\n%s" % (line, ini))
    check("UWinePrefix=" + prefix in ini, "the prefix is not in Sorv2004.ini:\n%s" % ini)


@case
def lutris_ut2004(sb, dpy):
    """UT2004 that Lutris installed in its own prefix, started by its runner's Wine build."""
    prefix = sb.path("Games", "ut2004")
    system = prefix_with_game(prefix)
    write(sb.path("config", "lutris", "games", "ut2004.yml"),
          "game:\n  exe: drive_c/UT2004/System/UT2004.exe\n  prefix: %s\nwine:\n  version: lutris-7.2\n" % prefix)
    wine = sb.path("data", "lutris", "runners", "wine", "lutris-7.2", "bin", "wine")
    record = sb.path("wine.record")
    recorder(sb, wine, record)
    app = first_run_and_play(sb, dpy, "lutris")
    check_wine_start(recorded(record), system, prefix)
    rc = app.close()
    check(rc == 0, "the program ended with status %s" % rc)
    ini = stored(sb)
    for line in ("ULaunch=lutris", "UWineExec=" + wine):
        check(line + "\r\n" in ini, "%r is not in Sorv2004.ini:\n%s" % (line, ini))
    check("UWinePrefix=" + prefix in ini, "the prefix is not in Sorv2004.ini:\n%s" % ini)


def run_case(name, work):
    sb = xwin.Sandbox(os.path.join(work, name), fresh_tool=True)
    dpy = xwin.Display(open(sb.path("xvfb.log"), "wb"))
    sb.apps = []
    try:
        CASES[name](sb, dpy)
        print("PASS %s" % name)
        return True
    except Failure as e:
        print("FAIL %s: %s\n  screenshots: %s" % (name, e, sb.path("shots")))
        return False
    except Exception:
        traceback.print_exc()
        print("FAIL %s (error)" % name)
        return False
    finally:
        for app in sb.apps:
            if app.alive():
                app.screenshot("failure")
                app.stop()
        dpy.stop()


def main():
    return xwin.run_cases(CASES, run_case)

if __name__ == "__main__":
    sys.exit(main())
