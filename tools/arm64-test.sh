#!/usr/bin/env bash
# Builds the Linux aarch64 version (tools/arm64.sh) and runs its tests under qemu-user, with a
# virtual display for the windows: the engine's tests, the plug-in's, art library's and face's
# tests, the built VST3 and LV2 bundles in the framework's hosts, the LV2 bundle through lilv and
# the LV2 validator; and the x86-64 build's results against this one's: the engine digest (the
# same lines as both of x86-64's forms, bit for bit), corvane-render, the editor's pictures and
# the LV2 description. It compares with the x86-64 build in build/, building what it needs there.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/arm64.sh

jobs=${CORVANE_JOBS:-$(nproc)}
x86=${CORVANE_BUILD_DIR:-build}
cmake -S . -B "$x86" -DCMAKE_BUILD_TYPE=Release
cmake --build "$x86" -j"$jobs" --target engine_digest corvane-render face_screenshots Corvane_LV2

build=${CORVANE_ARM64_BUILD_DIR:-build-arm64}
# Debian's aarch64 lv2file for the LV2 tests, unpacked into the build folder.
bash tools/arm64/lv2file.sh "$build/lv2file"
cmake -S . -B "$build" -DCORVANE_LV2FILE="$(realpath "$build/lv2file/lv2file")"
cmake --build "$build" -j"$jobs" --target engine_tests engine_digest marl_tests corvane_tests \
    corvane_hosted_tests corvane_lv2_tests face_screenshots

# One test per processor at a time: under the emulator the tests take three times as long as the
# build machine's, and each runs alone in a program of its own. The Debian package is not made for
# the target here. The state fuzzers and the Standalone program tests run on the build machine only.
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$build" --output-on-failure -j"$jobs" -E '^debian_package$|^StateFuzz\.|^corvane_standalone_tests_NOT_BUILT$'
