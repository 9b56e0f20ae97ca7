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

# Waits for a visible window whose title is NAME and prints its id; gives up
# after TRIES tenths of a second (default 100) or when the program started as
# app_pid has ended.
wait_window() {
  local id
  for _ in $(seq "${2:-100}"); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    if [ -n "${app_pid:-}" ] && ! kill -0 "$app_pid" 2>/dev/null; then return 1; fi
    sleep 0.1
  done
  return 1
}

# Ends the program started as app_pid and the X server; for the scripts' EXIT
# traps.
stop_xvfb() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
