#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is missing.
set -euo pipefail
packages=(
    build-essential cmake qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-multimedia-dev
    qt6-webengine-dev qtkeychain-qt6-dev libgl-dev libbenchmark-dev xvfb xauth sqlite3 libsqlite3-dev
    qt6-image-formats-plugins
    pkg-config libhunspell-dev hunspell-en-us hunspell-de-de ccache zlib1g-dev libjpeg-dev
    openbox libxcb1-dev
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_=""
    [ "$(id -u)" = 0 ] || sudo_=sudo
    echo "Installing: ${missing[*]}"
    $sudo_ apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_ apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
