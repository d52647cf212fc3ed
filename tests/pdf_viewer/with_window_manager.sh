#!/usr/bin/env bash
# Runs a command on a display of its own with a window manager, as a user's
# desktop has one: windows open maximised only under one.
#   with_window_manager.sh COMMAND [ARGS...]
set -euo pipefail
# A display that is already there (a desktop, or the one that ./run test
# holds with its window manager) serves as it is.
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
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
# Wine's desktop services are shared by the programs of one prefix and
# belong to the display of the program that started them; a program on
# another display dies at its first window with an X error. So wait until
# the services of earlier programs have left (the test runs alone). A
# program left behind by an earlier test would keep them for good: after
# a while the server is stopped.
wine_run=$1
source "$(dirname "$wine_run")/lib/common.sh"
wine_commands 32
wine_environment 32
timeout 60 "$WINE_SERVER" -w 2>/dev/null || "$WINE_SERVER" -k 2>/dev/null || true
"$@"
