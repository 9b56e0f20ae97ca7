#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Keyboard and mouse suite in the real window: the program on a sandbox
installation under a private X server, driven by synthetic X events as a
user would, results checked on disk.

    suite.py CASE --work DIR     one case (CTest runs each case on its own)
    suite.py --list              the case names
    suite.py all --work DIR      every case in turn

Exit 0 pass, 1 fail, 77 when Xvfb or xdotool is missing. Screenshots of
the key states: DIR/CASE/shots/.
"""
import os
import sys
import traceback

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwin  # noqa: E402
from xwin import Failure, wait_for  # noqa: E402

# The sample's cache rows in list order, and the folder each goes to.
CACHE_ROWS = ["DM-Deck17Remix.ut2", "CoolSkins.utx", "MutBonusPack.u", "MutBonusPack.int", "BR-Cataclysm.ut2",
              "ClanLogos.utx", "HitSounds.uax", "ONS-Torlan2.ut2", "KarmaCars.ka", "UrbanMeshes.usx", "LostMap.ut2"]
LOST_ROW = 10
FOLDER = {"ut2": "Maps", "utx": "Textures", "u": "System", "int": "System", "uax": "Sounds", "ka": "KarmaData",
          "usx": "StaticMeshes"}
CHK_DELETE = (300, 200)
DEMO_DELETE = (364, 148)
LIST_ROW = {"lstProfiles": (116, 135), "lstConfig": (116, 267)}  # first row centres; rows are ROW_H apart
PROFILE_FILE = "UT2004.user.Me.ini"
CONFIG_FILE = "UT2004.ut2004.Fast.ini"


def check(cond, what):
    if not cond:
        raise Failure(what)


def no_window(app, title, what, within=1.0):
    """No window of that title shows up: a dialog opened from a handler maps
    a moment after the handler has run, so this watches for a while."""
    app.sync()
    end = xwin.time.monotonic() + within
    while xwin.time.monotonic() < end:
        check(app.window(title) is None, what)
        xwin.time.sleep(0.05)


# ------------------------------------------------------------- helpers

def row_pos(row):
    return xwin.CACHE_ROW_X, xwin.CACHE_ROW0_Y + row * xwin.ROW_H


def extracted(sb):
    """Cache rows whose file now stands in the game folder."""
    out = set()
    for i, name in enumerate(CACHE_ROWS):
        folder = FOLDER.get(name.rsplit(".", 1)[1], "")
        if os.path.exists(os.path.join(sb.game, folder, name)):
            out.add(i)
    return out


def cache_ini(sb):
    return sb.read(sb.game, "Cache", "Cache.ini")


def highlighted_rows(app, rows=len(CACHE_ROWS)):
    """Rows of lstCache drawn with the selection colour, read from a
    screenshot of the window (right of the text, where only the row's
    background shows)."""
    import subprocess
    ppm = subprocess.run(["import", "-window", str(app.main), "-depth", "8", "ppm:-"], env=app.dpy.env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    # P6 header: magic, width, height, maxval, each followed by white space.
    fields, pos = [], 0
    while len(fields) < 4:
        while ppm[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not ppm[pos:pos + 1].isspace():
            pos += 1
        fields.append(ppm[start:pos])
    pos += 1
    width = int(fields[1])
    out = set()
    for r in range(rows):
        x, y = 185, xwin.CACHE_ROW0_Y + r * xwin.ROW_H
        i = pos + 3 * (y * width + x)
        red, green, blue = ppm[i], ppm[i + 1], ppm[i + 2]
        if blue > 120 and blue - red > 60:
            out.add(r)
    return out


def run_cache(sb, app, steps):
    for step in steps:
        kind, *args = step
        if kind == "key":
            app.key(*args)
        elif kind == "click":
            app.click(*row_pos(args[0]))
        elif kind in ("shift", "ctrl"):
            app.click(*row_pos(args[0]), mods=(kind,))
        elif kind == "drag":
            app.xdo("mousemove", "--window", app.main, *row_pos(args[0]))
            app.xdo("mousedown", 1)
            for r in range(args[0], args[1] + 1):
                app.xdo("mousemove", "--window", app.main, *row_pos(r))
                app.sync()
            app.xdo("mouseup", 1)
            app.sync()


# ----------------------------------------------------------- the cases

CASES = {}


def case(fn):
    CASES[fn.__name__] = fn
    return fn


# Cache: what is highlighted after each sequence is exactly what Extract acts on.
CACHE_SEQUENCES = [
    ("home_shift_down", [("key", "Home", "shift+Down", "shift+Down")], {0, 1, 2}),
    ("shift_extends_from_anchor", [("key", "Down", "Down", "shift+Down", "shift+Down")], {2, 3, 4}),
    ("shift_up_back_over_anchor", [("key", "Down", "Down", "Down", "shift+Up", "shift+Down", "shift+Down")], {3, 4}),
    ("shift_click", [("click", 1), ("shift", 4)], {1, 2, 3, 4}),
    ("ctrl_click_toggles", [("click", 0), ("ctrl", 3), ("ctrl", 5), ("ctrl", 3)], {0, 5}),
    ("ctrl_then_shift_click", [("click", 1), ("ctrl", 6), ("shift", 8)], {6, 7, 8}),
    ("click_after_range", [("key", "Home", "shift+End"), ("click", 2)], {2}),
    ("shift_end_from_click", [("click", 7), ("key", "shift+End", "shift+Up")], {7, 8, 9}),
    ("drag_down", [("drag", 1, 4)], {1, 2, 3, 4}),
    ("end_up", [("click", 3), ("key", "End", "Up")], {9}),
]


def make_cache_case(name, steps, rows):
    def fn(sb, app):
        ini_before = cache_ini(sb)
        app.tab("Cache")
        run_cache(sb, app, steps)
        app.screenshot("cache-" + name)
        seen = highlighted_rows(app)
        check(seen == rows, "highlighted rows %s, expected %s" % (sorted(seen), sorted(rows)))
        app.key("Return")
        wait_for(lambda: extracted(sb) == rows or extracted(sb) - rows, 10, "extraction of rows %s" % sorted(rows))
        app.sync()
        check(extracted(sb) == rows, "Enter extracted rows %s, highlighted %s" % (sorted(extracted(sb)), sorted(rows)))
        check(cache_ini(sb) == ini_before, "Cache.ini changed although the delete box is clear")
        no_window(app, xwin.APP_TITLE, "a message box appeared", 0.3)
    fn.__name__ = "cache_" + name
    return fn


for _name, _steps, _rows in CACHE_SEQUENCES:
    case(make_cache_case(_name, _steps, _rows))


@case
def cache_ctrl_a_all(sb, app):
    """Ctrl+A highlights every row; Enter extracts them all and asks about
    the entry whose cache file is gone (No keeps it)."""
    ini_before = cache_ini(sb)
    app.tab("Cache")
    app.key("ctrl+a")
    app.screenshot("cache-ctrl-a")
    seen = highlighted_rows(app)
    check(seen == set(range(len(CACHE_ROWS))), "Ctrl+A highlighted rows %s" % sorted(seen))
    app.key("Return")
    box = app.wait_window(xwin.APP_TITLE)
    app.screenshot("cache-ctrl-a-question")
    app.focus(box)
    app.key("Escape")
    app.wait_gone(box)
    check(extracted(sb) == set(range(LOST_ROW)), "extracted rows %s" % sorted(extracted(sb)))
    check(cache_ini(sb) == ini_before, "Cache.ini changed although the answer was No")


@case
def cache_move_with_delete_box(sb, app):
    """Delete box ticked, rows 2 and 3 picked by click and Shift+click:
    both move out, their cache files and index entries are gone."""
    app.tab("Cache")
    app.click(*CHK_DELETE)
    app.click(*row_pos(2))
    app.click(*row_pos(3), mods=("shift",))
    app.key("Return")
    wait_for(lambda: extracted(sb) == {2, 3}, 10, "rows 2 and 3 in System")
    app.sync()
    ini = cache_ini(sb)
    check("MutBonusPack" not in ini, "Cache.ini still names the moved entries:\n" + ini)
    for other in (0, 1, 4, 9, LOST_ROW):
        check(CACHE_ROWS[other] in ini, "Cache.ini lost %s" % CACHE_ROWS[other])
    left = os.listdir(os.path.join(sb.game, "Cache"))
    check("5C1E0002000000000000000000003DDE.uxx" not in left and "5C1E0003000000000000000000005CCD.uxx" not in left,
          "the moved cache files are still there")
    check(len(left) == 10, "cache folder: %s" % sorted(left))
    app.screenshot("cache-after-move")


@case
def cache_extract_to(sb, app):
    """Alt+T asks for a path; every highlighted row lands in its folder."""
    out = sb.path("cwd", "picked")
    os.makedirs(out)
    app.tab("Cache")
    app.click(*row_pos(5))
    app.click(*row_pos(6), mods=("shift",))
    app.key("alt+t")
    dlg = app.wait_window("Extract to")
    app.screenshot("extract-to")
    app.focus(dlg)
    app.key("ctrl+a")
    app.type(os.path.join(out, "pick.bin"))
    app.key("Return")
    app.wait_gone(dlg)
    wait_for(lambda: sorted(os.listdir(out)) == ["ClanLogos.utx", "HitSounds.uax"], 10,
             "the two rows in the chosen folder, found %s" % sorted(os.listdir(out)))
    check(extracted(sb) == set(), "Extract to also filled the game folders")


PURGE_BOX = (188, 368)  # the purge days text box on the Cache tab


@case
def cache_purge_days_typed(sb, app):
    """Clearing the purge days box and typing 250 gives 250: the scroll
    bar's echo of "0" into the emptied box leaves the caret after it, where
    the typing goes. Leaving the box writes the number to the game ini."""
    app.tab("Cache")
    app.click(*PURGE_BOX)
    app.key("End")
    app.key(*["BackSpace"] * 4)
    app.type("250")
    app.screenshot("purge-days-typed")
    app.key("Tab")
    app.sync()

    def written():
        ini = sb.read(sb.game, "System", "UT2004.ini")
        return "\r\nPurgeCacheDays=250\r\n" in ini

    wait_for(written, 10, "PurgeCacheDays=250 in UT2004.ini, found: %s" %
             [line for line in sb.read(sb.game, "System", "UT2004.ini").splitlines() if "Purge" in line])


def package_bytes(used, guid_seed=1):
    """A UT2004 package from the format notes: the header (tag, version
    128, name, export and import tables' counts and offsets, GUID, one
    generation), the name table (length-counted strings and flags) and one
    import of class Core.Package with outer 0 for each used package."""
    import struct
    names = ["Core", "Package"] + list(used)
    table = b""
    for n in names:
        raw = n.encode() + b"\0"
        table += bytes([len(raw)]) + raw + struct.pack("<I", 0)
    imports = b""
    for i in range(len(used)):
        imports += bytes([0, 1]) + struct.pack("<i", 0) + bytes([2 + i])
    header = 36 + 16 + 4 + 8
    name_at, import_at = header, header + len(table)
    end = import_at + len(imports)
    out = struct.pack("<IHHIiiiiii", 0x9E2A83C1, 128, 29, 1, len(names), name_at, 0, end, len(used), import_at)
    out += struct.pack("<IIII", guid_seed, guid_seed + 1, guid_seed + 2, guid_seed + 3)
    out += struct.pack("<iii", 1, 0, len(names))
    return out + table + imports


def cache_key(row):
    return "%08X%024X" % (0x5C1E0000 + row, row * 7919)


@case
def cache_dependencies_dialog(sb, app):
    """The list menu's "Dependencies..." (Shift+F10, Down, Return) on the map of
    row 0 shows its packages; Down and Alt+E extract the one in the cache
    into its folder; Esc closes the dialog."""
    app.tab("Cache")
    app.click(*row_pos(0))
    app.key("shift+F10")
    app.sync()
    app.screenshot("cache-list-menu")
    app.key("Down")
    app.key("Return")
    dlg = app.wait_window("Dependencies")
    app.screenshot("dependencies")
    app.focus(dlg)
    app.key("Down")
    app.key("alt+e")
    target = os.path.join(sb.game, "Textures", "CoolSkins.utx")
    wait_for(lambda: os.path.exists(target), 10, "CoolSkins.utx extracted to Textures")
    check(open(target, "rb").read() == package_bytes([], 7), "the extracted file differs from its cache file")
    xwin.time.sleep(0.5)
    app.sync()
    app.screenshot("dependencies-after-extract")
    app.focus(dlg)
    app.key("Escape")
    app.wait_gone(dlg)
    check(app.window(xwin.MAIN_TITLE) == app.main, "the main window went with the dialog")


def profile_pair(sb, app):
    """Selects the stored profile Me and the stored config Fast."""
    x, y = LIST_ROW["lstProfiles"]
    app.click(x, y + xwin.ROW_H)
    x, y = LIST_ROW["lstConfig"]
    app.click(x, y + xwin.ROW_H)


def launched(sb, program, timeout=10):
    log = wait_for(lambda: program in sb.launches() and sb.launches(), timeout, program + " in launch.log")
    return log


def check_pair(log):
    check("-ini=" in log and CONFIG_FILE in log, "the config Fast is not on the command line:\n" + log)
    check("-userini=" in log and PROFILE_FILE in log, "the profile Me is not on the command line:\n" + log)


@case
def profiles_alt_p_plays_pair(sb, app):
    profile_pair(sb, app)
    app.screenshot("profiles-pair")
    app.key("alt+p")
    log = launched(sb, "ut2004-sample")
    check_pair(log)
    check("ucc-editor-sample" not in log and "-exec=" not in log, "more than the game started:\n" + log)


@case
def profiles_alt_e_editor(sb, app):
    """Alt+E starts UnrealEd with the pair, and extracts nothing although a
    cache row is selected on the hidden Cache page."""
    app.tab("Cache")
    app.click(*row_pos(0))
    app.tab("Profiles")
    profile_pair(sb, app)
    app.key("alt+e")
    log = launched(sb, "ucc-editor-sample")
    check_pair(log)
    check("ut2004-sample" not in log, "the game started too:\n" + log)
    check(extracted(sb) == set(), "Alt+E on the Profiles page extracted cache rows %s" % sorted(extracted(sb)))
    no_window(app, xwin.APP_TITLE, "a message box appeared", 0.3)


@case
def profiles_enter_plays(sb, app):
    app.key("Return")
    log = launched(sb, "ut2004-sample")
    check("System" in log and "User.ini" in log and "UT2004.ini" in log, "the game's own pair is not used:\n" + log)


@case
def hidden_page_access_keys(sb, app):
    """Access keys of pages behind the one in front do nothing."""
    app.tab("Cache")
    app.click(*row_pos(0))
    app.tab("Profiles")
    app.key("alt+t")        # Cache: Extract to...
    no_window(app, "Extract to", "Alt+T on the Profiles page opened 'Extract to'")
    app.tab("Cache")
    app.key("alt+i")        # Profiles: Import...
    no_window(app, "Open File", "Alt+I on the Cache page opened the import dialog")
    app.key("alt+p")        # Profiles: Play / Demo: Play Demo
    app.key("alt+r")        # Preferences: Restore
    app.tab("About")
    app.key("alt+e", "alt+e", "alt+t")
    app.sync()
    app.screenshot("about-after-keys")
    check(app.windows() == [(app.main, xwin.MAIN_TITLE)], "a window opened: %r" % app.windows())
    check(sb.launches() == "", "a hidden access key started something:\n" + sb.launches())
    check(extracted(sb) == set(), "a hidden access key extracted rows %s" % sorted(extracted(sb)))
    check(not os.path.exists(os.path.join(sb.tool, "Sorvane.temp.exec")), "a hidden access key played a demo")


def demo_exec(sb):
    p = os.path.join(sb.tool, "Sorvane.temp.exec")
    return sb.read(p) if os.path.exists(p) else ""


@case
def demo_enter_plays(sb, app):
    app.tab("Demo")
    app.key("Home", "Return")
    log = launched(sb, "-exec=")
    first = demo_exec(sb)
    check("demoPlay " in first and "ut2004-sample" in log, "Enter did not play a demo:\n" + log + first)
    app.key("Down", "Return")
    wait_for(lambda: demo_exec(sb) != first, 10, "a second playback")
    second = demo_exec(sb)
    names = [n.rsplit(".", 1)[0] for n in sorted(os.listdir(os.path.join(sb.game, "Demos")))]
    played = [line.split("demoPlay ", 1)[1].strip() for line in (first, second) for line in line.splitlines()
              if line.startswith("demoPlay ")]
    check(len(played) == 2 and played[0] != played[1] and all(p in names for p in played),
          "played %r of %r" % (played, names))


@case
def demo_delete_asks(sb, app):
    demos = os.path.join(sb.game, "Demos")
    before = sorted(os.listdir(demos))
    app.tab("Demo")
    app.key("Home")
    app.click(*DEMO_DELETE)
    box = app.wait_window(xwin.APP_TITLE)
    app.screenshot("demo-delete-question")
    app.focus(box)
    app.key("Escape")
    app.wait_gone(box)
    check(sorted(os.listdir(demos)) == before, "Cancel deleted a demo")
    app.focus()
    app.click(*DEMO_DELETE)
    box = app.wait_window(xwin.APP_TITLE)
    app.focus(box)
    app.key("Return")
    app.wait_gone(box)
    wait_for(lambda: len(os.listdir(demos)) == len(before) - 1, 10, "one demo fewer")
    check(sorted(os.listdir(demos)) == before[1:], "OK deleted %s" % (set(before) - set(os.listdir(demos))))


DEMO_RENAME = (364, 124)


@case
def demo_rename_refuses_unfit_names(sb, app):
    """Rename to a name the demo list would leave out ("D:q", a device name)
    shows the refusal and keeps the demo's file; a fit name renames it."""
    demos = os.path.join(sb.game, "Demos")
    before = sorted(os.listdir(demos))
    app.tab("Demo")
    app.key("Home")
    for typed in ("D:q", "CON"):
        app.click(*DEMO_RENAME)
        box = app.wait_window("Sorvane Demo Rename")
        app.focus(box)
        app.key("ctrl+a")
        app.type(typed)
        app.key("Return")
        app.wait_gone(box)
        refusal = app.wait_window(xwin.APP_TITLE)
        app.screenshot("demo-rename-refused-" + typed.replace(":", "-"))
        app.focus(refusal)
        app.key("Return")
        app.wait_gone(refusal)
        app.focus()
        check(sorted(os.listdir(demos)) == before, "renaming to %r changed the demos: %s" % (typed, os.listdir(demos)))
    app.click(*DEMO_RENAME)
    box = app.wait_window("Sorvane Demo Rename")
    app.focus(box)
    app.key("ctrl+a")
    app.type("renamed")
    app.key("Return")
    app.wait_gone(box)
    wait_for(lambda: "renamed.demo4" in os.listdir(demos), 10, "the renamed demo")
    check(len(os.listdir(demos)) == len(before), "a fit name did not rename: %s" % os.listdir(demos))


