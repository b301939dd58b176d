#!/usr/bin/env bash
# Installs what is missing, builds, and starts TEVRA on the bundled sample collection.
# Usage: scripts/run.sh [location]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
build="${TEVRA_BUILD_DIR:-$root/build}"
exec "$build/bundle/tevra" "$@"
