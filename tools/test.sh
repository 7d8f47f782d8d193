#!/usr/bin/env bash
# Builds everything and runs the whole test suite (GUI tests under a virtual display).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

build=${CORVANE_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)"

xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$build" --output-on-failure -j1
