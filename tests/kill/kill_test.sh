#!/usr/bin/env bash
# Kills a writer with SIGKILL at random moments while it writes a results page, a Save As copy
# and the settings (Save Options), and checks after each kill that the file is a complete old
# or new version and that no temporary file remains once the next run has started.
#
#   tests/kill/kill_test.sh WRITER [KILLS_PER_KIND]     (WRITER: build/tests/kill/tevra_kill_writer)
set -uo pipefail
writer=${1:?the tevra_kill_writer binary}
kills=${2:-100}
work=$(mktemp -d "${TMPDIR:-/tmp}/tevra_kill_XXXXXX")
trap 'rm -rf "$work"' EXIT
journal="$work/state/writes"
total=0
damaged=0
left=0
caught=0

for kind in page saveas options; do
  kind_caught=$caught
  dir="$work/$kind"
  mkdir -p "$dir"
  target="$dir/TARGET"
  source="$work/source-$kind.htm"
  case $kind in
    options) printf '[Windows]\n' > "$target" ;;
  esac
  args=("$journal")
  [ "$kind" = saveas ] && args+=("$source")
  args+=("$target")
  # A first version exists before the kills begin.
  "$writer" "$kind" "${args[@]}" & pid=$!
  while ! "$writer" check "$kind" "$target" 2>/dev/null; do sleep 0.01; done
  kill -9 "$pid"; wait "$pid" 2>/dev/null
  for ((i = 0; i < kills; i++)); do
    "$writer" "$kind" "${args[@]}" & pid=$!
    # Somewhere in the first few writes: 1 to 25 ms.
    sleep "0.$(printf '%03d' $((RANDOM % 25 + 1)))"
    kill -9 "$pid"; wait "$pid" 2>/dev/null
    total=$((total + 1))
    if ! "$writer" check "$kind" "$target"; then damaged=$((damaged + 1)); fi
    # A kill during a write leaves its temporary file; the next start removes it.
    if [ -n "$(find "$dir" -mindepth 1 ! -name TARGET -print -quit)" ]; then caught=$((caught + 1)); fi
    "$writer" start "$journal" "$target"
    extra=$(find "$dir" -mindepth 1 ! -name TARGET | wc -l)
    if [ "$extra" -ne 0 ]; then
      left=$((left + 1))
      find "$dir" -mindepth 1 ! -name TARGET | head -3 >&2
    fi
  done
  echo "$kind: $kills kills, $((caught - kind_caught)) during a write"
done
notes=$(find "$journal" -type f | wc -l)
echo "kills: $total (during a write: $caught)  damaged files: $damaged  files left after the next start: $left  notes left: $notes"
[ "$damaged" -eq 0 ] && [ "$left" -eq 0 ] && [ "$notes" -eq 0 ]
