#!/usr/bin/env bash
# Shared by run.sh and test.sh: installs what is missing (Debian packages,
# only when missing) and configures and builds into ./build.
#   scripts/setup.sh [--no-build]    (--no-build: install only; bench.sh builds its own folder)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    cmake ninja-build g++ pkg-config ccache
    qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql
    libxlsxwriter-dev libfreexl-dev libminizip-dev libkainjow-mustache-dev
    libcurl4-openssl-dev libssl-dev libbenchmark-dev clang libclang-rt-14-dev
    fonts-wqy-microhei adwaita-icon-theme qt6-image-formats-plugins libqt6svg6 qt6-translations-l10n
    sqlite3 libsqlite3-dev libpq-dev postgresql poppler-utils xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    if [ "$(id -u)" != 0 ]; then
        sudo="sudo"
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" = --no-build ]; then
    exit 0
fi

generator=()
if command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
fi
# Configure every time: an area folder that appeared since the last run must
# join the build, and a configure of an existing tree takes a second.
if [ -f build/CMakeCache.txt ]; then
    cmake -S . -B build >/dev/null
else
    cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build --parallel "$(nproc)"
