#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests) and starts it (under a virtual display
# when there is none).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# Only the program and the resources it copies beside it: the tests are built by scripts/test.sh.
"$root/scripts/build.sh" Release --target corvane
build=${BUILD_DIR:-$root/build}
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x900x24" "$build/corvane" "$@"
fi
exec "$build/corvane" "$@"
