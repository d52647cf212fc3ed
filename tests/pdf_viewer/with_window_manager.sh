#!/usr/bin/env bash
# Runs a command on a display of its own with a window manager, as a user's
# desktop has one: windows open maximised only under one.
#   with_window_manager.sh COMMAND [ARGS...]
set -euo pipefail
fd_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fd_file" 2>/dev/null &
xvfb=$!
wm=""
cleanup() {
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -f "$fd_file"
}
trap cleanup EXIT
for _ in $(seq 200); do
  [ -s "$fd_file" ] && break
  sleep 0.05
done
export DISPLAY=:$(head -n1 "$fd_file")
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
status=0
"$@" || status=$?
exit $status
