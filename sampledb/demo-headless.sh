#!/usr/bin/env bash
# demo-headless.sh BUILD: no screen on this machine, so the demo runs on a virtual one, keeps a
# picture of the dialog in BUILD/demo/dialog.png and closes it from the keyboard.
set -euo pipefail
build=${1:?build folder}
. "$(dirname "$0")/../tests/server/xvfb.sh"
XVFB_PID=
trap '[ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true' EXIT
xvfb_start || { echo "demo: no virtual screen could be started (Xvfb)" >&2; exit 1; }
"$build/vantrel-host" &
host=$!
win=
for _ in $(seq 1 100); do
  win=$(xdotool search --name '收入費用分析' 2>/dev/null | head -n 1) && [ -n "$win" ] && break
  sleep 0.1
done
if [ -n "$win" ]; then
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  # As a user would: the year, Enter, an account, Enter (its name shows), Enter, Space (the query).
  xdotool type --delay 40 2026
  xdotool key Return
  xdotool type --delay 40 4101
  xdotool key Return Return space
  sleep 1.5
  import -window root "$build/demo/dialog.png"
  echo "no display here: the dialog ran on a virtual screen; its picture is $build/demo/dialog.png"
  # From the query button on to the exit button, and press it.
  xdotool key Tab space
fi
wait $host
