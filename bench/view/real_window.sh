#!/usr/bin/env bash
# Opens a page of N paragraphs, each with a class of its own and a rule for it (as
# `tevra_view_bench --classes` builds it), in the real program on an X server of its own with
# openbox, with its sheet and without it, and prints how long each took from the program's start
# until its window showed the page's title, best of the runs. Needs Xvfb, openbox and xdotool.
#   bench/view/real_window.sh [BUNDLE] [CLASSES] [RUNS] [SCREENSHOT.png]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bundle=${1:-$root/build/bundle}
classes=${2:-16000}
runs=${3:-3}
shot=${4:-}
# shellcheck source=../../tests/real_window/x_session.sh
source "$root/tests/real_window/x_session.sh"
need_tools Xvfb openbox xdotool python3
start_display
start_openbox
unset QT_QPA_PLATFORM

python3 - "$work" "$classes" <<'EOF'
import sys
work, count = sys.argv[1], int(sys.argv[2])
for name, title, sheet in (("classes.htm", "Classes", True), ("plain.htm", "Plain", False)):
    out = ["<html><head><title>%s</title>" % title]
    if sheet:
        out.append("<style>\n")
        for i in range(count):
            out.append(".c%d{color:#%x}\n" % (i, 0x100000 + (i * 7919) % 0xefffff))
        out.append("</style>")
    out.append("</head><body>\n")
    for i in range(count):
        out.append('<p class="c%d">Paragraph %d with a few words of text.</p>\n' % (i, i))
    out.append("</body></html>\n")
    open("%s/%s" % (work, name), "w").write("".join(out))
EOF

cp -r "$bundle" "$work/app"
measure() {  # page title
  local best=""
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    TEVRA_INSTANCE_NAME="$work/instance" "$work/app/tevra" "$work/$1" >"$work/tevra.log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    local shown=""
    for _ in $(seq 30000); do
      if xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; then shown=1; break; fi
      sleep 0.01
    done
    end=$(date +%s%N)
    [ -n "$shown" ] || { echo "FAIL: $1 did not show"; cat "$work/tevra.log"; exit 1; }
    sleep 0.3
    [ -n "$shot" ] && [ "$1" = classes.htm ] && import -window root "$shot"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    local ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || (( ms < best )); then best=$ms; fi
  done
  echo "$best"
}
plain=$(measure plain.htm Plain)
styled=$(measure classes.htm Classes)
size=$(( $(stat -c %s "$work/classes.htm") / 1024 ))
echo "A page of $classes classes, each with a rule ($size KB), start to shown, best of $runs:"
echo "  without its sheet  $plain ms"
echo "  with its sheet     $styled ms"
