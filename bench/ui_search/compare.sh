#!/usr/bin/env bash
# A search through the search page (driven offscreen, results page included) against
# tevra-search on the same tree and query, in the same hyperfine run. Prints the medians and
# their ratio per query, then the split of one search into scan and results page, the longest
# wait between two rounds of message processing during the scan, and how quickly STOP acts.
#
#   bench/ui_search/compare.sh [TREE]
#
# Without TREE the seeded tree bench/tree is used (generated on first use). Environment:
# TEVRA_SEARCH, UI_SEARCH_BENCH (the binaries, default under build/), RUNS (default 10),
# BENCH_OUT (default bench/out).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=${1:-$root/bench/tree}
if [[ $# -eq 0 && ! -d $tree ]]; then
  python3 "$root/bench/make_tree.py" "$tree"
fi
[[ -d $tree ]] || { echo "compare.sh: no such directory: $tree" >&2; exit 2; }
cli=${TEVRA_SEARCH:-$root/build/src/cli/tevra-search}
ui=${UI_SEARCH_BENCH:-$root/build/bench/ui-search-bench}
for b in "$cli" "$ui"; do
  [[ -x $b ]] || { echo "compare.sh: build it first: $b" >&2; exit 2; }
done
runs=${RUNS:-10}
out=${BENCH_OUT:-$root/bench/out}
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen LC_ALL=C

names=(many none or nocase)
declare -A query
query[many]="--case Kestrel"
query[none]="--case quixotry"
query[or]="--case bramblewood+quillfeather"
query[nocase]="lighthouse"

echo "tree: $tree ($(find "$tree" -type f | wc -l) files)"
echo "machine: $(nproc) processors; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
find "$tree" -type f -print0 | xargs -0 cat > /dev/null  # warm the page cache

status=0
for q in "${names[@]}"; do
  # shellcheck disable=SC2086
  cli_count=$("$cli" --dir "$tree" ${query[$q]} | wc -l || true)
  # shellcheck disable=SC2086
  ui_count=$("$ui" --dir "$tree" ${query[$q]} 2>/dev/null | sed -n 's/.*ms, \([0-9]*\) entries.*/\1/p')
  if [[ $cli_count != "$ui_count" ]]; then
    echo "query $q: FOUND FILES DIFFER (tevra-search $cli_count, search page $ui_count)"
    status=1
  else
    echo "query $q: both find $cli_count files"
  fi
  hyperfine -N --style none --warmup 2 --runs "$runs" -i --export-json "$out/ui_$q.json" \
    -n tevra-search "$cli --dir $tree ${query[$q]}" \
    -n search-page "$ui --dir $tree ${query[$q]}" > "$out/ui_$q.hyperfine.txt"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$out" "${names[@]}" <<'PY'
import json, sys
out, names = sys.argv[1], sys.argv[2:]
print()
print("%-8s %16s %16s %8s" % ("query", "tevra-search ms", "search page ms", "ratio"))
worst = 0.0
for q in names:
    res = {r["command"]: r for r in json.load(open("%s/ui_%s.json" % (out, q)))["results"]}
    c, u = res["tevra-search"]["median"] * 1000, res["search-page"]["median"] * 1000
    worst = max(worst, u / c)
    print("%-8s %16.1f %16.1f %8.2f" % (q, c, u, u / c))
print()
print("worst ratio (whole processes, the search page's includes starting Qt): %.2f" % worst)
PY

echo
echo "one search through the page, query many:"
# shellcheck disable=SC2086
"$ui" --dir "$tree" ${query[many]} 2>/dev/null
echo
echo "STOP pressed 100 ms into the same search:"
# shellcheck disable=SC2086
"$ui" --stop-after 100 --dir "$tree" ${query[many]} 2>/dev/null
exit $status
