#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows program on the desktop under Wine, in a private virtual X server:
#   - --version and --help answer on the standard output, a wrong argument on
#     the standard error with status 2, without a window;
#   - a start with a demo shows it selected (Play names it in the exec file);
#   - a second start of the same settings folder hands its demo over and ends
#     with status 0: one main window, the demo copied after the question and
#     selected, the log (%LOCALAPPDATA%\Sorvane2004\sorvane.log) tells of it.
#
#   wine-desktop.sh EXE_FOLDER OUTDIR
# $SORVANE_TEST_WINEPREFIX, when set, names the Wine prefix (else OUTDIR/wineprefix).
# Exit 77 when Wine, Xvfb or the X tools are missing.
set -u
bindir=$(cd "$1" && pwd) out=$2
mkdir -p "$out" && out=$(cd "$out" && pwd)
for tool in wine wineserver wineboot Xvfb xdotool import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done
export WINEPREFIX="${SORVANE_TEST_WINEPREFIX:-$out/wineprefix}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_CACHE_HOME="$out/home/.cache"
export XDG_DATA_HOME="$out/home/.local/share" XDG_RUNTIME_DIR="$out/run"
unset SORVANE_HOME
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
rm -rf "$out/sandbox" "$out/shots" && mkdir -p "$out/shots"

. "$(dirname "$0")/../../../tests/support/xvfb.sh"
start_xvfb || exit 1
app_pid=
cleanup() { [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; wineserver -k 2>/dev/null; stop_xvfb; }
trap cleanup EXIT
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
wineserver -w
fail=0
bad() { echo "FAIL: $*"; fail=1; }
# The prefix may be shared with other tests: this run's log starts empty.
find "$WINEPREFIX/drive_c/users" -path '*/Sorvane2004/sorvane.log*' -delete 2>/dev/null
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }

app=$out/sandbox/Sorvane game=$out/sandbox/UT2004
mkdir -p "$app" "$game/System" "$out/sandbox/downloads"
cp "$bindir/Sorvane2004.exe" "$bindir/Vandrel.dll" "$app/"
# The game: a stand-in that records its arguments.
cp "$bindir/test_recorder.exe" "$game/System/game.exe"
printf '%s' "$(winpath "$out/sandbox/launch.txt")" >"$game/System/game.exe.record"
wine "$bindir/sample-demos.exe" "$(winpath "$game")" >/dev/null 2>&1 || bad "sample-demos.exe failed"
cp "$game/Demos/Rankin-Duel.demo4" "$out/sandbox/downloads/Handed.demo4" 2>/dev/null
printf 'x' >>"$out/sandbox/downloads/Handed.demo4"
printf '[Sorv.Default]\nUGame=UT2004\n\n[Sorv.Paths]\nUPath=%s\\\nUExec=System\\game.exe\nUParms=\nSorvPath=%s\\\nUDemos=Demos\\\n' \
  "$(winpath "$game")" "$(winpath "$app")" | sed 's/$/\r/' >"$app/Sorv2004.ini"

# The answers without a window.
( cd "$app" && wine "$app/Sorvane2004.exe" --version ) >"$out/version.out" 2>"$out/version.err"; rc=$?
[ "$rc" = 0 ] || bad "--version ended with status $rc"
tr -d '\r' <"$out/version.out" | head -n1 | grep -Eqx 'Sorvane2004 [0-9]+\.[0-9]+\.[0-9]+' ||
  bad "--version printed: $(cat "$out/version.out")"
( cd "$app" && wine "$app/Sorvane2004.exe" --help ) >"$out/help.out" 2>&1; rc=$?
[ "$rc" = 0 ] && grep -q '^Usage: Sorvane2004 ' "$out/help.out" && grep -qF '%LOCALAPPDATA%\Sorvane2004\sorvane.log' "$out/help.out" ||
  bad "--help: status $rc: $(head -n3 "$out/help.out")"
