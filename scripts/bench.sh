#!/usr/bin/env bash
# Builds and runs every benchmark; each prints `ratio <name> <value>` lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" Release
build=${BUILD_DIR:-$root/build}
export QT_QPA_PLATFORM=offscreen
for b in "$build"/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.05
done
