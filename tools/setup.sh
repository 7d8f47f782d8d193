#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing, and
# checks that the programs the tests run are there.
#
#   bash tools/setup.sh [EXTRA-PACKAGE ...]
#
# Extra packages (the Windows build's, say) are installed along with the usual ones.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/apt-wait.sh"

packages=(
    cmake g++ make pkg-config ccache patch
    juce-modules-source juce-tools libdeflate-dev libxsimd-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth openbox          # openbox: a window manager on the virtual display for the Standalone's tests
    lv2file lilv-utils liblilv-dev lv2-dev sordi libsndfile1-dev libx11-dev libxtst-dev
    python3 python3-pil
    sox python3-numpy python3-scipy python3-matplotlib   # corvane-render's file checks and figures
    dpkg-dev file groff-base man-db desktop-file-utils   # the package and its checks
    "$@"
)

# The programs the tests run, each with the package that brings it.
needed_programs=(
    "lv2_validate lv2-dev"
    "sord_validate sordi"       # lv2_validate runs it
    "lv2file lv2file"
    "lv2info lilv-utils"
    "xvfb-run xvfb"
    "openbox openbox"
    "dpkg-shlibdeps dpkg-dev"
    "sox sox"
    "soxi sox"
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
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "error: these Debian packages are missing and installing them needs root: run this script as root, or install sudo" >&2
            exit 1
        fi
        sudo="sudo"
    fi
    apt_wait_for_lock
    $sudo apt-get "${apt_lock_options[@]}" update -qq
    apt_wait_for_lock
    DEBIAN_FRONTEND=noninteractive $sudo apt-get "${apt_lock_options[@]}" install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi

for entry in "${needed_programs[@]}"; do
    read -r program package <<<"$entry"
    if ! command -v "$program" >/dev/null; then
        echo "error: $program is not installed although the package $package is: the tests need it" >&2
        exit 1
    fi
done
