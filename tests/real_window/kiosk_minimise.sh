#!/usr/bin/env bash
# The locked (NOEXIT) window on a real X server with a window manager: after the window
# manager is told to minimise it, it is back in the normal state, and its frame hints offer no
# minimise button. Needs Xvfb, openbox, xdotool and xprop; skipped (77) when one is missing.
# Usage: kiosk_minimise.sh <bundle dir> [screenshot.png]
set -uo pipefail
bundle=$1
shot=${2:-}
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
need_tools Xvfb openbox xdotool xprop
# A display of its own, picked by the server.
start_display
start_openbox

unset QT_QPA_PLATFORM
cp -r "$bundle" "$work/app"
printf '[Advance]\nALL_Enabled=1\nNOEXIT=1\n' > "$work/app/QXACCESS.INI"
TEVRA_INSTANCE_NAME="$work/instance" "$work/app/tevra" >"$work/tevra.log" 2>&1 &
pids+=($!)

window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name . 2>/dev/null | while read -r w; do
    xprop -id "$w" WM_CLASS 2>/dev/null | grep -qi tevra && echo "$w"; done | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: the window did not appear"; cat "$work/tevra.log"; exit 1; }
sleep 0.5

hints=$(xprop -id "$window" _MOTIF_WM_HINTS | sed 's/.*= //')
functions=$(echo "$hints" | cut -d, -f2 | tr -d ' ')
decorations=$(echo "$hints" | cut -d, -f3 | tr -d ' ')
if (( functions & 0x8 )) || (( decorations & 0x20 )); then
  echo "FAIL: the frame hints still offer minimise ($hints)"; exit 1
fi

xdotool windowminimize "$window"
sleep 1
state=$(xprop -id "$window" WM_STATE | grep 'window state' | sed 's/.*: //')
[ -n "$shot" ] && command -v import >/dev/null && import -window root "$shot"
if [ "$state" != "Normal" ]; then
  echo "FAIL: the locked window stayed minimised (state $state)"; exit 1
fi
echo "ok: the locked window offers no minimise and came back from the window manager's"
