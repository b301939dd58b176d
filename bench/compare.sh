#!/usr/bin/env bash
# Measures tevra-search against ripgrep (and, with GREP=1, GNU grep) on the same trees in the
# same hyperfine runs, after checking that they list the same files. Prints per tree the median
# times and the ratios of seven queries, the search with one thread against ripgrep's, the
# listing alone, and the "none" and "many" queries against the read floor (bench/read_floor:
# every listed file read once with all processors, to its end or to its first hit).
#
#   bench/compare.sh [TREE...]
#
# Without TREE the seeded tree bench/tree is used (generated on first use). Environment:
# TEVRA_SEARCH (default build/src/cli/tevra-search), READ_FLOOR (default build/bench/read_floor),
# RUNS (default 10), ROUNDS (default 3), CPUS (a taskset list such as 0,1: every command runs on
# those processors only), GREP (1: GNU grep too, far slower), BENCH_OUT (default bench/out).
# Within the one hyperfine run of a query, tevra-search and ripgrep alternate in ROUNDS rounds
# of RUNS runs each, and their runs are pooled: a burst of load from other work on the machine
# then falls on both alike. Read the ratios, not the times, on a shared machine.
set -euo pipefail
set -f  # the patterns below are the tools' own, never the shell's
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
trees=("$@")
if [[ ${#trees[@]} -eq 0 ]]; then
  [[ -d $here/tree ]] || python3 "$here/make_tree.py" "$here/tree"
  trees=("$here/tree")
fi
bin=${TEVRA_SEARCH:-$root/build/src/cli/tevra-search}
floor=${READ_FLOOR:-$root/build/bench/read_floor}
[[ -x $bin ]] || { echo "compare.sh: build tevra-search first ($bin)" >&2; exit 2; }
[[ -x $floor ]] || { echo "compare.sh: build read_floor first ($floor)" >&2; exit 2; }
runs=${RUNS:-10}
rounds=${ROUNDS:-3}
out=${BENCH_OUT:-$here/out}
mkdir -p "$out"
pin=()
[[ -n ${CPUS:-} ]] && pin=(taskset -c "$CPUS")
export LC_ALL=C

# The same selection for all: "*.htm" and "*.html" names (tevra-search's "*.htm" finds both,
# without regard to case), links followed, hidden folders left out, binary files searched.
rg_sel="--no-ignore --hidden --binary -L -F --iglob *.htm --iglob *.html --iglob !.*/"
grep_sel="-R -l -F --include=*.htm --include=*.html --include=*.HTM --include=*.HTML
  --exclude-dir=.*"

names=(many none or and phrase word nocase)
declare -A tq rq gq
tq[many]="--case Kestrel";                 rq[many]="-e Kestrel"
tq[none]="--case quixotry";                rq[none]="-e quixotry"
tq[or]="--case bramblewood+quillfeather";  rq[or]="-e bramblewood -e quillfeather"
tq[and]="--all --case bramblewood quillfeather"
tq[phrase]="--phrase --case 'floppy disk'"; rq[phrase]="-e 'floppy disk'"
tq[word]="--whole-word --case Kestrel";    rq[word]="-w -e Kestrel"
tq[nocase]="lighthouse";                   rq[nocase]="-i -e lighthouse"

# One command line per tool and query; "{}" stands for the tree. ripgrep and grep have no AND:
# the files holding the first keyword are searched again for the second.
rg_cmd() {
  local q=$1 t=$2
  if [[ $q == and ]]; then
    echo "sh -c 'rg -l $rg_sel -e bramblewood $t | xargs -r -d \"\\n\" rg -l $rg_sel -e quillfeather'"
  else
    echo "rg -l $rg_sel ${rq[$q]} $t"
  fi
}
grep_cmd() {
  local q=$1 t=$2
  case $q in
    and) echo "sh -c 'grep $grep_sel -e bramblewood $t | xargs -r -d \"\\n\" grep -l -F -e quillfeather'" ;;
    word) echo "grep $grep_sel -w -e Kestrel $t" ;;
    *) echo "grep $grep_sel ${rq[$q]} $t" ;;
  esac
}
# The file list of a command line, sorted by bytes.
list_of() { eval "${pin[*]} $1" 2>/dev/null | sort || true; }

