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
# Wine's desktop services are shared between the programs of one prefix;
# when they were started for a display that is gone, the program dies at
# its first window with an X error before any test passed. Then once more,
# after the services have left.
log=$(mktemp)
for attempt in 1 2; do
  status=0
  "$@" > >(tee "$log") 2>&1 || status=$?
  sleep 0.2
  if [ $status -ne 0 ] && [ $attempt -eq 1 ] && grep -q "^X Error of failed request" "$log" && ! grep -q "^\[ *RUN" "$log"; then
    sleep 4
    continue
  fi
  break
done
rm -f "$log"
exit $status
