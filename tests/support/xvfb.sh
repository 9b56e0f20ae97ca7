# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the real-window test scripts: starts a private Xvfb on a display
# number the server picks itself (so parallel tests never share one), waits
# until it answers, and sets DISPLAY and xvfb_pid. Returns 1 when it fails.
# -noreset keeps the server from resetting when the probe's connection
# closes, so the program's first connection never meets a server mid-reset.
start_xvfb() {
  local numfile n
  numfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$numfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$numfile" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  n=$(head -n1 "$numfile")
  rm -f "$numfile"
  [ -n "$n" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "Xvfb on $DISPLAY does not answer" >&2
  return 1
}
