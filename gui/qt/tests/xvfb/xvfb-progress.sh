#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in a virtual X server, driven with xdotool: a cache of
# tens of thousands of entries (enough for the run to outlast the progress
# window's delay), Ctrl+A and Extract with "Delete cache file after
# extracting" checked; the progress window appears with the entry being
# copied and Cancel; Esc stops the run after the current entry. On disk the
# finished entries are moved (package in its folder, cache file gone, not
# in Cache.ini) and every other one is untouched (cache file with its bytes,
# no package, its line in Cache.ini).
#
#   xvfb-progress.sh PROGRAM MAKE-SAMPLE OUTDIR [ENTRIES]
#
# MAKE-SAMPLE is scripts/make-sample. Screenshots and logs go to OUTDIR.
# Exit 77 when Xvfb or the tools are missing.
set -u
if [ $# -lt 3 ]; then
  echo "usage: $0 PROGRAM MAKE-SAMPLE OUTDIR [ENTRIES]" >&2
  exit 2
fi
program=$1 make_sample=$2 out=$3 entries=${4:-100000}
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
case "$program" in /*) ;; *) program="$PWD/$program" ;; esac
for tool in Xvfb xdotool import md5sum; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done
rm -rf "$out"
mkdir -p "$out"

fail() {
  echo "FAIL: $*" >&2
  import -window root "$out/failure.png" 2>/dev/null
  [ -f "$out/program.log" ] && cat "$out/program.log" >&2
  exit 1
}

# ------------------------------------------------------------ the sample
SORVANE_BIN="$(dirname "$program")" "$make_sample" "$out/sample" >/dev/null 2>"$out/make-sample.log" ||
  fail "make-sample: $(cat "$out/make-sample.log")"
game=$out/sample/game tool=$out/sample/tool
index=$game/Cache/Cache.ini
# Every entry has its cache file: no question interrupts the run.
sed -i '/=LostMap\.ut2\r\?$/d' "$index"
exts=(u utx uax usx)
for ((i = 0; i < entries; i++)); do
  printf -v key 'B0%06X%024X' "$i" $((i * 104729))
  printf -v name 'Bulk%05d.%s' "$i" "${exts[i % 4]}"
  printf '%s=%s\r\n' "$key" "$name"
  printf 'bulk package %d\n%1024s\n' "$i" "" > "$game/Cache/$key.uxx"
done >> "$index"
cp "$index" "$out/Cache.ini.before"
# key, file name and digest of every entry before the run, in index order.
tr -d '\r' < "$index" | grep '=' | tr '=' ' ' > "$out/entries.keys"
(cd "$game/Cache" && while read -r key name; do echo "$key.uxx"; done < "$out/entries.keys" |
  xargs md5sum | cut -d' ' -f1) > "$out/entries.digests"
paste -d' ' "$out/entries.keys" "$out/entries.digests" > "$out/entries.before"
total=$(wc -l < "$out/entries.before")

# ------------------------------------------------------------ the X server
. "$(dirname "$0")/../../../../tests/support/xvfb.sh"
start_xvfb || exit 1
app_pid=
trap stop_xvfb EXIT

mkdir -p "$out/env/home" "$out/env/config" "$out/env/cache" "$out/env/run" && chmod 700 "$out/env/run"
( cd "$tool" && exec env SORVANE_HOME="$tool" QT_QPA_PLATFORM=xcb HOME="$out/env/home" \
    XDG_CONFIG_HOME="$out/env/config" XDG_CACHE_HOME="$out/env/cache" XDG_DATA_HOME="$out/env/home/.local/share" \
    XDG_RUNTIME_DIR="$out/env/run" WINEPREFIX="$out/env/wine" PATH=/usr/bin:/bin "$program" ) \
  >>"$out/program.log" 2>&1 &
app_pid=$!
main=$(wait_window "Sorvane 2004") || fail "the main window did not appear"
sleep 0.5

# Positions in the window: twips / 15. The Cache tab button, the list's
# first row, the delete check box and Extract.
xdotool mousemove --window "$main" 140 80 click 1
sleep 0.5
xdotool mousemove --window "$main" 60 120 click 1
sleep 0.2
xdotool key ctrl+a
xdotool mousemove --window "$main" 256 200 click 1
sleep 0.3
import -window root "$out/selected.png"
grep -q . "$index" || fail "Cache.ini is gone before the run"
xdotool mousemove --window "$main" 300 132 click 1

progress=$(wait_window "Extracting cache packages" 400) || fail "no progress window appeared"
sleep 0.4
import -window root "$out/progress.png"
# Without a window manager the focus can stay on the main window under load:
# the key goes again, to the progress window, until it closes.
for _ in $(seq 10); do
  xdotool windowfocus --sync "$progress" 2>/dev/null || true
  xdotool key Escape
  for _ in $(seq 40); do
    xdotool search --onlyvisible --name "^Extracting cache packages\$" >/dev/null 2>&1 || break 2
    sleep 0.05
  done
done
xdotool search --onlyvisible --name "^Extracting cache packages\$" >/dev/null 2>&1 &&
  fail "the progress window stayed after Esc"
sleep 0.5
import -window root "$out/after.png"

# ------------------------------------------------------------ the disk
done_count=0 left=0 state=done
expected_index=$out/Cache.ini.expected
printf '[Cache]\r\n' > "$expected_index"
folder_of() {
  case "${1##*.}" in
    u | int) echo System ;; ut2) echo Maps ;; utx) echo Textures ;; uax) echo Sounds ;;
    usx) echo StaticMeshes ;; ukx) echo Animations ;; ka) echo KarmaData ;; *) echo . ;;
  esac
}
sums=$out/after.md5
: > "$sums"
while read -r key name digest; do
  target=$game/$(folder_of "$name")/$name
  if [ "$state" = done ] && [ ! -e "$game/Cache/$key.uxx" ]; then
    [ -f "$target" ] || fail "$name left the cache but is not in its folder"
    printf '%s  %s\n' "$digest" "$target" >> "$sums" # copied whole
    done_count=$((done_count + 1))
    continue
  fi
  state=left
  [ -f "$game/Cache/$key.uxx" ] || fail "$name after the stop lost its cache file"
  printf '%s  %s\n' "$digest" "$game/Cache/$key.uxx" >> "$sums" # unchanged
  [ -e "$target" ] && fail "$name after the stop was extracted"
  printf '%s=%s\r\n' "$key" "$name" >> "$expected_index"
  left=$((left + 1))
done < "$out/entries.before"
md5sum -c --quiet "$sums" >"$out/after.md5.log" 2>&1 || fail "files differ: $(head -n5 "$out/after.md5.log")"
cmp -s "$index" "$expected_index" || fail "Cache.ini does not name exactly the entries still in the cache"
[ "$done_count" -ge 1 ] || fail "nothing was extracted before Esc"
[ "$left" -ge 1 ] || fail "the run was not stopped: all $total entries were extracted"
echo "progress: $done_count of $total entries extracted before Esc, $left untouched"
echo "ok"
