#!/usr/bin/env bash
# Builds the Debian package corvane_<version>_<arch>.deb in the repository's root folder:
# the VST3, LV2 and Standalone formats, corvane-render and the man page, then CPack.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

build=${CORVANE_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)" --target Corvane_VST3 Corvane_LV2 Corvane_Standalone corvane-render corvane_docs

cpack --config "$build/CPackConfig.cmake" -B "$build/package"
deb=$(ls -t "$build"/package/corvane_*.deb | head -n 1)
mv -f "$deb" .
echo "Built $(pwd)/$(basename "$deb")"
echo "Install it as root with:      apt install ./$(basename "$deb")"
echo "or as a user with sudo with:  sudo apt install ./$(basename "$deb")"
