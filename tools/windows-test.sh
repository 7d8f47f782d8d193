#!/usr/bin/env bash
# Builds the Windows version (tools/windows.sh) and runs its tests under Wine, with a virtual
# display for the windows: the engine's tests, the built VST3 in a Windows host, the editor and the
# Standalone on screen, the installer, the import tables, and corvane-render against the Linux
# build's (built here in build/ if it is not there yet). CORVANE_JOBS sets how many compilers run
# at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CORVANE_JOBS:-$(nproc)}

bash tools/windows.sh

linux=${CORVANE_BUILD_DIR:-build}
cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=Release
cmake --build "$linux" -j"$jobs" --target corvane-render face_screenshots

build=${CORVANE_WINDOWS_BUILD_DIR:-build-windows}/corvane
cmake --build "$build" -j"$jobs"

status=0
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$build" --output-on-failure -j1 || status=$?
# The tests' Wine server lingers between tests: end it with them.
WINEPREFIX="$(cd "$build" && pwd)/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true
exit $status
