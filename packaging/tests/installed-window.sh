#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed program in a real X server: started through its link in bin,
# from a folder it cannot write, it shows the first-run dialog and the main
# window with its own icon, ends on Esc and keeps its settings in
# $XDG_CONFIG_HOME/sorvane2004. As root the program runs as the user nobody,
# for whom the installed folder is not writable.
#
#   installed-window.sh --install BUILD BINDIR LIBDIR OUTDIR   (into a temporary prefix)
#   installed-window.sh --prefix PREFIX BINDIR LIBDIR OUTDIR   (an existing install, e.g. /usr)
#
# Screenshot: OUTDIR/installed-main.png, the window's icon OUTDIR/installed-icon.png.
# Exit 77 when Xvfb or the tools are missing.
set -u
mode=$1 where=$2 bindir=$3 libdir=$4 outdir=$5
for tool in Xvfb xdotool xprop import python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
sandbox=$(mktemp -d)
chmod 755 "$sandbox"
. "$(dirname "$0")/../../tests/support/xvfb.sh"
app_pid= xvfb_pid=
cleanup() {
  stop_xvfb
  rm -rf "$sandbox"
}
trap cleanup EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
mkdir -p "$outdir"

if [ "$mode" = --install ]; then
  prefix=$sandbox/prefix
  cmake --install "$where" --prefix "$prefix" >"$sandbox/install.log" 2>&1 || { cat "$sandbox/install.log"; exit 1; }
  chmod -R a-w "$prefix/$libdir/sorvane"
else
  prefix=$where
fi
program=$prefix/$bindir/Sorvane2004
private=$(dirname "$(readlink -f "$program")")
[ -x "$program" ] || { echo "no program at $program"; exit 1; }

user=()
home=$sandbox/home
mkdir -p "$home/.config"
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "SKIP: setpriv is missing (needed to run as nobody)"; exit 77; }
  user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chown -R nobody:nogroup "$home"
fi

start_xvfb || exit 1

log=$outdir/installed-program.log
( cd "$home" && exec "${user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_RUNTIME_DIR="$home" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb "$program" ) >"$log" 2>&1 &
app_pid=$!

setup=$(wait_window "Sorvane Setup") || { cat "$log"; bad "the first-run dialog did not appear"; exit 1; }
sleep 0.3
xdotool mousemove --window "$setup" 144 146 click 1   # UT2003
main=$(wait_window "Sorvane 2004") || { cat "$log"; bad "the main window did not appear"; exit 1; }
sleep 0.5
import -window root "$outdir/installed-main.png"

# The window carries the program's icon: the largest size is kept as
# OUTDIR/installed-icon.png, and it must not be empty.
xprop -id "$main" -notype 32c _NET_WM_ICON >"$sandbox/icon.txt" 2>&1
if ! python3 - "$sandbox/icon.txt" "$outdir/installed-icon.png" <<'PYEOF'
import re, struct, sys, zlib
text = open(sys.argv[1]).read()
if "=" not in text:
    sys.exit("the main window has no icon: " + text.strip())
v = [int(x) for x in re.findall(r"\d+", text.split("=", 1)[1])]
best, i = None, 0
while i + 2 <= len(v):
    w, h = v[i], v[i + 1]
    px = v[i + 2:i + 2 + w * h]
    if best is None or w > best[0]:
        best = (w, h, px)
    i += 2 + w * h
w, h, px = best
if sum(1 for p in px if p >> 24) < w * h // 4:
    sys.exit("the window icon is almost empty")
raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", (p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24)
                                for p in px[y * w:(y + 1) * w]) for y in range(h))
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
open(sys.argv[2], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
                              + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
print("window icon: %dx%d, the largest of %s" % (w, h, "several sizes"))
PYEOF
then
  bad "the main window shows no icon of its own"
fi
class=$(xprop -id "$main" WM_CLASS 2>/dev/null)
grep -q '"Sorvane2004"' <<<"$class" || bad "WM_CLASS is $class, the desktop entry expects Sorvane2004"

xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key Escape
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then bad "the program did not end on Esc"; exit 1; fi
wait "$app_pid"; rc=$?; app_pid=
[ "$rc" = 0 ] || { cat "$log"; bad "the program ended with status $rc"; }

settings=$home/.config/sorvane2004/Sorv2004.ini
[ -s "$settings" ] || bad "no settings in $settings"
grep -qa "UGame=UT2003" "$settings" 2>/dev/null || bad "$settings does not name UT2003"
[ ! -e "$private/Sorv2004.ini" ] || bad "settings were written into the installed folder $private"

[ "$fail" = 0 ] && echo "ok: the installed program ran from $private; screenshot $outdir/installed-main.png"
exit "$fail"