def settings_after_close(sb, app):
    rc = app.close()
    check(rc == 0, "the program ended with %s" % rc)
    return sb.read(sb.tool, "Sorv2004.ini")


def open_prefs(app):
    app.click(*xwin.PREFS_BTN)
    dlg = app.wait_window("Sorvane Preferences")
    app.focus(dlg)
    app.sync()
    return dlg


# Tabs pressed from the first field, and the key the typed text lands in.
PREFS_TAB_ORDER = [(0, "UParms=Z"), (1, "UEdParms=Z"), (2, "u=Z\\"), (3, "ut2=Z\\"), (4, "utx=Z\\"),
                   (5, "ogg=Z\\"), (6, "uax=Z\\"), (7, "usx=Z\\"), (8, "ukx=Z\\"), (9, "ka=Z\\"),
                   (10, "UDemos=Z\\")]


@case
def prefs_tab_order_enter_ok(sb, app):
    """Tab walks the fields in order; Enter is Ok and saves."""
    for tabs, line in PREFS_TAB_ORDER:
        dlg = open_prefs(app)
        if tabs:
            app.key(*["Tab"] * tabs)
        app.key("ctrl+a")
        app.type("Z")
        if tabs == 0:
            app.screenshot("prefs-typed")
        app.key("Return")
        app.wait_gone(dlg)
    ini = settings_after_close(sb, app)
    for _, line in PREFS_TAB_ORDER:
        check(line + "\r\n" in ini, "%r is not in Sorv2004.ini:\n%s" % (line, ini))


