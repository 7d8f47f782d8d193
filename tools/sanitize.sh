#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in a folder of its own and
# runs the whole test suite under them (GUI tests under a virtual display). The files in
# tools/sanitize suppress the known reports from third-party code; any other report fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

build=${CORVANE_SANITIZE_BUILD_DIR:-build-sanitize}
suppressions="$(pwd)/tools/sanitize"

# The build runs instrumented programs too: the LV2 description helper and the test listings.
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$suppressions/ubsan.supp:halt_on_error=1:print_stacktrace=1"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=address,undefined \
      -DCORVANE_BUILD_TESTS=ON -DCORVANE_BUILD_BENCHMARKS=ON
cmake --build "$build" -j"${CORVANE_JOBS:-$(nproc)}"

xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$build" --output-on-failure -j1
