#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program on the desktop, in a real X server over a sample installation:
#   - "Sorvane2004 --verbose DEMO" starts on the Demo tab with that demo selected;
#   - a second start with a demo from elsewhere ends with status 0, leaves one
#     window, and the running window asks, copies the demo into the demo folder
#     and selects it (Play then plays that demo: the exec file names it);
#   - a start with another settings folder runs a window of its own;
#   - the log holds the lines of the run, and --verbose wrote them to stderr.
#
#   xvfb-desktop.sh PROGRAM MAKE-SAMPLE OUTDIR
# Exit 77 when Xvfb or the tools are missing.
set -u
program=$1 make_sample=$2 out=$3
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
rm -rf "$out" && mkdir -p "$out"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

SORVANE_BIN="$(dirname "$program")" "$make_sample" "$out/sample" >/dev/null 2>"$out/make-sample.log" ||
  { cat "$out/make-sample.log"; exit 1; }
game=$out/sample/game tool=$out/sample/tool
cp -r "$tool" "$out/sample/other-tool"
mkdir -p "$out/downloads"
cp "$game/Demos/Rankin-Duel.demo4" "$out/downloads/From Elsewhere.demo4"
printf 'x' >>"$out/downloads/From Elsewhere.demo4"

. "$(dirname "$0")/../../../../tests/support/xvfb.sh"
start_xvfb || exit 1
app_pid= other_pid=
cleanup() { [ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null; stop_xvfb; }
trap cleanup EXIT

env=$out/env
mkdir -p "$env"/{home,config,cache,state,run} && chmod 700 "$env/run"
run() { # SETTINGS-FOLDER ARGS...
  local home=$1; shift
  env -i SORVANE_HOME="$home" QT_QPA_PLATFORM=xcb DISPLAY="$DISPLAY" HOME="$env/home" \
    XDG_CONFIG_HOME="$env/config" XDG_CACHE_HOME="$env/cache" XDG_STATE_HOME="$env/state" \
    XDG_RUNTIME_DIR="$env/run" PATH=/usr/bin:/bin LANG=C.UTF-8 "$program" "$@"
}
windows() { xdotool search --onlyvisible --name "^Sorvane 2004\$" 2>/dev/null | wc -l; }
selected_demo() { # plays the selected demo and prints the demo the exec file names
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  rm -f "$tool/Sorvane.temp.exec"
  xdotool key Return
  for _ in $(seq 50); do [ -s "$tool/Sorvane.temp.exec" ] && break; sleep 0.1; done
  tr -d '\r' <"$tool/Sorvane.temp.exec" 2>/dev/null | sed -n 's/^demoPlay //p'
}

# The first start, with a demo of the demo folder given by a relative name.
( cd "$game" && run "$tool" --verbose Demos/Rankin-LAN.demo4 ) >"$out/first.out" 2>"$out/first.err" &
app_pid=$!
main=$(wait_window "Sorvane 2004") || { cat "$out/first.err"; bad "the main window did not appear"; exit 1; }
sleep 0.7
import -window root "$out/first.png"
[ "$(selected_demo "$main")" = "Rankin-LAN" ] || bad "the demo of the command line is not the selected one"

# A second start of the same settings folder hands its demo over and ends.
( cd "$out" && run "$tool" "downloads/From Elsewhere.demo4" ) >"$out/second.out" 2>&1 &
second=$!
question=$(wait_window "Sorvane2004" 100) || bad "the running window did not ask about copying the demo"
for _ in $(seq 100); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$second" 2>/dev/null; then
  bad "the second start did not end"; kill "$second"
else
  wait "$second"; rc=$?
  [ "$rc" = 0 ] || { cat "$out/second.out"; bad "the second start ended with status $rc"; }
fi
sleep 0.3
import -window root "$out/question.png"
[ -n "$question" ] && { xdotool windowfocus --sync "$question" 2>/dev/null || true; xdotool key Return; }
sleep 0.7
[ "$(windows)" = 1 ] || bad "$(windows) main windows after the second start, not one"
cmp -s "$out/downloads/From Elsewhere.demo4" "$game/Demos/From Elsewhere.demo4" ||
  bad "the demo was not copied into the demo folder"
import -window root "$out/handed-over.png"
[ "$(selected_demo "$main")" = "From Elsewhere" ] || bad "the handed-over demo is not the selected one"

# Another settings folder: a window of its own beside the first.
run "$out/sample/other-tool" >"$out/other.out" 2>&1 &
other_pid=$!
for _ in $(seq 100); do [ "$(windows)" = 2 ] && break; sleep 0.1; done
[ "$(windows)" = 2 ] || bad "a start with another settings folder did not open its own window"
kill -0 "$other_pid" 2>/dev/null || bad "the start with another settings folder ended"
kill "$other_pid" 2>/dev/null; wait "$other_pid" 2>/dev/null; other_pid=

# Esc ends the first run.
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key Escape
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then bad "the program did not end on Esc"; else
  wait "$app_pid"; rc=$?; [ "$rc" = 0 ] || bad "the program ended with status $rc"
fi
app_pid=

log=$env/state/sorvane2004/sorvane.log
[ -s "$log" ] || bad "no log at $log"
for line in "game start: $game/System/ut2004-sample" "second start handed over 1 file" \
            "demo copied: $out/downloads/From Elsewhere.demo4 to $game/Demos/From Elsewhere.demo4"; do
  grep -qF -- "$line" "$log" 2>/dev/null || bad "the log lacks '$line'"
done
[ "$(grep -c 'game start: ' "$log")" = 2 ] || bad "the log does not hold the two plays"
grep -qF "second start handed over" "$out/first.err" || bad "--verbose did not write the log's lines to stderr"
cp "$log" "$out/sorvane.log" 2>/dev/null

[ "$fail" = 0 ] && echo "ok: screenshots in $out"
exit "$fail"
