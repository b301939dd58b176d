#!/usr/bin/env bash
# Fails when a source outside ui/, app/ and platform/ includes a Qt header.
root=${1:-.}
bad=$(cd "$root" && find src -name '*.h' -o -name '*.cc' -o -name '*.cpp' | grep -v -E '(^|/)(ui|app|platform)/' | xargs -r grep -l -E '#include *[<"]Q[A-Za-z]')
if [ -n "$bad" ]; then
  echo "Toolkit-free sources include Qt headers:"; echo "$bad"; exit 1
fi
echo "1 passed, 0 failed"
