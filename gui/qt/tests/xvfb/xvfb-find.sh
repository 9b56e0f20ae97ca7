#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in a virtual X server, driven with xdotool:
#  1. the Demo tab of a UT2003 installation lists five packages of the
#     selected demo as "[in cache]"; they are extracted one by one with a
#     double click, the right mouse button's popup menu, Shift+F10 and the
#     context-menu key, and each lands in the folder of its extension while
#     the list drops its line; Enter on the list plays the demo instead;
#  2. a first run in a fresh home whose Steam names a second library that
#     holds UT2004 stores that folder as UPath.
#
#   xvfb-find.sh PROGRAM FIXTURE OUTDIR
#
# FIXTURE is the find-fixture program. Screenshots and logs go to OUTDIR.
# Exit 77 when Xvfb or the tools are missing.
set -u
if [ $# -ne 3 ]; then
  echo "usage: $0 PROGRAM FIXTURE OUTDIR" >&2
  exit 2
fi
program=$1 fixture=$2 out=$3
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done
rm -rf "$out"
mkdir -p "$out"

. "$(dirname "$0")/../../../../tests/support/xvfb.sh"
start_xvfb || exit 1
app_pid=
trap stop_xvfb EXIT

fail() {
  echo "FAIL: $*" >&2
  import -window root "$out/failure.png" 2>/dev/null
  [ -f "$out/program.log" ] && cat "$out/program.log" >&2
  exit 1
}

wait_file() {
  for _ in $(seq 50); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}

# Starts the program with its program folder $1 and home $2.
launch() {
  local tool=$1 home=$2
  mkdir -p "$tool" "$home" "$out/env/config" "$out/env/cache" "$out/env/run" && chmod 700 "$out/env/run"
  ( cd "$tool" && exec env SORVANE_HOME="$tool" QT_QPA_PLATFORM=xcb HOME="$home" \
      XDG_CONFIG_HOME="$out/env/config" XDG_CACHE_HOME="$out/env/cache" XDG_DATA_HOME="$home/.local/share" \
      XDG_RUNTIME_DIR="$out/env/run" WINEPREFIX="$out/env/wine" "$program" ) >>"$out/program.log" 2>&1 &
  app_pid=$!
}

# Closes the main window with Esc and checks that the program ends well.
close_program() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key Escape
  for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end on Esc"
  wait "$app_pid"
  local rc=$?
  app_pid=
  [ "$rc" -eq 0 ] || fail "the program ended with status $rc"
}

# ------------------------------------------------------------ 1. Demo tab
"$fixture" demo "$out/demo/tool" "$out/demo/game" || fail "fixture"
game=$out/demo/game
launch "$out/demo/tool" "$out/demo/home"
main=$(wait_window "Sorvane 2004") || fail "the main window did not appear"
sleep 0.5
# Positions in the window: twips / 15. The Demo tab button; the first row
# of the package list (frame at 1440, list at 240, 2940 inside it).
xdotool mousemove --window "$main" 228 80 click 1
sleep 0.7
import -window root "$out/demo-tab.png"
row0_x=60 row0_y=299

xdotool mousemove --window "$main" "$row0_x" "$row0_y" click --repeat 2 --delay 80 1
wait_file "$game/Textures/Alpha.utx" || fail "a double click did not extract Alpha.utx"

xdotool mousemove --window "$main" "$row0_x" "$row0_y" click 3
sleep 0.5
import -window root "$out/popup-menu.png"
xdotool key Down Return
wait_file "$game/System/Bravo.u" || fail "the popup menu did not extract Bravo.u"

sleep 0.3
xdotool key shift+F10
sleep 0.5
xdotool key Down Return
wait_file "$game/StaticMeshes/Charlie.usx" || fail "Shift+F10 and the menu did not extract Charlie.usx"

sleep 0.3
xdotool key Menu
sleep 0.5
xdotool key Down Return
wait_file "$game/Sounds/Delta.uax" || fail "the context-menu key and the menu did not extract Delta.uax"

# Enter on the list presses the tab's default button, Play Demo: the game
# starts with the exec file and nothing is extracted.
sleep 0.3
xdotool key Return
wait_file "$game/System/launch.log" || fail "Enter did not play the demo"
grep -q -- '-exec=' "$game/System/launch.log" || fail "the game was started without the exec file"
grep -q 'demoPlay match' "$out/demo/tool/Sorvane.temp.exec" || fail "the exec file does not play the demo"
[ -e "$game/Animations/Echo.ukx" ] && fail "Enter extracted Echo.ukx"

sleep 0.3
xdotool mousemove --window "$main" "$row0_x" "$row0_y" click --repeat 2 --delay 80 1
wait_file "$game/Animations/Echo.ukx" || fail "a double click did not extract Echo.ukx"
sleep 0.5
import -window root "$out/extracted.png"

# Copies: the delete setting is off, so Cache.ini and the cache files stay.
[ "$(grep -c -- '-1=' "$game/Cache/Cache.ini")" -eq 5 ] || fail "Cache.ini lost entries"
[ "$(ls "$game/Cache" | grep -c '\.uxx$')" -eq 5 ] || fail "cache files were deleted"
for f in Textures/Alpha.utx System/Bravo.u StaticMeshes/Charlie.usx Sounds/Delta.uax Animations/Echo.ukx; do
  cmp -s "$game/$f" "$game/Cache/$(grep -a "=$(basename "$f")" "$game/Cache/Cache.ini" | tr -d '\r' | cut -d= -f1).uxx" ||
    fail "$f is not its cache file"
done
[ -e "$game/System/Gone.u" ] && fail "a package that is not in the cache appeared"
close_program "$main"
echo "demo tab: ok"

# ------------------------------------------------------------ 2. first run
if [ -e /usr/local/games/ut2004 ] || [ -e /opt/ut2004 ]; then
  echo "first run: skipped, this machine has a native UT2004 folder"
  echo "ok"
  exit 0
fi
home=$out/first/home
library=$out/first/disk/SteamLibrary
"$fixture" steam "$home" "$library" || fail "fixture"
launch "$out/first/tool" "$home"
setup=$(wait_window "Sorvane Setup") || fail "the first-run dialog did not appear"
sleep 0.5
xdotool mousemove --window "$setup" 144 94 click 1
main=$(wait_window "Sorvane 2004") || fail "the main window did not appear after the first-run dialog"
sleep 0.5
import -window root "$out/first-run.png"
close_program "$main"
expected="UPath=$library/steamapps/common/Unreal Tournament 2004\\"
grep -qaF "$expected"$'\r' "$out/first/tool/Sorv2004.ini" ||
  fail "Sorv2004.ini does not hold $expected: $(grep -a UPath "$out/first/tool/Sorv2004.ini")"
echo "first run: ok"
echo "ok"
