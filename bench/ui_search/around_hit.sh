#!/usr/bin/env bash
# What "Summary: text around the first hit" adds to a search through the search page: each
# query runs without and with the option, alternately, and the medians of both and of the
# pairwise ratios are printed (on a shared machine read the ratios). With BEFORE set to another
# build's ui-search-bench, that build runs alongside and its ratios are printed too.
#
#   bench/ui_search/around_hit.sh [TREE]
#
# Without TREE the seeded tree bench/tree is used (generated on first use). Environment:
# UI_SEARCH_BENCH (default under build/), BEFORE, RUNS (default 9).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/bench/bench_tree.sh"
bench_tree around_hit.sh "$@"
ui=${UI_SEARCH_BENCH:-$root/build/bench/ui-search-bench}
[[ -x $ui ]] || { echo "around_hit.sh: build it first: $ui" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen LC_ALL=C
echo "tree: $tree; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
find "$tree" -type f -print0 | xargs -0 cat > /dev/null  # warm the page cache

python3 - "$ui" "${BEFORE:-}" "$tree" "${RUNS:-9}" <<'PY'
import re, statistics, subprocess, sys
ui, before, tree, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
queries = [("many", ["--case", "Kestrel"]), ("few", ["--case", "bramblewood"]),
           ("nocase", ["lighthouse"]), ("or", ["--case", "bramblewood+quillfeather"])]
builds = [("now", ui)] + ([("before", before)] if before else [])

def run(binary, args):
    out = subprocess.run([binary, "--dir", tree] + args, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True).stdout
    m = re.search(r"search through the page: ([\d.]+) ms, (\d+) entries", out)
    if not m:
        sys.exit("around_hit.sh: no time in the output of " + binary)
    return float(m.group(1)), int(m.group(2))

for name, args in queries:
    times = {(b, on): [] for b, _ in builds for on in (False, True)}
    entries = {}
    for _ in range(runs):
        for b, binary in builds:
            for on in (False, True):
                ms, n = run(binary, (["--summary-around-hit"] if on else []) + args)
                times[(b, on)].append(ms)
                entries.setdefault((b, on), n)
    line = "%-7s %6d entries" % (name, entries[("now", False)])
    for b, _ in builds:
        if entries[(b, True)] != entries[(b, False)]:
            line += " ENTRIES DIFFER"
        ratio = statistics.median(y / x for x, y in zip(times[(b, False)], times[(b, True)]))
        line += " | %s: without %6.1f ms, with %6.1f ms, ratio %.2f" % (
            b, statistics.median(times[(b, False)]), statistics.median(times[(b, True)]), ratio)
    print(line, flush=True)
PY
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
