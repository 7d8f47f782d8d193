#!/usr/bin/python3
"""The engine digest of the aarch64 build, run under qemu-user, against the x86-64 build's in both
of its forms (the 256-bit one, chosen where the processor has AVX2, and the 128-bit one): every
scene's line must be the same in all three, which holds only when the outputs are the same bit for
bit. Lines that differ are measured (largest difference in dB of the output's peak).

    check_digest.py X86_64_DIGEST AARCH64_DIGEST EMULATOR [EMULATOR_ARGUMENTS...]

Exit status 0 when the lines agree, 1 otherwise."""

import os
import shutil
import subprocess
import sys
import tempfile


def lines(command):
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(command), run.returncode, run.stderr.strip()))
    return [line.rstrip() for line in run.stdout.splitlines() if line.strip()]


def main():
    x86, arm, emulator = sys.argv[1], sys.argv[2], sys.argv[3:]
    wide = lines([x86])
    narrow = lines([x86, "--narrow"])
    ours = lines(emulator + [arm])

    failures = 0
    if wide != narrow:
        print("FAIL: the x86-64 build's 256-bit and 128-bit forms give different lines")
        failures += 1
    if len(ours) != len(wide) or len(wide) < 20:
        print("FAIL: %d scenes on x86-64, %d on aarch64" % (len(wide), len(ours)))
        failures += 1

    differing = [(a, b) for a, b in zip(wide, ours) if a != b]
    for a, b in differing:
        print("FAIL: x86-64 %s\n      aarch64 %s" % (a, b))
    if differing:
        # Measure by how much: the x86-64 outputs saved, the aarch64 ones compared with them.
        scratch = tempfile.mkdtemp(prefix="corvane-digest-")
        lines([x86, "--save", scratch])
        for line in lines(emulator + [arm, "--compare", scratch]):
            print("  " + line)
        shutil.rmtree(scratch)
        failures += len(differing)

    if failures:
        return 1
    for line in ours:
        print(line)
    print("%d scenes: the aarch64 engine gives x86-64's output bit for bit (both forms)" % len(ours))
    return 0


if __name__ == "__main__":
    sys.exit(main())