echo "machine: $(nproc) processors${CPUS:+, run on processors $CPUS}; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for tree in "${trees[@]}"; do
  [[ -d $tree ]] || { echo "compare.sh: no such directory: $tree" >&2; exit 2; }
  tag=$(basename "$tree")
  echo
  echo "tree: $tree ($(find -L "$tree" -type f | wc -l) files, $(find -L "$tree" -type d | wc -l) folders, $(du -shL "$tree" | cut -f1))"
  find -L "$tree" -type f -print0 | xargs -0 cat > /dev/null  # warm the page cache
  rows=()
  for q in "${names[@]}" jobs1 list; do
    case $q in
      jobs1) t_cmd="$bin --jobs 1 --dir $tree ${tq[none]}"; r_cmd="rg -j1 -l $rg_sel ${rq[none]} $tree" ;;
      list) t_cmd="$bin --files *.nothing --dir $tree"; r_cmd="rg --files --no-ignore --hidden -L --iglob *.nothing $tree" ;;
      *) t_cmd="$bin --dir $tree ${tq[$q]}"; r_cmd=$(rg_cmd "$q" "$tree") ;;
    esac
    t_list=$(list_of "$t_cmd"); r_list=$(list_of "$r_cmd")
    if [[ $t_list == "$r_list" ]]; then
      echo "  $q: tevra-search and ripgrep list the same $(grep -c . <<< "$t_list" || true) files"
    elif [[ $q == word ]]; then
      # ripgrep's -w takes any character but a letter, digit or "_" as a word's edge; the
      # search's whole-word rule only blanks, line breaks and ! , . / : ? (a zero byte is none).
      echo "  $q: whole-word rules differ (tevra $(grep -c . <<< "$t_list"), rg $(grep -c . <<< "$r_list") files)"
    else
      echo "  $q: FILE LISTS DIFFER (tevra $(grep -c . <<< "$t_list"), rg $(grep -c . <<< "$r_list"))"
      diff <(echo "$t_list") <(echo "$r_list") | head -5 || true
      status=1
    fi
    commands=()
    for ((k = 1; k <= rounds; ++k)); do
      commands+=(-n "tevra#$k" "${pin[*]} $t_cmd" -n "rg#$k" "${pin[*]} $r_cmd")
    done
    # The floors: every listed file read whole ("none"), or read until its first "Kestrel"
    # ("many": a search that lists the files holding a keyword reads no further in them).
    [[ $q == none ]] && commands+=(-n "floor#1" "${pin[*]} $floor $tree")
    [[ $q == many ]] && commands+=(-n "floor#1" "${pin[*]} $floor $tree 0 Kestrel")
    [[ ${GREP:-} == 1 && $q != jobs1 && $q != list ]] &&
      commands+=(-n "grep#1" "${pin[*]} $(grep_cmd "$q" "$tree")")
    # hyperfine wants exit status 0; the searches give 1 when nothing is found.
    hyperfine -N --style none --warmup 2 --runs "$runs" -i --export-json "$out/$tag.$q.json" \
      "${commands[@]}" > "$out/$tag.$q.hyperfine.txt" 2> /dev/null
    rows+=("$q")
  done
  eval "${pin[*]} /usr/bin/time -f %M -o $out/$tag.maxrss $bin --dir $tree ${tq[many]}" > /dev/null || true
  python3 - "$out" "$tag" "${rows[@]}" <<'PY'
import json, statistics, sys
out, tag, rows = sys.argv[1], sys.argv[2], sys.argv[3:]
print()
print("  %-8s %10s %10s %8s %10s %8s %10s %8s" % ("query", "tevra ms", "rg ms", "t/rg",
                                              "floor ms", "t/floor", "grep ms", "t/grep"))
for q in rows:
    pooled = {}
    for r in json.load(open("%s/%s.%s.json" % (out, tag, q)))["results"]:
        pooled.setdefault(r["command"].split("#")[0], []).extend(r["times"])
    med = {k: statistics.median(v) * 1000 for k, v in pooled.items()}
    t, r = med["tevra"], med["rg"]
    f = "%10.1f %8.2f" % (med["floor"], t / med["floor"]) if "floor" in med else "%10s %8s" % ("", "")
    g = "%10.1f %8.2f" % (med["grep"], t / med["grep"]) if "grep" in med else "%10s %8s" % ("", "")
    print("  %-8s %10.1f %10.1f %8.2f %s %s" % (q, t, r, t / r, f, g))
peak = int(open("%s/%s.maxrss" % (out, tag)).read().split()[-1]) / 1024
print("  tevra-search peak memory (query many): %.1f MB" % peak)
PY
done
echo
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