( cd "$app" && wine "$app/Sorvane2004.exe" --bogus ) >"$out/bogus.out" 2>"$out/bogus.err"; rc=$?
[ "$rc" = 2 ] && grep -q "unknown option '--bogus'" "$out/bogus.err" || bad "--bogus: status $rc: $(cat "$out/bogus.err")"
[ -z "$(xdotool search --onlyvisible --name '.' 2>/dev/null)" ] || bad "an answer opened a window"

# The first start, with a demo of the demo folder.
( cd "$app" && exec wine "$app/Sorvane2004.exe" "$(winpath "$game")\\Demos\\Rankin-LAN.demo4" ) >"$out/first.log" 2>&1 &
app_pid=$!
main=$(wait_window "Sorvane 2004" 300) || { cat "$out/first.log"; bad "the main window did not appear"; exit 1; }
sleep 1
import -window root "$out/shots/first.png"
played() { # the demo that Play names in the exec file
  rm -f "$app/Sorvane.temp.exec"
  xdotool windowfocus --sync "$main" 2>/dev/null || true
  xdotool key Return
  for _ in $(seq 50); do [ -s "$app/Sorvane.temp.exec" ] && break; sleep 0.1; done
  tr -d '\r' <"$app/Sorvane.temp.exec" 2>/dev/null | sed -n 's/^demoPlay //p'
}
[ "$(played)" = "Rankin-LAN" ] || bad "the demo of the command line is not the selected one"

# The second start hands its demo over and ends with status 0.
( cd "$out/sandbox/downloads" && wine "$app/Sorvane2004.exe" Handed.demo4 ) >"$out/second.log" 2>&1; rc=$?
[ "$rc" = 0 ] || { cat "$out/second.log"; bad "the second start ended with status $rc"; }
question=$(wait_window "Sorvane2004" 100) || bad "the running window did not ask about copying the demo"
import -window root "$out/shots/question.png"
# Without a window manager the key can reach the main window first: it goes
# again until the question has gone; then Yes is clicked (the left one of the
# two buttons centred at the box's bottom).
for try in $(seq 12); do
  [ -n "$(xdotool search --onlyvisible --name '^Sorvane2004$' 2>/dev/null)" ] || break
  if [ "$try" -le 6 ]; then
    xdotool windowfocus --sync "$question" 2>/dev/null || true
    xdotool key y
  else
    read -r qw qh < <(xdotool getwindowgeometry "$question" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
    xdotool mousemove --window "$question" $((qw / 2 - 34)) $((qh - 24)) click 1
  fi
  sleep 0.5
done
sleep 0.5
n=$(xdotool search --onlyvisible --name '^Sorvane 2004$' 2>/dev/null | wc -l)
[ "$n" = 1 ] || bad "$n main windows after the second start"
cmp -s "$out/sandbox/downloads/Handed.demo4" "$game/Demos/Handed.demo4" || bad "the demo was not copied into the demo folder"
[ "$(played)" = "Handed" ] || bad "the handed-over demo is not the selected one"
import -window root "$out/shots/handed-over.png"

xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key Escape
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then bad "the program did not end on Esc"; kill "$app_pid"; fi
wait "$app_pid"; app_pid=

log=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/Sorvane2004/sorvane.log' 2>/dev/null | head -n1)
[ -n "$log" ] || log=$(find "$WINEPREFIX/drive_c/users" -ipath '*Local Settings/Application Data/Sorvane2004/sorvane.log' 2>/dev/null | head -n1)
if [ -z "$log" ]; then bad "no log in the prefix's %LOCALAPPDATA%"; else
  for line in "second start handed over 1 file" "demo copied: " "game start: "; do
    grep -qF "$line" "$log" || bad "the log lacks '$line'"
  done
  cp "$log" "$out/sorvane.log"
fi
[ "$fail" = 0 ] && echo "ok: screenshots in $out/shots"
exit "$fail"