@case
def prefs_esc_cancels(sb, app):
    before = sb.read(sb.tool, "Sorv2004.ini")
    dlg = open_prefs(app)
    app.type("-changed")
    app.key("Tab")
    app.type("-changed")
    app.key("Escape")
    app.wait_gone(dlg)
    check(app.alive() and app.window(xwin.MAIN_TITLE) == app.main, "Esc in the dialog closed the main window")
    ini = settings_after_close(sb, app)
    check("-changed" not in ini and "unr=" not in ini, "Esc saved the preferences:\n" + ini)
    check("UParms=\r\n" in ini and "UParms=" in before, "UParms changed:\n" + ini)


PREFS_UNREAL_TAB = (132, 58)  # client coordinates of the dialog
PREFS_SERVERS = (150, 345)
PREFS_OK = (343, 421)
PREFS_CLIENT = (392, 442)  # the dialog's client size


def in_client(app, w, point, client):
    """A client point of `w` as a point of its X window, which holds the frame and caption
    where the program draws its own (Wine without a window manager): centred sideways, the
    caption above."""
    out = app.xdo("getwindowgeometry", w)
    size = [int(v) for v in out.split("Geometry:")[1].split()[0].split("x")]
    dx = max(0, (size[0] - client[0]) // 2)
    dy = max(0, size[1] - client[1] - dx)
    return point[0] + dx, point[1] + dy


@case
def prefs_redirect_servers_lines(sb, app):
    """The redirect servers field takes Enter as a line break; Ok saves one key a line, in order."""
    dlg = open_prefs(app)
    app.click(*in_client(app, dlg, PREFS_UNREAL_TAB, PREFS_CLIENT), w=dlg)
    app.click(*in_client(app, dlg, PREFS_SERVERS, PREFS_CLIENT), w=dlg)
    app.type("http://one.example/r")
    app.key("Return")
    app.type("https://two.example/")
    app.key("Return", "Return")
    app.type("http://three.example")
    check(app.window("Sorvane Preferences") == dlg, "Enter in the servers field closed the dialog")
    app.screenshot("prefs-redirect-servers")
    app.click(*in_client(app, dlg, PREFS_OK, PREFS_CLIENT), w=dlg)
    app.wait_gone(dlg)
    ini = settings_after_close(sb, app)
    want = "[Sorv.Redirect]\r\nServer0=http://one.example/r\r\nServer1=https://two.example/\r\n" \
           "Server2=http://three.example\r\n"
    check(want in ini, "the servers are not saved in order:\n" + ini)


# ----------------------------------------------------------------- runner

def write_packages(sb):
    """Real packages where the dependency dialog reads them: the map of
    cache row 0 needs Engine (installed, needing Core), CoolSkins (row 1,
    in the cache) and a package nobody has."""
    for rel, data in ((("Cache", cache_key(0) + ".uxx"), package_bytes(["Engine", "CoolSkins", "NoSuchPack"], 3)),
                      (("Cache", cache_key(1) + ".uxx"), package_bytes([], 7)),
                      (("System", "Engine.u"), package_bytes(["Core"], 11)),
                      (("System", "Core.u"), package_bytes([], 13))):
        with open(os.path.join(sb.game, *rel), "wb") as f:
            f.write(data)


def prepare(sb):
    write_packages(sb)
    data = os.path.join(sb.tool, "Data")
    for name, text in ((PROFILE_FILE, "[DefaultPlayer]\r\nName=Me\r\n"), (CONFIG_FILE, "[Core.System]\r\n")):
        with open(os.path.join(data, name), "w") as f:
            f.write(text)


def run_case(name, work):
    sb = xwin.Sandbox(os.path.join(work, name))
    prepare(sb)
    dpy = xwin.Display(open(sb.path("xvfb.log"), "wb"))
    app = None
    try:
        app = xwin.App(sb, dpy).start()
        app.screenshot("start")
        CASES[name](sb, app)
        if app.alive():
            rc = app.close()
            check(rc == 0, "the program ended with status %s" % rc)
        print("PASS %s" % name)
        return True
    except Failure as e:
        if app:
            app.screenshot("failure")
        print("FAIL %s: %s\n  screenshots: %s" % (name, e, sb.path("shots")))
        return False
    except Exception:
        traceback.print_exc()
        print("FAIL %s (error)" % name)
        return False
    finally:
        if app:
            app.stop()
        dpy.stop()


def main():
    return xwin.run_cases(CASES, run_case)

if __name__ == "__main__":
    sys.exit(main())
