#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR) with the given build type (default Release);
# "--target NAME" (repeatable) builds only those targets and what they need, else everything (the
# program, every test and benchmark); further arguments go to cmake's configure step (e.g.
# -DCORVANE_SANITIZE=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
type=${1:-Release}
[ $# -gt 0 ] && shift
configure=()
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        --target) targets+=(--target "$2"); shift 2 ;;
        *) configure+=("$1"); shift ;;
    esac
done
launcher=()
# A compiler cache shared by every checkout on the machine makes rebuilds of unchanged files free.
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "${configure[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
