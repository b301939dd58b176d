# Sourced by the benchmark scripts. `bench_tree NAME [TREE]` sets `tree` to TREE, or without it
# to the seeded tree bench/tree, generated on first use; NAME is the script, for the message
# when the folder is missing.
bench_tree() {
  local name=$1 bench_dir
  bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  tree=${2:-$bench_dir/tree}
  if [[ $# -lt 2 && ! -d $tree ]]; then
    python3 "$bench_dir/make_tree.py" "$tree"
  fi
  [[ -d $tree ]] || { echo "$name: no such directory: $tree" >&2; exit 2; }
}
