#!/usr/bin/env bash
# Draws the README's figures (docs/gear-*.png, docs/heater.png) from corvane-render's own renders:
# installs what it needs (only what is missing), builds corvane-render, runs tools/figures.py.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

build=${CORVANE_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"${CORVANE_JOBS:-$(nproc)}" --target corvane-render
/usr/bin/python3 tools/figures.py --render "$build/tools/render/corvane-render" --out docs
