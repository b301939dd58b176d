#!/usr/bin/env bash
# Measures searches answered through the trigram index against a full scan and ripgrep on the
# same tree in the same hyperfine run, after checking that all list the same files; also the
# build's time and peak memory against one scan, and the index's size against the tree's.
#
#   bench/index/compare.sh [TREE]
#
# Without TREE the seeded tree bench/tree is used (generated on first use). Environment:
# TEVRA_SEARCH (default build/src/cli/tevra-search), RUNS (default 10), BENCH_OUT (default
# bench/out/index).
set -euo pipefail
set -f  # the commands below hold "*.*" patterns
here=$(cd "$(dirname "$0")" && pwd)
bench=$(dirname "$here")
root=$(dirname "$bench")
source "$bench/bench_tree.sh"
bench_tree compare.sh "$@"
bin=${TEVRA_SEARCH:-$root/build/src/cli/tevra-search}
[[ -x $bin ]] || { echo "compare.sh: build tevra-search first ($bin)" >&2; exit 2; }
runs=${RUNS:-10}
out=${BENCH_OUT:-$bench/out/index}
mkdir -p "$out"
index="$out/index.sqlite"
export LC_ALL=C

echo "tree: $tree ($(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1))"
echo "machine: $(nproc) processors; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
find "$tree" -type f -print0 | xargs -0 cat > /dev/null

rm -f "$index"
/usr/bin/time -f "%e %M" -o "$out/build.time" "$bin" --build-index "$tree" --index "$index" \
  > /dev/null
read -r build_s build_kb < "$out/build.time"
hyperfine -N -i -w 1 -r "$runs" --export-json "$out/scan.json" \
  "$bin --dir $tree --files *.* --case quixotry" > /dev/null
scan_s=$(python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['results'][0]['median'])" \
  "$out/scan.json")
tree_bytes=$(du -sb "$tree" | cut -f1)
index_bytes=$(stat -c %s "$index")
python3 - "$build_s" "$build_kb" "$scan_s" "$tree_bytes" "$index_bytes" <<'PY'
import sys
b, kb, s, tb, ib = map(float, sys.argv[1:])
print(f"build: {b:.2f} s = {b / s:.1f} x one scan ({s * 1000:.0f} ms), peak {kb / 1024:.0f} MB")
print(f"index: {ib / 1e6:.1f} MB = {ib / tb:.3f} x the tree ({tb / 1e6:.0f} MB)")
PY

status=0
declare -A query=([rare]="bramblewood" [half]="Kestrel")
for q in rare half; do
  word=${query[$q]}
  t_scan="$bin --dir $tree --files *.* --case $word"
  t_index="$bin --dir $tree --files *.* --case --index $index $word"
  r_cmd="rg -l -F --no-ignore --hidden --binary -L $word $tree"
  $t_scan | sort > "$out/$q.scan" || true
  $t_index | sort > "$out/$q.index" || true
  $r_cmd | sort > "$out/$q.rg" || true
  if cmp -s "$out/$q.scan" "$out/$q.index" && cmp -s "$out/$q.scan" "$out/$q.rg"; then
    echo "query $q ($word): scan, index and ripgrep list the same $(wc -l < "$out/$q.scan") files"
  else
    echo "query $q ($word): FILE LISTS DIFFER (scan $(wc -l < "$out/$q.scan"), index" \
      "$(wc -l < "$out/$q.index"), rg $(wc -l < "$out/$q.rg"))"
    status=1
  fi
  hyperfine -N -i -w 2 -r "$runs" --export-json "$out/$q.json" \
    -n index "$t_index" -n scan "$t_scan" -n ripgrep "$r_cmd" > /dev/null
  python3 - "$out/$q.json" "$q" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
print(f"  {sys.argv[2]}: index {r['index'] * 1000:.1f} ms, scan {r['scan'] * 1000:.1f} ms, "
      f"ripgrep {r['ripgrep'] * 1000:.1f} ms; index/ripgrep {r['index'] / r['ripgrep']:.3f}, "
      f"index/scan {r['index'] / r['scan']:.3f}")
PY
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
