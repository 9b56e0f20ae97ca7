#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The files of the Windows zip, installed as CPack lays them out: the program,
# Vandrel.dll beside it, vandrel-info.exe, sorvane-deps.exe, sorvane-uz2.exe with its manual page
# (man/sorvane-uz2.1), LICENSE and README-Windows.txt with
# Windows line ends (every line ends in CR LF) that tells how to run the
# program, where its settings and log live, the files of the zip and how to
# open .demo4 files with it; the Linux README stays out.
#
#   windows-zip.sh BUILD
set -u
build=$1
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
cmake --install "$build" --prefix "$sandbox/zip" >"$sandbox/install.log" 2>&1 || { cat "$sandbox/install.log"; exit 1; }
( cd "$sandbox/zip" && find . -type f | sed 's|^\./||' | sort ) >"$sandbox/files"
printf '%s\n' LICENSE README-Windows.txt Sorvane2004.exe Vandrel.dll man/sorvane-uz2.1 sorvane-deps.exe sorvane-uz2.exe \
  vandrel-info.exe | sort >"$sandbox/expected"
diff -u "$sandbox/expected" "$sandbox/files" || bad "the zip's files differ"
readme=$sandbox/zip/README-Windows.txt
if [ -f "$readme" ]; then
  lines=$(wc -l <"$readme")
  crlf=$(grep -c $'\r$' "$readme")
  [ "$lines" -gt 20 ] && [ "$lines" = "$crlf" ] || bad "README-Windows.txt: $crlf of $lines lines end in CR LF"
  for text in "Sorvane2004.exe --help" "Sorvane2004.exe --version" "%APPDATA%\\Sorvane2004" \
              "%LOCALAPPDATA%\\Sorvane2004\\sorvane.log" "Vandrel.dll" "vandrel-info.exe" "sorvane-deps.exe" ".demo4" "Open with"; do
    grep -qF -- "$text" "$readme" || bad "README-Windows.txt does not mention $text"
  done
  grep -q '@PROJECT_VERSION@' "$readme" && bad "README-Windows.txt keeps a placeholder"
fi
[ "$fail" = 0 ] && echo "ok"
exit "$fail"
