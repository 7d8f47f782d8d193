#!/usr/bin/env bash
# Builds Corvane for Linux on 64-bit ARM (aarch64) on Debian 12 x86-64, cross-compiling with
# Debian's aarch64 compilers against the target's multiarch libraries, in its own build folder
# (build-arm64/, or $CORVANE_ARM64_BUILD_DIR):
#   Corvane_artefacts/Release/VST3/Corvane.vst3        the VST3 bundle (Contents/aarch64-linux)
#   Corvane_artefacts/Release/LV2/Corvane.lv2          the LV2 bundle
#   Corvane_artefacts/Release/Standalone/Corvane       the Standalone
#   tools/render/corvane-render                        the offline renderer
# Installs the Debian packages it needs (only those missing): the cross compilers, qemu-user for
# the programs the build runs (the LV2 description is written by the built plug-in), and the
# :arm64 development packages of the libraries the build links.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/apt-wait.sh

arm64_packages=(
    g++-aarch64-linux-gnu qemu-user-static
    libfreetype-dev:arm64 libasound2-dev:arm64 libpng-dev:arm64 libjpeg-dev:arm64 zlib1g-dev:arm64
    libdeflate-dev:arm64 libflac-dev:arm64 libvorbis-dev:arm64 libogg-dev:arm64
    # The framework loads the X libraries when it starts its GUI; the LV2 tests link X11.
    libx11-dev:arm64 libxext-dev:arm64 libxinerama-dev:arm64 libxrandr-dev:arm64 libxcursor-dev:arm64
    libxtst-dev:arm64                                   # the Standalone's tests send it keys
    liblilv-dev:arm64 libsndfile1-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64   # the tests
)

# The target's packages come from the same archive as the build machine's, once dpkg knows the
# architecture (the next apt-get update, which setup.sh runs before installing, fetches its lists).
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    echo "Adding the arm64 architecture to dpkg"
    apt_wait_for_lock
    $sudo dpkg --add-architecture arm64
fi
bash tools/setup.sh "${arm64_packages[@]}"

build=${CORVANE_ARM64_BUILD_DIR:-build-arm64}
jobs=${CORVANE_JOBS:-$(nproc)}

cmake -S . -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
    -DCMAKE_BUILD_TYPE=Release \
    -DCORVANE_BUILD_TESTS=ON \
    -DCORVANE_BUILD_BENCHMARKS=ON \
    -DCORVANE_X86_64_BUILD_DIR="$(realpath -m "${CORVANE_BUILD_DIR:-build}")"
cmake --build "$build" -j"$jobs" --target Corvane_VST3 Corvane_LV2 Corvane_Standalone corvane-render

echo "Linux aarch64 build:"
echo "  VST3:       $build/Corvane_artefacts/Release/VST3/Corvane.vst3"
echo "  LV2:        $build/Corvane_artefacts/Release/LV2/Corvane.lv2"
echo "  Standalone: $build/Corvane_artefacts/Release/Standalone/Corvane"
echo "  Renderer:   $build/tools/render/corvane-render"
