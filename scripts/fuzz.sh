#!/usr/bin/env bash
# Builds the fuzz targets with clang (only the toolkit-free libraries and the targets, in
# build-fuzz/) and runs each for a fixed time, seeded from the small fixtures:
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]     (default 4 seconds, every target)
#
# The corpus each run grows is kept in build-fuzz/corpus/<target>, so longer runs on demand go
# on from where the last one stopped. A failing input is saved as build-fuzz/crash-<target>-*;
# turn it into a regression test of the unit it found fault with.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-4}
shift || true
build="$root/build-fuzz"
all=(ini routines text_codec summary matcher keywords frameset html_prep links lists visible_text
  index)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTEVRA_FUZZ=ON -DTEVRA_WERROR=OFF >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" --target $(printf '%s_fuzz ' "${targets[@]}")

seeds() {
  case $1 in
    ini) echo "$root/sample" ;;
    frameset | html_prep) echo "$root/tests/fixtures/view $root/sample/docs" ;;
    *) echo "$root/tests/fuzz/corpus/$1" ;;
  esac
}

failed=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  # Seeds are files of at most 64 KB from the folders named above.
  for dir in $(seeds "$target"); do
    [ -d "$dir" ] && find "$dir" -maxdepth 2 -type f -size -64k -exec cp -n {} "$corpus/" \; 2>/dev/null
  done
  if "$build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=0 -artifact_prefix="$build/crash-$target-" "$corpus" \
      >"$build/$target.log" 2>&1; then
    echo "fuzz $target: $(grep -Eo '#[0-9]+[[:space:]]+DONE.*' "$build/$target.log" | head -1)"
  else
    echo "fuzz $target FAILED:" >&2
    grep -E 'property failed|ERROR:|SUMMARY' "$build/$target.log" | head -5 >&2
    failed=1
  fi
done
exit $failed
