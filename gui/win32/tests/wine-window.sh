#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows program's real window under Wine in a private virtual X
# server, driven by synthetic X events as a user would, results checked on
# disk. Without a window manager Wine maps a main window to an X window of
# its client area, so control positions in twips / 15 are window offsets.
#
#   wine-window.sh EXE_FOLDER REALDATA OUTDIR
#
# EXE_FOLDER holds Sorvane2004.exe and Vandrel.dll; REALDATA the repository's
# tests/data (a UT2004 installation's System and Cache). Everything is written
# below OUTDIR: the Wine prefix, the home and XDG folders, the sandbox
# installation and the screenshots (OUTDIR/shots/*.png); $SORVANE_TEST_WINEPREFIX,
# when set, names the Wine prefix instead. Exit 77 when Wine,
# Xvfb or the X tools are missing.
set -u

if [ $# -ne 3 ]; then
  echo "usage: $0 EXE_FOLDER REALDATA OUTDIR" >&2
  exit 2
fi
bindir=$(cd "$1" && pwd) realdata=$(cd "$2" && pwd) out=$3
mkdir -p "$out"
out=$(cd "$out" && pwd)

for tool in wine wineserver wineboot Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done

# Hermetic: every folder the run uses lies below OUTDIR.
export WINEPREFIX="${SORVANE_TEST_WINEPREFIX:-$out/wineprefix}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_CACHE_HOME="$out/home/.cache"
export XDG_DATA_HOME="$out/home/.local/share" XDG_RUNTIME_DIR="$out/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
shots="$out/shots"
rm -rf "$shots" "$out/sandbox"
mkdir -p "$shots"

display=
for n in $(seq 150 199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
app_pid=
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null; fi
  wineserver -k 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# A fresh prefix finishes its set-up before the first window.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
fi
wineserver -w

fail() {
  echo "FAIL: $*" >&2
  [ -f "$out/program.log" ] && cat "$out/program.log" >&2
  exit 1
}

wait_window() { # title -> X window id
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    if [ -n "$app_pid" ] && ! kill -0 "$app_pid" 2>/dev/null; then return 1; fi
    sleep 0.1
  done
  return 1
}

wait_gone() { # title
  for _ in $(seq 100); do
    [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  return 1
}

# A click at a control's centre given in twips of the window's client area.
click_twips() { # window left top width height
  xdotool mousemove --window "$1" $((($2 + $4 / 2) / 15)) $((($3 + $5 / 2) / 15)) click 1
  sleep 0.4
}

keys() { # window key...
  local w=$1
  shift
  xdotool windowfocus --sync "$w" 2>/dev/null || true
  for k in "$@"; do
    xdotool key "$k"
    sleep 0.25
  done
}

shot() { # name
  sleep 0.6
  import -window root "$shots/$1.png"
}

end_program() { # window
  keys "$1" Escape
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end on Esc"
  wait "$app_pid"
  local rc=$?
  app_pid=
  [ "$rc" -eq 0 ] || fail "the program ended with status $rc"
}

# The sandbox installation: the program with its library, and a UT2004
# folder with the real System and Cache files and a cache file per entry.
app="$out/sandbox/Sorvane"
game="$out/sandbox/UT2004"
mkdir -p "$app" "$game"
cp "$bindir/Sorvane2004.exe" "$bindir/Vandrel.dll" "$app/"
cp -r "$realdata/ut2004/." "$game/"
mkdir -p "$game/Maps" "$game/Textures" "$game/Sounds" "$game/Music" "$game/Demos"
tr -d '\r' <"$game/Cache/Cache.ini" | sed -n 's/^\([0-9A-Fa-f-]*\)=.*/\1/p' | while read -r key; do
  printf 'cache file %s\n' "$key" >"$game/Cache/$key.uxx"
done
before=$(cd "$game" && find . -type f | sort)

run() {
  ( cd "$app" && exec wine "$app/Sorvane2004.exe" ) >>"$out/program.log" 2>&1 &
  app_pid=$!
}

# --- First run: the game is asked for, the defaults are written at the end.
run
setup=$(wait_window "Sorvane Setup") || fail "the first-run dialog did not appear"
shot setup
# The dialog's caption lies inside its X window: client offsets start below it.
read -r _ sw sh < <(xdotool getwindowgeometry "$setup" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/x \1 \2/p')
dy=$((sh - 3495 / 15 - (sw - 4455 / 15) / 2))
xdotool mousemove --window "$setup" $(((1260 + 1815 / 2) / 15)) $(((1080 + 675 / 2) / 15 + dy)) click 1
main=$(wait_window "Sorvane 2004") || fail "the main window did not appear after the first-run dialog"
shot first-run-main
end_program "$main"
[ -s "$app/Sorv2004.ini" ] || fail "the first run wrote no Sorv2004.ini"
grep -q '^UGame=UT2004' "$app/Sorv2004.ini" || fail "the first run did not store UGame=UT2004"

# --- Second run on the sandbox installation.
wgame="Z:$(printf '%s' "$game" | tr '/' '\\')\\"
UPATH="$wgame" awk '{ sub(/\r$/, ""); if ($0 ~ /^UPath=/) print "UPath=" ENVIRON["UPATH"] "\r"; else print $0 "\r" }' \
  "$app/Sorv2004.ini" >"$app/Sorv2004.ini.new" && mv "$app/Sorv2004.ini.new" "$app/Sorv2004.ini"
run
main=$(wait_window "Sorvane 2004") || fail "the main window did not appear"
shot profiles

# Import: the system's open-file dialog, then the name in the input box.
keys "$main" alt+i
open=$(wait_window "Open File") || fail "Alt+I did not open the file dialog"
shot import-open-file
xdotool windowfocus --sync "$open" 2>/dev/null || true
xdotool type --delay 30 -- "$(printf 'Z:%s' "$game/System/User.ini" | tr '/' '\\')"
keys "$open" Return
ask=$(wait_window "Sorvane Profile Import") || fail "no input box for the profile's name"
shot import-name
xdotool windowfocus --sync "$ask" 2>/dev/null || true
xdotool type --delay 30 -- "Clan"
keys "$ask" Return
wait_gone "Sorvane Profile Import" || fail "Enter did not close the input box"
sleep 0.5
cmp -s "$game/System/User.ini" "$app/Data/UT2004.user.Clan.ini" || fail "the import did not store UT2004.user.Clan.ini"
before=$(cd "$game" && find . -type f | sort)

# Access keys of the hidden Cache page do nothing on the Profiles page.
keys "$main" alt+t
sleep 0.5
[ -z "$(xdotool search --onlyvisible --name '^Extract to$' 2>/dev/null)" ] || fail "Alt+T on the Profiles page opened the Cache page's dialog"
[ "$(cd "$game" && find . -type f | sort)" = "$before" ] || fail "an access key of a hidden page changed the game folder"

# Cache tab by mouse; Home, Shift+Down twice and Enter extract rows 0 to 2.
click_twips "$main" 1440 1080 1335 255
shot cache
keys "$main" Home shift+Down shift+Down
shot cache-selection
keys "$main" Return
sleep 1
for f in Maps/DM-sHoK-Saloon2k4-V.ut2 System/Zound55.u System/PM2.u; do
  [ -f "$game/$f" ] || fail "Enter on the Cache page did not extract $f"
done
added=$(comm -13 <(echo "$before") <(cd "$game" && find . -type f | sort) | wc -l)
[ "$added" -eq 3 ] || fail "Enter on the Cache page extracted $added files, not the 3 highlighted"

# Ctrl+A highlights every row, and Enter extracts every one of them.
keys "$main" ctrl+a
shot cache-all
keys "$main" Return
sleep 2
tr -d '\r' <"$game/Cache/Cache.ini" | sed -n 's/^[0-9A-Fa-f-]*=//p' | while read -r name; do
  case "${name##*.}" in
    ut2) dir=Maps ;; u | int) dir=System ;; utx) dir=Textures ;; uax) dir=Sounds ;; ogg) dir=Music ;;
    usx) dir=StaticMeshes ;; ukx) dir=Animations ;; ka) dir=KarmaData ;; *) dir=. ;;
  esac
  [ -f "$game/$dir/$name" ] || { echo "missing $dir/$name" >&2; exit 1; }
