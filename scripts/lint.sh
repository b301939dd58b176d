#!/usr/bin/env bash
# Checks the C++ sources against .clang-format (the CI runs this); with --tidy also runs
# clang-tidy (.clang-tidy) over src/ with the build's compile_commands.json.
# Usage: scripts/lint.sh [--tidy] [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tidy=0
if [ "${1:-}" = "--tidy" ]; then tidy=1; shift; fi
build=${1:-$root/build}
cd "$root"
mapfile -t files < <(git ls-files 'src/*.cc' 'src/*.h' 'src/*.cpp' 'tests/*.cc' 'tests/*.h' \
  'bench/*.cc' 'bench/*.h')
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "Some files are not formatted: run clang-format -i on them." >&2
  exit 1
fi
echo "format: ${#files[@]} files follow .clang-format"
if [ "$tidy" = 1 ]; then
  mapfile -t sources < <(git ls-files 'src/*.cc' 'src/*.cpp')
  clang-tidy -p "$build" --quiet "${sources[@]}"
fi
