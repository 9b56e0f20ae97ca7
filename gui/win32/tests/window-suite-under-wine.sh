#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The keyboard and mouse suite of the real window (tests/window/suite.py)
# run against the Windows program under Wine: the suite starts "Sorvane2004"
# from SORVANE_BIN, which here is a stand-in that runs the Windows program
# from the sandbox's program folder, with the settings' folders in their
# Windows form (Z:\...).
#
#   window-suite-under-wine.sh EXE_FOLDER SUITE_PY OUTDIR [CASE...]
#
# Without cases every case runs except those whose checks hold only for the
# POSIX build: cache_extract_to types a POSIX path into the save dialog, and
# profiles_alt_p_plays_pair and profiles_alt_e_editor compare the ini file
# names on the command line with their letter case as the POSIX launcher
# resolves them (Windows passes gameBaseName in its own case). Exit 0 when
# every case passed, 1 otherwise, 77 when Wine or the X tools are missing.
set -u
if [ $# -lt 3 ]; then
  echo "usage: $0 EXE_FOLDER SUITE_PY OUTDIR [CASE...]" >&2
  exit 2
fi
bindir=$(cd "$1" && pwd) suite=$2 out=$3
shift 3
for tool in wine wineserver wineboot Xvfb xdotool import python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done
[ -f "$suite" ] || { echo "SKIP: no suite at $suite" >&2; exit 77; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
wine=$(command -v wine)

# One prefix for every case, below OUTDIR, set up once.
export WINEPREFIX="${SORVANE_TEST_WINEPREFIX:-$out/wineprefix}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_CACHE_HOME="$out/home/.cache"
export XDG_DATA_HOME="$out/home/.local/share" XDG_RUNTIME_DIR="$out/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  DISPLAY= wineboot -i >/dev/null 2>&1
fi
wineserver -w
trap 'wineserver -k 2>/dev/null' EXIT

# The stand-ins the suite starts. Its sandbox gives the program a bare
# environment, so every path is written into them.
stand=$out/bin
mkdir -p "$stand"
cat >"$stand/Sorvane2004" <<EOF
#!/bin/sh
tool="\$SORVANE_HOME"
/bin/cp "$bindir/Sorvane2004.exe" "$bindir/Vandrel.dll" "\$tool/"
if [ -f "\$tool/Sorv2004.ini" ]; then
  /usr/bin/sed -i -e '/^\\(UPath\\|SorvPath\\)=\\//{s#/#\\\\#g;s#=\\\\#=Z:\\\\#}' "\$tool/Sorv2004.ini"
fi
export WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
cd "\$tool" && exec "$wine" "\$tool/Sorvane2004.exe"
EOF
cat >"$stand/sample-demos" <<EOF
#!/bin/sh
exec "$wine" "$bindir/sample-demos.exe" "Z:\$(printf '%s' "\$1" | /usr/bin/tr '/' '\\\\')"
EOF
chmod +x "$stand/Sorvane2004" "$stand/sample-demos"
export SORVANE_BIN=$stand

if [ $# -eq 0 ]; then
  set -- $(python3 "$suite" --list | grep -v -x -e cache_extract_to -e profiles_alt_p_plays_pair -e profiles_alt_e_editor)
fi
failed=0
for c in "$@"; do
  python3 "$suite" "$c" --work "$out/work" || failed=1
done
exit $failed
