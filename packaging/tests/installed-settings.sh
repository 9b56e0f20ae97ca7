#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Where the installed program keeps its settings, in a real X server: the
# program of a `cmake --install` into a temporary prefix runs as the user who
# owns (and so can write) the install folder, and, when this runs as root, as
# root and as a user made for the test who owns the install folder. Each run
# answers the first-run dialog and ends on Esc: its settings are in
# $XDG_CONFIG_HOME/sorvane2004 and nothing was written below the prefix. Then:
#   - older settings beside the installed program (Sorv2004.ini naming the
#     program's folder as its tool folder, and Data/) are copied to the user's
#     folder once, the tool folder then names the user's folder, and the log
#     says so; a second run copies nothing again;
#   - a `portable` marker beside the program makes the folder its settings folder.
#
#   installed-settings.sh BUILD BINDIR LIBDIR OUTDIR
# Exit 77 when Xvfb or the tools are missing.
set -u
build=$1 bindir=$2 libdir=$3 outdir=$4
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
sandbox=$(mktemp -d)
chmod 755 "$sandbox"
. "$(dirname "$0")/../../tests/support/xvfb.sh"
app_pid= xvfb_pid= made_user=
cleanup() {
  stop_xvfb
  [ -n "$made_user" ] && userdel "$made_user" 2>/dev/null
  rm -rf "$sandbox"
}
trap cleanup EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
mkdir -p "$outdir"

prefix=$sandbox/prefix
cmake --install "$build" --prefix "$prefix" >"$sandbox/install.log" 2>&1 || { cat "$sandbox/install.log"; exit 1; }
program=$prefix/$bindir/Sorvane2004
private=$prefix/$libdir/sorvane
start_xvfb || exit 1

listing() { (cd "$prefix" && find . -printf '%p %s %T@\n' | sort); }

# run NAME USER-COMMAND... : one run in a fresh home of its own; answers the
# first-run dialog when it comes (UT2003), ends on Esc.
run() {
  local name=$1; shift
  local home=$sandbox/$name
  mkdir -p "$home" && chmod 700 "$home"
  [ -n "${owner:-}" ] && chown -R "$owner" "$home"
  ( cd "$home" && exec "$@" env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/config" \
      XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb "$program" ) \
    >"$outdir/$name.log" 2>&1 &
  app_pid=$!
  local win
  for _ in $(seq 100); do
    if win=$(xdotool search --onlyvisible --name '^Sorvane Setup$' 2>/dev/null | head -n1) && [ -n "$win" ]; then
      sleep 0.3; xdotool mousemove --window "$win" 144 146 click 1; break
    fi
    xdotool search --onlyvisible --name '^Sorvane 2004$' >/dev/null 2>&1 && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! win=$(wait_window "Sorvane 2004"); then
    cat "$outdir/$name.log"; bad "$name: the main window did not appear"; kill "$app_pid" 2>/dev/null; app_pid=; return
  fi
  sleep 0.3
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key Escape
  for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app_pid" 2>/dev/null; then bad "$name: the program did not end on Esc"; kill "$app_pid"; fi
  wait "$app_pid"; local rc=$?; app_pid=
  [ "$rc" = 0 ] || { cat "$outdir/$name.log"; bad "$name: the program ended with status $rc"; }
}

# check NAME: the run's settings are in its XDG folder, nothing below the prefix changed.
check() {
  local name=$1 settings=$sandbox/$1/config/sorvane2004/Sorv2004.ini
  [ -s "$settings" ] || bad "$name: no settings in $settings"
  grep -qa "UGame=UT2003" "$settings" 2>/dev/null || bad "$name: $settings does not name UT2003"
  listing >"$sandbox/after"
  diff -u "$sandbox/before" "$sandbox/after" >"$sandbox/diff" || { cat "$sandbox/diff"; bad "$name: the run wrote below $prefix"; }
}

listing >"$sandbox/before"
owner=
if [ "$(id -u)" = 0 ]; then
  run root
  check root
  # A user of its own who owns (and may write) the install folder.
  made_user=sorvtest$$
  if useradd --no-create-home --home-dir "$sandbox/user" --shell /usr/sbin/nologin "$made_user" 2>"$sandbox/useradd.log"; then
    chown -R "$made_user:" "$prefix"
    owner="$made_user:"
    listing >"$sandbox/before"
    run user setpriv --reuid="$made_user" --regid="$(id -g "$made_user")" --clear-groups
    check user
    owner=
    chown -R 0:0 "$prefix"
  else
    cat "$sandbox/useradd.log"; bad "useradd failed"
  fi
else
  # This user owns the install folder it just made.
  [ -w "$private" ] || bad "the install folder is not writable by its owner"
  run user
  check user
  echo "note: not root; the run as root and as a user made for the test is left out"
fi

# Older settings beside the installed program are taken over once.
crlf() { sed 's/$/\r/'; }
printf '[Sorv.Default]\nUGame=UT2003\n\n[Sorv.Paths]\nUPath=/nowhere\\\nSorvPath=%s\\\nUDemos=System\\\n' "$private" | crlf >"$private/Sorv2004.ini"
mkdir -p "$private/Data"
printf '[DefaultPlayer]\nName=Old\n' | crlf >"$private/Data/UT2003.user.Old.ini"
run older
xdg=$sandbox/older/config/sorvane2004
[ -f "$xdg/Data/UT2003.user.Old.ini" ] || bad "the older Data folder was not copied"
grep -qaF "SorvPath=$xdg\\" "$xdg/Sorv2004.ini" 2>/dev/null || bad "the copied settings do not name $xdg as the tool folder: $(cat "$xdg/Sorv2004.ini")"
grep -qF "settings: copied the older settings $private/Sorv2004.ini and its Data folder to $xdg" \
  "$sandbox/older/state/sorvane2004/sorvane.log" 2>/dev/null || bad "the log does not tell of the copy"
printf 'changed\n' >"$private/Data/UT2003.user.Old.ini"
run older
[ "$(grep -c 'copied the older settings' "$sandbox/older/state/sorvane2004/sorvane.log")" = 1 ] || bad "the older settings were copied again"
grep -q 'Name=Old' "$xdg/Data/UT2003.user.Old.ini" || bad "a second run replaced the user's Data folder"
rm -rf "$private/Sorv2004.ini" "$private/Data"

# A portable marker beside the program: its folder holds the settings.
: >"$private/portable"
run portable
[ -s "$private/Sorv2004.ini" ] || bad "a portable copy did not keep its settings beside itself"
[ ! -e "$sandbox/portable/config/sorvane2004/Sorv2004.ini" ] || bad "a portable copy wrote its settings to XDG"

[ "$fail" = 0 ] && echo "ok: the installed program keeps its settings in XDG"
exit "$fail"
