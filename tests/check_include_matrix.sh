#!/usr/bin/env bash
# Fails when a source under src/ includes a header of a folder that tests/include_matrix.txt
# does not allow it (a sideways dependency between subsystems).
# Usage: check_include_matrix.sh [repository root]
set -u
root=${1:-.}
matrix="$root/tests/include_matrix.txt"
declare -A allowed
while IFS= read -r line; do
  line=${line%%#*}
  [[ $line =~ ^[[:space:]]*$ ]] && continue
  folder=${line%%:*}
  allowed[$folder]=" ${line#*:} "
done <"$matrix"

bad=0
checked=0
while IFS= read -r file; do
  rel=${file#"$root"/src/}
  folder=${rel%/*}
  [[ $folder == */ui/* ]] && folder=${folder%%/ui/*}/ui
  [[ $folder != */ui && $folder == */* ]] && folder=${folder%%/*}
  if [[ -z ${allowed[$folder]+set} ]]; then
    echo "$rel: folder '$folder' is not in the include matrix"
    bad=$((bad + 1))
    continue
  fi
  checked=$((checked + 1))
  while IFS= read -r header; do
    target=${header%/*}
    [[ $target == "$folder" ]] && continue
    [[ ${allowed[$folder]} == *" $target "* || ${allowed[$folder]} == *" $header "* ]] && continue
    echo "$rel includes \"$header\": $folder may not use $target"
    bad=$((bad + 1))
  done < <(grep -oE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+(/ui)?/[^"]*"' "$file" |
    sed -E 's/.*"(.*)"/\1/')
done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cc' -o -name '*.cpp' \) | sort)

if [ "$bad" -gt 0 ]; then
  echo "$bad include(s) outside the matrix"
  exit 1
fi
echo "$checked files follow the include matrix"
