# Shared by the real-window tests (sourced): a work folder removed at the end, the processes
# started killed at the end, and an X server of its own (with openbox when asked for).
# need_tools TOOL...   skips the test (77) when a tool is missing
# start_display        starts Xvfb on a display the server picks and exports DISPLAY
# start_openbox        starts openbox on it
need_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
}
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
start_display() {
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(head -1 "$work/display")
}
start_openbox() {
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 0.5
}
