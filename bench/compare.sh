#!/usr/bin/env bash
# Measures tevra-search against GNU grep and ripgrep on the same tree in the same hyperfine run,
# after checking that all three list the same files. Prints the median times and the ratios.
#
#   bench/compare.sh [TREE]
#
# Without TREE the seeded tree bench/tree is used (generated on first use). Environment:
# TEVRA_SEARCH (the binary, default build/src/cli/tevra-search), RUNS (default 15), JOBS
# (tevra-search --jobs, default all processors), ROUNDS (default 3), BENCH_OUT (default
# bench/out). Within the one hyperfine run of a query, tevra-search and ripgrep alternate in
# ROUNDS rounds of RUNS runs each (grep, far slower, runs once), and their runs are pooled: a
# burst of load from other work on the machine then falls on both alike.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
tree=${1:-$here/tree}
if [[ $# -eq 0 && ! -d $tree ]]; then
  python3 "$here/make_tree.py" "$tree"
fi
[[ -d $tree ]] || { echo "compare.sh: no such directory: $tree" >&2; exit 2; }
bin=${TEVRA_SEARCH:-$root/build/src/cli/tevra-search}
[[ -x $bin ]] || { echo "compare.sh: build tevra-search first ($bin)" >&2; exit 2; }
runs=${RUNS:-10}
rounds=${ROUNDS:-3}
out=${BENCH_OUT:-$here/out}
mkdir -p "$out"
jobs=()
[[ -n ${JOBS:-} ]] && jobs=(--jobs "$JOBS")
export LC_ALL=C

# The same selection for all three: "*.htm" and "*.html" names (tevra-search's "*.htm" finds
# both, without regard to case), directories with a period in their name never entered, files
# with zero bytes searched all through.
grep_sel=(-r -l -F --include='*.htm' --include='*.html' --include='*.HTM' --include='*.HTML'
  --exclude-dir='*.*')
rg_sel=(-l -F --no-ignore --binary --iglob '*.htm' --iglob '*.html' --iglob '!*.*/')

names=(many none or nocase)
declare -A tevra_q grep_q rg_q
tevra_q[many]="--case Kestrel";                     grep_q[many]="-e Kestrel"
tevra_q[none]="--case quixotry";                    grep_q[none]="-e quixotry"
tevra_q[or]="--case bramblewood+quillfeather";      grep_q[or]="-e bramblewood -e quillfeather"
tevra_q[nocase]="lighthouse";                       grep_q[nocase]="-i -e lighthouse"
for q in "${names[@]}"; do rg_q[$q]=${grep_q[$q]}; done


echo "tree: $tree ($(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1))"
echo "machine: $(nproc) processors; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
# Warm the page cache.
find "$tree" -type f -print0 | xargs -0 cat > /dev/null

status=0
for q in "${names[@]}"; do
  # shellcheck disable=SC2086
  t_cmd="$bin ${jobs[*]} --dir $tree ${tevra_q[$q]}"
  g_cmd="grep ${grep_sel[*]} ${grep_q[$q]} $tree"
  r_cmd="rg ${rg_sel[*]} ${rg_q[$q]} $tree"
  # shellcheck disable=SC2086
  "$bin" "${jobs[@]}" --dir "$tree" ${tevra_q[$q]} | sort > "$out/$q.tevra" || true
  # shellcheck disable=SC2086
  grep "${grep_sel[@]}" ${grep_q[$q]} "$tree" | sort > "$out/$q.grep" || true
  # shellcheck disable=SC2086
  rg "${rg_sel[@]}" ${rg_q[$q]} "$tree" | sort > "$out/$q.rg" || true
  count=$(wc -l < "$out/$q.tevra")
  if cmp -s "$out/$q.tevra" "$out/$q.grep" && cmp -s "$out/$q.tevra" "$out/$q.rg"; then
    echo "query $q: all three list the same $count files"
  else
    echo "query $q: FILE LISTS DIFFER (tevra $count, grep $(wc -l < "$out/$q.grep"), rg $(wc -l < "$out/$q.rg"))"
    diff "$out/$q.tevra" "$out/$q.grep" | head -5 || true
    diff "$out/$q.tevra" "$out/$q.rg" | head -5 || true
    status=1
  fi
  # shellcheck disable=SC2086
  /usr/bin/time -f "%M" -o "$out/$q.maxrss" "$bin" "${jobs[@]}" --dir "$tree" ${tevra_q[$q]} \
    > /dev/null || true
  # hyperfine wants exit status 0; tevra-search and grep give 1 when nothing is found.
  commands=()
  for ((k = 1; k <= rounds; ++k)); do
    commands+=(-n "tevra-search#$k" "$t_cmd" -n "ripgrep#$k" "$r_cmd")
    [[ $k -eq 1 ]] && commands+=(-n "grep#1" "$g_cmd")
  done
  hyperfine -N --style none --warmup 3 --runs "$runs" -i --export-json "$out/$q.json" \
    "${commands[@]}" > "$out/$q.hyperfine.txt"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$out" "${names[@]}" <<'PY'
import json, statistics, sys
out, names = sys.argv[1], sys.argv[2:]
print()
print("%-8s %12s %12s %12s %10s %10s %10s" % ("query", "tevra ms", "grep ms", "rg ms",
                                               "t/grep", "t/rg", "peak MB"))
worst_g = worst_r = 0.0
for q in names:
    pooled = {}
    for r in json.load(open("%s/%s.json" % (out, q)))["results"]:
        pooled.setdefault(r["command"].split("#")[0], []).extend(r["times"])
    t, g, r = (statistics.median(pooled[n]) * 1000 for n in ("tevra-search", "grep", "ripgrep"))
    peak = int(open("%s/%s.maxrss" % (out, q)).read().split()[-1]) / 1024
    worst_g, worst_r = max(worst_g, t / g), max(worst_r, t / r)
    print("%-8s %12.1f %12.1f %12.1f %10.2f %10.2f %10.1f" % (q, t, g, r, t / g, t / r, peak))
print()
print("worst ratio: %.2f of grep's median, %.2f of ripgrep's" % (worst_g, worst_r))
PY
exit $status
