#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts Sorvane2004 in a virtual X server, takes screenshots of its window
# and closes it with Esc, checking that it exits.
#
#   xvfb-screenshot.sh [--fresh] [--choose UT2004|UT2003|UT] PROGRAM HOME OUTDIR
#
# HOME becomes $SORVANE_HOME (the program's folder). --fresh empties it
# first, so the first-run dialog "Sorvane Setup" appears; --choose clicks
# that game's button there (default UT2004). Screenshots: OUTDIR/setup.png
# (first run only) and OUTDIR/main.png. Exit 77 when Xvfb or the tools are
# missing.
set -u

fresh=0
choose=UT2004
while [ $# -gt 0 ]; do
  case "$1" in
    --fresh) fresh=1; shift ;;
    --choose) choose="$2"; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -ne 3 ]; then
  echo "usage: $0 [--fresh] [--choose GAME] PROGRAM HOME OUTDIR" >&2
  exit 2
fi
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") home=$2 outdir=$3
case "$home" in /*) ;; *) home="$PWD/$home" ;; esac

for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }

mkdir -p "$outdir"
if [ "$fresh" = 1 ]; then rm -rf "$home"; fi
mkdir -p "$home"

. "$(dirname "$0")/../../../tests/support/xvfb.sh"
start_xvfb || exit 1
app_pid=
trap stop_xvfb EXIT

log="$outdir/program.log"
# The program's home and XDG folders stay below OUTDIR (D-Bus and Qt write there).
envdir="$outdir/env"
mkdir -p "$envdir"/{home,config,cache,data,run} && chmod 700 "$envdir/run"
( cd "$home" && exec env SORVANE_HOME="$home" QT_QPA_PLATFORM=xcb HOME="$envdir/home" \
    XDG_CONFIG_HOME="$envdir/config" XDG_CACHE_HOME="$envdir/cache" XDG_DATA_HOME="$envdir/data" \
    XDG_RUNTIME_DIR="$envdir/run" "$program" ) >"$log" 2>&1 &
app_pid=$!

if [ "$fresh" = 1 ]; then
  setup=$(wait_window "Sorvane Setup") || { echo "the first-run dialog did not appear" >&2; cat "$log" >&2; exit 1; }
  sleep 0.5
  import -window root "$outdir/setup.png"
  # The game buttons' centres in the dialog (twips / 15).
  case "$choose" in
    UT2004) y=94 ;;
    UT2003) y=146 ;;
    UT) y=198 ;;
    *) echo "unknown game $choose" >&2; exit 2 ;;
  esac
  xdotool mousemove --window "$setup" 144 "$y" click 1
fi

main=$(wait_window "Sorvane 2004") || { echo "the main window did not appear" >&2; cat "$log" >&2; exit 1; }
sleep 0.7
import -window root "$outdir/main.png"
echo "screenshot: $outdir/main.png"

xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool mousemove --window "$main" 200 40
xdotool key Escape
for _ in $(seq 50); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then
  echo "the program did not end on Esc" >&2
  exit 1
fi
wait "$app_pid"
rc=$?
app_pid=
if [ "$rc" -ne 0 ]; then
  echo "the program ended with status $rc" >&2
  cat "$log" >&2
  exit 1
fi
if [ ! -s "$home/Sorv2004.ini" ]; then
  echo "no settings file written to $home" >&2
  exit 1
fi
if [ "$fresh" = 1 ]; then
  key=$choose
  grep -qa "UGame=$key" "$home/Sorv2004.ini" || { echo "Sorv2004.ini does not name $key" >&2; exit 1; }
fi
echo "ok"
