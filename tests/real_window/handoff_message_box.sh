#!/usr/bin/env bash
# Two real starts on a real X server: the first runs, a second start hands it links.htm, a
# third hands it a file that does not exist. The running window answers with an error box;
# OK is pressed, and the window must still be running and take a further hand-off.
# Needs Xvfb and xdotool (and uses openbox when it is there); skipped (77) without them.
# Usage: handoff_message_box.sh <bundle dir>
set -uo pipefail
bundle=$1
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
need_tools Xvfb xdotool
start_display
# With a window manager where there is one: closing the box then also moves the focus.
if command -v openbox >/dev/null; then
  start_openbox
fi
unset QT_QPA_PLATFORM
export TEVRA_INSTANCE_NAME="$work/instance" TEVRA_TRACE="$work/trace"

cp -r "$bundle" "$work/app"
cd "$work/app"
./tevra >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
for _ in $(seq 100); do [ -S "$work/instance" ] && break; sleep 0.1; done
[ -S "$work/instance" ] || { echo "FAIL: the first start never listened"; exit 1; }
sleep 0.5

./tevra docs/links.htm 2>"$work/second.log" ||
  { echo "FAIL: the hand-off of links.htm failed"; cat "$work/second.log"; exit 1; }
for _ in $(seq 50); do grep -q "links.htm" "$work/trace" 2>/dev/null && break; sleep 0.1; done
./tevra "nosuch file.htm" 2>"$work/second.log" ||
  { echo "FAIL: the second hand-off failed"; cat "$work/second.log"; exit 1; }

box=""
for _ in $(seq 100); do
  box=$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -1)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || { echo "FAIL: no error box appeared"; cat "$work/first.log"; exit 1; }
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key --window "$box" Return
sleep 1
kill -0 "$first" 2>/dev/null || { echo "FAIL: the window ended after OK"; cat "$work/first.log"; exit 1; }

./tevra docs/index.htm 2>"$work/second.log" ||
  { echo "FAIL: a further hand-off failed"; cat "$work/second.log"; exit 1; }
for _ in $(seq 50); do grep -q "index.htm" "$work/trace" 2>/dev/null && break; sleep 0.1; done
grep -q "index.htm" "$work/trace" || { echo "FAIL: the further hand-off was not shown"; exit 1; }
kill -0 "$first" 2>/dev/null || { echo "FAIL: the window ended"; exit 1; }
echo "ok: the window answered the error box and took the next hand-off"
