#!/usr/bin/env bash
# Debian's lv2file for aarch64, for the LV2 tests of the aarch64 build: the build machine's own
# lv2file cannot load an aarch64 plug-in, and its arm64 package cannot be installed beside it (it
# and its argument library are not multiarch). Their arm64 packages are fetched with apt (checked
# against the archive's signed lists) and unpacked into FOLDER, with a program FOLDER/lv2file that
# runs the unpacked one under qemu-user:
#     tools/arm64/lv2file.sh FOLDER
# Done once: a FOLDER that has its lv2file is left alone.
set -euo pipefail

folder=$(realpath -m "$1")
[ -x "$folder/lv2file" ] && exit 0

rm -rf "$folder.partial"
mkdir -p "$folder.partial/debs"
cd "$folder.partial/debs"
# Run as root, apt downloads as its own user _apt, which may not reach this folder.
apt=()
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1 && ! runuser -u _apt -- test -w . 2>/dev/null; then
    apt=(-o APT::Sandbox::User=root)
fi
apt-get "${apt[@]}" download -qq lv2file:arm64 libargtable2-0:arm64
for deb in ./*.deb; do
    dpkg-deb -x "$deb" "$folder.partial/root"
done

cat >"$folder.partial/lv2file" <<SCRIPT
#!/bin/sh
# lv2file for aarch64 (unpacked by tools/arm64/lv2file.sh) under qemu-user; the other libraries it
# needs are the installed :arm64 packages.
exec qemu-aarch64-static -L / -E LD_LIBRARY_PATH="$folder/root/usr/lib/aarch64-linux-gnu" \\
    "$folder/root/usr/bin/lv2file" "\$@"
SCRIPT
chmod +x "$folder.partial/lv2file"
rm -rf "$folder"
mv "$folder.partial" "$folder"
