#!/usr/bin/python3
"""The editor's pictures as face_screenshots paints them (the painted face at N and while the stick
is dragged, the vector face), from the aarch64 build under qemu-user and from the x86-64 build:
the PNG files must be the same byte for byte. The face is drawn by the software renderer and the
art library's own pixel code, so this covers every picture the editor decodes and draws.

    check_face.py X86_64_SCREENSHOTS AARCH64_SCREENSHOTS EMULATOR [EMULATOR_ARGUMENTS...]

Exit status 0 when the pictures agree, 1 otherwise."""

import filecmp
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    x86, arm, emulator = sys.argv[1], sys.argv[2], sys.argv[3:]
    scratch = tempfile.mkdtemp(prefix="corvane-face-arm64-")
    folders = {}
    for name, command in [("x86_64", [x86]), ("aarch64", emulator + [arm])]:
        folders[name] = os.path.join(scratch, name)
        os.mkdir(folders[name])
        run = subprocess.run(command + [folders[name]], capture_output=True, text=True)
        if run.returncode != 0:
            print("FAIL: face_screenshots (%s) exited with %d: %s" % (name, run.returncode, run.stderr.strip()))
            return 1

    pictures = sorted(f for f in os.listdir(folders["x86_64"]) if f.endswith(".png"))
    theirs = sorted(f for f in os.listdir(folders["aarch64"]) if f.endswith(".png"))
    failures = 0
    if len(pictures) < 3 or pictures != theirs:
        print("FAIL: pictures %s on x86-64, %s on aarch64" % (pictures, theirs))
        failures += 1
    for picture in pictures:
        same = picture in theirs and filecmp.cmp(os.path.join(folders["x86_64"], picture),
                                                 os.path.join(folders["aarch64"], picture), shallow=False)
        print("%s: %s" % (picture, "the same" if same else "DIFFERENT"))
        failures += 0 if same else 1

    if failures:
        print("the pictures are in %s" % scratch)
        return 1
    shutil.rmtree(scratch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
