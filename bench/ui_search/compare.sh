#!/usr/bin/env bash
# A search through the search page (driven offscreen, results page included) against
# tevra-search on the same tree and query. The two run alternately, so a machine whose load
# changes during the run burdens both alike; the medians of both and of the pairwise ratios are
# printed per query, for the whole processes and for the search alone (the page's time from
# pressing Start to the results page being opened, without starting Qt). Then the split of one
# search into scan and results page, the longest wait between two rounds of message processing
# during the scan, and how quickly STOP acts.
#
#   bench/ui_search/compare.sh [TREE]
#
# Without TREE the seeded tree bench/tree is used (generated on first use). Environment:
# TEVRA_SEARCH, UI_SEARCH_BENCH (the binaries, default under build/), RUNS (default 15).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/bench/bench_tree.sh"
bench_tree compare.sh "$@"
cli=${TEVRA_SEARCH:-$root/build/src/cli/tevra-search}
ui=${UI_SEARCH_BENCH:-$root/build/bench/ui-search-bench}
for b in "$cli" "$ui"; do
  [[ -x $b ]] || { echo "compare.sh: build it first: $b" >&2; exit 2; }
done
export QT_QPA_PLATFORM=offscreen LC_ALL=C

echo "tree: $tree ($(find "$tree" -type f | wc -l) files)"
echo "machine: $(nproc) processors; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
find "$tree" -type f -print0 | xargs -0 cat > /dev/null  # warm the page cache

python3 - "$cli" "$ui" "$tree" "${RUNS:-15}" <<'PY'
import re, statistics, subprocess, sys, time
cli, ui, tree, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
queries = [("many", ["--case", "Kestrel"]), ("none", ["--case", "quixotry"]),
           ("or", ["--case", "bramblewood+quillfeather"]), ("nocase", ["lighthouse"])]

def run(cmd):
    start = time.perf_counter()
    out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    return (time.perf_counter() - start) * 1000, out

status = 0
rows = []
def warm():
    # A machine that reclaims idle memory evicts the tree between queries; each query starts
    # from a cached tree, as both programs would meet it on a machine left alone.
    subprocess.run(["sh", "-c", 'find "$1" -type f -print0 | xargs -0 cat > /dev/null', "sh", tree])

for name, args in queries:
    warm()
    c_cmd, u_cmd = [cli, "--dir", tree] + args, [ui, "--dir", tree] + args
    _, c_out = run(c_cmd)
    _, u_out = run(u_cmd)
    found = len(c_out.splitlines())
    entries = int(re.search(r"ms, (\d+) entries", u_out).group(1))
    if found != entries:
        print("query %s: FOUND FILES DIFFER (tevra-search %d, search page %d)" % (name, found, entries))
        status = 1
    c_ms, u_ms, s_ms = [], [], []
    for _ in range(runs):
        c, _ = run(c_cmd)
        u, out = run(u_cmd)
        c_ms.append(c)
        u_ms.append(u)
        s_ms.append(float(re.search(r"page: ([\d.]+) ms", out).group(1)))
    rows.append((name, found, statistics.median(c_ms), statistics.median(u_ms),
                 statistics.median(s_ms),
                 statistics.median([u / c for u, c in zip(u_ms, c_ms)]),
                 statistics.median([s / c for s, c in zip(s_ms, c_ms)])))
print()
print("%-7s %6s %10s %10s %10s %12s %12s" % ("query", "found", "cli ms", "page ms", "search ms",
                                             "page/cli", "search/cli"))
for r in rows:
    print("%-7s %6d %10.1f %10.1f %10.1f %12.2f %12.2f" % r)
print()
print("worst median ratio: %.2f for the whole processes, %.2f for the search alone"
      % (max(r[5] for r in rows), max(r[6] for r in rows)))
sys.exit(status)
PY
status=$?
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "one search through the page, query many:"
"$ui" --dir "$tree" --case Kestrel 2>/dev/null
echo
echo "STOP pressed 30 ms into the same search:"
"$ui" --stop-after 30 --dir "$tree" --case Kestrel 2>/dev/null
exit $status
