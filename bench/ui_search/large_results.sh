#!/usr/bin/env bash
# A search with a huge result set through the search page, its results page opened in the
# document view as the window opens it: on a tree of 150,000 small pages that all hold the
# keyword (generated under /tmp on first use, never in the repository), it prints the medians
# over RUNS runs of when the first screen of entries showed after the scan's end, how long the
# window went at most without answering, and the peak memory of the process; then how long
# the search and the view take to go when the window is closed at moments from the scan to the
# loading of the page.
#
#   bench/ui_search/large_results.sh [TREE]
#
# Environment: UI_SEARCH_BENCH (default build/bench/ui-search-bench), RUNS (default 5), FILES
# (pages of a generated tree, default 150000).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
files=${FILES:-150000}
tree=${1:-/tmp/tevra-bench-matching-$files}
if [[ ! -d $tree ]]; then
  python3 "$here/make_matching_tree.py" "$tree" --files "$files"
fi
ui=${UI_SEARCH_BENCH:-$root/build/bench/ui-search-bench}
[[ -x $ui ]] || { echo "large_results.sh: build it first: $ui" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen LC_ALL=C

echo "tree: $tree ($(find "$tree" -type f | wc -l) files)"
echo "machine: $(nproc) processors; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
find "$tree" -type f -print0 | xargs -0 cat > /dev/null  # warm the page cache

python3 - "$ui" "$tree" "${RUNS:-5}" <<'PY'
import re, statistics, subprocess, sys
ui, tree, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
base = [ui, "--view", "--dir", tree, "--case", "Kestrel"]

def run(extra):
    return subprocess.run(base + extra, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True).stdout

first, gap, view_gap, memory, scan, loaded = [], [], [], [], [], []
for _ in range(runs):
    out = run([])
    m = re.search(r"first screen ([\d.]+) ms after the scan's end, loaded ([\d.]+) ms", out)
    first.append(float(m.group(1)))
    loaded.append(float(m.group(2)))
    m = re.search(r"did not answer: ([\d.]+) ms, ([\d.]+) ms once .* peak memory (\d+) MB", out)
    gap.append(float(m.group(1)))
    view_gap.append(float(m.group(2)))
    memory.append(int(m.group(3)))
    scan.append(float(re.search(r"scan ([\d.]+) ms", out).group(1)))
med = statistics.median
print()
print("medians of %d runs:" % runs)
print("  scan                                  %8.1f ms" % med(scan))
print("  first screen after the scan's end     %8.1f ms   (goal 1000 ms)" % med(first))
print("  first part of the page loaded after   %8.1f ms" % med(loaded))
print("  longest the window did not answer     %8.1f ms   (goal 100 ms; %.1f ms once the first"
      " screen showed)" % (med(gap), med(view_gap)))
print("  peak memory                           %8d MB   (goal 500 MB; worst %d MB)"
      % (med(memory), max(memory)))
print()
print("closing the window at a moment of the search (the search and the view gone after):")
worst = 0.0
for at in (100, 300, 600, 1000, 1500, 2500, 4000):
    out = run(["--exit-after", str(at)])
    m = re.search(r"exit asked ([\d.]+) ms after Start; the search and the view were gone "
                  r"([\d.]+) ms later", out)
    if not m:
        continue
    worst = max(worst, float(m.group(2)))
    print("  %6.0f ms after Start: %7.1f ms" % (float(m.group(1)), float(m.group(2))))
print("  worst %.1f ms (goal 200 ms)" % worst)
PY
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
