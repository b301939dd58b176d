#!/usr/bin/env bash
# Measures tevra-search's matcher modes against its default mode on the same tree, in one
# hyperfine run per query: every encoding (--any-encoding), visible text (--visible-text) and
# both. Prints median wall times, their ratio to the default mode and the processor time.
#
#   bench/modes.sh [TREE]
#
# Without TREE the seeded tree bench/tree is used (generated on first use). Environment:
# TEVRA_SEARCH (the binary, default build/src/cli/tevra-search), RUNS (default 10), JOBS
# (tevra-search --jobs, default all processors), BENCH_OUT (default bench/out). The machine's
# load is printed before and after: other work on the machine shows in the wall times more than
# in the processor times.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
source "$here/bench_tree.sh"
bench_tree modes.sh "$@"
bin=${TEVRA_SEARCH:-$root/build/src/cli/tevra-search}
[[ -x $bin ]] || { echo "modes.sh: build tevra-search first ($bin)" >&2; exit 2; }
runs=${RUNS:-10}
out=${BENCH_OUT:-$here/out}
mkdir -p "$out"
jobs=()
[[ -n ${JOBS:-} ]] && jobs=(--jobs "$JOBS")

names=(many none nocase accented accented1 phrase)
declare -A query
query[many]="--case Kestrel"
query[none]="--case quixotry"
query[nocase]="lighthouse"
query[accented]="crème"
query[accented1]="déjà"
query[phrase]="--phrase --whole-word floppy disk"
modes=("" "--any-encoding" "--visible-text" "--any-encoding --visible-text")
labels=("default" "any-encoding" "visible-text" "both")

echo "tree: $tree ($(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1))"
echo "machine: $(nproc) processors; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
find "$tree" -type f -print0 | xargs -0 cat > /dev/null

for q in "${names[@]}"; do
  commands=()
  for k in "${!modes[@]}"; do
    # shellcheck disable=SC2086
    count=$("$bin" "${jobs[@]}" --dir "$tree" ${modes[$k]} ${query[$q]} | wc -l || true)
    echo "query $q, ${labels[$k]}: $count files"
    commands+=(-n "${labels[$k]}" "$bin ${jobs[*]} --dir $tree ${modes[$k]} ${query[$q]}")
  done
  hyperfine -N -w 2 -r "$runs" -i --export-json "$out/modes-$q.json" "${commands[@]}" > /dev/null 2>&1
  python3 - "$out/modes-$q.json" "$q" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = results[0]
for r in results:
    print("  %-8s %-13s %7.3f s  x%.2f   processor %6.2f s  x%.1f" % (
        sys.argv[2], r["command"], r["median"], r["median"] / base["median"],
        r["user"] + r["system"], (r["user"] + r["system"]) / (base["user"] + base["system"])))
PY
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
