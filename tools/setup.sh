#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
set -euo pipefail

packages=(
    cmake g++ make pkg-config ccache patch
    juce-modules-source juce-tools libdeflate-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth
    lv2file lilv-utils liblilv-dev lv2-dev libsndfile1-dev libx11-dev
    python3 python3-pil
    dpkg-dev file groff-base man-db desktop-file-utils   # the package and its checks
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
