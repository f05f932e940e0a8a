#!/usr/bin/env bash
# Installs what is missing, builds and runs every test offscreen; non-zero exit when anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" RelWithDebInfo
build=${BUILD_DIR:-$root/build}
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 QT_MEDIA_BACKEND=ffmpeg
cd "$build"
ctest --output-on-failure -j "$(nproc)"