done || fail "Ctrl+A and Enter on the Cache page did not extract every row"

# A row whose cache file is gone asks before its entry is dropped: No
# keeps Cache.ini as it is, Yes drops the entry.
gone_key=2804F2324183590FD9323BB7AB4EAFC2-1
rm -f "$game/Cache/$gone_key.uxx"
ini_before=$(md5sum <"$game/Cache/Cache.ini")
keys "$main" Home Down Down Down Return
box=$(wait_window "Sorvane2004") || fail "no question for the missing cache file"
shot missing-file-question
keys "$box" n
wait_gone "Sorvane2004" || fail "No did not close the question"
[ "$(md5sum <"$game/Cache/Cache.ini")" = "$ini_before" ] || fail "No changed Cache.ini"
keys "$main" Home Down Down Down Return
box=$(wait_window "Sorvane2004") || fail "no question for the missing cache file the second time"
keys "$box" y
wait_gone "Sorvane2004" || fail "Yes did not close the question"
sleep 0.5
grep -q "^$gone_key=" "$game/Cache/Cache.ini" && fail "Yes left the entry of the missing file in Cache.ini"
grep -q "^F299DD9142AF54CDB9A979B2BD95F03B-1=Zound55.u" "$game/Cache/Cache.ini" || fail "Yes dropped other entries"

click_twips "$main" 2760 1080 1335 255
shot demo
click_twips "$main" 4320 1080 1335 255
shot about

# Preferences: a modal dialog over the main window with the focus in the
# game's parameters; Esc is its Cancel, Enter its Ok.
click_twips "$main" 1440 5925 1215 375
prefs=$(wait_window "Sorvane Preferences") || fail "the preferences dialog did not appear"
shot preferences
xdotool windowfocus --sync "$prefs" 2>/dev/null || true
xdotool type --delay 40 -- "-nosound"
keys "$prefs" Escape
wait_gone "Sorvane Preferences" || fail "Esc did not close the preferences dialog"
click_twips "$main" 1440 5925 1215 375
prefs=$(wait_window "Sorvane Preferences") || fail "the preferences dialog did not open again"
xdotool windowfocus --sync "$prefs" 2>/dev/null || true
xdotool type --delay 40 -- "-windowed"
shot preferences-typed
keys "$prefs" Return
wait_gone "Sorvane Preferences" || fail "Enter did not close the preferences dialog"

rm -f "$app/Sorv2004.ini"
end_program "$main"
[ -s "$app/Sorv2004.ini" ] || fail "Esc ended the program without writing Sorv2004.ini"
grep -qF "UPath=$wgame" "$app/Sorv2004.ini" || fail "Sorv2004.ini does not keep the game folder"
tr -d '\r' <"$app/Sorv2004.ini" | grep -qx 'UParms=-windowed' || fail "Ok in the preferences did not store the typed parameters"
echo "screenshots: $shots"
exit 0
