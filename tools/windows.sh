#!/usr/bin/env bash
# Builds Corvane for Windows x86-64 on Debian 12, cross-compiling with mingw-w64, in its own build
# folder (build-windows/, or $CORVANE_WINDOWS_BUILD_DIR):
#   corvane/Corvane_artefacts/Release/VST3/Corvane.vst3       the VST3 bundle
#   corvane/Corvane_artefacts/Release/Standalone/Corvane.exe  the Standalone
#   corvane/tools/render/corvane-render.exe                    the offline renderer
#   corvane/package/Corvane-<version>-win64.exe and .zip       the installer and the zip
# Installs the Debian packages it needs (only those missing), and builds the target libraries
# from Debian's source packages once (kept in sysroot/ between runs). CORVANE_JOBS sets how many
# compilers run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CORVANE_JOBS:-$(nproc)}

windows_packages=(
    mingw-w64 g++-mingw-w64-x86-64-posix libz-mingw-w64-dev   # the cross compilers, zlib for the target
    dpkg-dev xz-utils                                           # the target libraries' source packages
    nsis                                                        # the installer
    wine64 wine xvfb xauth googletest python3                  # the tests under Wine
)
bash tools/setup.sh "${windows_packages[@]}"

root=${CORVANE_WINDOWS_BUILD_DIR:-build-windows}
mkdir -p "$root"
root=$(cd "$root" && pwd)
build="$root/corvane"
linux=$(realpath -m "${CORVANE_BUILD_DIR:-build}") # the Linux build the tests compare with

bash tools/windows/deps.sh "$root/sysroot"

cmake -S . -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
    -DCORVANE_WINDOWS_SYSROOT="$root/sysroot" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
    -DCMAKE_BUILD_TYPE=Release \
    -DCORVANE_BUILD_BENCHMARKS=OFF \
    -DCORVANE_LINUX_BUILD_DIR="$linux"
cmake --build "$build" -j"$jobs" --target Corvane_VST3 Corvane_Standalone corvane-render

cpack --config "$build/CPackConfig.cmake" -B "$build/package"
echo "Windows x86-64 build:"
echo "  VST3:       $build/Corvane_artefacts/Release/VST3/Corvane.vst3"
echo "  Standalone: $build/Corvane_artefacts/Release/Standalone/Corvane.exe"
echo "  Renderer:   $build/tools/render/corvane-render.exe"
echo "  Installer:  $(ls "$build"/package/Corvane-*-win64.exe)"
echo "  Zip:        $(ls "$build"/package/Corvane-*-win64.zip)"
