#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's command line, run without a display: --help and --version
# print and exit 0 before any window or settings file exists; a wrong
# argument gives a message and exit status 2; Qt's options reach Qt.
#
#   options.sh PROGRAM
set -u
program=$1
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/prog"
fail=0

# A clean environment: no DISPLAY, no Wayland, no Qt platform chosen.
run() {
  env -i PATH=/usr/bin:/bin HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" \
    XDG_RUNTIME_DIR="$sandbox" SORVANE_HOME="$sandbox/prog" "$program" "$@" \
    >"$sandbox/out" 2>"$sandbox/err"
}
check() { # description, expected status, status, stdout pattern, stderr pattern
  local what=$1 want=$2 got=$3 outpat=$4 errpat=$5
  if [ "$got" != "$want" ]; then
    echo "FAIL $what: exit status $got, expected $want"; fail=1
  fi
  if [ "$outpat" = "" ]; then
    if [ -s "$sandbox/out" ]; then echo "FAIL $what: unexpected standard output:"; cat "$sandbox/out"; fail=1; fi
  elif ! grep -Eq -- "$outpat" "$sandbox/out"; then
    echo "FAIL $what: standard output does not match '$outpat':"; cat "$sandbox/out"; fail=1
  fi
  if [ "$errpat" = "" ]; then
    if [ -s "$sandbox/err" ]; then echo "FAIL $what: unexpected standard error:"; cat "$sandbox/err"; fail=1; fi
  elif ! grep -Eq -- "$errpat" "$sandbox/err"; then
    echo "FAIL $what: standard error does not match '$errpat':"; cat "$sandbox/err"; fail=1
  fi
}

run --help;            check "--help" 0 $? '^Usage: Sorvane2004 ' ''
run -h;                check "-h" 0 $? '^Usage: Sorvane2004 ' ''
run --version;         check "--version" 0 $? '^Sorvane2004 [0-9]+\.[0-9]+\.[0-9]+$' ''
run -style Fusion --version; check "a Qt option, then --version" 0 $? '^Sorvane2004 [0-9]' ''
run --bogus;           check "an unknown option" 2 $? '' "^Sorvane2004: unknown option '--bogus'"
run --bogus --help;    check "an unknown option before --help" 2 $? '' "unknown option '--bogus'"
run some.txt;          check "an argument" 2 $? '' "^Sorvane2004: unexpected argument 'some.txt'"
run profile.ini;       check "an ini file" 2 $? '' "^Sorvane2004: unexpected argument 'profile.ini'"
run missing.demo4;     check "a missing demo" 2 $? '' "^Sorvane2004: cannot open 'missing.demo4': No such file"
run --verbose --help;  check "--verbose, then --help" 0 $? '^Usage: Sorvane2004 ' ''
grep -q 'sorvane.log' "$sandbox/out" || { echo "FAIL: the help does not say where the log is"; fail=1; }
run -style;            check "a Qt option without its value" 2 $? '' "option '-style' needs a value"
grep -q "Try 'Sorvane2004 --help'" "$sandbox/err" || { echo "FAIL: no hint at --help"; fail=1; }

# Nothing of a run happened: no settings, no configuration folder.
if [ -n "$(find "$sandbox/prog" "$sandbox/config" -mindepth 1)" ]; then
  echo "FAIL: the options left files behind:"; ls -AR "$sandbox/prog" "$sandbox/config"; fail=1
fi

# Qt's options reach Qt: with -platform offscreen the program starts without a
# display (the first-run dialog waits) and runs until it is stopped.
env -i PATH=/usr/bin:/bin HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" \
  XDG_RUNTIME_DIR="$sandbox" SORVANE_HOME="$sandbox/prog" \
  timeout 3 "$program" -platform offscreen -style Fusion >"$sandbox/out" 2>"$sandbox/err"
rc=$?
if [ "$rc" != 124 ]; then
  echo "FAIL -platform offscreen: the program ended with status $rc instead of running:"; cat "$sandbox/err"; fail=1
fi

[ "$fail" = 0 ] && echo "ok"
exit "$fail"
